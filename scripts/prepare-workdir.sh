#!/usr/bin/env bash
# Lays out a fresh, private copy of the run layout for the verification program:
#   <root>/bin/                       a program folder of its own: a link to every program and
#                                     library of the given program folder (the test databases are
#                                     created here, as ..\..\bin\ from the working folder)
#   <root>/<run>/<work>/              the working folder: run/work of the repository
#   <root>/<run>/<folder>/            every other folder of the repository's run folder (data,
#                                     integrationTests, quellmark), reached as ..\<folder>\, with
#                                     what the build generated into the folder of that name beside
#                                     its program folder on top (the reference input report)
#   <work>/drive-x/databases/Hydraulic Databases/ and .../Hydraulic Databases Orvel2017/
#                                     the reference hydraulic databases (x:\databases\ maps to the
#                                     working folder's "drive-x"), made by the program folder's
#                                     testDatabaseReferences; a program folder without that program
#                                     (the scripts' own tests) gets none
# where <root>/<run>/<work> is the working folder given. Everything is copied or made anew, so that
# whatever a run writes (into a reference database too) stays out of the source tree, the build's
# program folder and every other run: runs in different working folders can go on at once. The layout
# is on the disk (synced) when the script ends, so that no power cut after it leaves a run's record
# without the files it ran over.
#   prepare-workdir.sh <repository run folder> <program folder> <working folder>
#
# A working folder in which a program runs (it holds the folder locked) is refused with status 4,
# and nothing is removed. The script holds the same lock on the working folder from before it empties
# it until the copy is complete, so that a program started there meanwhile is refused as well: the
# folder is emptied in place, never removed and made again (a new folder would not be the one
# locked). The script replaces only what it made itself: the working folder, its sibling folders and the
# program folder of the copy, each of which it marks with a file ".trialdeck-made" when it makes it.
# The program takes the same mark for a layout prepared for its runs: only there (and below) does it
# remove the temporary files its writers left, or make a folder outside its working folder.
# When any of them exists without that mark (a folder of the user's own, such as a "data" folder
# beside the working folder in a home folder, or the build's own program folder), the script
# refuses and removes nothing (status 2).
set -euo pipefail
shopt -s nullglob
if [ $# -ne 3 ] || [ -z "$1" ] || [ -z "$2" ] || [ -z "$3" ]; then
  echo "usage: prepare-workdir.sh <repository run folder> <program folder> <working folder>" >&2
  exit 2
fi
# Absolute paths, since the copy into the working folder is made from inside it (below); the working
# folder's own name is not resolved, so that a link in its place is seen as one.
absolute() { case "$1" in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$PWD/$1" ;; esac; }
src="$(absolute "$1")"; program="$(absolute "$2")"; work="$(absolute "$3")"
parent="$(dirname "$work")"
bin="$(dirname "$parent")/bin"
mark=".trialdeck-made"
if [ ! -d "$program" ]; then
  echo "prepare-workdir.sh: the program folder $program does not exist." >&2
  exit 2
fi
if [ -e "$bin" ] && [ "$(cd "$bin" && pwd -P)" = "$(cd "$program" && pwd -P)" ]; then
  echo "prepare-workdir.sh: the working folder $work reaches the program folder itself as ../../bin;" >&2
  echo "choose a working folder two levels below a folder of its own." >&2
  exit 2
fi

targets=("$work" "$bin")
siblings=()
for folder in "$src"/*/; do
  name="$(basename "$folder")"
  [ "$name" = work ] && continue
  siblings+=("$name")
  targets+=("$parent/$name")
done

# A program running in the working folder holds the folder itself locked (flock on a descriptor of the
# folder): the folder is not emptied under it. The lock is taken here too, on a descriptor of the
# folder that is then filled, and held until the script ends.
held=""
hold_work() {
  exec {held}< "$work"
  if ! flock -n "$held"; then
    echo "prepare-workdir.sh: a program runs in $work (it holds the folder locked): nothing is replaced." >&2
    echo "Start again when it has ended." >&2
    exit 4
  fi
}
if [ -d "$work" ] && [ ! -L "$work" ]; then hold_work; fi

for target in "${targets[@]}"; do
  if [ -L "$target" ] || { [ -e "$target" ] && { [ ! -d "$target" ] || [ ! -f "$target/$mark" ]; }; }; then
    echo "prepare-workdir.sh: refusing to replace $target: this script did not make it (it holds no $mark)." >&2
    echo "Remove it yourself, or choose a working folder whose parent holds nothing else." >&2
    exit 2
  fi
done

# Made and marked first, so that a copy that fails half-way is replaced by the next one.
for target in "${targets[@]:1}"; do
  rm -rf -- "$target"
  mkdir -p -- "$target"
  : > "$target/$mark"
done
if [ -z "$held" ]; then
  mkdir -p -- "$work"
  : > "$work/$mark"
  hold_work
fi
# The working folder is the folder held: entered through its descriptor, never again through its name,
# and emptied of everything but its mark.
if [ "$(stat -c %d:%i -- "$work")" != "$(stat -L -c %d:%i -- "/dev/fd/$held")" ]; then
  echo "prepare-workdir.sh: $work was replaced while it was being laid out: nothing is copied." >&2
  exit 2
fi
cd -L -- "/dev/fd/$held"
find . -mindepth 1 -maxdepth 1 ! -name "$mark" -exec rm -rf -- {} +
cp -r -- "$src/work/." .
built="$(cd "$program/.." && pwd -P)"
for name in "${siblings[@]}"; do
  cp -r -- "$src/$name/." "$parent/$name/"
  if [ -d "$built/$name" ]; then cp -r -- "$built/$name/." "$parent/$name/"; fi
done

# The program folder of the copy: links to the programs and libraries only (a database that a
# run left in the build's program folder is not taken over).
programs="$(cd "$program" && pwd -P)"
for file in "$programs"/*; do
  if [ -f "$file" ] && { [ -x "$file" ] || [[ "$file" == *.so ]]; }; then
    ln -s -- "$file" "$bin/$(basename "$file")"
  fi
done

if [ -x "$programs/testDatabaseReferences" ]; then
  databases="drive-x/databases"
  "$programs/testDatabaseReferences" "$databases/Hydraulic Databases" "$databases/Hydraulic Databases Orvel2017"
fi

# The layout on the disk before the script ends. A program started here syncs its record before its
# first test, and a record vouches for the layout it ran over: a power cut that kept the record and lost
# files of the layout that the system had not yet written back (empty, or gone) would have the next
# start go on over test data and reference databases that are not there, and fail sound tests. Every file
# and folder made (the folders that name them too), not the links' targets (the build's programs).
find . "$bin" "${siblings[@]/#/$parent/}" ! -type l -print0 | xargs -0 sync --
sync -- "$parent" "$(dirname "$parent")"
