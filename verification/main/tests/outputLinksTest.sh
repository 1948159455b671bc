#!/usr/bin/env bash
# No output of the verification program is written through a name that is not its own. For each
# test set given, a run in a fresh copy of the run layout finds the files the set writes (every file
# of the copy that the run makes or changes); then, in three more fresh copies, each of them is
# replaced by one of three shapes, in turn, so that each output gets each shape once:
#   a symbolic link to a file of the user's outside the copy,
#   a hard link to a file of the user's outside the copy (a second name of that file),
#   a FIFO (whose open for writing would wait for a reader for good, and for reading for a writer);
# the user's files hold what the copy held there (so that the tests read what they read without
# them), or a text of the user's for a file the run makes. The runner's own files that come and go
# (progress file and its marks, stop marker, crash text) are symbolic links to files that do not
# exist. The sequence of runs is then run to its end, within a time limit: a FIFO waited for would
# hold it. Every file of the user's must be as it was, and no file the links point to may have been
# made: an output is written under a new name and renamed over the name, or refused by name on
# standard error.
#   outputLinksTest.sh <repository> <program folder> <test set>...
set -uo pipefail
repository="$1"; bin="$2"; shift 2
tmp="$(mktemp -d)"
[ -n "${KEEP_LINKS_TEST:-}" ] || trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
shapes=("symbolic link" "hard link" "FIFO")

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

  for turn in 0 1 2; do
    copy="$tmp/$set/turn$turn"
    users="$tmp/$set/users$turn"
    mkdir -p "$users"
    "$repository/scripts/prepare-workdir.sh" "$repository/run" "$bin" "$copy/run/work" > /dev/null || exit 1
    : > "$tmp/$set.links$turn"
    n=0
    while IFS= read -r path; do
      n=$((n + 1))
      shape=$(( (n + turn) % 3 ))
      own="$users/file$n"
      if [ -f "$copy/$path" ]; then cp "$copy/$path" "$own"; else printf "the user's own file %d\n" $n > "$own"; fi
      rm -f "$copy/$path"
      case $shape in
        0) ln -s "$own" "$copy/$path" ;;
        1) ln "$own" "$copy/$path" ;;
        2) mkfifo "$copy/$path"; rm -f "$own" ;;
      esac
      printf '%s\t%s\t%s\n' "$own" "$path" "${shapes[$shape]}" >> "$tmp/$set.links$turn"
    done <<< "$outputs"
    for name in trialdeck.lst trialdeck.lst-new trialdeck.lst-returned trialdeck.lst-timed-out trialdeck.stop \
                last_error.txt; do
      [ -e "$copy/run/work/$name" ] || [ -L "$copy/run/work/$name" ] ||
        ln -s "$users/never-$name" "$copy/run/work/$name"
    done
    (cd "$users" && md5sum file* 2> /dev/null) > "$tmp/$set.users$turn"
    (cd "$copy/run/work" && TRIALDECK_MAX_RUNS=300 timeout 900 "$repository/scripts/run-sequence.sh" "$bin/trialdeck" \
       "$set" /s > console.txt 2>&1)
    status=$?
    while IFS= read -r file; do
      [ -n "$file" ] || continue
      fail "$set: the user's file in place of $(awk -F'\t' -v f="$users/$file" '$1 == f { print $2 " (a " $3 ")" }' \
        "$tmp/$set.links$turn") was written through"
    done <<< "$(cd "$users" && md5sum -c "$tmp/$set.users$turn" 2> /dev/null | sed -n 's/: FAILED$//p')"
    for made in "$users"/never-*; do
      [ -e "$made" ] && fail "$set: ${made##*/never-} was made through its link"
    done
    [ $status -ne 124 ] || fail "$set (turn $turn): the sequence did not end within its time limit (a FIFO waited for)"
    grep -q "^Number of runs needed" "$copy/run/work/console.txt" ||
      fail "$set (turn $turn): the sequence with links did not complete (status $status)"
  done
  [ $failures -eq 0 ] && echo "ok: $set: $count outputs, each a symbolic link, a hard link and a FIFO in turn, none written through"
done
exit $((failures > 0))
