#!/usr/bin/env bash
# End to end: the real zormonitor window under Xvfb, driven with xdotool. The report dialog makes
# a report of one day that equals the report of `zormonitor -createreport` of the same period, and
# Delete on the User page (with the server's question and password) makes the server release
# that connection.
#
#   window_dialogs_xvfb.sh <bin dir> <demo name table dir> <source root>
set -euo pipefail
bin=$1
names=$2
root=$3

if [ -z "${ZOR_WINDOW_DISPLAY:-}" ]; then
  for tool in xvfb-run xdotool xwininfo; do
    if ! command -v "$tool" >/dev/null; then
      echo "$tool is missing (scripts/setup.sh installs xvfb, xdotool and x11-utils)" >&2
      exit 77
    fi
  done
  exec env ZOR_WINDOW_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi

demo=$(mktemp -d)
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

# Waits (at most 30 s) for a window whose name matches; prints its id.
wait_window() {
  local id=""
  for _ in $(seq 1 150); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)
    [ -n "$id" ] && break
    sleep 0.2
  done
  if [ -z "$id" ]; then
    echo "no window '$1' came" >&2
    xwininfo -root -tree | grep '"' >&2 || true
    cat "$demo/monitor.out" >&2
    return 1
  fi
  echo "$id"
}
# Types keys into a window.
keys_to() {
  local id=$1
  shift
  xdotool windowfocus --sync "$id"
  xdotool key --delay 50 "$@"
}

prepare_demo_registry
start_simulator primary tools/demo/scenario.txt --role standalone --log "$demo/questions.log"
primary=$(listening_port primary "${demo_pids[-1]}")
write_server_file ZORSRV01 "$primary"
from="$(date -u -d yesterday +%d.%m.%Y) 00:00:00"
to="$(date -u +%d.%m.%Y) 00:00:00"
definition=$root/examples/demo-report.xml

# The batch report of the period.
(cd "$demo" && "$bin/zormonitor" -createreport -Servername:ZORSRV01 "-From:$from" "-To:$to" \
  -Timezone:UTC "-Xmlfile:$definition" -Lang:1033) 2>"$demo/batch.err"
batch=$(ls "$demo"/reports/*.txt)
mv "$batch" "$demo/batch-report.txt"

# The window opens with the report dialog's settings of the same period.
{
  echo "Windows Registry Editor Version 5.00"
  echo
  echo '[Software\TALVO\ZorTools\ZorMonitor]'
  echo '"Server"="ZORSRV01"'
  echo
  echo '[Software\TALVO\ZorTools\ZorMonitor\Reporting]'
  echo "\"XmlFile\"=\"$(reg_text "$definition")\""
  echo '"TimeZone"=dword:00000000'
  echo '"Time"=dword:00000000'
  echo "\"From\"=\"$from\""
  echo "\"To\"=\"$to\""
  echo
  echo '[Software\TALVO\ZorTools\Layout\Screen1280x800\ZorMonitor]'
  echo '"XY"="0,0"'
} >"$ZOR_REGISTRY_DIR/HKCU.reg"

(cd "$demo" && LC_ALL=C.UTF-8 exec "$bin/zormonitor" -Lang:1033) >"$demo/monitor.out" 2>&1 &
monitor=$!
main=$(wait_window '^ZorMonitor - ')
for _ in $(seq 1 150); do
  grep -Eq 'operation=1?1171' "$demo/questions.log" && break
  sleep 0.2
done

# The report button, then OK in the report dialog, and Close on the one message that the report is
# written, which offers to open it.
xdotool mousemove --window "$main" 631 535 click 1
dialog=$(wait_window '^Report$')
keys_to "$dialog" Return
written=$(wait_window 'QAV 04.22')
keys_to "$written" Escape
window_report=$(ls "$demo"/reports/*.txt)
# Equal but for the moment each was made.
made() { iconv -f UTF-16LE -t UTF-8 "$1" | sed 's/^Made [0-9.]* [0-9:]* /Made <time> /'; }
if ! diff <(made "$demo/batch-report.txt") <(made "$window_report") >&2; then
  echo "the window's report differs from the batch report of the same period" >&2
  exit 1
fi
echo "the report dialog's report equals the batch report"

# Delete on the User page: the list's first client row, the question, the server's password.
xdotool mousemove --window "$main" 200 210 click 1
sleep 0.5
before=$(grep -c 'operation=1170 ' "$demo/questions.log" || true)
keys_to "$main" Down Delete
question=$(wait_window 'QAV 13.3')
name=$(xdotool getwindowname "$question")
if [[ "$name" != *"13.34"* ]]; then
  echo "the removal was refused: $name" >&2
  exit 1
fi
keys_to "$question" Return
login=$(wait_window '^Server password$')
keys_to "$login" d e m o Return
for _ in $(seq 1 150); do
  [ "$(grep -c 'operation=1170 ' "$demo/questions.log" || true)" -gt "$before" ] && break
  sleep 0.2
done
released=$(grep 'operation=1170 ' "$demo/questions.log" | tail -1)
echo "$released"
[[ "$released" == *"-> status=0"* ]] || { echo "the server did not release it" >&2; exit 1; }
id=$(sed -n 's/.*operation=1170 p1=\([0-9]*\).*/\1/p' <<<"$released")
# The refresh after the removal reads the connections again; the released one is not among them.
release_line=$(grep -n 'operation=1170 ' "$demo/questions.log" | tail -1 | cut -d: -f1)
after() { tail -n +"$((release_line + 1))" "$demo/questions.log"; }
for _ in $(seq 1 150); do
  after | grep -Eq 'operation=1?1171 ' && break
  sleep 0.2
done
after | grep -Eq 'operation=1?1171 ' || { echo "no refresh followed the removal" >&2; exit 1; }
if after | grep -Eq "operation=1?1171 p1=$id "; then
  echo "connection $id is still listed after the removal" >&2
  exit 1
fi
echo "the removal on the User page released connection $id"
