#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: unit and end-to-end tests,
# the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of
# each fuzz target over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=${ZOR_JOBS:-2}

# Each preset is configured once with its final flags (warnings as errors are in the presets), so
# a tree that the main job built is not built again.
cmake --preset default
cmake --build --preset default -j"$jobs"
ctest --preset default

# The sanitizer run needs the unit tests alone: no window, no programs, no end-to-end tests.
cmake --preset asan
cmake --build --preset asan -j"$jobs" --target zor_unit_tests
ctest --preset asan

cmake --preset fuzz
cmake --build --preset fuzz -j"$jobs" --target zor_fuzz_targets
bash scripts/fuzz-smoke.sh build/fuzz "${ZOR_FUZZ_SECONDS:-5}"
