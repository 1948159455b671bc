#!/usr/bin/env bash
# Runs one test set of the verification program and checks its outcome.
#   check-testset.sh <program> <test set> <working folder> <repository run folder> <expected failures>
#
# The program runs silently in a fresh, private copy of the run layout (scripts/prepare-workdir.sh:
# the working folder, its sibling folders and a program folder of its own two levels above it),
# so that checks of several sets can run at once. When it dies it leaves its progress file
# behind, and is started again (as a user would) until the run completes, or until the program
# gives the sequence up (it died twice at the same place between tests) and removes the file.
#
# How the check counts. The console of all runs is read as one TeamCity stream:
#   - failed tests: the tests with a testFailed line between their testStarted and testFinished
#     (a test that crashed or stopped included, and a death between tests, which the program
#     reports as a test of its own, "Crashed between tests");
#   - failures outside a test: the build problems "Failed outside a test: TEXT (DETAILS)", one
#     per failed assertion made between tests (or before the first);
#   - any other build problem (the sequence given up, a progress file that could not be used) is
#     a failure of the check, as is a stream a TeamCity consumer would reject (a testFailed
#     outside its test, tests that do not pair up).
# The check passes only when
#   - the failed tests are exactly the listed expected failures ("test:" entries), and the
#     failures outside a test exactly the listed ones ("outside:" entries): an unexpected failure
#     or an unexpected pass names the test or the text;
#   - the closing summary agrees with the stream: "Number of tests failed" equals the number of
#     failed tests in the stream (each time a test failed), and "Number of failed assertions" is
#     at least the failures the stream reports (the assertion testFailed lines and the failures
#     outside a test), and equal to the failures outside a test when no test failed through an
#     assertion. (It may be more: a file comparison counts every differing line but sends only
#     its first.) So no failed assertion is missed, made inside a test or between tests.
#
# The list holds pairs of lines, each pair one expected failure:
#   test: <the test's full description, as in its testStarted line>
#   why:  <the reason it cannot pass here>
# or, for a failed assertion that a suite makes between tests,
#   outside: <TEXT (DETAILS) as in its build problem, after "Failed outside a test: ">
#   why:  <the reason>
# and "include: <list>" lines that take in another list of the same folder.
# Blank lines and lines beginning with # are ignored.
set -uo pipefail
program="$1"; set="$2"; work="$3"; src="$4"; expected="$5"
here="$(cd "$(dirname "$0")" && pwd)"

"$here/prepare-workdir.sh" "$src" "$(dirname "$program")" "$work" || exit 2
cd "$work" || exit 2
# Drives x: and p: are the copy's own (its drive-x), whatever the environment names.
unset TRIALDECK_DRIVE_X TRIALDECK_DRIVE_P

max_runs=200
runs=0
: > console.txt
while :; do
  runs=$((runs + 1))
  timeout 1200 "$program" "$set" /s >> console.txt 2>&1
  status=$?
  [ -f trialdeck.lst ] || break
  if [ $runs -ge $max_runs ]; then
    echo "FAIL: the program did not complete the test set in $max_runs runs (last status $status)"
    exit 1
  fi
done

if ! grep -q "^Number of tests run:" console.txt; then
  echo "FAIL: the run ended without its summary (status $status); console output:"
  tail -n 40 console.txt
  exit 1
fi

