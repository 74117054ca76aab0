#!/usr/bin/env bash
# Whole-program benchmark of zorreport over a year of day logs of a busy server.
#
#   bash bench/zorreport_year.sh            # a year: 365 days, 500 users, ~19700 events a day (7 million lines)
#   ZOR_BENCH_DAYS=3 bash bench/zorreport_year.sh   # a quick check of the script
#
# Builds the release preset (zorreport, zor-loggen, the language modules), generates the logs
# once (kept under build/bench-data/, keyed by their parameters), then times:
#   (a) a list report filtered by a user pattern (bench/list-by-user.xml, written day by day),
#   (b) a grouped report, sort by origin off, list and summary over the whole year at once
#       (bench/grouped.xml),
#   (c) the baseline: iconv from UTF-16LE and awk filtering the same lines as (a).
# Each is timed with /usr/bin/time -v (wall time, processor time, peak resident memory); the
# report files go to build/bench-data/out/. On a busy machine the processor times are the steadier
# figures.
#
# Settings (environment): ZOR_BENCH_DAYS, ZOR_BENCH_USERS, ZOR_BENCH_EVENTS, ZOR_BENCH_SEED,
# ZOR_BENCH_FIRST_DAY (d.m.yyyy), ZOR_BENCH_BUILD (build dir, default build/release; set
# ZOR_BENCH_NO_BUILD=1 to use it as it is), ZOR_BENCH_RUNS (runs per case, best is shown).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

days=${ZOR_BENCH_DAYS:-365}
users=${ZOR_BENCH_USERS:-500}
events=${ZOR_BENCH_EVENTS:-19700}
seed=${ZOR_BENCH_SEED:-1}
first_day=${ZOR_BENCH_FIRST_DAY:-1.1.2024}
build=${ZOR_BENCH_BUILD:-build/release}
runs=${ZOR_BENCH_RUNS:-1}
jobs=${ZOR_JOBS:-2}

bench=zorreport_year
source bench/lib/year-logs.sh
build_bench_programs zorreport zor-loggen
generated_logs
out="$root/build/bench-data/out"
mkdir -p "$out"

files=("$data"/Zor*u.rlog)
lines=$(for f in "${files[@]}"; do iconv -f UTF-16LE -t UTF-8 "$f"; done | wc -l)
bytes=$(du -cb "${files[@]}" | tail -1 | cut -f1)
echo "== logs: ${#files[@]} day files, $lines lines, $((bytes / 1048576)) MiB"

# The period: the generated days, in UTC.
IFS=. read -r d m y <<<"$first_day"
from=$(printf '%02d.%02d.%04d 00:00:00' "$d" "$m" "$y")
to=$(date -u -d "$y-$m-$d + $((days - 1)) days" '+%d.%m.%Y 23:59:59')

results=()

# measure NAME COMMAND...: the run with the best wall time of $runs runs: its wall time, its
# processor time (user + system, all processes of the command) and its peak memory (the largest
# process).
measure() {
  local name=$1
  shift
  local best_s="" best_cpu="" best_kb="" status=0
  for _ in $(seq "$runs"); do
    local log
    log=$(mktemp)
    status=0
    /usr/bin/time -v -o "$log" "$@" || status=$?
    local wall kb seconds cpu
    wall=$(grep 'Elapsed (wall clock)' "$log" | awk '{print $NF}')
    kb=$(grep 'Maximum resident set size' "$log" | awk '{print $NF}')
    cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$log")
    seconds=$(awk -v t="$wall" 'BEGIN { n = split(t, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }')
    rm -f "$log"
    if [ "$status" -ne 0 ]; then
      echo "zorreport_year: $name failed with status $status" >&2
      exit 1
    fi
    if [ -z "$best_s" ] || awk -v a="$seconds" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then
      best_s=$seconds
      best_cpu=$cpu
      best_kb=$kb
    fi
  done
  results+=("$(printf '%-34s %8.2f s wall %8.2f s cpu %9.1f MiB' "$name" "$best_s" "$best_cpu" \
    "$(awk -v k="$best_kb" 'BEGIN { print k / 1024 }')")")
  echo "   $name: ${best_s} s wall, ${best_cpu} s cpu, $((best_kb / 1024)) MiB"
}

cd "$out"
echo "== (a) list report filtered by a user pattern"
measure "zorreport list (user pattern)" "$bin/zorreport" "-Xmlfile:$root/bench/list-by-user.xml" \
  "-Zorpath:$data" "-From:$from" "-To:$to" -Timezone:UTC
echo "== (b) grouped report, sort by origin off"
measure "zorreport grouped (whole range)" "$bin/zorreport" "-Xmlfile:$root/bench/grouped.xml" \
  "-Zorpath:$data" "-From:$from" "-To:$to" -Timezone:UTC
echo "== (c) baseline: iconv | awk with the same filter as (a)"
# Fields 4 and 9: user and action; the pattern engine compares without regard to case. One
# iconv per file, as iconv holds its whole input in memory.
measure "iconv | awk (same lines as a)" bash -c \
  'for f in "$@"; do iconv -f UTF-16LE -t UTF-8 "$f"; done |
     awk -F "\t" '"'"'tolower($4) ~ /^(anna|ben)\./ && $9 >= 10 && $9 <= 22'"'"' > baseline.txt' \
  _ "${files[@]}"

list_rows=$(iconv -f UTF-16LE -t UTF-8 list-by-user.txt | wc -l)
grouped_rows=$(iconv -f UTF-16LE -t UTF-8 grouped.txt | wc -l)
baseline_rows=$(wc -l <baseline.txt)
echo
echo "zorreport benchmark: $days days, $users users, $lines log lines ($((bytes / 1048576)) MiB UTF-16LE)"
printf '%s\n' "${results[@]}"
echo "report lines: list $list_rows (one per system or module), grouped $grouped_rows, baseline $baseline_rows (one per log line)"
