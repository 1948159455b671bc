#!/usr/bin/env bash
# Runs one test set of the verification program and checks its outcome.
#   check-testset.sh <program> <test set> <working folder> <repository run folder> <expected failures>
#
# The program runs silently in a fresh, private copy of the run layout (scripts/prepare-workdir.sh:
# the working folder, its sibling folders and a program folder of its own two levels above it),
# so that checks of several sets can run at once. When it dies it is started again until the
# sequence of runs is complete (scripts/run-sequence.sh).
#
# How the check counts. The console of all runs is read as one TeamCity stream
# (scripts/read-stream.pl):
#   - failed tests: the tests with a testFailed line between their testStarted and testFinished
#     (a test that crashed or stopped included, and a death between tests, which the program
#     reports as a test of its own, "Crashed between tests"); a test that a stop cut short (an
#     interruption, a lack of room: closed as ignored, "Interrupted: ...") counts by its run again;
#   - failures outside a test: the build problems "Failed outside a test: TEXT (DETAILS)", one
#     per failed assertion made between tests (or before the first);
#   - any other build problem (the sequence given up, a progress file that could not be used, a
#     run in which no test ran) is a failure of the check, as is a stream a TeamCity consumer
#     would reject (a testFailed outside its test, tests that do not pair up).
# The check passes only when
#   - the failed tests are exactly the listed expected failures ("test:" and "crash:" entries),
#     and the failures outside a test exactly the listed ones ("outside:" entries): an unexpected
#     failure or an unexpected pass names the test or the text, and a listed test that did not run
#     is named as NOT RUN;
#   - no test crashed ("Crashed": a bad address, an abort, a kill, a fatal error that ends the
#     program) but one listed as expected to ("crash:" entries): a "test:" entry explains the values
#     a test fails on, and a test of it that crashes is named as UNEXPECTED CRASH;
#   - no sanitizer reported an error (a build with the address and undefined-behaviour sanitizers):
#     the program may have died of it and been started again, or gone on;
#   - the closing summary agrees with the stream (read-stream.pl's unaccounted.txt): "Number of
#     tests run" equals the tests that finished in the stream (ignored ones included), "Number of
#     tests failed" the number of failed tests in the stream (each time a test failed), and
#     "Number of failed assertions" is at least the failures the stream reports (the assertion
#     testFailed lines and the failures outside a test), and equal to the failures outside a test
#     when no test failed through an assertion. (It may be more: a file comparison counts every
#     differing line but sends only its first.) So no failed assertion is missed, made inside a
#     test or between tests, and no line of the console lost.
# The list of expected failures: see scripts/expected-failures.sh.
# SIGINT (Ctrl-C), SIGQUIT (Ctrl-\), SIGTERM or SIGHUP stops the program at once and the check with
# status 130, 131, 143 or 129 (the working folder keeps the interrupted sequence; the check started
# again lays out a fresh copy and runs the whole set).
set -uo pipefail
here="$(cd -P -- "$(dirname -- "$(realpath -- "$0")")" && pwd -P)"
source "$here/expected-failures.sh"
source "$here/stop-on-signal.sh"
absolute() { case "$1" in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$PWD/$1" ;; esac; }
program="$(absolute "$1")"; set="$2"; work="$3"; src="$4"; expected="$(absolute "$5")"

"$here/prepare-workdir.sh" "$src" "$(dirname "$program")" "$work" || exit 2
cd "$work" || exit 2
# Drives x: and p: are the copy's own (its drive-x), whatever the environment names.
unset TRIALDECK_DRIVE_X TRIALDECK_DRIVE_P

run_child "$here/run-sequence.sh" "$program" "$set" /s > console.txt 2>&1
status=$child_status
if [ -n "$stopped_by" ]; then
  echo "check-testset.sh: stopped by SIG$stopped_by; the check is not done (console output: $work/console.txt)"
  exit "$(stopped_status)"
fi
if [ $status -eq 3 ]; then
  echo "FAIL: the program did not complete the test set"
  tail -n 5 console.txt
  exit 1
fi
if [ $status -eq 6 ]; then
  echo "FAIL: an output of the program was lost (status 6); console output:"
  grep -E "^(trialdeck: could not write|Output lost: )" console.txt | head -n 20
  exit 1
fi
if ! grep -q "^Number of tests run:" console.txt; then
  echo "FAIL: the run ended without its summary (status $status); console output:"
  tail -n 40 console.txt
  exit 1
fi

: > expected.all
if [ -f "$expected" ]; then
  collect_expected "$expected" > expected.all || { echo "FAIL: malformed list of expected failures $expected"; exit 1; }
fi
awk -F'\t' '$1 == "test" || $1 == "crash" { print $2 }' expected.all | sort -u > expected.txt
awk -F'\t' '$1 == "crash" { print $2 }' expected.all | sort -u > expected-crash.txt
awk -F'\t' '$1 == "outside" { print $2 }' expected.all | sort -u > expected-outside.txt

read -r stream_failed_tests _ stream_outside < <("$here/read-stream.pl" . < console.txt)
if [ -z "${stream_outside:-}" ]; then
  echo "FAIL: the console could not be read as a TeamCity stream"
  exit 1
fi
# The stream's lists, in the order comm expects.
for list in failed crashed outside ran; do sort -u "$list.txt" -o "$list.txt"; done

runs="$(grep "^Number of runs needed to complete the tests:" console.txt | tail -n 1 | sed 's/.*[^0-9]\([0-9][0-9]*\)[[:space:]]*$/\1/')"

started=$(grep -c "^##teamcity\[testStarted" console.txt || true)
echo "Test set $set: $started tests started in $runs run(s), $stream_failed_tests failed," \
     "$stream_outside failure(s) outside a test"

ok=1
fail() { echo "$*"; ok=0; }
while IFS= read -r problem; do fail "STREAM: $problem"; done < problems.txt
while IFS= read -r name; do fail "UNEXPECTED FAILURE: $name"; done < <(comm -23 failed.txt expected.txt)
while IFS= read -r name; do
  if grep -qxF -- "$name" ran.txt; then fail "UNEXPECTED PASS (listed as an expected failure): $name"
  else fail "NOT RUN (listed as an expected failure): $name"; fi
done < <(comm -13 failed.txt expected.txt)
# (A crashed test that is not listed at all is an unexpected failure above.)
while IFS= read -r name; do
  if grep -qxF -- "$name" expected.txt; then fail "UNEXPECTED CRASH (listed as failing its assertions, not as crashing): $name"; fi
done < <(comm -23 crashed.txt expected-crash.txt)
while IFS= read -r text; do fail "UNEXPECTED FAILURE OUTSIDE A TEST: $text"; done < <(comm -23 outside.txt expected-outside.txt)
while IFS= read -r text; do
  fail "UNEXPECTED PASS (listed as an expected failure outside a test): $text"
done < <(comm -13 outside.txt expected-outside.txt)

# The reports of the sanitizers: "==<pid>==ERROR: AddressSanitizer ..." (also LeakSanitizer's, at
# the end of a run) and "<file>:<line>:<column>: runtime error: ...".
while IFS= read -r report; do fail "SANITIZER: $report"; done < <(grep -E '^==[0-9]+==ERROR: |: runtime error: ' console.txt)
while IFS= read -r disagreement; do fail "SUMMARY: $disagreement"; done < unaccounted.txt

if [ $ok -eq 0 ]; then
  echo "--- console output: $work/console.txt"
  exit 1
fi
echo "Test set $set: failures are exactly the expected ones"
