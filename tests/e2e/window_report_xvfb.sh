#!/usr/bin/env bash
# End to end, as a person uses the window: the report dialog and the demo pair, the real
# zormonitor under Xvfb with openbox, driven only by xdotool's mouse and keys.
#
#  - Cancel while a report is made from a slow server (each line of its log 1.5 s late): the run
#    stops after the line under way and ends the stream, the earlier report of the same name
#    stays byte for byte, no wait window comes, the connection is kept (no new log-on, a refresh
#    asks on) and the dialog stays usable, its picture not the progress picture;
#  - a report made whole is told once (04.22), with no second box;
#  - the demo pair fails over: with ZORSRV01 killed, the window asks ZORSRV02 by its loopback
#    address, and the server file keeps the pair's addresses.
#
#   window_report_xvfb.sh <bin dir> <demo name table dir> <source root>
set -euo pipefail
source "$(dirname "$0")/window_lib.sh" "$@"

prepare_demo_registry
sed "s/^\[server\]$/[server]\ndelay-operation = 11702\ndelay-ms = 1500/" \
  tools/demo/scenario.txt >"$demo/slow.txt"
start_simulator slow "$demo/slow.txt" --role standalone --log "$demo/slow.log"
slow=$(listening_port slow "${demo_pids[-1]}")
write_server_file ZORSLOW1 "$slow"
log=$demo/slow.log

from_day=$(date -u -d '7 days ago' +%d.%m.%Y)
to_day=$(date -u +%d.%m.%Y)
report_settings() {
  echo '[Software\TALVO\ZorTools\ZorMonitor\Reporting]'
  echo "\"XmlFile\"=\"$(reg_text "$root/examples/demo-report.xml")\""
  echo '"TimeZone"=dword:00000000'
  echo '"Time"=dword:00000000'
  echo "\"From\"=\"$from_day 00:00:00\""
  echo "\"To\"=\"$to_day 00:00:00\""
}
{
  settings_head
  echo '[Software\TALVO\ZorTools\ZorMonitor]'
  echo '"Server"="ZORSLOW1"'
  echo
  report_settings
} >"$ZOR_REGISTRY_DIR/HKCU.reg"

# The earlier report of the same period, which a cancelled run must leave as it is.
earlier=$demo/reports/demo-$(date -u -d '7 days ago' +%Y%m%d)-$(date -u +%Y%m%d).txt
printf 'an earlier report, complete\r\n' | iconv -f UTF-8 -t UTF-16LE >"$earlier"
cp "$earlier" "$demo/earlier.copy"

start_monitor "$log" -Lang:1033
session=$(sed -n 's/^logon .*-> session=\([0-9]*\) .*/\1/p' "$log" | tail -1)
logons=$(log_count "$log" '^logon ')

click_at "$main" "$report_x" "$report_y"
dialog=$(wait_window '^Report$')
keys_to "$dialog" Return
# The log's lines come: three answered, the fourth under way.
wait_log "$log" 'operation=11702 .*-> ' 2 60
"$bin/zor-screengrab" "$demo/progress.png" 0 0 1280 800
click_at "$dialog" 465 359 # Cancel
cancelled_at=$SECONDS
wait_log "$log" 'operation=1703 ' 0 10
echo "the stream was ended $((SECONDS - cancelled_at)) s after Cancel"
lines_at_end=$(log_count "$log" 'operation=11702 ')
# Long enough for the old window's false "connection lost" (about 11 s after Cancel).
for _ in $(seq 1 60); do
  if has_window '^Waiting for'; then fail "a wait window came after Cancel"; fi
  sleep 0.2
done
[ "$(log_count "$log" 'operation=11702 ')" -eq "$lines_at_end" ] || fail "the stream was read on after Cancel"
cmp "$earlier" "$demo/earlier.copy" || fail "the earlier report was changed"
[ "$(ls "$demo/reports" | wc -l)" -eq 1 ] || fail "another file was written: $(ls "$demo/reports")"
has_window '^Report$' || fail "the report dialog closed"
"$bin/zor-screengrab" "$demo/cancelled.png" 0 0 1280 800
cmp -s "$demo/progress.png" "$demo/cancelled.png" && fail "the cancelled dialog looks as while it ran"
echo "Cancel: stream ended, earlier report intact, no wait window, dialog open"

# The dialog answers: Escape closes it. The window refreshes on the same connection.
keys_to "$dialog" Escape
wait_window_gone '^Report$'
facts=$(log_count "$log" "session=$session operation=1409 ")
keys_to "$main" F5
wait_log "$log" "session=$session operation=1409 " "$facts"
[ "$(log_count "$log" '^logon ')" -eq "$logons" ] || fail "the window logged on again"
echo "the connection was kept: F5 asked on session $session"
close_monitor

# --- The demo pair: a whole report, told once; then ZORSRV01 killed, and the window goes on at
# its standby.
start_demo_servers
{
  settings_head
  echo '[Software\TALVO\ZorTools\ZorMonitor]'
  echo '"Server"="ZORSRV01"'
  echo
  report_settings
} >"$ZOR_REGISTRY_DIR/HKCU.reg"
rm -f "$earlier"
start_monitor "$demo/primary.log" -Lang:1033
click_at "$main" "$report_x" "$report_y"
dialog=$(wait_window '^Report$')
keys_to "$dialog" Return
written=$(wait_window 'QAV 04\.22')
keys_to "$written" Escape
wait_window_gone 'QAV 04\.22'
sleep 1
if has_window '^Report$'; then fail "a second box followed the message that the report is written"; fi
[ -s "$earlier" ] || fail "no report was written"
echo "a whole report: one message (04.22)"

kill "${demo_pids[-2]}" # ZORSRV01
wait "${demo_pids[-2]}" 2>/dev/null || true
asked=$(log_count "$demo/standby.log" 'operation=1409 ')
keys_to "$main" F5
wait_log "$demo/standby.log" 'operation=1409 ' "$asked" 60
if has_window '^Waiting for'; then fail "the wait window came although the standby answers"; fi
server_file=$(iconv -f UTF-16LE -t UTF-8 "$demo/data/SRV-ZORSRV01.QRV" | tr -d '\r\377\376')
grep -q "NetworkAddress=127.0.0.1:$standby" <<<"$server_file" ||
  fail "the server file lost the standby's address: $server_file"
if grep -q 'ZORSRV02' <<<"$server_file"; then fail "the server file names the standby by name"; fi
echo "failover: ZORSRV01 killed, the window asked the standby at 127.0.0.1:$standby"
close_monitor
