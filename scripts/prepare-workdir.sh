#!/usr/bin/env bash
# Lays out a fresh working folder for the verification program:
#   <work>/core_test/..., <work>/probabilistic_test/...   (from run/work in the repository)
#   <work>/../data, <work>/../integrationTests             (from run/data, run/integrationTests)
# The program folder is reached from <work> as ../../bin. Everything is copied, so that whatever
# the program writes stays out of the source tree.
#   prepare-workdir.sh <repository run folder> <working folder>
#
# The script replaces only what it made itself: the working folder and its two siblings "data"
# and "integrationTests", each of which it marks with a file ".trialdeck-made" when it makes it.
# When any of the three exists without that mark (a folder of the user's own, such as a "data"
# folder beside the working folder in a home folder), the script refuses and removes nothing.
set -euo pipefail
if [ $# -ne 2 ] || [ -z "$1" ] || [ -z "$2" ]; then
  echo "usage: prepare-workdir.sh <repository run folder> <working folder>" >&2
  exit 2
fi
src="$1"; work="$2"
parent="$(dirname "$work")"
mark=".trialdeck-made"
targets=("$work" "$parent/data" "$parent/integrationTests")

for target in "${targets[@]}"; do
  if [ -L "$target" ] || { [ -e "$target" ] && { [ ! -d "$target" ] || [ ! -f "$target/$mark" ]; }; }; then
    echo "prepare-workdir.sh: refusing to replace $target: this script did not make it (it holds no $mark)." >&2
    echo "Remove it yourself, or choose a working folder whose parent holds nothing else." >&2
    exit 2
  fi
done

for target in "${targets[@]}"; do rm -rf -- "$target"; done
mkdir -p -- "$work"
cp -r -- "$src/work/." "$work/"
mkdir -- "$parent/data" "$parent/integrationTests"
cp -r -- "$src/data/." "$parent/data/"
cp -r -- "$src/integrationTests/." "$parent/integrationTests/"
for target in "${targets[@]}"; do : > "$target/$mark"; done
