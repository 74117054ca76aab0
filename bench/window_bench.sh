#!/usr/bin/env bash
# The monitor window against a big server: a simulator scenario with 5,000 connections and 1,000
# license items (generated under build/bench-data/), the real dialog on the offscreen platform, the
# time of one refresh of each page and of a sort, and the window's memory. Builds the release
# preset; ZOR_BENCH_BUILD=<dir> uses a build as it is. The figures are printed, never judged.
#
#   bash bench/window_bench.sh         ZOR_BENCH_CONNECTIONS, ZOR_BENCH_PACKETS: other sizes;
#                                      ZOR_BENCH_ROUNDS: rounds per figure (3);
#                                      ZOR_BENCH_DATA=<dir>: where the scenario and settings go
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${ZOR_BENCH_BUILD:-}
if [ -z "$build" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j"${ZOR_JOBS:-2}" \
    --target window_bench zor-simulator zor-setup zor_resources zor_demo_nametable
  build=$root/build/release
fi
build=$(cd "$build" && pwd)
bin=$build/bin
names=$build/tools/demo
demo=${ZOR_BENCH_DATA:-$root/build/bench-data/window}
mkdir -p "$demo"

connections=${ZOR_BENCH_CONNECTIONS:-5000}
packets=${ZOR_BENCH_PACKETS:-10}   # 50 systems and 50 modules in each: 1,000 items
scenario=$demo/big-scenario.txt
{
  echo "[server]"
  echo "name = BIGSRV"
  echo "serial = 9999-0001"
  echo "end-date = today+365"
  echo "[config]"
  echo "1070 = 30"
  for p in $(seq 1 "$packets"); do
    echo "[packet $p]"
    echo "name = Packet $p"
    [ $((p % 3)) -eq 0 ] && echo "pool = yes"
    for i in $(seq 1 50); do
      echo "system $(((p - 1) * 50 + i)) = total 500, limit 20"
      echo "module $(((p - 1) * 50 + i)) = total 500"
    done
  done
  for c in $(seq 1 "$connections"); do
    p=$(((c - 1) % packets + 1))
    item=$(((p - 1) * 50 + (c / packets) % 50 + 1))
    echo "[client $((1000 + c))]"
    echo "computer = WS-$c"
    echo "user = user$c"
    echo "domain = CORP"
    echo "program = Design"
    echo "client-version = 07010005"
    echo "login = today 07:$(printf '%02d' $((c % 60)))"
    echo "packet = $p"
    echo "systems = $item"
    echo "modules = $item"
  done
} >"$scenario"
echo "scenario: $connections connections, $((packets * 100)) license items ($scenario)"

source scripts/lib/demo-server.sh
trap stop_simulators EXIT
prepare_demo_registry
start_simulator big "$scenario"
port=$(listening_port big "${demo_pids[-1]}")
write_server_file BIGSRV "$port"
"$bin/window_bench" BIGSRV "${ZOR_BENCH_ROUNDS:-3}"
