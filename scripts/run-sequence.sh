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
# goes on. So does status 6 (an output was lost; only a run that finished ends so, and whatever lies
# under trialdeck.lst then is not the program's: started again, it would run every test again) and
# status 8 (trialdeck.lst holds no record the program can take up; it said why and left the record
# and the report as they were): a start again would be refused again. Only a regular file
# trialdeck.lst counts as a progress file left: a link under that name is none. Each run may take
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
# in docs/running.md). Such a file is the program's console, written by every run through the one
# descriptor the script holds: it stays so while the file has one name, wherever (renamed away by a log
# rotation, or a folder on the way renamed, it is still the console), as the program keeps its standard
# output. Before each start of the program, and before a line of its own, the script looks: once the
# file has a second name (a user's link) or none (removed, or another file renamed over its only name),
# the console is lost, nothing more is written to it, and the sequence ends with status 6, saying so on
# standard error where standard error is another file.
set -uo pipefail
here="$(cd -P -- "$(dirname -- "$(realpath -- "$0")")" && pwd -P)"
source "$here/stop-on-signal.sh"
source "$here/own-files.sh"
program="$1"; shift
max_runs="${TRIALDECK_MAX_RUNS:-200}"
seconds="${TRIALDECK_RUN_SECONDS:-1200}"

# A progress file left: a regular file under the name (a link there is none of the program's).
record_left() { [ -f trialdeck.lst ] && [ ! -L trialdeck.lst ]; }

# The console: standard output where it is a regular file, known by its file (device and inode) as the
# sequence starts.
console_id=""
# (stat calls an empty one a "regular empty file".)
case "$(stat -L -c %F /proc/$$/fd/1 2> /dev/null)" in
  "regular file" | "regular empty file") console_id="$(stat -L -c %d:%i /proc/$$/fd/1)" ;;
esac
# True while the console is the program's: its file has one name, wherever it lies.
console_kept() {
  [ -z "$console_id" ] && return 0
  [ "$(stat -L -c %d:%i:%h /proc/$$/fd/1 2> /dev/null)" = "$console_id:1" ]
}
# Standard error, unless it is the console's file and the console is lost.
say() {
  if [ -n "$console_id" ] && [ "$(stat -L -c %d:%i /proc/$$/fd/2 2> /dev/null)" = "$console_id" ] && ! console_kept; then
    return 0
  fi
  echo "$@" >&2
}
console_lost() {
  say "run-sequence.sh: its standard output (the console of the runs, $(readlink /proc/$$/fd/1)) has another name too"
  say "or none any more (linked, removed or replaced): it is lost, nothing more is written to it, and the program is"
  say "not started again."
  exit 6
}

runs=0
while :; do
  console_kept || console_lost
  runs=$((runs + 1))
  started=$SECONDS
  run_child timeout --signal=KILL "$seconds" "$program" "$@"
  status=$child_status
  # A program killed by its time limit is killed with timeout, its parent, and may still be ending
  # (and holding the folder's lock) when timeout has been waited for: the next start waits until no
  # process of the run's group is left, for at most 30 s.
  for _ in $(seq 1 3000); do
    kill -0 -- -"$last_child_pid" 2> /dev/null || break
    sleep 0.01
  done
  # Killed by its time limit (timeout says 137 for that and for a kill from outside alike).
  if [ -z "$stopped_by" ] && [ "$status" -eq 137 ] && [ $((SECONDS - started)) -ge "$seconds" ] && record_left; then
    new_file trialdeck.lst-timed-out || true
  fi
  if [ -n "$stopped_by" ]; then
    say "run-sequence.sh: stopped by SIG$stopped_by in $PWD."
    if ! record_left; then
      say "The sequence of runs had completed."
    elif [ -n "${TRIALDECK_STOP_HINT:-}" ]; then
      say "$TRIALDECK_STOP_HINT"
    else
      say "To go on where it stopped (the interrupted test runs again), start the same command again in this folder;"
      say "to start afresh, remove $PWD/trialdeck.lst first."
    fi
    exit "$(stopped_status)"
  fi
  # Another program runs in this folder (status 4), a write was lost for lack of room (status 5), an
  # output was lost in a run that finished (status 6), or trialdeck.lst holds no record the program
  # can take up (status 8): the program said so on standard error, and a start now would be refused,
  # lose it again, or run the finished run's tests again.
  case $status in 4 | 5 | 6 | 8) exit $status ;; esac
  record_left || exit $status
  if [ $runs -ge "$max_runs" ]; then
    say "run-sequence.sh: the program did not complete its sequence in $max_runs runs (last status $status)"
    exit 3
  fi
done
