#!/usr/bin/env bash
# End to end, as a user without rights (nobody, when run as root): a log folder that may not be
# read or searched, or that is no folder, fails zorreport, zorusage and zormonitor -createreport
# -Readdirect (against the real zor-simulator) with status 1 and a message naming it; a day file
# that is there but cannot be read (no right, a link loop, a FIFO, a folder) is named with the
# reason, and the report is written without its day (status 4). Nothing waits for a FIFO.
#
#   log_folder_rights.sh <bin dir> <demo name table dir> <source root>
set -euo pipefail
set -- "$(realpath "$1")" "$(realpath "$2")" "$(realpath "$3")"
source "$(dirname "$0")/demo_world.sh" "$@"
# Folders closed to their owner must be opened again before they can be removed.
trap 'chmod -R u+rwX "$demo" 2>/dev/null || true; finish' EXIT

# Who runs the programs. Root reads every folder: the runs drop to nobody. Anyone else has no
# such rights already, and a folder of its own with its bits cleared is closed to it as well.
if [ "$(id -u)" -eq 0 ]; then
  if ! id nobody >/dev/null 2>&1 || ! command -v setpriv >/dev/null; then
    echo "SKIP: no user nobody or no setpriv to drop to" >&2
    exit 77
  fi
  group=$(id -gn nobody)
  as_user=(setpriv --reuid=nobody "--regid=$group" --clear-groups --)
  closed_mode=700 listed_mode=744 closed_file_mode=600
else
  as_user=()
  closed_mode=000 listed_mode=644 closed_file_mode=000
fi
echo "work folder: $demo"
chmod 755 "$demo"
if ! "${as_user[@]}" test -x "$bin/zorreport"; then
  echo "SKIP: the unprivileged user cannot reach the programs in $bin" >&2
  exit 77
fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Two days of logs; a case's folder is a copy of them with its change.
"$bin/zor-loggen" --folder "$demo/logs-source" --first-day 1.3.2024 --days 2 --users 10 \
  --events 60 --seed 5 >/dev/null 2>&1
day_file=$(cd "$demo/logs-source" && ls | grep '^Zor20240302' | head -1)
[ -n "$day_file" ] || fail "zor-loggen wrote no log of 02.03.2024"

# The server the monitor asks for its packets; the report itself comes from the folder.
start_simulator primary tools/demo/scenario.txt
primary=$(listening_port primary "${demo_pids[-1]}")
write_server_file ZORSRV01 "$primary"
mkdir -p "$demo/home"
if [ "$(id -u)" -eq 0 ]; then chown -R "nobody:$group" "$demo/registry" "$demo/data" "$demo/home"; fi

# Makes the case's log folder ($1: its kind) at $demo/<case>/logs.
make_case() {
  local kind=$1 at=$demo/$2/logs
  mkdir -p "$demo/$2/out"
  [ "$(id -u)" -eq 0 ] && chown "nobody:$group" "$demo/$2/out"
  case $kind in
  file) echo "no folder" >"$at" ;;
  fifo) mkfifo "$at" ;;
  *)
    cp -a "$demo/logs-source" "$at"
    chmod -R a+rX "$at"
    case $kind in
    closed) chmod "$closed_mode" "$at" ;;
    listed) chmod "$listed_mode" "$at" ;;
    closed-day) chmod "$closed_file_mode" "$at/$day_file" ;;
    loop-day) rm "$at/$day_file" && ln -s "$day_file" "$at/$day_file" ;;
    fifo-day) rm "$at/$day_file" && mkfifo "$at/$day_file" ;;
    folder-day) rm "$at/$day_file" && mkdir "$at/$day_file" ;;
    esac
    ;;
  esac
}

period=("-From:01.03.2024" "-To:02.03.2024 23:59:59" "-Timezone:UTC" "-Lang:1033")
# Runs program $2 as the unprivileged user on the case $1's folder; its status in $status, its
# messages in $err.
run() {
  local name=$1 program=$2 logs=$demo/$1/logs out=$demo/$1/out
  local args
  case $program in
  zorreport) args=("$bin/zorreport" "-Xmlfile:$root/examples/usage-list.xml" "-Zorpath:$logs") ;;
  zorusage) args=("$bin/zorusage" "-Zorpath:$logs" "-Output:$out/usage") ;;
  zormonitor)
    args=("$bin/zormonitor" -createreport -Servername:ZORSRV01
      "-Xmlfile:$root/examples/usage-list.xml" -Readdirect "-Zorpath:$logs")
    ;;
  esac
  # A connection the loaded machine did not make in time is tried again: what is checked here
  # is the folder, not the connecting.
  for _ in 1 2 3; do
    status=0
    (cd "$out" && "${as_user[@]}" env "HOME=$demo/home" "ZOR_REGISTRY_DIR=$demo/registry" TZ=UTC \
      LC_ALL=C.UTF-8 timeout 60 "${args[@]}" "${period[@]}") >"$out/$program.out" \
      2>"$out/$program.err" || status=$?
    err=$(cat "$out/$program.err")
    grep -q "0x800706BA" <<<"$err" || break
  done
}

# case | kind | status | what the message says (beside the folder's or the file's name)
cases='
closed|closed|1|cannot be read
listed|listed|1|cannot be read
file|file|1|is not a folder
fifo|fifo|1|is not a folder
closed-day|closed-day|4|Permission denied
loop-day|loop-day|4|Too many levels of symbolic links
fifo-day|fifo-day|4|not a regular file
folder-day|folder-day|4|
'
checked=0
while IFS='|' read -r name kind expected says; do
  [ -n "$name" ] || continue
  make_case "$kind" "$name"
  named=$demo/$name/logs
  [ "$expected" -eq 4 ] && named=$demo/$name/logs/$day_file
  for program in zorreport zorusage zormonitor; do
    run "$name" "$program"
    what="$program on $name"
    [ "$status" -eq "$expected" ] || fail "$what ended with $status, expected $expected:
$err"
    grep -qF "$named" <<<"$err" || fail "$what does not name $named:
$err"
    [ -z "$says" ] || grep -qiF "$says" <<<"$err" || fail "$what does not say '$says':
$err"
    if grep -q "Unknown error\|does not exist" <<<"$err"; then fail "$what misnames it:
$err"; fi
    if [ "$expected" -eq 1 ] &&
      { [ -e "$demo/$name/out/reports" ] || [ -e "$demo/$name/out/usage.html" ]; }; then
      fail "$what wrote a report"
    fi
    checked=$((checked + 1))
  done
done <<<"$cases"

# A readable copy of the same folder is read whole by each, as a user without rights.
make_case readable readable
for program in zorreport zorusage zormonitor; do
  run readable "$program"
  [ "$status" -eq 0 ] || fail "$program on a readable folder ended with $status:
$err"
done
echo "log folder rights: $checked runs as $(${as_user[@]} id -un) ended as expected"
