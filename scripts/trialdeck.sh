#!/usr/bin/env bash
# Sets up the machine, builds the verification program and runs a test set (default "QM",
# the program's own default) in a fresh working folder, leaving its HTML report there.
#   scripts/trialdeck.sh [TESTSET] [RUNLEVEL]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake --preset default -S "$root" >/dev/null
cmake --build --preset default -j "$(nproc)"

bin="$root/build/default/run/bin"
work="$root/build/default/sets/manual/run/work"
"$root/scripts/prepare-workdir.sh" "$root/run" "$bin" "$work"
cd "$work"
status=0
"$bin/trialdeck" "$@" /s || status=$?
# A run that died resumes where it stopped when started again. The program ends the sequence
# itself (and removes its progress file) when it dies twice at the same place between tests.
runs=1
while [ -f trialdeck.lst ] && [ $runs -lt 100 ]; do
  runs=$((runs + 1))
  status=0
  "$bin/trialdeck" "$@" /s || status=$?
done
echo
echo "HTML report: $work/trialdeck.html"
exit $status
