#!/usr/bin/env bash
# The test-set check gives the right verdict on every failure, inside a test or between tests,
# and when the program's summary and its TeamCity stream disagree; and a signal to it (Ctrl-C,
# Ctrl-\, SIGTERM, the terminal closed) stops it and the program at once. It runs against
#   - a fake program, which prints a given console (a stream and a summary), and
#   - the runner's own crash-test program, whose first argument (the check's test set) names the
#     way it fails, so that the check reads what the runner really writes.
#   check-testset-test.sh <scripts folder> <crash-test program>
set -uo pipefail
scripts="$1"; child="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

# A repository run folder whose working folder holds the run-control file the crash-test program
# needs (the verification program writes its own).
src="$tmp/run"
mkdir -p "$src/work" "$src/data" "$src/integrationTests"
echo ALL > "$src/work/trialdeck.run"

fake="$tmp/fake-program"
printf '#!/usr/bin/env bash\ncat "$FAKE_CONSOLE"\n' > "$fake"
chmod +x "$fake"

# <what> <expected verdict: pass|fail> <text the check's output must hold> <program> <set> <list>
# The check is started in the folder of the list, the list named relative to it when it is there.
expect() {
  local what="$1" verdict="$2" wanted="$3" program="$4" set="$5" list="$6" output status
  output="$(cd "$(dirname "$list")" && bash "$scripts/check-testset.sh" "$program" "$set" "$tmp/checks/$set/work" "$src" \
              "$(basename "$list")" 2>&1)"
  status=$?
  if { [ "$verdict" = pass ] && [ $status -eq 0 ]; } || { [ "$verdict" = fail ] && [ $status -ne 0 ]; }; then
    if [[ "$output" == *"$wanted"* ]]; then echo "ok: $what"; return; fi
  fi
  echo "FAILED: $what (status $status, expected to $verdict with \"$wanted\"):"
  echo "$output" | sed 's/^/    /'
  failures=$((failures + 1))
}

summary() {  # <tests run> <failed tests> <failed assertions>
  printf 'Number of tests run:%29s\nNumber of tests ignored:%25s\nNumber of tests failed:%26s\n' "$1" 0 "$2"
  printf 'Number of failed assertions:%21s\nNumber of runs needed to complete the tests:%5s\n' "$3" 1
}
started() { printf "##teamcity[testStarted name='%s']\n" "$1"; }
finished() { printf "##teamcity[testFinished name='%s']\n" "$1"; }
failed() { printf "##teamcity[testFailed name='%s' message='%s' details='Integer values are not the same']\n" "$1" "$2"; }
outside() {
  printf "##teamcity[buildProblem description='Failed outside a test: %s (Integer values are not the same)']\n" "$1"
}
fakeCheck() {  # <what> <verdict> <wanted> <set> <list>
  FAKE_CONSOLE="$tmp/$4.console" expect "$1" "$2" "$3" "$fake" "$4" "$5"
}

lists="$tmp/lists"
mkdir -p "$lists"
printf '' > "$lists/none.txt"
printf 'test: Reads a table\nwhy: its data are not here\n' > "$lists/table.txt"
printf 'outside: Create test database 490 (Integer values are not the same)\nwhy: no such database here\n' \
  > "$lists/database.txt"
printf 'test: Fails once\nwhy: it fails\ninclude: database.txt\n' > "$lists/child.txt"

{ started 'Reads a table'; finished 'Reads a table'; summary 1 0 0; } > "$tmp/pass.console"
fakeCheck "a set that passes" pass "failures are exactly the expected ones" pass "$lists/none.txt"

{ started 'Reads a table'; failed 'Reads a table' 'value'; finished 'Reads a table'; summary 1 1 1; } \
  > "$tmp/listed.console"
fakeCheck "a failure in a listed test" pass "failures are exactly the expected ones" listed "$lists/table.txt"
fakeCheck "a failure in a test not listed" fail "UNEXPECTED FAILURE: Reads a table" listed "$lists/none.txt"
{ started 'Reads a table'; finished 'Reads a table'; summary 1 0 0; } > "$tmp/passes.console"
fakeCheck "a listed test that passed" fail "UNEXPECTED PASS (listed as an expected failure): Reads a table" \
  passes "$lists/table.txt"
{ started 'Other'; finished 'Other'; summary 1 0 0; } > "$tmp/other.console"
fakeCheck "a listed test that never ran" fail "NOT RUN (listed as an expected failure): Reads a table" \
  other "$lists/table.txt"
{ started 'Reads a table'; printf "##teamcity[testIgnored name='Reads a table' message='level = 3']\n"
  finished 'Reads a table'; summary 1 0 0; } > "$tmp/ignored.console"
