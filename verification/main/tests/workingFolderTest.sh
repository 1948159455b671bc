#!/usr/bin/env bash
# Started in a folder that is not laid out for the tests, the verification program says so in one
# line before anything runs, naming what the folder lacks and the scripts to start it with, and
# then runs as asked; in a prepared folder it says nothing of the kind. The check follows the path
# switch to the folder where the run happens. It removes the temporary files its own writers left
# only in a prepared layout, never a file of the user's, and makes no folder outside the folder it
# was started in. Every run here is at level -1 (no test runs).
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

# Files of the user's whose names merely look like a writer's temporary files are never removed:
# not in a folder that is not laid out for the tests, nor in the ../../bin/ it reaches (from a
# checkout in ~/src/x that is ~/bin); not even a file with the mark of the program's writers there.
home="$tmp/home"
start="$home/src/x"
mkdir -p "$start" "$home/bin"
users=("$start/plan-new-2026q1" "$start/photo-new-abcdef-edited.txt" "$start/notes.trialdeck-staging-Ab12Cd"
       "$home/bin/backup.writing-2024-12" "$home/bin/deploy-new-v12345")
for file in "${users[@]}"; do echo "the user's" > "$file"; done
run "$start"
for file in "${users[@]}"; do [ -f "$file" ] || fail "a start in a folder of the user's removed $file"; done
# A test that creates its databases in ../../bin/ fails when that folder is missing, with a message
# naming it, and the folder is not made outside the folder the program was started in.
mkdir -p "$tmp/bare/src/x/drive-x/databases"
(cd "$tmp/bare/src/x" && env -u TRIALDECK_DRIVE_X -u TRIALDECK_DRIVE_P "$program" qm -1 /s > out.txt 2>&1)
[ -e "$tmp/bare/bin" ] && fail "the program made ../../bin/ outside the folder it was started in"
grep -q 'cannot create the folder ..\\..\\bin\\: it lies outside the working folder' "$tmp/bare/src/x/out.txt" &&
  grep -q "Failed outside a test: Create generic test database" "$tmp/bare/src/x/out.txt" ||
  { fail "no failure naming the missing ../../bin/:"; head -n 8 "$tmp/bare/src/x/out.txt"; }

# In a prepared layout (its folders marked as scripts/prepare-workdir.sh marks them) what the
# program's writers left there goes at every start, a file of another program's stays.
# So do those in the folders below the working folder and in the marked folders beside it, so that
# none is left when a sequence ends; an unmarked folder beside it is not even looked into.
orvel="$work/drive-x/databases/Hydraulic Databases Orvel2017"
beside="$(dirname "$work")"
mkdir -p "$orvel" "$beside/data/deep" "$beside/mine"
touch "$work/.trialdeck-made" "$layout/bin/.trialdeck-made" "$beside/data/.trialdeck-made"
left=("$work/HLCD Regions.csv.trialdeck-staging-Cd34Ef" "$layout/bin/region3.sqlite.trialdeck-staging-Ab12Cd"
      "$layout/bin/region3.sqlite.trialdeck-staging-Ab12Cd.trialdeck-staging-Ef34Gh-journal"
      "$orvel/HLCD.sqlite.trialdeck-staging-Gh56Ij" "$beside/data/deep/Input.txt.trialdeck-staging-Ij78Kl")
kept=("$work/plan-new-2026q1" "$layout/bin/deploy-new-v12345" "$layout/bin/backup.writing-2024-12"
      "$beside/mine/notes.trialdeck-staging-Kl90Mn")
for file in "${left[@]}" "${kept[@]}"; do echo "x" > "$file"; done
run "$work"
for file in "${left[@]}"; do [ -e "$file" ] && fail "a start in a prepared layout left $file"; done
for file in "${kept[@]}"; do [ -f "$file" ] || fail "a start in a prepared layout removed $file"; done

[ $failures -eq 0 ] && echo "ok: an unprepared working folder is named in one line before the run, a prepared one is not"
exit $((failures > 0))