# The stream, read in one pass. TeamCity values are escaped: |' |] |[ |n |r |x |l |p || stand
# for ' ] [ newline, return, next line, line and paragraph separators, and |.
# Writes failed.txt (failed tests), outside.txt (failures outside a test) and problems.txt, and
# prints: <failed tests, each time> <assertion testFailed lines> <failures outside a test>.
read -r stream_failed_tests stream_assertions stream_outside < <(perl -CSD -e '
  use strict; use warnings;
  sub unescape {
    my $v = shift;
    $v =~ s/\|(.)/$1 eq "n" ? "\n" : $1 eq "r" ? "\r" : $1 eq "x" ? "\x{85}" : $1 eq "l" ? "\x{2028}" : $1 eq "p" ? "\x{2029}" : $1/ge;
    return $v;
  }
  my ($open, $failedHere, $failedTests, $assertions, $outside) = (undef, 0, 0, 0, 0);
  my (%failed, %outside, @problems);
  while (my $line = <STDIN>) {
    chomp $line;
    next unless $line =~ /^##teamcity\[/;
    unless ($line =~ /^##teamcity\[(\w+)((?: \w+=\x27(?:[^|\x27]|\|.)*\x27)*)\]$/) {
      push @problems, "malformed TeamCity line: $line";
      next;
    }
    my ($kind, $attributes) = ($1, $2);
    my %a;
    $a{$1} = unescape($2) while $attributes =~ / (\w+)=\x27((?:[^|\x27]|\|.)*)\x27/g;
    my $name = $a{name} // "";
    if ($kind eq "testStarted") {
      push @problems, "test \"$name\" started while \"$open\" is open" if defined $open;
      ($open, $failedHere) = ($name, 0);
    } elsif ($kind eq "testFailed" || $kind eq "testIgnored" || $kind eq "testFinished") {
      if (!defined $open || $open ne $name) {
        push @problems, "$kind outside its test: $line";
        next;
      }
      if ($kind eq "testFailed") {
        $failedHere = 1;
        # A crashed or stopped test fails by its death, not by an assertion.
        $assertions++ unless ($a{message} // "") =~ /^(Crashed|Stopped)$/;
      } elsif ($kind eq "testFinished") {
        if ($failedHere) { $failedTests++; $failed{$name} = 1; }
        undef $open;
      }
    } elsif ($kind eq "buildProblem") {
      my $description = $a{description} // "";
      if ($description =~ /^Failed outside a test: (.*)$/s) { $outside++; $outside{$1} = 1; }
      else { push @problems, "build problem: $description"; }
    } else {
      push @problems, "unknown TeamCity message: $line";
    }
  }
  push @problems, "test \"$open\" never finished" if defined $open;
  for my $file (["failed.txt", \%failed], ["outside.txt", \%outside]) {
    open(my $out, ">", $file->[0]) or die;
    print $out "$_\n" for sort keys %{$file->[1]};
    close $out;
  }
  open(my $out, ">", "problems.txt") or die;
  print $out "$_\n" for @problems;
  close $out;
  print "$failedTests $assertions $outside\n";
' < console.txt)

# Reads one list into lines "test<TAB>name" and "outside<TAB>text"; "include: <file>" takes in
# another list of the same folder (test set "ALL" runs the suites of the other sets, and so
# expects their failures too).
read_list() {
  awk '
    /^[[:space:]]*(#|$)/ { next }
    /^include:[[:space:]]*/ { sub(/^include:[[:space:]]*/, ""); print "@include " $0; next }
    /^(test|outside):[[:space:]]*/ {
      if (name != "") { print "entry without a reason: " name > "/dev/stderr"; bad = 1 }
      kind = $0; sub(/:.*/, "", kind)
      sub(/^(test|outside):[[:space:]]*/, ""); name = $0; next }
    /^why:[[:space:]]*[^[:space:]]/ { if (name == "") { print "reason without a test" > "/dev/stderr"; bad = 1 }
                           print kind "\t" name; name = ""; next }
    { print "unreadable line: " $0 > "/dev/stderr"; bad = 1 }
    END { if (name != "") { print "entry without a reason: " name > "/dev/stderr"; bad = 1 } exit bad }
  ' "$1" || return 1
}
collect() {
  local entries
  entries="$(read_list "$1")" || return 1
  while IFS= read -r line; do
    case "$line" in
      "") ;;
      "@include "*) collect "$(dirname "$1")/${line#@include }" || return 1 ;;
      *) printf '%s\n' "$line" ;;
    esac
  done <<< "$entries"
}
: > expected.all
if [ -f "$expected" ]; then
  collect "$expected" > expected.all || { echo "FAIL: malformed list of expected failures $expected"; exit 1; }
fi
sed -n 's/^test\t//p' expected.all | sort -u > expected.txt
sed -n 's/^outside\t//p' expected.all | sort -u > expected-outside.txt

if [ -z "${stream_outside:-}" ]; then
  echo "FAIL: the console could not be read as a TeamCity stream"
  exit 1
fi
# The stream's lists, in the order comm expects.
sort -u failed.txt -o failed.txt
sort -u outside.txt -o outside.txt

summary_value() { grep "^$1" console.txt | tail -n 1 | sed 's/.*[^0-9]\([0-9][0-9]*\)[[:space:]]*$/\1/'; }
summary_failed_tests="$(summary_value "Number of tests failed:")"
summary_assertions="$(summary_value "Number of failed assertions:")"

started=$(grep -c "^##teamcity\[testStarted" console.txt || true)
echo "Test set $set: $started tests started in $runs run(s), $stream_failed_tests failed," \
     "$stream_outside failure(s) outside a test"

ok=1
fail() { echo "$*"; ok=0; }
while IFS= read -r problem; do fail "STREAM: $problem"; done < problems.txt
while IFS= read -r name; do fail "UNEXPECTED FAILURE: $name"; done < <(comm -23 failed.txt expected.txt)
while IFS= read -r name; do
  fail "UNEXPECTED PASS (listed as an expected failure): $name"
done < <(comm -13 failed.txt expected.txt)
while IFS= read -r text; do fail "UNEXPECTED FAILURE OUTSIDE A TEST: $text"; done < <(comm -23 outside.txt expected-outside.txt)
while IFS= read -r text; do
  fail "UNEXPECTED PASS (listed as an expected failure outside a test): $text"
done < <(comm -13 outside.txt expected-outside.txt)

if [ "$summary_failed_tests" != "$stream_failed_tests" ]; then
  fail "SUMMARY: $summary_failed_tests failed tests, but the TeamCity stream shows $stream_failed_tests"
fi
reported=$((stream_assertions + stream_outside))
if [ "$summary_assertions" -lt "$reported" ]; then
  fail "SUMMARY: $summary_assertions failed assertions, fewer than the $reported the TeamCity stream reports"
elif [ "$stream_assertions" -eq 0 ] && [ "$summary_assertions" -ne "$stream_outside" ]; then
  fail "SUMMARY: $summary_assertions failed assertions, but no test failed through an assertion and" \
       "$stream_outside failed outside a test: failures the TeamCity stream does not show"
fi

if [ $ok -eq 0 ]; then
  echo "--- console output: $work/console.txt"
  exit 1
fi
echo "Test set $set: failures are exactly the expected ones"
