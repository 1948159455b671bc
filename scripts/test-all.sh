#!/usr/bin/env bash
# Builds and runs every test: the optimised build (unit tests and the test-set checks of the
# verification program), then the unit tests again under the address and undefined-behaviour
# sanitizers, then a short fuzzing of the native input/output library (scripts/fuzz.sh, when clang
# is there). TRIALDECK_JOBS: the number of build and test jobs (default: the number of cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh" tests
jobs="${TRIALDECK_JOBS:-$(nproc)}"

cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs" --target unit_tests
ctest --preset sanitize -j "$jobs"

FUZZ_JOBS="$jobs" "$root/scripts/fuzz.sh" 20
