#!/usr/bin/env bash
# How fast and how lean reports are, and how their cost grows with the period: for 1, 30 and
# 365 days of a busy server's day logs, in one run on the same generated logs,
#   - the list report filtered by a user pattern (bench/list-by-user.xml, written day by day),
#   - the grouped report over the whole period (bench/grouped.xml, sort by origin off),
#   - the shell pipeline with the same filter as the list (iconv from UTF-16LE | awk),
#   - cat of the same files (what reading them costs at least),
#   - optionally (ZOR_BENCH_STREAM=1) the list report through a simulator's report stream
#     against the same report from the files, with zormonitor -createreport.
# Every report is compared byte for byte with the report the baseline programs make of the
# same logs ("identical" per case).
#
#   ZOR_BENCH_BASE_BIN=/path/to/baseline/bin bash bench/report_speed.sh
#
# Settings (environment): ZOR_BENCH_PERIODS (default "1 30 365"), ZOR_BENCH_LOGS (log folder,
# default /tmp/zor-bench-logs; generated once), ZOR_BENCH_BUILD (default build/release; set
# ZOR_BENCH_NO_BUILD=1 to use it as it is), ZOR_BENCH_BASE_BIN (the baseline's bin folder; when
# unset the baseline is built from ZOR_BENCH_BASE_COMMIT, default 3b3917c, in a temporary
# worktree under /tmp), ZOR_BENCH_STREAM, ZOR_BENCH_STREAM_PERIODS (default "1 30").
# Figures are wall times of one run each (best of ZOR_BENCH_RUNS, default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
periods=${ZOR_BENCH_PERIODS:-1 30 365}
stream_periods=${ZOR_BENCH_STREAM_PERIODS:-1 30}
logs=${ZOR_BENCH_LOGS:-/tmp/zor-bench-logs}
build=${ZOR_BENCH_BUILD:-build/release}
runs=${ZOR_BENCH_RUNS:-1}
jobs=${ZOR_JOBS:-2}
targets=(zorreport zor-loggen zor_resources)
if [ -n "${ZOR_BENCH_STREAM:-}" ]; then targets+=(zormonitor zor-simulator zor-setup); fi

if [ -z "${ZOR_BENCH_NO_BUILD:-}" ]; then
  [ "$build" = build/release ] && cmake --preset release >/dev/null
  cmake --build "$build" -j"$jobs" --target "${targets[@]}"
fi
bin="$root/$build/bin"
base_bin=${ZOR_BENCH_BASE_BIN:-}
if [ -z "$base_bin" ]; then
  commit=${ZOR_BENCH_BASE_COMMIT:-3b3917c}
  base_tree=/tmp/zor-bench-base-$commit
  if [ ! -d "$base_tree" ]; then
    git worktree add --detach "$base_tree" "$commit" >/dev/null
  fi
  (cd "$base_tree" && cmake --preset release >/dev/null &&
    cmake --build build/release -j"$jobs" --target "${targets[@]}")
  base_bin="$base_tree/build/release/bin"
fi
[ -x /usr/bin/time ] || { echo "report_speed: /usr/bin/time is missing" >&2; exit 1; }

max_days=0
for n in $periods $stream_periods; do [ "$n" -gt "$max_days" ] && max_days=$n; done
# Logs of more days serve a shorter run as well.
if [ "$(cat "$logs/.days" 2>/dev/null || echo 0)" -lt "$max_days" ]; then
  rm -rf "$logs"
  echo "== generating $max_days days of logs into $logs"
  "$bin/zor-loggen" --folder "$logs" --first-day 1.1.2024 --days "$max_days" >/dev/null
  echo "$max_days" >"$logs/.days"
fi
mapfile -t all_files < <(ls "$logs"/Zor*u.rlog | sort)
work=$(mktemp -d /tmp/zor-bench-work.XXXXXX)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# timed NAME COMMAND...: runs the command (best wall time of $runs) in $work/NAME; sets
# wall (s), cpu (user + system, s) and peak (MiB, the largest process).
timed() {
  local name=$1
  shift
  mkdir -p "$work/$name"
  local best="" best_kb=0 best_cpu=0
  for _ in $(seq "$runs"); do
    (cd "$work/$name" && /usr/bin/time -f '%e %M %U %S' -o "$work/$name.time" "$@" >"$work/$name.out" 2>&1) || {
      echo "report_speed: $name failed" >&2
      cat "$work/$name.out" >&2
      exit 1
    }
    read -r s kb u y < <(tail -1 "$work/$name.time")
    if [ -z "$best" ] || awk -v a="$s" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$s
      best_kb=$kb
      best_cpu=$(awk -v a="$u" -v b="$y" 'BEGIN { print a + b }')
    fi
  done
  wall=$best
  cpu=$best_cpu
  peak=$((best_kb / 1024))
}

# same NAME BASENAME: "identical" when the report file equals the baseline's.
same() {
  if cmp -s "$work/$1/$3" "$work/$2/$3"; then echo identical; else echo "DIFFERENT"; fi
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }'; }

