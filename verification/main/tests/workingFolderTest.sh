#!/usr/bin/env bash
# Started in a folder that is not laid out for the tests, the verification program says so in one
# line before anything runs, naming what the folder lacks and the scripts to start it with, and
# then runs as asked; in a prepared folder it says nothing of the kind. The check follows the path
# switch to the folder where the run happens. Every run here is at level -1 (no test runs).
#   workingFolderTest.sh <trialdeck program>
set -uo pipefail
program="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
run() { (cd "$1" && shift && env -u TRIALDECK_DRIVE_X -u TRIALDECK_DRIVE_P "$program" core -1 /s "$@" > out.txt 2>&1); }
lacking="core_test/, probabilistic_test/, ../data/, ../integrationTests/, ../quellmark/, ../../bin/, drive-x/databases/"

# A prepared layout (empty folders and a link to the program are enough for the check) and an
# empty folder.
layout="$tmp/layout"
work="$layout/run/work"
mkdir -p "$work/core_test" "$work/probabilistic_test" "$work/drive-x/databases" "$layout/bin" \
         "$layout/run/data" "$layout/run/integrationTests" "$layout/run/quellmark" "$tmp/empty" "$tmp/away"
ln -s "$program" "$layout/bin/$(basename "$program")"

run "$tmp/empty"
status=$?
line="Warning: $tmp/empty is not a working folder prepared for the tests (it lacks $lacking), so tests that read their data will fail: start the program with scripts/trialdeck.sh, or in a folder made by scripts/prepare-workdir.sh"
[ "$(head -n 1 "$tmp/empty/out.txt")" = "$line" ] || { fail "no warning first in an empty folder:"; head -n 3 "$tmp/empty/out.txt"; }
[ "$(grep -c "not a working folder prepared" "$tmp/empty/out.txt")" -eq 1 ] || fail "the warning is not said once"
# ... and the run goes on as asked: the runner's own end of a run in which no test ran.
grep -q "^No test was run" "$tmp/empty/out.txt" && [ $status -eq 1 ] ||
  fail "the run did not go on after the warning (status $status)"

run "$work"
grep -q "not a working folder prepared" "$work/out.txt" && { fail "a warning in a prepared folder:"; head -n 3 "$work/out.txt"; }
grep -q "^No test was run" "$work/out.txt" || fail "no run in the prepared folder"

# Each part of the layout taken away is named alone (a program folder without the program is none).
# <path of the part> <as the line names it>
while read -r part named; do
  mv "$layout/$part" "$tmp/away/part"
  run "$work"
  grep -q "^Warning: $work is not a working folder prepared for the tests (it lacks $named)" "$work/out.txt" ||
    { fail "$part missing is not named alone:"; head -n 1 "$work/out.txt"; }
  mv "$tmp/away/part" "$layout/$part"
done <<PARTS
run/work/core_test core_test/
run/work/probabilistic_test probabilistic_test/
run/data ../data/
run/integrationTests ../integrationTests/
run/quellmark ../quellmark/
bin/$(basename "$program") ../../bin/
run/work/drive-x drive-x/databases/
PARTS

# Started in the prepared folder but run in the empty one by the path switch: the empty one is named.
rm -f "$tmp/empty/"trialdeck.*
run "$work" /p "$tmp/empty"
grep -q "^Warning: $tmp/empty is not a working folder prepared" "$work/out.txt" ||
  { fail "the folder of the path switch is not checked:"; head -n 1 "$work/out.txt"; }

[ $failures -eq 0 ] && echo "ok: an unprepared working folder is named in one line before the run, a prepared one is not"
exit $((failures > 0))
