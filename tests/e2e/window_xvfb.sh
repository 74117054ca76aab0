#!/usr/bin/env bash
# End to end: the real zormonitor window on a virtual X display (Xvfb) against the real
# zor-simulator with the demo scenario. Waits until the window exists and has asked the server for
# its facts and the User page's connections, then takes a screenshot and checks it.
#
#   window_xvfb.sh <bin dir> <demo name table dir> <source root> <screenshot file>
set -euo pipefail
bin=$1
names=$2
root=$3
shot=$4

if [ -z "${ZOR_WINDOW_DISPLAY:-}" ]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "xvfb-run is missing (package xvfb; scripts/setup.sh installs it)" >&2
    exit 77
  fi
  exec env ZOR_WINDOW_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi

demo=$(mktemp -d)
echo "work folder: $demo"
cd "$root"
source scripts/lib/demo-server.sh
monitor=""
finish() {
  if [ -n "$monitor" ]; then
    kill "$monitor" 2>/dev/null || true
    wait "$monitor" 2>/dev/null || true
  fi
  stop_simulators
  [ -n "${ZOR_KEEP:-}" ] || rm -rf "$demo"
}
trap finish EXIT

prepare_demo_registry
start_simulator primary tools/demo/scenario.txt --role standalone --log "$demo/questions.log"
primary=$(listening_port primary "${demo_pids[-1]}")
write_server_file ZORSRV01 "$primary"
{
  echo "Windows Registry Editor Version 5.00"
  echo
  echo '[Software\TALVO\ZorTools\ZorMonitor]'
  echo '"Server"="ZORSRV01"'
  echo
  echo '[Software\TALVO\ZorTools\Layout\Screen1280x800\ZorMonitor]'
  echo '"XY"="0,0"'
} >"$ZOR_REGISTRY_DIR/HKCU.reg"

LC_ALL=C.UTF-8 "$bin/zormonitor" -Lang:1033 >"$demo/monitor.out" 2>&1 &
monitor=$!

# The window is up and has shown the server's data: its title is there, and the server was asked
# for the info fields and the connections' records.
shown=""
for _ in $(seq 1 150); do
  if ! kill -0 "$monitor" 2>/dev/null; then
    echo "zormonitor ended early:" >&2
    cat "$demo/monitor.out" >&2
    exit 1
  fi
  if xwininfo -root -tree 2>/dev/null | grep -q '"ZorMonitor - ' &&
    grep -q 'operation=1409' "$demo/questions.log" &&
    grep -Eq 'operation=1?1171' "$demo/questions.log"; then
    shown=yes
    break
  fi
  sleep 0.2
done
if [ -z "$shown" ]; then
  echo "the window did not show the server's data within 30 s" >&2
  cat "$demo/monitor.out" >&2
  exit 1
fi
sleep 1  # the last paint
"$bin/zor-screengrab" "$shot" 0 0 800 600
size=$(stat -c %s "$shot")
if [ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" != "89504e470d0a1a0a" ] || [ "$size" -lt 5000 ]; then
  echo "the screenshot $shot is not a picture of the window ($size bytes)" >&2
  exit 1
fi
echo "window screenshot: $shot ($size bytes)"
