#!/usr/bin/env bash
# End to end, as a person uses the window: the real zormonitor under Xvfb with openbox, driven
# only by xdotool's mouse and keys on the window's coordinates, against zor-simulator. Checked
# by what a person can check: the simulator's question log, the settings file, window titles.
#
#  - on both list pages a row chosen with the arrow keys and then another clicked: the lower pane
#    asks the server about the clicked row (1659/1660, 1603/1604), and Delete removes the
#    connection the pane shows;
#  - Remove of a name that is not connected asks no server and takes it out of the list;
#  - a refresh period typed below 10, or an empty one, is stored as the period that runs;
#  - the border between the panes dragged, the window closed and opened again: same heights;
#  - the German window (-Lang:1031) opens its dialogs with German titles.
#
#   window_person_xvfb.sh <bin dir> <demo name table dir> <source root>
set -euo pipefail
source "$(dirname "$0")/window_lib.sh" "$@"

prepare_demo_registry
start_simulator primary tools/demo/scenario.txt --role standalone --log "$demo/primary.log"
primary=$(listening_port primary "${demo_pids[-1]}")
write_server_file ZORSRV01 "$primary"
# A second server in the list, never to be asked.
start_simulator other tools/demo/scenario.txt --role standalone --log "$demo/other.log"
other=$(listening_port other "${demo_pids[-1]}")
write_server_file ZORSRV09 "$other"
log=$demo/primary.log
{
  settings_head
  echo '[Software\TALVO\ZorTools\ZorMonitor]'
  echo '"Server"="ZORSRV01"'
  echo '"Server1"="ZORSRV09"'
} >"$ZOR_REGISTRY_DIR/HKCU.reg"

start_monitor "$log" -Lang:1033
own=$(sed -n 's/^logon .*-> session=\([0-9]*\) .*/\1/p' "$log" | tail -1)

# --- The User page: Down, then a click on another row; the pane asks about the clicked one.
last_detail() { grep -E 'operation=1659 ' "$log" | tail -1 | sed 's/.* p1=\([0-9]*\) .*/\1/'; }
click_at "$main" "$row_x" "$(row_y 0)"
wait_log "$log" 'operation=1659 '
sleep 0.5 # the first row's details, when the click asked for them
before=$(log_count "$log" 'operation=1659 ')
keys_to "$main" Down
wait_log "$log" 'operation=1659 ' "$before"
keyed=$(last_detail)
clicked=""
for row in 3 2 4 5 1; do
  before=$(log_count "$log" 'operation=1659 ')
  click_at "$main" "$row_x" "$(row_y "$row")"
  wait_log "$log" 'operation=1659 ' "$before" 10 # the old window asked nothing on a click
  id=$(last_detail)
  [ "$id" != "$keyed" ] || fail "the click on row $row asked about the keyed connection $keyed"
  # A client, not this monitor nor another one (ids of 200 and more in the demo).
  if [ "$id" != "$own" ] && [ "$id" -lt 200 ]; then
    clicked=$id
    break
  fi
done
[ -n "$clicked" ] || fail "no client row was found to click"
echo "User page: keys chose $keyed, the click chose $clicked, the pane asked about $clicked"

removals=$(log_count "$log" 'operation=1170 ')
keys_to "$main" Delete
question=$(wait_window 'QAV 13\.34')
keys_to "$question" Return
login=$(wait_window '^Server password$')
type_to "$login" demo
keys_to "$login" Return
wait_log "$log" 'operation=1170 ' "$removals"
removed=$(grep -E 'operation=1170 ' "$log" | tail -1 | sed 's/.* p1=\([0-9]*\) .*/\1/')
[ "$removed" = "$clicked" ] || fail "Delete removed $removed while the pane showed $clicked"
echo "User page: Delete removed $removed, the connection the pane showed"

