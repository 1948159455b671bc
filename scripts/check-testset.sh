#!/usr/bin/env bash
# Runs one test set of the verification program and checks its outcome.
#   check-testset.sh <program> <test set> <working folder> <repository run folder> <expected failures>
#
# The program runs silently in a fresh working folder. When it dies inside a test it leaves its
# progress file behind, and is started again (as a user would) until the run completes. The check
# passes only when the tests that failed (their TeamCity testFailed lines) are exactly those in the
# list of expected failures; an unexpected failure or an unexpected pass names the test.
#
# The list holds pairs of lines, each pair one expected failure:
#   test: <the test's full description, as in its testStarted line>
#   why:  <the reason it cannot pass here>
# and "include: <list>" lines that take in another list of the same folder.
# Blank lines and lines beginning with # are ignored.
set -uo pipefail
program="$1"; set="$2"; work="$3"; src="$4"; expected="$5"
here="$(cd "$(dirname "$0")" && pwd)"

"$here/prepare-workdir.sh" "$src" "$work" || exit 2
cd "$work" || exit 2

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

# TeamCity values are escaped: |' |] |[ |n |r |x |l |p || stand for ' ] [ newline, return, next line,
# line and paragraph separators, and |. One pass, so that "||n" stays "|n".
unescape() {
  perl -CSD -pe 's/\|(.)/$1 eq "n" ? "\n" : $1 eq "r" ? "\r" : $1 eq "x" ? "\x{85}" : $1 eq "l" ? "\x{2028}" : $1 eq "p" ? "\x{2029}" : $1/ge'
}

sed -nE "s/^##teamcity\[testFailed name='(([^|']|\|.)*)'.*/\1/p" console.txt | unescape | sort -u > failed.txt

: > expected.txt
# Reads one list; "include: <file>" takes in another list of the same folder (test set "ALL" runs
# the suites of the other sets, and so expects their failures too).
read_list() {
  awk '
    /^[[:space:]]*(#|$)/ { next }
    /^include:[[:space:]]*/ { sub(/^include:[[:space:]]*/, ""); print "@include " $0; next }
    /^test:[[:space:]]*/ { if (name != "") { print "entry without a reason: " name > "/dev/stderr"; bad = 1 }
                           sub(/^test:[[:space:]]*/, ""); name = $0; next }
    /^why:[[:space:]]*[^[:space:]]/ { if (name == "") { print "reason without a test" > "/dev/stderr"; bad = 1 }
                           print name; name = ""; next }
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
if [ -f "$expected" ]; then
  collect "$expected" > expected.all || { echo "FAIL: malformed list of expected failures $expected"; exit 1; }
  sort -u expected.all > expected.txt
fi

started=$(grep -c "^##teamcity\[testStarted" console.txt || true)
nfailed=$(wc -l < failed.txt)
echo "Test set $set: $started tests started in $runs run(s), $nfailed failed"

ok=1
while IFS= read -r name; do
  echo "UNEXPECTED FAILURE: $name"; ok=0
done < <(comm -23 failed.txt expected.txt)
while IFS= read -r name; do
  echo "UNEXPECTED PASS (listed as an expected failure): $name"; ok=0
done < <(comm -13 failed.txt expected.txt)

if [ $ok -eq 0 ]; then
  echo "--- console output: $work/console.txt"
  exit 1
fi
echo "Test set $set: failures are exactly the expected ones"
