#!/usr/bin/env bash
# The large-site year: zorusage over a year of a server with 2,000 users, clean and with 1 % of
# damaged lines mixed in, side by side in one round, against zorreport's list report of the clean
# year (the yardstick).
#
#   bash bench/zorusage_site.sh                     # 365 days, 2000 users, 20000 events, seed 7
#   ZOR_BENCH_DAYS=60 bash bench/zorusage_site.sh   # a shorter site
#
# Goals: zorusage at most 2 x the list report on the clean year; the damaged year within 10 % of
# the clean one in wall time, peak memory and output size, and with the same figures (only the
# head differs); peak memory flat in the number of days (the first 30 days of the same logs
# beside the whole); the page under 10 MB and shown whole by headless Chromium in under 5 s.
#
# Generates the logs once (build/bench-data/, keyed by their parameters, as the other benchmarks
# do); the damaged twin hard-links the clean day files and adds a standby log per day with the
# damaged lines (bench/damage_logs.py), so it costs 1 % more disk, not twice. Settings
# (environment): ZOR_BENCH_DAYS, ZOR_BENCH_USERS, ZOR_BENCH_EVENTS, ZOR_BENCH_SEED,
# ZOR_BENCH_DAMAGED_PERCENT, ZOR_BENCH_BUILD (default build/release; ZOR_BENCH_NO_BUILD=1 uses it
# as it is).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

days=${ZOR_BENCH_DAYS:-365}
users=${ZOR_BENCH_USERS:-2000}
events=${ZOR_BENCH_EVENTS:-20000}
seed=${ZOR_BENCH_SEED:-7}
percent=${ZOR_BENCH_DAMAGED_PERCENT:-1}
first_day=1.1.2024
build=${ZOR_BENCH_BUILD:-build/release}
jobs=${ZOR_JOBS:-2}

bench=zorusage_site
source bench/lib/year-logs.sh
build_bench_programs zorusage zorreport zor-loggen
generated_logs
damaged="$data-damaged$percent"
if [ ! -f "$damaged/.complete" ]; then
  rm -rf "$damaged"
  python3 "$root/bench/damage_logs.py" "$data" "$damaged" --percent "$percent" --seed "$seed"
  touch "$damaged/.complete"
fi
out="$root/build/bench-data/out-site"
mkdir -p "$out"

IFS=. read -r d m y <<<"$first_day"
from=$(printf '%02d.%02d.%04d 00:00:00' "$d" "$m" "$y")
to=$(date -u -d "$y-$m-$d + $((days - 1)) days" '+%d.%m.%Y 23:59:59')
to30=$(date -u -d "$y-$m-$d + 29 days" '+%d.%m.%Y 23:59:59')

# measure NAME COMMAND...: wall time, processor time and peak memory of one run.
measure() {
  local name=$1 log status=0
  shift
  log=$(mktemp)
  /usr/bin/time -v -o "$log" "$@" >/dev/null || status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 4 ]; then
    echo "zorusage_site: $name failed with status $status" >&2
    cat "$log" >&2
    exit 1
  fi
  local wall
  wall=$(grep 'Elapsed (wall clock)' "$log" | awk '{print $NF}')
  last_s=$(awk -v t="$wall" 'BEGIN { n = split(t, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }')
  last_cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$log")
  last_mib=$(awk '/Maximum resident set size/ { printf "%.1f", $NF / 1024 }' "$log")
  rm -f "$log"
  printf '%-34s %8.2f s wall %8.2f s cpu %9s MiB\n' "$name" "$last_s" "$last_cpu" "$last_mib"
}

# outputs BASE: the bytes of the page, the JSON and the CSV tables.
outputs() {
  local page json csv
  page=$(stat -c %s "$1.html")
  json=$(stat -c %s "$1.json")
  csv=$(du -cb "$1-csv"/*.csv | tail -1 | cut -f1)
  printf '  page %d B, JSON %d B, CSV %d B (total %d B)\n' "$page" "$json" "$csv" \
    $((page + json + csv))
  last_total=$((page + json + csv))
}

lines=$(( $(du -cb "$data"/Zor*u.rlog | tail -1 | cut -f1) / 307 ))
echo "== $days days, $users users, about $lines lines; damaged twin with $percent % more lines"
cd "$out"
measure "zorreport list (clean)" "$bin/zorreport" "-Xmlfile:$root/bench/list-by-user.xml" \
  "-Zorpath:$data" "-From:$from" "-To:$to" -Timezone:UTC
report_s=$last_s
measure "zorusage (clean)" "$bin/zorusage" "-Zorpath:$data" "-From:$from" "-To:$to" \
  -Timezone:UTC "-Output:$out/clean"
clean_s=$last_s clean_mib=$last_mib
outputs "$out/clean"
clean_total=$last_total
measure "zorusage (damaged)" "$bin/zorusage" "-Zorpath:$damaged" "-From:$from" "-To:$to" \
  -Timezone:UTC "-Output:$out/damaged"
damaged_s=$last_s damaged_mib=$last_mib
outputs "$out/damaged"
damaged_total=$last_total
if [ "$days" -gt 30 ]; then
  measure "zorusage (first 30 days, clean)" "$bin/zorusage" "-Zorpath:$data" "-From:$from" \
    "-To:$to30" -Timezone:UTC "-Output:$out/month"
  month_mib=$last_mib
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "zorusage / zorreport wall (clean): $(ratio "$clean_s" "$report_s")"
echo "damaged / clean: wall $(ratio "$damaged_s" "$clean_s"), memory $(ratio "$damaged_mib" "$clean_mib"), output $(ratio "$damaged_total" "$clean_total")"
[ -n "${month_mib:-}" ] && echo "peak memory, all days / first 30 days: $(ratio "$clean_mib" "$month_mib")"
# The same figures: the JSON without its head.
python3 - "$out/clean.json" "$out/damaged.json" <<'EOF'
import json, sys
a, b = (json.load(open(p)) for p in sys.argv[1:3])
head = b["head"]
print("damaged head: %d lines refused (%s), %d examples" %
      (head["linesRefused"], head["refused"], len(head["refusedExamples"])))
for doc in (a, b):
    del doc["head"]
print("figures of the clean and the damaged logs:", "the same" if a == b else "DIFFERENT")
EOF

# The page in headless Chromium: its script must have run over the whole page.
if command -v chromium >/dev/null 2>&1; then
  start=$(date +%s.%N)
  HOME="$out" timeout 120 chromium --headless --no-sandbox --disable-gpu --dump-dom \
    "file://$out/clean.html" >"$out/dom.html" 2>/dev/null || true
  end=$(date +%s.%N)
  shown=$(grep -c 'data-usage-ready="ok"' "$out/dom.html" || true)
  echo "chromium: page shown in $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') s, script ran to its end: $([ "$shown" -gt 0 ] && echo yes || echo NO)"
else
  echo "chromium: not installed, page not shown"
fi
