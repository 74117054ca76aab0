#!/usr/bin/env bash
# End to end: `zormonitor -storecredentials` on a pseudo-terminal keeps a server computer's
# credentials in a real Secret Service (gnome-keyring in a private D-Bus session, unlocked with a
# test password); a later silent batch run finds them there and reaches the server.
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
finish() {
  stop_simulators
  [ -n "$keyring" ] && kill "$keyring" 2>/dev/null || true
  [ -n "${ZOR_KEEP:-}" ] || rm -rf "$demo"
}
trap finish EXIT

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
for _ in $(seq 1 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q 'boolean true'; then
    break
  fi
  sleep 0.1
done

prepare_demo_registry
sed "s/^\[server\]$/[server]\nrequire-user = EU\\\\user1\nrequire-password = $password/" \
  tools/demo/scenario.txt >"$demo/scenario.txt"
start_simulator primary "$demo/scenario.txt" --role standalone --log "$demo/questions.log"
primary=$(listening_port primary "${demo_pids[-1]}")
write_server_file ZORSRV01 "$primary"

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
