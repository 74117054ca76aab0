# Shared by the whole-program benchmarks: builds the programs they time and generates the day logs
# once, kept under build/bench-data/ and keyed by their parameters, so the benchmarks of one
# parameter set read the same files. Sourced from the repository's root; the caller sets
#   bench     its own name, for messages
#   build     the build folder (build/release sets up the release preset; another new folder is
#             set up as the release preset is); ZOR_BENCH_NO_BUILD=1 uses it as it is
#   jobs      parallel build jobs
#   days users events seed first_day   the generator's parameters

# build_bench_programs TARGET...: builds the targets and checks that each program is there; sets
# bin to the build's program folder.
build_bench_programs() {
  if [ -z "${ZOR_BENCH_NO_BUILD:-}" ]; then
    if [ "$build" = build/release ]; then
      cmake --preset release >/dev/null
    elif [ ! -f "$build/CMakeCache.txt" ]; then
      cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_BUILD_TESTS=OFF \
        -DZOR_BUILD_BENCH=ON >/dev/null
    fi
    cmake --build "$build" -j"$jobs" --target "$@" zor_resources
  fi
  bin="$(pwd)/$build/bin"
  local program
  for program in "$@"; do
    [ -x "$bin/$program" ] || { echo "$bench: $bin/$program is missing" >&2; exit 1; }
  done
  if [ ! -x /usr/bin/time ]; then
    echo "$bench: /usr/bin/time is missing (Debian package 'time')" >&2
    exit 1
  fi
}

# generated_logs: generates the day logs unless a complete set is there; sets data to their folder.
generated_logs() {
  data="$(pwd)/build/bench-data/logs-d${days}-u${users}-e${events}-s${seed}-${first_day}"
  if [ ! -f "$data/.complete" ]; then
    rm -rf "$data"
    echo "== generating $days days of logs into $data"
    "$bin/zor-loggen" --folder "$data" --first-day "$first_day" --days "$days" --users "$users" \
      --events "$events" --seed "$seed"
    touch "$data/.complete"
  fi
}
