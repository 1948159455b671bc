#!/usr/bin/env bash
# Lays out a fresh working folder for the verification program:
#   <work>/core_test/..., <work>/probabilistic_test/...   (from run/work in the repository)
#   <work>/../data, <work>/../integrationTests             (from run/data, run/integrationTests)
# The program folder is reached from <work> as ../../bin. Everything is copied, so that whatever
# the program writes stays out of the source tree.
#   prepare-workdir.sh <repository run folder> <working folder>
set -euo pipefail
src="$1"; work="$2"
parent="$(dirname "$work")"
rm -rf "$parent"
mkdir -p "$work"
cp -r "$src/work/." "$work/"
cp -r "$src/data" "$parent/data"
cp -r "$src/integrationTests" "$parent/integrationTests"
