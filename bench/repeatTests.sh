#!/usr/bin/env bash
# Runs the default test set (ctest --preset default) again and again, to show that its tests hold
# on a busy machine: a test that fails only now and then is found here, not by a developer who
# reruns until green. Build first (cmake --preset default && cmake --build --preset default).
#   bench/repeatTests.sh RUNS [JOBS] [FOLDER]
# JOBS: ctest's parallel jobs (default 8). FOLDER (default build/repeatTests) keeps the whole
# output of every run that failed, with a line per run in summary.txt: its time, the load average
# at its end, and the tests that failed. Ends with the line "repeatTests: N passed, M failed"
# (runs) and status 1 when a run failed. Beside busy processes:
#   bench/withBusyCores.sh 8 bench/repeatTests.sh 50
set -uo pipefail
if [ $# -lt 1 ]; then
  echo "usage: repeatTests.sh RUNS [JOBS] [FOLDER]" >&2
  exit 2
fi
root="$(cd -P -- "$(dirname -- "$(realpath -- "$0")")/.." && pwd -P)"
runs="$1"; jobs="${2:-8}"; folder="${3:-$root/build/repeatTests}"
mkdir -p "$folder"
summary="$folder/summary.txt"
echo "repeatTests: $runs runs of ctest --preset default -j $jobs, started $(date -u '+%F %T') UTC, $(nproc) cores" >> "$summary"
passed=0
failed=0
for ((run = 1; run <= runs; run++)); do
  output="$folder/run-$run.txt"
  started=$(date +%s)
  (cd "$root" && ctest --preset default -j "$jobs") > "$output" 2>&1
  status=$?
  seconds=$(($(date +%s) - started))
  load="$(cut -d' ' -f1-3 /proc/loadavg)"
  if [ $status -eq 0 ] && grep -q '^100% tests passed' "$output"; then
    passed=$((passed + 1))
    rm -f "$output"
    echo "run $run: passed in $seconds s, load $load" >> "$summary"
  else
    failed=$((failed + 1))
    names="$(sed -n '/^The following tests FAILED:/,$p' "$output" | sed -nE 's/^[[:space:]]+[0-9]+ - ([^ ]+) .*/\1/p' | tr '\n' ' ')"
    echo "run $run: FAILED in $seconds s, load $load: ${names:-status $status} (output: $output)" >> "$summary"
  fi
  tail -n 1 "$summary"
done
echo "repeatTests: $passed passed, $failed failed" | tee -a "$summary"
[ $failed -eq 0 ]