summary=()
for n in $periods; do
  files=("${all_files[@]:0:n}")
  lines=$(cat "${files[@]}" | iconv -f UTF-16LE -t UTF-8 | wc -l)
  mib=$(($(cat "${files[@]}" | wc -c) / 1048576))
  last=$(date -u -d "2024-01-01 + $((n - 1)) days" +%d.%m.%Y)
  period=(-From:01.01.2024 "-To:$last 23:59:59" -Timezone:UTC "-Zorpath:$logs")
  echo "== $n days: ${#files[@]} files, $lines lines, $mib MiB"

  timed "cat-$n" cat "${files[@]}"
  cat_s=$wall cat_c=$cpu
  timed "pipe-$n" bash -c 'for f in "$@"; do iconv -f UTF-16LE -t UTF-8 "$f"; done |
    awk -F "\t" '"'"'tolower($4) ~ /^(anna|ben)\./ && $9 >= 10 && $9 <= 22'"'"' > baseline.txt' _ "${files[@]}"
  pipe_s=$wall pipe_c=$cpu
  timed "list-$n" "$bin/zorreport" "-Xmlfile:$root/bench/list-by-user.xml" "${period[@]}"
  list_s=$wall list_c=$cpu list_mib=$peak
  timed "base-list-$n" "$base_bin/zorreport" "-Xmlfile:$root/bench/list-by-user.xml" "${period[@]}"
  base_list_s=$wall base_list_c=$cpu base_list_mib=$peak
  timed "grouped-$n" "$bin/zorreport" "-Xmlfile:$root/bench/grouped.xml" "${period[@]}"
  grouped_s=$wall grouped_c=$cpu grouped_mib=$peak
  timed "base-grouped-$n" "$base_bin/zorreport" "-Xmlfile:$root/bench/grouped.xml" "${period[@]}"
  base_grouped_s=$wall base_grouped_c=$cpu base_grouped_mib=$peak
  list_same=$(same "list-$n" "base-list-$n" list-by-user.txt)
  grouped_same=$(same "grouped-$n" "base-grouped-$n" grouped.txt)
  summary+=("$(printf '%3d days %8d lines: list %6.2f s wall %6.2f s cpu %4d MiB | baseline %6.2f/%6.2f s %4d MiB | pipeline %6.2f/%6.2f s | cat %5.2f/%5.2f s || pipeline/list %sx wall %sx cpu, list/cat %sx wall; %s' \
    "$n" "$lines" "$list_s" "$list_c" "$list_mib" "$base_list_s" "$base_list_c" "$base_list_mib" \
    "$pipe_s" "$pipe_c" "$cat_s" "$cat_c" \
    "$(ratio "$pipe_s" "$list_s")" "$(ratio "$pipe_c" "$list_c")" "$(ratio "$list_s" "$cat_s")" "$list_same")")
  summary+=("$(printf '%3d days %8d lines: grouped %6.2f s wall %6.2f s cpu %5d MiB = %4d bytes/line | baseline %6.2f/%6.2f s %5d MiB; %s' \
    "$n" "$lines" "$grouped_s" "$grouped_c" "$grouped_mib" "$((grouped_mib * 1048576 / lines))" \
    "$base_grouped_s" "$base_grouped_c" "$base_grouped_mib" "$grouped_same")")
  rm -rf "$work"/*-"$n"
done

if [ -n "${ZOR_BENCH_STREAM:-}" ]; then
  export ZOR_REGISTRY_DIR="$work/registry"
  "$bin/zor-setup" >/dev/null
  printf '[server]\nname = BENCH\n' >"$work/scenario.txt"
  "$bin/zor-simulator" --scenario "$work/scenario.txt" --port 0 --report-dir "$logs" \
    >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  for _ in $(seq 1 300); do
    grep -q "listening on" "$work/sim.out" 2>/dev/null && break
    sleep 0.1
  done
  port=$(sed -n 's/.*listening on \([0-9]*\).*/\1/p' "$work/sim.out" | head -1)
  [ -n "$port" ] || { echo "report_speed: the simulator did not start" >&2; exit 1; }
  for n in $stream_periods; do
    last=$(date -u -d "2024-01-01 + $((n - 1)) days" +%d.%m.%Y)
    period=(-From:01.01.2024 "-To:$last 23:59:59" -Timezone:UTC "-Xmlfile:$root/bench/list-by-user.xml")
    timed "stream-$n" "$bin/zormonitor" -createreport "-Servername:127.0.0.1:$port" "${period[@]}"
    stream_s=$wall stream_c=$cpu
    timed "files-$n" "$bin/zormonitor" -createreport "-Servername:127.0.0.1:$port" -Readdirect \
      "-Zorpath:$logs" "${period[@]}"
    files_s=$wall files_c=$cpu
    # The baseline's report of the same days from the files (zorreport and zormonitor
    # -createreport -Readdirect make the same report of a definition).
    timed "base-files-$n" "$base_bin/zorreport" -From:01.01.2024 "-To:$last 23:59:59" \
      -Timezone:UTC "-Xmlfile:$root/bench/list-by-user.xml" "-Zorpath:$logs"
    summary+=("$(printf '%3d days: stream %7.2f s wall %6.2f s cpu (monitor), files %6.2f/%6.2f s -> stream %sx the files (wall); stream %s, files %s' \
      "$n" "$stream_s" "$stream_c" "$files_s" "$files_c" "$(ratio "$stream_s" "$files_s")" \
      "$(same "stream-$n" "base-files-$n" list-by-user.txt)" "$(same "files-$n" "base-files-$n" list-by-user.txt)")")
  done
fi

echo
echo "report speed ($(nproc) processors, load $(cut -d' ' -f1 /proc/loadavg); wall/cpu s, peak resident memory):"
printf '%s\n' "${summary[@]}"
