#!/usr/bin/env bash
# Runs the verification program in the working folder until its sequence of runs is complete: a
# run that dies leaves its progress file trialdeck.lst behind (from its start on), and the program
# is started again, as a user would, for as long as the file is there. The program ends the
# sequence itself, and removes the file, when it dies three times in a row at one place outside
# any test. The console of every run goes to standard output, one run after the other.
#   run-sequence.sh <program> [arguments]
# Ends with the status of the last run, or with status 3, saying so on standard error, when the
# program leaves its progress file after TRIALDECK_MAX_RUNS runs (default 200). Each run may take
# at most 1200 seconds.
set -uo pipefail
program="$1"; shift
max_runs="${TRIALDECK_MAX_RUNS:-200}"
runs=0
while :; do
  runs=$((runs + 1))
  status=0
  timeout 1200 "$program" "$@" || status=$?
  [ -f trialdeck.lst ] || exit $status
  if [ $runs -ge "$max_runs" ]; then
    echo "run-sequence.sh: the program did not complete its sequence in $max_runs runs (last status $status)" >&2
    exit 3
  fi
done
