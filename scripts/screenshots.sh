#!/usr/bin/env bash
# Takes a screenshot of each page of the monitor window, the real program against zor-simulator
# with the demo scenario, under a virtual X display, into docs/ (PNG). Installs and builds what is
# missing, like the main job; ZOR_DEMO_BUILD=<dir> uses a build as it is.
#
#   bash scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=${ZOR_DEMO_BUILD:-}
if [ -z "$build" ]; then
  bash scripts/setup.sh
  cmake --preset default >/dev/null
  cmake --build --preset default -j"${ZOR_JOBS:-2}" \
    --target zormonitor zor-simulator zor-setup zor_resources zor_demo_nametable zor-screengrab
  build=$root/build/default
fi
build=$(cd "$build" && pwd)
bin=$build/bin
names=$build/tools/demo
demo=$root/build/screenshots
mkdir -p "$demo" "$root/docs"

# The rest runs on a display of its own.
if [ -z "${ZOR_SCREENSHOT_DISPLAY:-}" ]; then
  exec env ZOR_SCREENSHOT_DISPLAY=1 ZOR_DEMO_BUILD="$build" \
    xvfb-run -a -s "-screen 0 1280x800x24" bash "$0"
fi

source scripts/lib/demo-server.sh
trap stop_simulators EXIT
prepare_demo_registry
start_demo_servers

width=820
height=600
screen="Screen1280x800"
for page in 0 1 2; do
  # The window at the screen's corner, the demo server selected, the page chosen.
  {
    echo "Windows Registry Editor Version 5.00"
    echo
    echo '[Software\TALVO\ZorTools\ZorMonitor]'
    echo '"Server"="ZORSRV01"'
    echo "\"CurrentPage\"=dword:0000000$page"
    echo '"Language"=dword:00000409'
    echo
    echo "[Software\\TALVO\\ZorTools\\Layout\\$screen\\ZorMonitor]"
    echo '"XY"="0,0"'
    echo "\"WH\"=\"$width,$height\""
  } >"$ZOR_REGISTRY_DIR/HKCU.reg"
  LC_ALL=C.UTF-8 "$bin/zormonitor" >"$demo/monitor-$page.out" 2>&1 &
  monitor=$!
  # The window shows the server's data within a few seconds; the picture is taken after that.
  sleep "${ZOR_SCREENSHOT_WAIT:-4}"
  file=$root/docs/window-$(echo users licenses configuration | cut -d' ' -f$((page + 1))).png
  "$bin/zor-screengrab" "$file" 0 0 "$width" "$height"
  kill "$monitor" 2>/dev/null || true
  wait "$monitor" 2>/dev/null || true
  echo "screenshot: $file"
done