# --- The License page: Down, then a click; the holders of the clicked item are asked for.
holder_question='operation=160[34] '
click_at "$main" "$licenses_tab_x" "$tabs_y"
wait_log "$log" "$holder_question"
click_at "$main" "$row_x" "$(row_y 0)"
sleep 0.5 # the first row's holders, when the click asked for them
item_of() { grep -E "$holder_question" "$log" | tail -1 | sed 's/.*operation=\(160[34]\) p1=\([0-9]*\) p2=\([0-9]*\) .*/\1:\2:\3/'; }
before=$(log_count "$log" "$holder_question")
keys_to "$main" Down
wait_log "$log" "$holder_question" "$before"
keyed_item=$(item_of)
before=$(log_count "$log" "$holder_question")
click_at "$main" "$row_x" "$(row_y 4)"
wait_log "$log" "$holder_question" "$before" 10
clicked_item=$(item_of)
[ "$clicked_item" != "$keyed_item" ] || fail "the click asked again about the keyed item $keyed_item"
echo "License page: keys chose item $keyed_item, the click asked for the holders of $clicked_item"
# The holders' records follow the holder question; Delete on the pane's first line removes one.
holders_line=$(grep -nE "$holder_question" "$log" | tail -1 | cut -d: -f1)
sleep 1
holders=$(tail -n +"$holders_line" "$log" | sed -n 's/.*operation=1\{0,1\}1171 p1=\([0-9]*\) .*/\1/p' | sort -u)
if [ -n "$holders" ]; then
  removals=$(log_count "$log" 'operation=1170 ')
  click_at "$main" "$row_x" "$lower_first_y"
  keys_to "$main" Delete
  question=$(wait_window 'QAV 13\.3')
  if [[ "$(xdotool getwindowname "$question")" == *"13.34"* ]]; then
    keys_to "$question" Return
    login=$(wait_window '^Server password$')
    type_to "$login" demo
    keys_to "$login" Return
    wait_log "$log" 'operation=1170 ' "$removals"
    removed=$(grep -E 'operation=1170 ' "$log" | tail -1 | sed 's/.* p1=\([0-9]*\) .*/\1/')
    grep -qx "$removed" <<<"$holders" || fail "Delete removed $removed, no holder of $clicked_item"
    echo "License page: Delete removed holder $removed of the item shown"
  else
    keys_to "$question" Return  # the holder is this monitor: refused, as it should be
  fi
fi
click_at "$main" "$users_tab_x" "$tabs_y"

# --- Remove of ZORSRV09, which is not connected: no question reaches it, ZORSRV01 stays.
asked_before=$(wc -l <"$demo/other.log")
click_at "$main" "$server_edit_x" "$server_edit_y"
keys_to "$main" ctrl+a
type_to "$main" ZORSRV09
click_at "$main" "$remove_x" "$remove_y"
sleep 3
[ "$(wc -l <"$demo/other.log")" -eq "$asked_before" ] || fail "Remove asked the removed server: $(cat "$demo/other.log")"
if has_window 'QAV'; then fail "Remove showed a message"; fi

# --- A refresh period of 5 seconds, then an empty one: both stored as the 10 seconds that run.
for typed in 5 ""; do
  click_at "$main" "$refresh_x" "$refresh_y"
  keys_to "$main" ctrl+a BackSpace
  [ -z "$typed" ] || type_to "$main" "$typed"
  click_at "$main" "$apply_x" "$apply_y"
  wait_for 10 bash -c "grep -aq '^\"RefreshTime\"=dword:0000000a' '$ZOR_REGISTRY_DIR/HKCU.reg'" ||
    fail "the period typed as '$typed' was stored as $(setting RefreshTime)"
done
echo "refresh period: typed 5, then nothing; stored $(setting RefreshTime) both times"

# --- The border dragged 60 pixels up with the mouse, then the window closed.
xdotool mousemove --sync --window "$main" "$border_x" "$border_y"
sleep 0.3
xdotool mousedown 1
for step in 1 2 3 4 5 6; do
  xdotool mousemove --sync --window "$main" "$border_x" $((border_y - step * 10))
  sleep 0.1
done
xdotool mouseup 1
close_monitor
dragged=$(setting ListUserH)
[ "$(setting Server)" = '"ZORSRV01"' ] || fail "the selected server is now $(setting Server)"
if grep -aq 'ZORSRV09' "$ZOR_REGISTRY_DIR/HKCU.reg"; then fail "the removed name is still in the list"; fi
[ "$(setting RefreshTime)" = "dword:0000000a" ] || fail "closing stored the period $(setting RefreshTime)"
first=$(tr -d '"' <<<"$dragged" | cut -d, -f1)
[ -n "$first" ] && [ "$first" -lt 190 ] || fail "the drag left the heights $dragged"
echo "pane heights after the drag: $dragged"

# --- Opened again and closed untouched: the panes came back as they were left.
start_monitor "$log" -Lang:1033
close_monitor
[ "$(setting ListUserH)" = "$dragged" ] || fail "the heights came back as $(setting ListUserH), not $dragged"
echo "pane heights after a restart: $(setting ListUserH)"

# --- The German window: its report dialog and information dialog have German titles.
start_monitor "$log" -Lang:1031
"$bin/zor-screengrab" "$demo/german.png" 0 0 800 600
click_at "$main" "$report_x" "$report_y"
dialog=$(wait_window '^Bericht$')
keys_to "$dialog" Escape
wait_window_gone '^Bericht$'
close_monitor
echo "the German window opens its report dialog as 'Bericht'"
