#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds, starts zor-simulator with the
# demo scenario (a primary server and its standby partner) on free loopback ports, makes a usage
# report of the last days with `zormonitor -createreport`, and then, when a display is there,
# opens the monitor window on the demo server until it is closed. Everything it writes stays below
# build/demo/, which it sets up afresh on every run; the simulators are stopped on every way out.
#
#   bash scripts/demo.sh     ZOR_DEMO_DAYS=n: another period; ZOR_JOBS=n: build jobs;
#                            ZOR_DEMO_BUILD=<dir>: use that build as it is (no install, no build);
#                            ZOR_DEMO_WINDOW=0: no window even with a display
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
source scripts/lib/demo-server.sh
trap stop_simulators EXIT

# The monitor's registry stand-in for the demo alone (ZOR_REGISTRY_DIR=build/demo/registry):
# zor-setup registers the type libraries and switches the component runtime on; the install
# directories point into build/demo/.
prepare_demo_registry
echo "== zor-setup (registry in $ZOR_REGISTRY_DIR)"

start_demo_servers
echo "== zor-simulator: ZORSRV01 on 127.0.0.1:$primary, its standby ZORSRV02 on 127.0.0.1:$standby"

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

# The window, on the demo server, when there is a display to show it on.
if [ "${ZOR_DEMO_WINDOW:-1}" = "0" ]; then
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "== no display: the monitor window is not opened (with a desktop, this job opens it on ZORSRV01)"
  exit 0
fi
{
  echo "Windows Registry Editor Version 5.00"
  echo
  echo '[Software\TALVO\ZorTools\ZorMonitor]'
  echo '"Server"="ZORSRV01"'
} >"$ZOR_REGISTRY_DIR/HKCU.reg"
echo "== zormonitor: the monitor window on ZORSRV01; close it to end the demo"
"$bin/zormonitor" 2>>"$demo/zormonitor.err" || true