fakeCheck "a listed test that was ignored" fail "NOT RUN (listed as an expected failure): Reads a table" \
  ignored "$lists/table.txt"

# Several entries may share the reason that follows them; an entry without one spoils the list.
printf 'test: Reads a table\n# a comment between them\ntest: Reads another\nwhy: neither has its data here\n' \
  > "$lists/shared.txt"
printf 'test: Reads a table\ntest: Reads another\n' > "$lists/unexplained.txt"
{ started 'Reads a table'; failed 'Reads a table' 'value'; finished 'Reads a table'
  started 'Reads another'; failed 'Reads another' 'value'; finished 'Reads another'; summary 2 2 2; } > "$tmp/two.console"
fakeCheck "two failures listed under one reason" pass "failures are exactly the expected ones" two "$lists/shared.txt"
fakeCheck "one of two failures listed under one reason" fail "UNEXPECTED FAILURE: Reads another" two "$lists/table.txt"
fakeCheck "entries without a reason" fail "malformed list of expected failures" two "$lists/unexplained.txt"

{ started 'Reads a table'; finished 'Reads a table'; outside 'Create test database 490'; started 'Next'
  finished 'Next'; summary 2 0 1; } > "$tmp/between.console"
fakeCheck "a failure between tests" fail \
  "UNEXPECTED FAILURE OUTSIDE A TEST: Create test database 490 (Integer values are not the same)" \
  between "$lists/none.txt"
fakeCheck "a failure between tests that is listed" pass "failures are exactly the expected ones" \
  between "$lists/database.txt"
fakeCheck "a listed failure between tests that did not happen" fail \
  "UNEXPECTED PASS (listed as an expected failure outside a test): Create test database 490" \
  pass "$lists/database.txt"

{ started 'Reads a table'; failed 'Reads a table' 'value'; finished 'Reads a table'; summary 1 2 1; } \
  > "$tmp/disagree.console"
fakeCheck "a summary that counts more failed tests than the stream" fail \
  "SUMMARY: 2 failed tests, but the TeamCity stream shows 1" disagree "$lists/table.txt"

# A console that lost the lines of a test (emptied or cut while the run went on, as a log rotation that
# copies the file and empties it does): the summary counts it, the stream does not show it.
{ started 'Reads a table'; finished 'Reads a table'; summary 2 0 0; } > "$tmp/lost.console"
fakeCheck "a summary that counts more tests run than the stream" fail \
  "SUMMARY: 2 tests run, but the TeamCity stream shows 1" lost "$lists/none.txt"

# A test that a stop cut short after a failure (an interruption, a lack of room) runs again at the
# next start: the summary counts it by that run, and so does the check; here it then passes.
{ started 'Reads a table'; failed 'Reads a table' 'value'
  printf "##teamcity[testIgnored name='Reads a table' message='Interrupted: the test runs again when the program is started again']\n"
  finished 'Reads a table'; started 'Reads a table'; finished 'Reads a table'; summary 1 0 0; } > "$tmp/again.console"
fakeCheck "a failure of an attempt that a stop cut short" pass "failures are exactly the expected ones" \
  again "$lists/none.txt"

# A sanitizer's report fails the check, whether or not a test failed with it.
{ started 'Reads a table'; echo "==4711==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010"
  finished 'Reads a table'; summary 1 0 0; } > "$tmp/address.console"
fakeCheck "an address-sanitizer report" fail "SANITIZER: ==4711==ERROR: AddressSanitizer: heap-use-after-free" \
  address "$lists/none.txt"
{ started 'Reads a table'; finished 'Reads a table'; summary 1 0 0
  echo "src/io/reader.cpp:12:7: runtime error: signed integer overflow"; } > "$tmp/undefined.console"
fakeCheck "an undefined-behaviour report after the summary" fail "SANITIZER: src/io/reader.cpp:12:7: runtime error" \
  undefined "$lists/none.txt"

# What the runner wrote before failures outside a test became build problems: the failure is
# counted, and sent as a testFailed of the test before it, after that test had finished.
{ started 'Reads a table'; finished 'Reads a table'; summary 1 0 1; } > "$tmp/unseen.console"
fakeCheck "a failed assertion that the stream does not show" fail "SUMMARY: 1 failed assertions" \
  unseen "$lists/none.txt"
{ started 'Reads a table'; finished 'Reads a table'; failed 'Reads a table' 'db'; summary 1 0 1; } \
  > "$tmp/late.console"
