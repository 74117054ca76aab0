#!/usr/bin/env bash
# End to end: a batch report started from a terminal (a pseudo-terminal here) against a server
# computer that refuses anonymous connections asks for the credentials there, takes the password
# without echo and writes the report; the password is in no output, file or log.
#
#   terminal_credentials.sh <bin dir> <demo name table dir> <source root>
set -euo pipefail
source "$(dirname "$0")/demo_world.sh" "$@"
password='Pa55-word!'

sed "s/^\[server\]$/[server]\nrequire-user = EU\\\\user1\nrequire-password = $password/" \
  tools/demo/scenario.txt >"$demo/scenario.txt"
start_simulator primary "$demo/scenario.txt" --role standalone --log "$demo/questions.log"
primary=$(listening_port primary "${demo_pids[-1]}")
write_server_file ZORSRV01 "$primary"

status=0
(cd "$demo" && python3 "$root/tests/e2e/pty_answer.py" "$demo/transcript" \
  "User (DOMAIN\\user): =EU\\user1" "Password: =$password" "[y/N] =n" -- \
  "$bin/zormonitor" -createreport -Servername:ZORSRV01 -Lastdays:1 \
  "-Xmlfile:$root/examples/demo-report.xml" -Lang:1033) || status=$?
tr -d '\r' <"$demo/transcript"
if [ "$status" -ne 0 ]; then
  echo "the run ended with $status" >&2
  exit 1
fi
grep -q "has been written to" "$demo/transcript" || { echo "no report was written" >&2; exit 1; }
grep -q 'user=EU\\user1 -> 0x00000000' "$demo/questions.log" ||
  { echo "the server was not reached with the credentials" >&2; exit 1; }
# Every file of the run but the scenario that sets the password, in 8-bit and UTF-16 form.
leaks=$(grep -rlaF -- "$password" "$demo" | grep -v '/scenario.txt$' || true)
for file in $(find "$demo" -type f -name '*.txt' ! -name scenario.txt); do
  if iconv -f UTF-16LE -t UTF-8 "$file" 2>/dev/null | grep -qaF -- "$password"; then
    leaks="$leaks $file"
  fi
done
if [ -n "$leaks" ]; then
  echo "the password was found in: $leaks" >&2
  exit 1
fi
echo "terminal credential prompt: report written, password nowhere"
