#!/usr/bin/env bash
# Whole-program benchmark of zorusage over a year of day logs of a busy server, against the list
# report of zorreport over the same logs (the yardstick: zorusage should take at most twice its
# time), with the memory of both.
#
#   bash bench/zorusage_year.sh                     # a year: 365 days, 500 users (7 million lines)
#   ZOR_BENCH_DAYS=3 bash bench/zorusage_year.sh    # a quick check of the script
#   ZOR_BENCH_DAYS=30 bash bench/zorusage_year.sh   # with the year: memory must not grow with days
#
# Builds the release preset (zorusage, zorreport, zor-loggen, the language modules), generates
# the logs once into build/bench-data/ (the same folder bench/zorreport_year.sh uses), and times
# with /usr/bin/time -v (wall time, processor time, peak resident memory):
#   (a) zorreport's list report filtered by a user pattern (bench/list-by-user.xml),
#   (b) zorusage over the same period, writing its page, JSON and CSV.
# Settings (environment): ZOR_BENCH_DAYS, ZOR_BENCH_USERS, ZOR_BENCH_EVENTS, ZOR_BENCH_SEED,
# ZOR_BENCH_FIRST_DAY (d.m.yyyy), ZOR_BENCH_BUILD (default build/release; ZOR_BENCH_NO_BUILD=1
# uses it as it is), ZOR_BENCH_RUNS (runs per case, the best is shown).
#
# Paired rounds (the machine's load changes from minute to minute; a round's ratio compares runs
# taken seconds apart): ZOR_BENCH_PAIRS=N runs N rounds of zorreport, then zorusage, then the
# zorusage of ZOR_BENCH_BASE_BIN if set (the bin folder of an earlier build, language modules
# beside it), and prints each round's wall times and ratios to zorreport, sorted, with the median.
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

bench=zorusage_year
source bench/lib/year-logs.sh
build_bench_programs zorusage zorreport zor-loggen
generated_logs
out="$root/build/bench-data/out"
mkdir -p "$out"
files=("$data"/Zor*u.rlog)
bytes=$(du -cb "${files[@]}" | tail -1 | cut -f1)

IFS=. read -r d m y <<<"$first_day"
from=$(printf '%02d.%02d.%04d 00:00:00' "$d" "$m" "$y")
to=$(date -u -d "$y-$m-$d + $((days - 1)) days" '+%d.%m.%Y 23:59:59')

# measure NAME COMMAND...: the best wall time of $runs runs with its processor time and peak
# memory; prints "NAME seconds kib".
measure() {
  local name=$1
  shift
  local best_s="" best_cpu="" best_kb=""
  for _ in $(seq "$runs"); do
    local log status=0
    log=$(mktemp)
    /usr/bin/time -v -o "$log" "$@" >/dev/null || status=$?
    if [ "$status" -ne 0 ] && [ "$status" -ne 4 ]; then
      echo "zorusage_year: $name failed with status $status" >&2
      cat "$log" >&2
      exit 1
    fi
    local wall kb cpu seconds
    wall=$(grep 'Elapsed (wall clock)' "$log" | awk '{print $NF}')
    kb=$(grep 'Maximum resident set size' "$log" | awk '{print $NF}')
    cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$log")
    seconds=$(awk -v t="$wall" 'BEGIN { n = split(t, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }')
    rm -f "$log"
    if [ -z "$best_s" ] || awk -v a="$seconds" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then
      best_s=$seconds best_cpu=$cpu best_kb=$kb
    fi
  done
  printf '%-32s %8.2f s wall %8.2f s cpu %9.1f MiB\n' "$name" "$best_s" "$best_cpu" \
    "$(awk -v k="$best_kb" 'BEGIN { print k / 1024 }')"
  last_cpu=$best_cpu
}

cd "$out"
echo "== $days days, $users users, ${#files[@]} day files, $((bytes / 1048576)) MiB UTF-16LE"
measure "zorreport list (user pattern)" "$bin/zorreport" "-Xmlfile:$root/bench/list-by-user.xml" \
  "-Zorpath:$data" "-From:$from" "-To:$to" -Timezone:UTC
report_cpu=$last_cpu
measure "zorusage (page, JSON, CSV)" "$bin/zorusage" "-Zorpath:$data" "-From:$from" "-To:$to" \
  -Timezone:UTC "-Output:$out/usage-year"
usage_cpu=$last_cpu
echo "zorusage / zorreport processor time: $(awk -v a="$usage_cpu" -v b="$report_cpu" 'BEGIN { printf "%.2f", a / b }')"
ls -l "$out/usage-year.html" "$out/usage-year.json" | awk '{ print "  " $5 " bytes " $NF }'

# wall SECONDS-VARIABLE COMMAND...: the wall time of one run.
wall() {
  local log status=0
  log=$(mktemp)
  /usr/bin/time -f '%e' -o "$log" "${@:2}" >/dev/null 2>&1 || status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 4 ]; then
    echo "zorusage_year: $2 failed with status $status" >&2
    exit 1
  fi
  printf -v "$1" '%s' "$(tail -1 "$log")"
  rm -f "$log"
}

pairs=${ZOR_BENCH_PAIRS:-0}
base_bin=${ZOR_BENCH_BASE_BIN:-}
if [ "$pairs" -gt 0 ]; then
  echo "== $pairs paired rounds (wall seconds; ratio to zorreport of the same round)"
  ratios="" base_ratios=""
  for round in $(seq "$pairs"); do
    wall r "$bin/zorreport" "-Xmlfile:$root/bench/list-by-user.xml" "-Zorpath:$data" "-From:$from" \
      "-To:$to" -Timezone:UTC
    wall u "$bin/zorusage" "-Zorpath:$data" "-From:$from" "-To:$to" -Timezone:UTC \
      "-Output:$out/usage-pair"
    line="round $round: zorreport $r  zorusage $u ($(awk -v a="$u" -v b="$r" 'BEGIN { printf "%.2f", a / b }'))"
    ratios+="$(awk -v a="$u" -v b="$r" 'BEGIN { printf "%.2f", a / b }') "
    if [ -n "$base_bin" ]; then
      wall b "$base_bin/zorusage" "-Zorpath:$data" "-From:$from" "-To:$to" -Timezone:UTC \
        "-Output:$out/usage-base"
      line+="  baseline $b ($(awk -v a="$b" -v c="$r" 'BEGIN { printf "%.2f", a / c }'))"
      base_ratios+="$(awk -v a="$b" -v c="$r" 'BEGIN { printf "%.2f", a / c }') "
    fi
    echo "$line"
  done
  # sorted NAME RATIOS...: the ratios sorted and their median.
  sorted() {
    local name=$1
    shift
    printf '%s\n' "$@" | sort -n | awk -v name="$name" '{ v[NR] = $1 } END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      s = ""; for (i = 1; i <= NR; i++) s = s " " v[i]
      printf "%s ratios:%s  median %.2f\n", name, s, m }'
  }
  # shellcheck disable=SC2086
  sorted zorusage $ratios
  if [ -n "$base_bin" ]; then
    # shellcheck disable=SC2086
    sorted baseline $base_ratios
  fi
fi
