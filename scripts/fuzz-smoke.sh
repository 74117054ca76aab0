#!/usr/bin/env bash
# Runs every built fuzz target for a few seconds from its seed corpus (fuzz/corpus/<name>/) with
# its dictionary (fuzz/dict/<name>.dict), replaying the inputs that once found a fault
# (fuzz/regressions/<name>/) first. The seeds must be those that fuzz/seeds.py writes. An input may
# take 25 s: a server answer of the largest size (16 MiB) costs seconds under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
seconds=${2:-10}
python3 fuzz/seeds.py --check
passed=0
failed=0
for target in "$build"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$name"/. "$work"/
  dirs=("$work")
  [ -d "fuzz/regressions/$name" ] && dirs+=("fuzz/regressions/$name")
  # Crash and timeout inputs go to the build folder, never into the source tree.
  artifacts="$build/fuzz-artifacts/$name/"
  mkdir -p "$artifacts"
  if "$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts" -dict="fuzz/dict/$name.dict" "${dirs[@]}" >"$work.log" 2>&1; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work.log" | tail -1)
    echo "fuzz $name: ok (${execs:-?} runs)"
    passed=$((passed + 1))
  else
    echo "fuzz $name: FAILED"; tail -40 "$work.log"
    failed=$((failed + 1))
  fi
  rm -rf "$work" "$work.log"
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
