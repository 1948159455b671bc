#!/usr/bin/env bash
# Runs the verification program in the working folder until its sequence of runs is complete: a
# run that dies leaves its progress file trialdeck.lst behind (from its start on), and the program
# is started again, as a user would, for as long as the file is there. The program ends the
# sequence itself, and removes the file, when it dies by itself (a fault, a fatal error, the time
# limit below) three times in a row at one place outside any test; kills from outside never end
# it. The console of every run goes to standard output, one run after the other.
#   run-sequence.sh <program> [arguments]
# Ends with the status of the last run, or with status 3, saying so on standard error, when the
# program leaves its progress file after TRIALDECK_MAX_RUNS runs (default 200). A run that ends with
# status 4 (another program runs in the folder) or 5 (a write was lost for lack of room; the program
# named the file) ends the sequence at once, with that status: the same command started again later
# goes on. So does status 8 (trialdeck.lst holds no record the program can take up; it said why and
# changed nothing): a start again would be refused again. Each run may take
# at most TRIALDECK_RUN_SECONDS seconds (default 1200): a run that takes longer is killed (SIGKILL,
# so that the test it hangs in counts as crashed and the next start goes on after it; SIGTERM would
# have it run again), and trialdeck.lst-timed-out tells the next start that the death was the
# program's own.
#
# SIGINT (Ctrl-C), SIGTERM, SIGHUP and SIGQUIT stop the program at once (it keeps its progress file, from which the
# next start runs the interrupted test again) and then the script, with status 130 (SIGINT), 143
# (SIGTERM), 129 (SIGHUP) or 131 (SIGQUIT), saying on standard error how to go on and how to start afresh. A caller that knows
# better how to go on (scripts/trialdeck.sh) says it in TRIALDECK_STOP_HINT, which is said instead.
#
# Standard output is best a file (as in the test-set checks): after a death the program then
# completes exactly the lines of its console that the death cut off (see "When the program dies"
# in docs/running.md).
set -uo pipefail
here="$(cd -P -- "$(dirname -- "$(realpath -- "$0")")" && pwd -P)"
source "$here/stop-on-signal.sh"
source "$here/own-files.sh"
program="$1"; shift
max_runs="${TRIALDECK_MAX_RUNS:-200}"
seconds="${TRIALDECK_RUN_SECONDS:-1200}"
runs=0
while :; do
  runs=$((runs + 1))
  started=$SECONDS
  run_child timeout --signal=KILL "$seconds" "$program" "$@"
  status=$child_status
  # Killed by its time limit (timeout says 137 for that and for a kill from outside alike).
  if [ -z "$stopped_by" ] && [ "$status" -eq 137 ] && [ $((SECONDS - started)) -ge "$seconds" ] && [ -f trialdeck.lst ]; then
    new_file trialdeck.lst-timed-out || true
  fi
  if [ -n "$stopped_by" ]; then
    echo "run-sequence.sh: stopped by SIG$stopped_by in $PWD." >&2
    if [ ! -f trialdeck.lst ]; then
      echo "The sequence of runs had completed." >&2
    elif [ -n "${TRIALDECK_STOP_HINT:-}" ]; then
      echo "$TRIALDECK_STOP_HINT" >&2
    else
      echo "To go on where it stopped (the interrupted test runs again), start the same command again in this folder;" >&2
      echo "to start afresh, remove $PWD/trialdeck.lst first." >&2
    fi
    exit "$(stopped_status)"
  fi
  [ -f trialdeck.lst ] || exit $status
  # Another program runs in this folder (status 4), a write was lost for lack of room (status 5), or
  # trialdeck.lst holds no record the program can take up (status 8): the program said so on standard
  # error, and a start now would be refused, or lose it, again.
  case $status in 4 | 5 | 8) exit $status ;; esac
  if [ $runs -ge "$max_runs" ]; then
    echo "run-sequence.sh: the program did not complete its sequence in $max_runs runs (last status $status)" >&2
    exit 3
  fi
done
