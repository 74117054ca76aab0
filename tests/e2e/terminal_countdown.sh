#!/usr/bin/env bash
# End to end: a batch report started from a terminal (a pseudo-terminal here) whose server goes away
# while the report log is read counts down on standard error before each new try, and gives up on
# Ctrl-C, or by itself after its bounded number of rounds; no report is written either way.
#
#   terminal_countdown.sh <bin dir> <demo name table dir> <source root>
set -euo pipefail
source "$(dirname "$0")/demo_world.sh" "$@"

# Each line of the report stream is answered late, so the server can be lost during the run.
sed "s/^\[server\]$/[server]\ndelay-operation = 11702\ndelay-ms = 30000/" \
  tools/demo/scenario.txt >"$demo/scenario.txt"

fail() {
  echo "$1" >&2
  tr -d '\r' <"$demo/$name.transcript" >&2 || true
  exit 1
}

# One run, answered as pty_answer.py does: the server is killed once the run waits for a line of
# its stream. Standard output goes to a file, so the terminal shows standard error alone.
run() {
  name=$1
  shift
  start_simulator "$name" "$demo/scenario.txt" --role standalone --log "$demo/$name.log"
  local server=${demo_pids[-1]}
  write_server_file ZORSRV01 "$(listening_port "$name" "$server")"
  rm -rf "$demo/reports" && mkdir -p "$demo/reports"
  (cd "$demo" && PTY_ANSWER_SECONDS=100 exec python3 "$root/tests/e2e/pty_answer.py" \
    "$demo/$name.transcript" "$@" -- sh -c 'exec "$0" "$@" >"'"$demo/$name.stdout"'"' \
    "$bin/zormonitor" -createreport -Servername:ZORSRV01 -Lastdays:1 \
    "-Xmlfile:$root/examples/demo-report.xml" -Lang:1033) &
  local runner=$!
  for _ in $(seq 1 300); do
    grep -q 'delaying operation=' "$demo/$name.log" 2>/dev/null && break
    sleep 0.1
  done
  grep -q 'delaying operation=' "$demo/$name.log" || fail "the run did not reach the stream"
  kill -9 "$server"
  wait "$server" 2>/dev/null || true
  local status=0
  wait "$runner" || status=$?
  # 1: the run made no report; 124: a prompt did not come.
  [ "$status" -eq 1 ] || fail "the run ended with $status"
  transcript=$(tr -d '\r' <"$demo/$name.transcript")
  [ -z "$(ls -A "$demo/reports")" ] || fail "a report or an unfinished file was left"
  [[ "$transcript" != *"has been written to"* ]] || fail "a report was claimed"
  if grep -q 'trying again in' "$demo/$name.stdout"; then fail "the countdown went to standard output"; fi
}
rounds() { grep -o 'connection lost; trying again in 15 s' <<<"$transcript" | wc -l; }

# Ctrl-C during the first countdown gives up at once.
run interrupted "trying again in 15 s=^C"
[ "$(rounds)" -eq 1 ] || fail "Ctrl-C did not end the wait"
[[ "$transcript" != *"trying again in 14 s"* ]] || fail "the countdown went on after Ctrl-C"
echo "Ctrl-C ends the wait for the lost server"

# Left alone, it counts down a bounded number of rounds, then gives up by itself.
run unanswered
[ "$(rounds)" -eq 4 ] || fail "$(rounds) rounds instead of 4"
[[ "$transcript" == *"trying again in 1 s"* ]] || fail "the countdown did not run down"
[[ "$transcript" == *"the server stayed away; given up."* ]] || fail "the run did not give up"
echo "the wait for the lost server gives up after its rounds"
