#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds, starts zor-simulator with the
# demo scenario (a primary server and its standby partner) on free loopback ports, and makes a
# usage report of the last days with `zormonitor -createreport`. Everything it writes stays below
# build/demo/, which it sets up afresh on every run; the simulators are stopped on every way out.
#
#   bash scripts/demo.sh     ZOR_DEMO_DAYS=n: another period; ZOR_JOBS=n: build jobs;
#                            ZOR_DEMO_BUILD=<dir>: use that build as it is (no install, no build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
days=${ZOR_DEMO_DAYS:-4}

build=${ZOR_DEMO_BUILD:-}
if [ -z "$build" ]; then
  bash scripts/setup.sh
  cmake --preset default >/dev/null
  cmake --build --preset default -j"${ZOR_JOBS:-2}" \
    --target zormonitor zor-simulator zor-setup zor_resources zor_demo_nametable
  build=$root/build/default
fi
build=$(cd "$build" && pwd)

bin=$build/bin
demo=$root/build/demo
names=$build/tools/demo   # TalvoCommon.LIT, the demo's name table
mkdir -p "$demo"
rm -rf "$demo/registry" "$demo/data" "$demo/logs"
mkdir -p "$demo/registry" "$demo/data" "$demo/logs" "$demo/reports"

# The monitor's registry stand-in for the demo alone: zor-setup registers the type libraries and
# switches the component runtime on; the install directories point into build/demo/.
export ZOR_REGISTRY_DIR=$demo/registry
echo "== zor-setup (registry in $ZOR_REGISTRY_DIR)"
"$bin/zor-setup" >/dev/null
reg_text() { printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g'; }
cat >>"$ZOR_REGISTRY_DIR/HKLM.reg" <<EOF

[Software\\TALVO\\OVK\\InstallInfo\\Directories]
"DataRoot"="$(reg_text "$demo/data/")"

[Software\\TALVO\\OVK\\InstallData]
"CommonRoot"="$(reg_text "$names/")"

[Software\\TALVO\\ZOR\\InstallInfo\\Directories]
"DataRoot"="$(reg_text "$demo/logs/")"
EOF

pids=()
stop_simulators() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_simulators EXIT

# Starts a simulator on a free loopback port (it prints the port it listens on).
start_simulator() {
  local name=$1
  shift
  "$bin/zor-simulator" --scenario tools/demo/scenario.txt --host 127.0.0.1 --port 0 \
    --report-dir "$demo/logs" "$@" >"$demo/$name.out" 2>"$demo/$name.err" &
  pids+=($!)
}

# The port of a started simulator, waiting at most 10 s for it to listen.
listening_port() {
  local name=$1 pid=$2 port=""
  for _ in $(seq 1 100); do
    port=$(sed -n 's/^listening on \([0-9][0-9]*\)$/\1/p' "$demo/$name.out")
    [ -n "$port" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "demo: zor-simulator ($name) did not start:" >&2
    cat "$demo/$name.err" >&2
    return 1
  fi
  echo "$port"
}

start_simulator primary
primary=$(listening_port primary "${pids[-1]}")
start_simulator standby --role standby --partner-address "127.0.0.1:$primary"
standby=$(listening_port standby "${pids[-1]}")
echo "== zor-simulator: ZORSRV01 on 127.0.0.1:$primary, its standby ZORSRV02 on 127.0.0.1:$standby"

# The server file by which the monitor finds ZORSRV01 (UTF-16LE with byte-order mark).
{
  printf '\xff\xfe'
  printf '[RdsServer]\r\nNetworkAddress=127.0.0.1:%s\r\n[ZorPartner]\r\nNetworkAddress=127.0.0.1:%s\r\nIPAddress=127.0.0.1\r\n[LastConnected]\r\nNetworkAddress=127.0.0.1:%s\r\n' \
    "$primary" "$standby" "$primary" | iconv -f UTF-8 -t UTF-16LE
} >"$demo/data/SRV-ZORSRV01.QRV"

echo "== zormonitor -createreport -Servername:ZORSRV01 -Lastdays:$days -Xmlfile:examples/demo-report.xml"
status=0
(cd "$demo" && timeout 120 "$bin/zormonitor" -createreport -Servername:ZORSRV01 "-Lastdays:$days" \
  "-Xmlfile:$root/examples/demo-report.xml") 2>"$demo/zormonitor.err" || status=$?
cat "$demo/zormonitor.err"
if [ "$status" -ne 0 ]; then
  echo "demo: zormonitor ended with exit status $status; no report was written" >&2
  exit "$status"
fi

report=$(sed -n "s/^The report has been written to '\(.*\)'\.$/\1/p" "$demo/zormonitor.err" | tail -1)
[ -n "$report" ] || report=$(ls -t "$demo"/reports/*.txt | head -1)
echo "== the report is $report (UTF-16LE); its first lines:"
iconv -f UTF-16LE -t UTF-8 "$report" | tr -d '\r' | head -30 || true  # head closes the pipe early
