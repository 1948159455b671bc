#!/usr/bin/env bash
# The working-folder script lays out a private copy of the run layout (working folder, its sibling
# folders, a program folder of links, the reference folders) and replaces only what it made: it
# refuses a working folder, a sibling folder or a program folder that it did not make, and removes
# nothing then; nor does it empty a working folder in which a program runs (status 4), and it holds
# the working folder locked while it makes the copy, so that no program starts there meanwhile.
# Runs in a temporary folder only.
#   prepare-workdir-test.sh <scripts folder>
set -uo pipefail
script="$1/prepare-workdir.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
check() {  # <what> <condition...>
  local what="$1"; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

src="$tmp/repository/run"
mkdir -p "$src/work/core_test" "$src/data" "$src/integrationTests" "$src/quellmark/testData"
echo input > "$src/work/core_test/input.txt"
echo db > "$src/data/db.txt"
echo case > "$src/integrationTests/case.txt"
echo regions > "$src/quellmark/testData/regions.csv"

# A program folder: the program, a library, the layout program of the reference databases (here
# one that notes its two folders, and, while the copy is being made, tries the lock of the working
# folder named by TRY_LOCK as a program started there would: through the folder's name) and a
# database a run left behind.
program="$tmp/build/run/bin"
mkdir -p "$program"
printf '#!/usr/bin/env bash\necho program\n' > "$program/trialdeck"
cat > "$program/testDatabaseReferences" <<LAYOUT
#!/usr/bin/env bash
mkdir -p "\$1" "\$2" && echo general > "\$1/made.txt" && echo 2017 > "\$2/made.txt" || exit
if [ -n "\${TRY_LOCK:-}" ]; then
  if flock -n "\$TRY_LOCK" true; then echo free; else echo held; fi > "$tmp/lock-during-copy"
fi
LAYOUT
chmod +x "$program/trialdeck" "$program/testDatabaseReferences"
echo library > "$program/library.so"
echo stale > "$program/project0.sqlite"
# What the build generated into its run tree beside the program folder.
mkdir -p "$tmp/build/run/quellmark/testData"
echo generated > "$tmp/build/run/quellmark/testData/Input.txt"

# A home folder with the user's own files, among them a folder "data".
home="$tmp/home"
mkdir -p "$home/data" "$home/documents"
echo mine > "$home/data/mine.txt"
echo letter > "$home/documents/letter.txt"

# Fresh: the folders are made, filled and marked.
root="$tmp/build/sets/CORE"
work="$root/run/work"
check "a fresh copy is made" "$script" "$src" "$program" "$work"
check "with the test data" test -f "$work/core_test/input.txt"
check "and every sibling folder" test -f "$work/../data/db.txt" -a -f "$work/../integrationTests/case.txt" \
  -a -f "$work/../quellmark/testData/regions.csv"
check "with what the build generated beside its program folder" \
  test "$(cat "$work/../quellmark/testData/Input.txt")" = generated
check "each marked" test -f "$work/.trialdeck-made" -a -f "$work/../data/.trialdeck-made" -a -f "$root/bin/.trialdeck-made"
check "a program folder of its own, two levels above" test -L "$work/../../bin/trialdeck" -a -L "$root/bin/library.so"
check "whose links run the programs" bash -c "[ \"\$('$root/bin/trialdeck')\" = program ]"
check "without the databases of the build's program folder" test ! -e "$root/bin/project0.sqlite"
check "the reference folders of drive x" test -f "$work/drive-x/databases/Hydraulic Databases/made.txt" \
  -a -f "$work/drive-x/databases/Hydraulic Databases Orvel2017/made.txt"

# Again: what it made is replaced, and only that.
echo output > "$work/trialdeck.html"
echo database > "$root/bin/project0.sqlite"
echo other > "$root/console.log"
check "a copy it made is replaced" "$script" "$src" "$program" "$work"
check "without the old output" test ! -e "$work/trialdeck.html" -a ! -e "$root/bin/project0.sqlite"
check "and nothing beside it is touched" test -f "$root/console.log"
check "nor the build's program folder" test "$(cat "$program/project0.sqlite")" = stale

# While the copy is made, the working folder is held locked: a program started there meanwhile would
# be refused, whether the folder was there before (and is emptied in place, so that it stays the
# folder locked) or is made anew.
for state in "there before" "made anew"; do
  [ "$state" = "made anew" ] && rm -rf "$work"
  inode="$(stat -c %i "$work" 2> /dev/null)"
  rm -f "$tmp/lock-during-copy"
  check "a copy into a working folder $state" env TRY_LOCK="$work" "$script" "$src" "$program" "$work"
  check "holds the folder locked while it is made ($(cat "$tmp/lock-during-copy" 2> /dev/null))" \
    test "$(cat "$tmp/lock-during-copy" 2> /dev/null)" = held
  [ "$state" = "there before" ] && check "and the folder emptied is the folder there before" test "$(stat -c %i "$work")" = "$inode"
done
check "emptied of what a run left" test ! -e "$work/trialdeck.html"
check "with the test data and its mark" test -f "$work/core_test/input.txt" -a -f "$work/.trialdeck-made"

# Folders given by relative paths, as the docs show it.
check "folders given by relative paths" env -C "$tmp" "$script" repository/run build/run/bin build/sets/CORE/run/work
check "with the test data and the reference folders" test -f "$work/core_test/input.txt" \
  -a -f "$work/drive-x/databases/Hydraulic Databases/made.txt" -a -f "$work/../data/db.txt"

# A working folder in which a program runs (it holds the folder itself locked, as the program does
# with flock on the folder): refused with status 4, and nothing in it or beside it is removed; once
# the program has ended, the copy is made again.
echo output > "$work/trialdeck.html"
exec {running}< "$work"
flock -n "$running"
"$script" "$src" "$program" "$work" 2> /dev/null
check "a working folder in which a program runs is refused with status 4" test $? -eq 4
check "and emptied of nothing" test "$(cat "$work/trialdeck.html")" = output -a -f "$work/../data/db.txt" \
  -a -L "$root/bin/trialdeck"
check "saying why" bash -c "'$script' '$src' '$program' '$work' 2>&1 | grep -q 'a program runs in $work'"
exec {running}<&-
check "once it has ended, the folder is replaced" "$script" "$src" "$program" "$work"
check "without the old output" test ! -e "$work/trialdeck.html"

# A working folder that would reach the build's own program folder as ../../bin.
check "the build's program folder is refused" bash -c "! '$script' '$src' '$program' '$tmp/build/run/QM/work' 2>/dev/null"
check "and kept" test -f "$program/trialdeck" -a ! -e "$program/.trialdeck-made"

# A working folder directly in the home folder: the user's "data" is not the script's.
check "a home folder's own data folder is refused" bash -c "! '$script' '$src' '$program' '$home/work' 2>/dev/null"
check "the user's data are untouched" test -f "$home/data/mine.txt"
check "the user's other files are untouched" test -f "$home/documents/letter.txt"
check "no working folder was made" test ! -e "$home/work"
check "no program folder was made" test ! -e "$tmp/bin"

# A working folder of the user's own.
mkdir -p "$tmp/own/work"
echo notes > "$tmp/own/work/notes.txt"
check "a working folder it did not make is refused" bash -c "! '$script' '$src' '$program' '$tmp/own/work' 2>/dev/null"
check "and kept" test -f "$tmp/own/work/notes.txt"
check "no sibling was made" test ! -e "$tmp/own/data"

# A sibling that is a link to a folder the script made elsewhere.
mkdir -p "$tmp/linked"
ln -s "$work/../data" "$tmp/linked/data"
check "a linked sibling is refused" bash -c "! '$script' '$src' '$program' '$tmp/linked/work' 2>/dev/null"
check "and what it points to is kept" test -f "$work/../data/db.txt"

# A layout program that fails fails the script; the copy it left is replaced by the next one.
failing="$tmp/failing/bin"
mkdir -p "$failing"
printf '#!/usr/bin/env bash\nexit 1\n' > "$failing/testDatabaseReferences"
chmod +x "$failing/testDatabaseReferences"
check "a failing layout program fails the script" bash -c "! '$script' '$src' '$failing' '$work' 2>/dev/null"
check "and the next copy replaces what it left" "$script" "$src" "$program" "$work"

# A program folder without the layout program (a stand-in program): no reference folders.
plain="$tmp/plain/bin"
mkdir -p "$plain"
check "a program folder without the layout program" "$script" "$src" "$plain" "$work"
check "gives no reference folders" test ! -e "$work/drive-x"

if [ $failures -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
