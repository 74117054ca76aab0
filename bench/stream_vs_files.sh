#!/usr/bin/env bash
# Whole-program benchmark: the same report made by `zormonitor -createreport` through a server's
# report stream and, with -Readdirect, from the same day files.
#
#   bash bench/stream_vs_files.sh                 # 30 days of a busy server (~590 000 lines)
#   ZOR_BENCH_DAYS=3 bash bench/stream_vs_files.sh
#
# Generates the logs once (build/bench-data/stream-d<days>/), starts zor-simulator on a loopback
# port serving them as its report log, and times both runs of bench/list-by-user.xml with
# /usr/bin/time -v (wall, processor time, peak memory). ZOR_BENCH_BUILD picks the build directory
# (default build/release; it must hold zormonitor, zor-simulator, zor-setup, zor-loggen and the
# language modules).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
days=${ZOR_BENCH_DAYS:-30}
build=${ZOR_BENCH_BUILD:-build/release}
if [ -z "${ZOR_BENCH_NO_BUILD:-}" ]; then
  [ "$build" = build/release ] && cmake --preset release >/dev/null
  cmake --build "$build" -j"${ZOR_JOBS:-2}" --target zormonitor zor-simulator zor-setup zor-loggen zor_resources
fi
bin="$root/$build/bin"

logs="$root/build/bench-data/stream-d$days"
if [ ! -f "$logs/.complete" ]; then
  rm -rf "$logs"
  "$bin/zor-loggen" --folder "$logs" --first-day 1.1.2024 --days "$days" >/dev/null
  touch "$logs/.complete"
fi
work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export ZOR_REGISTRY_DIR="$work/registry"
"$bin/zor-setup" >/dev/null
printf '[server]\nname = BENCH\n' >"$work/scenario.txt"
"$bin/zor-simulator" --scenario "$work/scenario.txt" --port 0 --report-dir "$logs" \
  >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 1 300); do
  grep -q "listening on" "$work/sim.out" 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's/.*listening on \([0-9]*\).*/\1/p' "$work/sim.out" | head -1)
[ -n "$port" ] || { echo "stream_vs_files: the simulator did not start" >&2; cat "$work/sim.err" >&2; exit 1; }

last_day=$(date -u -d "2024-01-01 + $((days - 1)) days" +%d.%m.%Y)
period=(-From:01.01.2024 "-To:$last_day 23:59:59" -Timezone:UTC)
run() {
  local name=$1; shift
  mkdir -p "$work/$name"
  ( cd "$work/$name" && /usr/bin/time -v "$bin/zormonitor" -createreport "$@" \
      "-Xmlfile:$root/bench/list-by-user.xml" "${period[@]}" >"$work/$name.out" 2>"$work/$name.time" )
  local wall cpu_u cpu_s rss
  wall=$(sed -n 's/.*Elapsed (wall clock) time.*: //p' "$work/$name.time")
  cpu_u=$(sed -n 's/.*User time (seconds): //p' "$work/$name.time")
  cpu_s=$(sed -n 's/.*System time (seconds): //p' "$work/$name.time")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/$name.time")
  printf '%-34s wall %8s  cpu %6.2f s  peak %6d MiB\n' "$name" "$wall" \
    "$(awk -v a="$cpu_u" -v b="$cpu_s" 'BEGIN { print a + b }')" "$((rss / 1024))"
}
lines=$(cat "$logs"/*.rlog | wc -c)
echo "== $days days of logs in $logs ($((lines / 1048576)) MiB UTF-16LE)"
run "report through the server's stream" "-Servername:127.0.0.1:$port"
run "report from the day files" "-Servername:127.0.0.1:$port" -Readdirect "-Zorpath:$logs"
for name in "report through the server's stream" "report from the day files"; do
  f=$(find "$work/$name" -type f -name '*.txt' | head -1)
  echo "   $name: $(iconv -f UTF-16LE -t UTF-8 "$f" 2>/dev/null | wc -l) report lines"
done
