#!/usr/bin/env bash
# Takes a screenshot of each page of the monitor window and of each of its dialogs, the real program
# against zor-simulator with the demo scenario, under a virtual X display, into docs/ (PNG). Installs
# and builds what is missing, like the main job; ZOR_DEMO_BUILD=<dir> uses a build as it is. The
# program runs in a neutral folder (/tmp/zor-demo, made afresh), so that the paths the pictures
# show are no build machine's.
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
demo=/tmp/zor-demo
rm -rf "$demo"
mkdir -p "$demo/definitions" "$root/docs"
cp "$root/examples/demo-report.xml" "$demo/definitions/"
definition=$demo/definitions/demo-report.xml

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
  (cd "$demo" && LC_ALL=C.UTF-8 exec "$bin/zormonitor") >"$demo/monitor-$page.out" 2>&1 &
  monitor=$!
  # The window shows the server's data within a few seconds; the picture is taken after that.
  sleep "${ZOR_SCREENSHOT_WAIT:-4}"
  file=$root/docs/window-$(echo users licenses configuration | cut -d' ' -f$((page + 1))).png
  "$bin/zor-screengrab" "$file" 0 0 "$width" "$height"
  kill "$monitor" 2>/dev/null || true
  wait "$monitor" 2>/dev/null || true
  echo "screenshot: $file"
done

# The dialogs, opened in the window with xdotool: the report dialog, the information dialog, the
# removal's question and password, and the credential prompt.
if ! command -v xdotool >/dev/null; then
  echo "screenshots: xdotool is missing (scripts/setup.sh installs it); no dialog screenshots" >&2
  exit 0
fi
find_window() {
  local id=""
  for _ in $(seq 1 "${2:-100}"); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "screenshots: no window '$1'" >&2; xwininfo -root -tree | grep -o '"[^"]*"' >&2; return 1; }
  echo "$id"
}
grab() {
  local id=$1 file=$root/docs/$2.png X Y WIDTH HEIGHT
  sleep 0.5  # the last paint
  eval "$(xdotool getwindowgeometry --shell "$id" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  "$bin/zor-screengrab" "$file" "$X" "$Y" "$WIDTH" "$HEIGHT"
  echo "screenshot: $file"
}
press() {
  local id=$1
  shift
  xdotool windowfocus --sync "$id"
  xdotool key --delay 50 "$@"
}

# A second server whose computer wants credentials.
sed "s/^\[server\]$/[server]\nrequire-user = EU\\\\user1\nrequire-password = demo/" \
  tools/demo/scenario.txt >"$demo/secured.txt"
start_simulator secured "$demo/secured.txt" --role standalone
secured=$(listening_port secured "${demo_pids[-1]}")
write_server_file ZORSEC01 "$secured"

{
  echo "Windows Registry Editor Version 5.00"
  echo
  echo '[Software\TALVO\ZorTools\ZorMonitor]'
  echo '"Server"="ZORSRV01"'
  echo '"Server1"="ZORSEC01"'
  echo '"CurrentPage"=dword:00000000'
  echo '"Language"=dword:00000409'
  echo
  echo '[Software\TALVO\ZorTools\ZorMonitor\Reporting]'
  echo "\"XmlFile\"=\"$(reg_text "$definition")\""
  echo '"Time"=dword:00000001'
  echo '"Last"="7;0"'
  echo '"TimeZone"=dword:00000000'
  echo
  echo "[Software\\TALVO\\ZorTools\\Layout\\$screen\\ZorMonitor]"
  echo '"XY"="0,0"'
  echo "\"WH\"=\"$width,$height\""
} >"$ZOR_REGISTRY_DIR/HKCU.reg"
(cd "$demo" && LC_ALL=C.UTF-8 exec "$bin/zormonitor") >"$demo/monitor-dialogs.out" 2>&1 &
monitor=$!
sleep "${ZOR_SCREENSHOT_WAIT:-4}"
main=$(find_window '^ZorMonitor - ')

# The report button sits at the window's lower right.
xdotool mousemove --window "$main" $((width - 192 + 43)) $((height - 38 + 13)) click 1
dialog=$(find_window '^Report$')
grab "$dialog" dialog-report
press "$dialog" Escape

press "$main" F1
info=$(find_window '^ZorMonitor$')
grab "$info" dialog-information
press "$info" Escape

xdotool mousemove --window "$main" 200 210 click 1
press "$main" Down Delete
question=$(find_window 'QAV 13.34')
grab "$question" dialog-message
press "$question" Return
login=$(find_window '^Server password$')
grab "$login" dialog-login
press "$login" Escape

# The secured server from the server box: its computer asks for credentials.
xdotool mousemove --window "$main" 300 23 click 1
press "$main" ctrl+a
xdotool type --delay 30 ZORSEC01
press "$main" Return
prompt=$(find_window '^ZOR server computer$')
grab "$prompt" dialog-credentials
press "$prompt" Escape
cancelled=$(find_window 'QAV 05.20')
press "$cancelled" Return

kill "$monitor" 2>/dev/null || true
wait "$monitor" 2>/dev/null || true

# A report while it is made, and after Cancel stopped it: a server that answers each line of its
# report log late.
sed "s/^\[server\]$/[server]\ndelay-operation = 11702\ndelay-ms = 1500/" \
  tools/demo/scenario.txt >"$demo/slow.txt"
start_simulator slow "$demo/slow.txt" --role standalone --log "$demo/slow.log"
slow=$(listening_port slow "${demo_pids[-1]}")
write_server_file ZORSLOW1 "$slow"
sed -i 's/^"Server"="ZORSRV01"$/"Server"="ZORSLOW1"/' "$ZOR_REGISTRY_DIR/HKCU.reg"
(cd "$demo" && LC_ALL=C.UTF-8 exec "$bin/zormonitor") >"$demo/monitor-progress.out" 2>&1 &
monitor=$!
sleep "${ZOR_SCREENSHOT_WAIT:-4}"
main=$(find_window '^ZorMonitor - ')
xdotool mousemove --window "$main" $((width - 192 + 43)) $((height - 38 + 13)) click 1
dialog=$(find_window '^Report$')
press "$dialog" Return
# Waits (at most 60 s) until the slow server's question log has more than n lines matching.
log_more() {
  for _ in $(seq 1 300); do
    [ "$(grep -Ec "$1" "$demo/slow.log" || true)" -gt "$2" ] && return 0
    sleep 0.2
  done
  echo "screenshots: the slow server was not asked '$1'" >&2
  return 1
}
log_more 'operation=11702 p1=' 3 # a few lines of the log have come
grab "$dialog" dialog-report-progress
# Cancel, as a person clicks it; the picture once the run has ended the server's stream.
xdotool mousemove --window "$dialog" 465 359 click 1
log_more 'operation=1703 ' 0
grab "$dialog" dialog-report-cancelled
press "$dialog" Escape
kill "$monitor" 2>/dev/null || true
wait "$monitor" 2>/dev/null || true
