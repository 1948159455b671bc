#!/usr/bin/env bash
# The working-folder script replaces only what it made: it refuses a working folder, or a sibling
# "data" or "integrationTests" folder, that it did not make, and removes nothing then. Runs in a
# temporary folder only.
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
mkdir -p "$src/work/core_test" "$src/data" "$src/integrationTests"
echo input > "$src/work/core_test/input.txt"
echo db > "$src/data/db.txt"
echo case > "$src/integrationTests/case.txt"

# A home folder with the user's own files, among them a folder "data".
home="$tmp/home"
mkdir -p "$home/data" "$home/documents"
echo mine > "$home/data/mine.txt"
echo letter > "$home/documents/letter.txt"

# Fresh: the three folders are made, filled and marked.
work="$tmp/build/run/CORE/work"
check "a fresh working folder is made" "$script" "$src" "$work"
check "with the test data" test -f "$work/core_test/input.txt"
check "and its sibling data folders" test -f "$work/../data/db.txt" -a -f "$work/../integrationTests/case.txt"
check "each marked" test -f "$work/.trialdeck-made" -a -f "$work/../data/.trialdeck-made"

# Again: what it made is replaced, and only that.
echo output > "$work/trialdeck.html"
echo other > "$tmp/build/run/CORE/console.log"
check "a folder it made is replaced" "$script" "$src" "$work"
check "without the old output" test ! -e "$work/trialdeck.html"
check "and nothing beside it is touched" test -f "$tmp/build/run/CORE/console.log"

# A working folder directly in the home folder: the user's "data" is not the script's.
check "a home folder's own data folder is refused" bash -c "! '$script' '$src' '$home/work' 2>/dev/null"
check "the user's data are untouched" test -f "$home/data/mine.txt"
check "the user's other files are untouched" test -f "$home/documents/letter.txt"
check "no working folder was made" test ! -e "$home/work"

# A working folder of the user's own.
mkdir -p "$tmp/own/work"
echo notes > "$tmp/own/work/notes.txt"
check "a working folder it did not make is refused" bash -c "! '$script' '$src' '$tmp/own/work' 2>/dev/null"
check "and kept" test -f "$tmp/own/work/notes.txt"
check "no sibling was made" test ! -e "$tmp/own/data"

# A sibling that is a link to a folder the script made elsewhere.
mkdir -p "$tmp/linked"
ln -s "$work/../data" "$tmp/linked/data"
check "a linked sibling is refused" bash -c "! '$script' '$src' '$tmp/linked/work' 2>/dev/null"
check "and what it points to is kept" test -f "$work/../data/db.txt"

if [ $failures -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