fakeCheck "a testFailed after its test finished" fail "STREAM: testFailed outside its test" late "$lists/table.txt"

# The runner itself: a failure between tests, a listed failing test, a death between tests.
expect "the runner's failure between tests, listed" pass "failures are exactly the expected ones" \
  "$child" assert-between "$lists/child.txt"
expect "the runner's death between tests, after its listed failure there" fail \
  "UNEXPECTED FAILURE: Crashed between tests" "$child" assert-then-die "$lists/child.txt"
expect "the runner's failure between tests, not listed" fail "UNEXPECTED FAILURE OUTSIDE A TEST" \
  "$child" assert-between "$lists/table.txt"
expect "the runner gives up a sequence that dies at the same place" fail \
  "STREAM: build problem: The program died 3 times in a row after test 3" "$child" always-between "$lists/child.txt"

# A listed test of the runner that crashed (SIGSEGV): an unexpected crash, unless its entry expects one.
printf 'test: Fails once\nwhy: it fails\ntest: Dies\nwhy: its values are not here\n' > "$lists/dies.txt"
printf 'test: Fails once\nwhy: it fails\ncrash: Dies\nwhy: it ends the program here\n' > "$lists/crashes.txt"
expect "the runner's listed test that crashed" fail \
  "UNEXPECTED CRASH (listed as failing its assertions, not as crashing): Dies" "$child" bad-address "$lists/dies.txt"
expect "the runner's test that crashed, listed as expected to crash" pass "failures are exactly the expected ones" \
  "$child" bad-address "$lists/crashes.txt"

# Ctrl-C, Ctrl-\, SIGTERM and the terminal closed, each while the runner waits in its test 3 or
# between its tests 3 and 4 (for a signal, for good): the check ends with 130, 131, 143 or 129, saying
# that it is not done, and the program has ended (the working folder is no longer locked) without its
# summary, its progress file kept: a sequence started again there goes on from the interruption and
# completes. (The check prints nothing until the runner waits: a watcher of the console says it, for
# at most a minute.)
for stop in "INT interrupt-in-test 130" "QUIT interrupt-between 131" "TERM interrupt-in-test 143" \
            "HUP interrupt-between 129"; do
  read -r how way wanted <<< "$stop"
  work="$tmp/stops/$how/run/work"
  output="$(python3 "$scripts/tests/run-in-terminal.py" waiting "$how" bash -c \
              '(for _ in $(seq 3000); do grep -qs waiting "$1" && { echo waiting; exit; }; sleep 0.02; done) &
               shift; exec bash "$@"' \
              _ "$work/console.txt" "$scripts/check-testset.sh" "$child" "$way" "$work" "$src" "$lists/none.txt")"
  read -r _ status _ seconds <<< "$(tail -n 1 <<< "$output")"
  # What a failed stop left running in the folder (a program that waits for good) ends here.
  left=""
  for process in /proc/[0-9]*; do
    [ "$(readlink "$process/cwd" 2> /dev/null)" = "$work" ] && left="$left ${process#/proc/}"
  done
  if [ -n "$left" ]; then
    echo "FAILED: SIG$how to the check ($way) left processes running in its working folder:$left"
    # shellcheck disable=SC2086
    kill -KILL $left 2> /dev/null
    failures=$((failures + 1))
  elif [ "$status" != "$wanted" ] ||
     { [ "$how" != HUP ] && [[ "$output" != *"check-testset.sh: stopped by SIG$how; the check is not done"* ]]; }; then
    echo "FAILED: SIG$how to the check ($way):"; echo "$output" | sed 's/^/    /'
    failures=$((failures + 1))
  elif ! flock -n "$work" true || grep -q "^Number of tests run:" "$work/console.txt" || [ ! -f "$work/trialdeck.lst" ]; then
    echo "FAILED: SIG$how to the check ($way) left the program running, or let it complete or lose its progress file"
    sed 's/^/    /' "$work/console.txt"
    failures=$((failures + 1))
  else
    resumed="$(cd "$work" && timeout -k 5 60 bash "$scripts/run-sequence.sh" "$child" "$way" /s 2>&1)"
    if [[ "$resumed" != *"Note: the program was interrupted"*"Number of tests run:"* ]] || [ -e "$work/trialdeck.lst" ]; then
      echo "FAILED: after SIG$how to the check ($way), the sequence did not go on from the interruption:"
      echo "$resumed" | sed 's/^/    /'
      failures=$((failures + 1))
    else
      echo "ok: SIG$how to the check ($way) stops it and the program in $seconds s with status $status"
    fi
  fi
done

if [ $failures -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
