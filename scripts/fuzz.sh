#!/usr/bin/env bash
# Fuzzes the native input/output library's _ReadAllData on mutated database files with clang's
# libFuzzer (native/io/fuzz), for the number of seconds given (default 20, as CI runs it; give more
# by hand). New inputs go to build/fuzz/corpus, a crashing input to build/fuzz/ (replay it with
# build/default/native/io/nativeIoFuzzReplay <file>). Without clang it says so and does nothing.
# TRIALDECK_WARNINGS_AS_ERRORS=ON (as CI runs it): a compiler warning fails the build.
set -euo pipefail
root="$(cd -P -- "$(dirname -- "$(realpath -- "$0")")/.." && pwd -P)"
seconds="${1:-20}"
if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is not installed (scripts/setup.sh tests installs it); no fuzzing"
  exit 0
fi
build="$root/build/fuzz"
cmake -S "$root/native/io/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRIALDECK_WARNINGS_AS_ERRORS="${TRIALDECK_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-2}"
mkdir -p "$build/corpus"
# The seeds are read from the repository; what the fuzzer finds is written to the build folder only.
"$build/readAllDataFuzzer" "$build/corpus" "$root/native/io/fuzz/corpus" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/" -print_final_stats=1
