#!/usr/bin/env bash
# End to end: zor-exporter against the real zor-simulator with the demo scenario; promtool accepts
# what /metrics serves, and a real Prometheus (loopback, a data folder of its own, a scrape a
# second) scrapes it a few times and answers a gauge through its query API.
#
#   exporter_prometheus.sh <bin dir> <demo name table dir> <source root>
set -euo pipefail
bin=$1
names=$2
root=$3

for tool in prometheus promtool curl python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

demo=$(mktemp -d)
echo "work folder: $demo"
cd "$root"
source scripts/lib/demo-server.sh
exporter=""
prometheus_pid=""
finish() {
  for pid in "$prometheus_pid" "$exporter"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  stop_simulators
  [ -n "${ZOR_KEEP:-}" ] || rm -rf "$demo"
}
trap finish EXIT

fail() {
  echo "$*" >&2
  for f in "$demo"/*.err "$demo"/prometheus.log; do
    [ -f "$f" ] && { echo "--- $f" >&2; tail -20 "$f" >&2; }
  done
  exit 1
}

prepare_demo_registry
start_simulator primary tools/demo/scenario.txt --role standalone --log "$demo/questions.log"
primary=$(listening_port primary "${demo_pids[-1]}")
write_server_file ZORSRV01 "$primary"

"$bin/zor-exporter" -H ZORSRV01 --port 0 --poll-period 1 --min-poll-period 1 \
  >"$demo/exporter.out" 2>"$demo/exporter.err" &
exporter=$!
endpoint=""
for _ in $(seq 1 100); do
  endpoint=$(sed -n 's/^listening on \(127\.0\.0\.1:[0-9][0-9]*\)$/\1/p' "$demo/exporter.out")
  [ -n "$endpoint" ] && break
  kill -0 "$exporter" 2>/dev/null || break
  sleep 0.1
done
[ -n "$endpoint" ] || fail "zor-exporter did not start"

# The first poll's answers, then the lint of the text format.
for _ in $(seq 1 100); do
  curl -sf "http://$endpoint/metrics" >"$demo/metrics.txt" || true
  grep -q '^zor_up{server="ZORSRV01"} 1$' "$demo/metrics.txt" && break
  sleep 0.1
done
grep -q '^zor_up{server="ZORSRV01"} 1$' "$demo/metrics.txt" || fail "the exporter never reached the server"
promtool check metrics <"$demo/metrics.txt" || fail "promtool refused the metrics"
echo "promtool: the metrics pass"
# The gauge read back later: the total of the first system the demo server licenses.
expected=$(grep -m1 '^zor_licenses{' "$demo/metrics.txt")
number=$(sed -n 's/.*,number="\([0-9]*\)".*/\1/p' <<<"$expected")
packet=$(sed -n 's/.*,packet="\([0-9]*\)".*/\1/p' <<<"$expected")
value=${expected##* }

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$demo/prometheus.yml" <<YML
global:
  scrape_interval: 1s
  scrape_timeout: 1s
scrape_configs:
  - job_name: zor
    static_configs:
      - targets: ["$endpoint"]
YML
promtool check config "$demo/prometheus.yml" >/dev/null || fail "promtool refused the configuration"
prometheus --config.file="$demo/prometheus.yml" --storage.tsdb.path="$demo/tsdb" \
  --web.listen-address="127.0.0.1:$port" >"$demo/prometheus.log" 2>&1 &
prometheus_pid=$!

query() {
  curl -sf --get "http://127.0.0.1:$port/api/v1/query" --data-urlencode "query=$1" 2>/dev/null || true
}
answer=""
for _ in $(seq 1 300); do
  kill -0 "$prometheus_pid" 2>/dev/null || fail "prometheus ended"
  # A few scrapes of the job, every one successful.
  scrapes=$(query 'count_over_time(up{job="zor"}[1m])' | python3 -c \
    'import json,sys; r=json.load(sys.stdin)["data"]["result"]; print(r[0]["value"][1] if r else 0)' 2>/dev/null || echo 0)
  if [ "${scrapes%.*}" -ge 3 ]; then
    answer=$(query "zor_licenses{job=\"zor\",kind=\"system\",number=\"$number\",packet=\"$packet\"}")
    break
  fi
  sleep 0.2
done
[ -n "$answer" ] || fail "prometheus did not scrape the exporter three times"
got=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["data"]["result"][0]["value"][1])' "$answer")
[ "$got" = "$value" ] || fail "prometheus answers $got for zor_licenses of system $number, the endpoint serves $value"
up=$(query 'min_over_time(up{job="zor"}[1m])' | python3 -c 'import json,sys; print(json.load(sys.stdin)["data"]["result"][0]["value"][1])')
[ "$up" = "1" ] || fail "a scrape failed (min up $up)"
echo "prometheus: $scrapes scrapes; zor_licenses of system $number in packet $packet is $got"
