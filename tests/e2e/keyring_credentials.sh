#!/usr/bin/env bash
# End to end: `zormonitor -storecredentials` on a pseudo-terminal keeps a server computer's
# credentials in a real Secret Service (gnome-keyring in a private D-Bus session, unlocked with a
# test password); a later silent batch run finds them there and reaches the server. Before that,
# with no keyring yet, the user cancels the service's own prompt to make one (on Xvfb, with the
# Escape key, when Xvfb and xdotool are there; else the prompt finds no display and ends the same
# way): one message says the credentials were not saved and why, and nothing is kept.
#
#   keyring_credentials.sh <bin dir> <demo name table dir> <source root>
set -euo pipefail
bin=$1
names=$2
root=$3

if [ -z "${ZOR_KEYRING_SESSION:-}" ]; then
  for tool in dbus-run-session gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null; then
      echo "$tool is missing (scripts/setup.sh installs gnome-keyring and dbus)" >&2
      exit 77
    fi
  done
  exec env ZOR_KEYRING_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi

password='Kr-pa55word'
demo=$(mktemp -d)
export HOME=$demo/home XDG_DATA_HOME=$demo/home/.local/share XDG_RUNTIME_DIR=$demo/run
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cd "$root"
source scripts/lib/demo-server.sh
keyring=""
xvfb=""
finish() {
  stop_simulators
  [ -n "$keyring" ] && kill "$keyring" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  [ -n "${ZOR_KEEP:-}" ] || rm -rf "$demo"
}
trap finish EXIT

# Waits until the Secret Service has (yes) or has not (no) its name on the bus.
secret_service_on_bus() {
  for _ in $(seq 1 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q "boolean $([ "$1" = yes ] && echo true || echo false)"; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

prepare_demo_registry
sed "s/^\[server\]$/[server]\nrequire-user = EU\\\\user1\nrequire-password = $password/" \
  tools/demo/scenario.txt >"$demo/scenario.txt"
start_simulator primary "$demo/scenario.txt" --role standalone --log "$demo/questions.log"
primary=$(listening_port primary "${demo_pids[-1]}")
write_server_file ZORSRV01 "$primary"

# No keyring yet: saving asks the service's prompter to make one, and the user cancels it.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  # A free display, which the server names once it is ready.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$demo/display" >"$demo/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 1 100); do
    [ -s "$demo/display" ] && break
    sleep 0.1
  done
  export DISPLAY=:$(tr -d '[:space:]' <"$demo/display")
else
  # Without a display to show it on, the prompt ends as a cancelled one does.
  export DISPLAY=
fi
# The bus starts the prompter: it has to know the display.
dbus-update-activation-environment DISPLAY
gnome-keyring-daemon --foreground --components=secrets >"$demo/keyring0.out" 2>&1 &
keyring=$!
secret_service_on_bus yes
status=0
PTY_ANSWER_SECONDS=30 python3 "$root/tests/e2e/pty_answer.py" "$demo/transcript0" \
  "User (DOMAIN\\user): =EU\\user1" "Password: =$password" -- \
  "$bin/zormonitor" -storecredentials -Servername:ZORSRV01 -Lang:1033 &
run=$!
if [ -n "$xvfb" ]; then
  prompter=""
  for _ in $(seq 1 150); do
    prompter=$(xdotool search --onlyvisible --class gcr-prompter 2>/dev/null | head -1 || true)
    [ -n "$prompter" ] && break
    sleep 0.2
  done
  [ -n "$prompter" ] || { echo "the keyring's prompt to make a keyring did not show" >&2; exit 1; }
  sleep 0.5
  xdotool key Escape
fi
wait "$run" || status=$?
tr -d '\r' <"$demo/transcript0"
[ "$status" -eq 1 ] || { echo "a cancelled keyring ended -storecredentials with $status" >&2; exit 1; }
[ "$(grep -c 'QAV ' "$demo/transcript0")" -eq 1 ] ||
  { echo "a cancelled keyring did not give exactly one message" >&2; exit 1; }
grep -q 'QAV 05.05' "$demo/transcript0" && grep -q 'could not be saved' "$demo/transcript0" &&
  grep -q '\[0x0000007D\]' "$demo/transcript0" ||
  { echo "the message does not say the credentials were not saved and why" >&2; exit 1; }
grep -q 'could not be kept' "$demo/transcript0" || { echo "the run claimed to keep them" >&2; exit 1; }
kill "$keyring"
keyring=""
secret_service_on_bus no

# A new login keyring, made and unlocked with the test's own password.
printf '%s' "keyring-test" | gnome-keyring-daemon --unlock --components=secrets \
  >"$demo/keyring.env" 2>"$demo/keyring.err"
keyring=$(sed -n 's/^GNOME_KEYRING_PID=//p' "$demo/keyring.env")
if [ -z "$keyring" ]; then
  # Some versions print nothing when they joined an existing daemon: find it on the bus.
  keyring=$(pgrep -n -u "$(id -u)" gnome-keyring-d || true)
fi

# The daemon takes the Secret Service's name on the bus a moment after it returns; a program that
# asks before that would have the bus start a second daemon, whose keyring is locked.
secret_service_on_bus yes || true

# Without kept credentials a silent run cannot reach the server.
status=0
(cd "$demo" && "$bin/zormonitor" -createreport -Servername:ZORSRV01 -Lastdays:1 -silent \
  "-Xmlfile:$root/examples/demo-report.xml" -Lang:1033) || status=$?
if [ "$status" -eq 0 ]; then
  echo "a silent run reached the server before any credentials were kept" >&2
  exit 1
fi

status=0
python3 "$root/tests/e2e/pty_answer.py" "$demo/transcript" \
  "User (DOMAIN\\user): =EU\\user1" "Password: =$password" -- \
  "$bin/zormonitor" -storecredentials -Servername:ZORSRV01 -Lang:1033 || status=$?
tr -d '\r' <"$demo/transcript"
if [ "$status" -ne 0 ]; then
  echo "-storecredentials ended with $status" >&2
  exit 1
fi
grep -q "kept for later runs" "$demo/transcript" || { echo "nothing was kept" >&2; exit 1; }

rm -f "$demo/reports/"* 2>/dev/null || true
(cd "$demo" && "$bin/zormonitor" -createreport -Servername:ZORSRV01 -Lastdays:1 -silent \
  "-Xmlfile:$root/examples/demo-report.xml" -Lang:1033) || {
  echo "the silent run did not reach the server with the kept credentials" >&2
  exit 1
}
[ "$(grep -c 'user=EU\\user1 -> 0x00000000' "$demo/questions.log")" -ge 2 ] ||
  { echo "the server did not see the kept credentials twice" >&2; exit 1; }
if grep -rlaF -- "$password" "$demo" | grep -v -e '/scenario.txt$' -e '/home/'; then
  echo "the password was found in the files above" >&2
  exit 1
fi
echo "kept credentials: stored in the Secret Service and used by a silent run"
