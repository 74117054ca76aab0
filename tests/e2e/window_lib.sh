# Sourced by the window end-to-end tests that act as a person does: a virtual display with the
# small window manager openbox on it, the demo's settings store and simulators, and waits that
# poll for what a person would see (a window, a line in a question log) with a bound, so that a
# slow machine only takes longer.
#
#   source tests/e2e/window_lib.sh <bin dir> <demo name table dir> <source root> -- "$@"
# Needs: xvfb-run, xdotool, xwininfo (x11-utils), openbox; missing ones skip the test (77).
bin=$1
names=$2
root=$3

if [ -z "${ZOR_WINDOW_DISPLAY:-}" ]; then
  for tool in xvfb-run xdotool xwininfo openbox; do
    if ! command -v "$tool" >/dev/null; then
      echo "$tool is missing (scripts/setup.sh installs xvfb, xdotool, x11-utils and openbox)" >&2
      exit 77
    fi
  done
  exec env ZOR_WINDOW_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$bin" "$names" "$root"
fi

demo=$(mktemp -d)
echo "work folder: $demo"
cd "$root"
source scripts/lib/demo-server.sh
monitor=""
wm=""
finish() {
  stop_monitor
  stop_simulators
  if [ -n "$wm" ]; then
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
  fi
  [ -n "${ZOR_KEEP:-}" ] || rm -rf "$demo"
}
trap finish EXIT

# The window manager: windows get frames, focus and placement as on a desktop.
openbox >"$demo/openbox.out" 2>&1 &
wm=$!
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

fail() {
  echo "FAILED: $*" >&2
  [ -f "$demo/monitor.out" ] && sed 's/^/  monitor: /' "$demo/monitor.out" >&2
  xwininfo -root -tree 2>/dev/null | grep -o '"[^"]*"' | sort -u | sed 's/^/  window: /' >&2 || true
  exit 1
}

# Polls `condition` (a command) every 0.2 s for at most `seconds`.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  while ! "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}

# The id of the visible window whose name matches (extended regex), empty when there is none.
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true; }
has_window() { [ -n "$(window_named "$1")" ]; }
# Waits (at most 30 s) for the window; prints its id.
wait_window() {
  wait_for 30 has_window "$1" || fail "no window '$1' came"
  window_named "$1"
}
wait_window_gone() { wait_for 30 bash -c "! xdotool search --onlyvisible --name '$1' >/dev/null 2>&1" ||
  fail "window '$1' stayed"; }

# Lines of a question log matching a pattern (grep -E), and waiting for more of them than `count`.
log_count() { grep -Ec "$2" "$1" 2>/dev/null || true; }
more_in_log() { [ "$(log_count "$1" "$2")" -gt "$3" ]; }
wait_log() {
  local log=$1 pattern=$2 count=${3:-0} seconds=${4:-30}
  wait_for "$seconds" more_in_log "$log" "$pattern" "$count" || fail "no '$pattern' in $(basename "$log")"
}

# The mouse and the keyboard on a window's own coordinates.
click_at() {
  xdotool mousemove --sync --window "$1" "$2" "$3"
  xdotool click 1
}
keys_to() {
  local id=$1
  shift
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
  xdotool key --delay 60 "$@"
}
type_to() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
  xdotool type --delay 40 "$2"
}

# The monitor window, started in $demo with the arguments; waits until its title is there and it
# has read the connections of the selected server's log `log` (when given).
start_monitor() {
  local log=$1
  shift
  (cd "$demo" && LC_ALL=C.UTF-8 exec "$bin/zormonitor" "$@") >"$demo/monitor.out" 2>&1 &
  monitor=$!
  main=$(wait_window '^ZorMonitor - ')
  if [ -n "$log" ]; then wait_log "$log" 'operation=1?1171 '; fi
  sleep 0.5  # the last paint
}
stop_monitor() {
  if [ -n "$monitor" ]; then
    kill "$monitor" 2>/dev/null || true
    wait "$monitor" 2>/dev/null || true
    monitor=""
  fi
}
# Close, as a person closes it: the window's Close button; waits for the program to end.
close_monitor() {
  click_at "$main" "$close_x" "$close_y"
  local ended=""
  for _ in $(seq 1 150); do
    kill -0 "$monitor" 2>/dev/null || { ended=yes; break; }
    sleep 0.2
  done
  [ -n "$ended" ] || fail "the window did not close"
  wait "$monitor" 2>/dev/null || true
  monitor=""
}

# Where the controls of the main window are at its first size (780 x 560), in its own coordinates.
server_edit_x=370 server_edit_y=23
remove_x=714 remove_y=23
users_tab_x=40 licenses_tab_x=108 tabs_y=155
row_x=100 first_row_y=201 row_height=18  # the upper list's rows, on both list pages
border_x=380 border_y=379                 # between the upper and the lower list
lower_first_y=392                         # the lower list's first line
refresh_x=175 refresh_y=535
apply_x=348 apply_y=535
report_x=631 report_y=535
close_x=725 close_y=535
row_y() { echo $((first_row_y + $1 * row_height)); }

# The settings store with the window at the screen's corner, its size the first one.
settings_head() {
  echo "Windows Registry Editor Version 5.00"
  echo
  echo '[Software\TALVO\ZorTools\Layout\Screen1280x800\ZorMonitor]'
  echo '"XY"="0,0"'
  echo
}
# A value of the current user's settings file, as written there ("name"=value).
setting() { grep -a "^\"$1\"=" "$ZOR_REGISTRY_DIR/HKCU.reg" | tail -1 | cut -d= -f2-; }
