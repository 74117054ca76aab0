#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: unit and end-to-end tests,
# the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of
# each fuzz target over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=${ZOR_JOBS:-2}

cmake --preset default -DZOR_WERROR=ON
cmake --build --preset default -j"$jobs"
ctest --preset default

cmake --preset asan -DZOR_WERROR=ON
cmake --build --preset asan -j"$jobs"
ctest --preset asan

cmake --preset fuzz
cmake --build --preset fuzz -j"$jobs" --target zor_fuzz_targets
bash scripts/fuzz-smoke.sh build/fuzz "${ZOR_FUZZ_SECONDS:-5}"
