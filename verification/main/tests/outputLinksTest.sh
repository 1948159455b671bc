#!/usr/bin/env bash
# No output of the verification program is written through a link in its place. For each test set
# given, a run in a fresh copy of the run layout finds the files the set writes (every file of the
# copy that the run makes or changes); then, in another fresh copy, each of them is replaced by a
# link to a file of the user's outside the copy (holding what the copy held there, so that the tests
# read what they read without links, or a text of the user's for a file the run makes), and the
# runner's own files that come and go (progress file and its marks, stop marker, crash text) are
# links to files that do not exist. The sequence of runs is then run to its end. Every file of the
# user's must be as it was, and no file the links point to may have been made: an output is
# written under a staging name and renamed over the link, or it is refused by name.
#   outputLinksTest.sh <repository> <program folder> <test set>...
set -uo pipefail
repository="$1"; bin="$2"; shift 2
tmp="$(mktemp -d)"
[ -n "${KEEP_LINKS_TEST:-}" ] || trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# "<md5>  <path>" of every file below the folder, paths relative to it.
snapshot() { (cd "$1" && find . -type f ! -name console.txt -print0 | xargs -0 -r md5sum | LC_ALL=C sort); }

for set in "$@"; do
  base="$tmp/$set/base"
  "$repository/scripts/prepare-workdir.sh" "$repository/run" "$bin" "$base/run/work" > /dev/null || exit 1
  snapshot "$base" > "$tmp/$set.fresh"
  (cd "$base/run/work" && TRIALDECK_MAX_RUNS=30 "$repository/scripts/run-sequence.sh" "$bin/trialdeck" "$set" /s \
     > console.txt 2>&1)
  snapshot "$base" > "$tmp/$set.after"
  # The outputs: the paths whose line is new after the run.
  outputs="$(comm -13 "$tmp/$set.fresh" "$tmp/$set.after" | cut -c 35- | sort -u)"
  count=$(grep -c . <<< "$outputs")
  [ "$count" -ge 3 ] || { fail "$set: the run without links wrote only $count files"; continue; }

  copy="$tmp/$set/linked"
  users="$tmp/$set/users"
  mkdir -p "$users"
  "$repository/scripts/prepare-workdir.sh" "$repository/run" "$bin" "$copy/run/work" > /dev/null || exit 1
  n=0
  while IFS= read -r path; do
    n=$((n + 1))
    own="$users/file$n"
    if [ -f "$copy/$path" ]; then cp "$copy/$path" "$own"; else printf "the user's own file %d\n" $n > "$own"; fi
    rm -f "$copy/$path"
    ln -s "$own" "$copy/$path"
    printf '%s\t%s\n' "$own" "$path" >> "$tmp/$set.links"
  done <<< "$outputs"
  for name in trialdeck.lst trialdeck.lst-new trialdeck.lst-returned trialdeck.lst-died trialdeck.lst-interrupted \
              trialdeck.lst-timed-out trialdeck.stop last_error.txt; do
    [ -e "$copy/run/work/$name" ] || [ -L "$copy/run/work/$name" ] || ln -s "$users/never-$name" "$copy/run/work/$name"
  done
  (cd "$users" && md5sum file*) > "$tmp/$set.users"
  (cd "$copy/run/work" && TRIALDECK_MAX_RUNS=300 timeout 1200 "$repository/scripts/run-sequence.sh" "$bin/trialdeck" \
     "$set" /s > console.txt 2>&1)
  status=$?
  while IFS= read -r file; do
    [ -n "$file" ] || continue
    fail "$set: the user's file in place of $(awk -F'\t' -v f="$users/$file" '$1 == f { print $2 }' "$tmp/$set.links") was written through its link"
  done <<< "$(cd "$users" && md5sum -c "$tmp/$set.users" 2> /dev/null | sed -n 's/: FAILED$//p')"
  for made in "$users"/never-*; do
    [ -e "$made" ] && fail "$set: ${made##*/never-} was made through its link"
  done
  grep -q "^Number of runs needed" "$copy/run/work/console.txt" ||
    fail "$set: the sequence with links did not complete (status $status)"
  [ $failures -eq 0 ] && echo "ok: $set: $count outputs, each a link to a file of the user's, none written through"
done
exit $((failures > 0))
