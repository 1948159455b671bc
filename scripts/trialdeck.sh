#!/usr/bin/env bash
# Sets up the machine, builds the verification program (the program, its libraries and the
# stand-ins it loads; the tests' own programs are left to scripts/test-all.sh) and runs a test set
# (default "QM", the program's own default) in a fresh working folder of its own,
# build/default/sets/manual/run/work; a run that dies is started again until the sequence of runs
# is complete (scripts/run-sequence.sh). The program's console goes to the terminal and to
# console.txt beside its HTML report. Then a plain summary: either every failure is on the set's
# list of expected failures (verification/expected-failures/<set>.txt), each printed with its
# reason, and the script ends with status 0, or it names the unexpected failures and ends with
# status 1.
#   scripts/trialdeck.sh [TESTSET] [RUNLEVEL]
#   scripts/trialdeck.sh --help | -h | --version
# The arguments go to the program as they are (`trialdeck --help` describes them), except the path
# switch (/p FOLDER): the script owns the working folder, and refuses it.
# TRIALDECK_JOBS: the number of build jobs (default: the number of cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/expected-failures.sh"

# Blanks (only these) around an argument, as the program removes them: from both ends for a
# switch, from the end for a test set.
trim_right() {
  local text="$1"
  while [[ "$text" == *" " ]]; do text="${text% }"; done
  printf '%s' "$text"
}
trim() {
  local text
  text="$(trim_right "$1")"
  while [[ "$text" == " "* ]]; do text="${text# }"; done
  printf '%s' "$text"
}

# The test set, as the program reads it from the arguments (a later keyword wins).
set_name=QM
request=run
for argument in "$@"; do
  switch="$(trim "$argument")"
  case "$switch" in
    -p|/p|-path|/path)
      echo "scripts/trialdeck.sh: the switch $switch is not taken here: the script runs the program in a working" >&2
      echo "folder of its own, $root/build/default/sets/manual/run/work. To run in a folder of yours," >&2
      echo "lay it out with scripts/prepare-workdir.sh and start build/default/run/bin/trialdeck there." >&2
      exit 2 ;;
    --help|-h) [ $request = run ] && request=help; continue ;;
    --version) [ $request = run ] && request=version; continue ;;
  esac
  case "$(trim_right "$argument" | LC_ALL=C tr '[:lower:]' '[:upper:]')" in
    ALL) set_name=ALL ;;
    QM) set_name=QM ;;
    CORE) set_name=CORE ;;
    PROB|PROBABILISTIC) set_name=PROB ;;
  esac
done
if [ $request = help ]; then
  sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"
  exit 0
fi

"$root/scripts/setup.sh"
jobs="${TRIALDECK_JOBS:-$(nproc)}"
cmake --preset default -S "$root" >/dev/null
cmake --build --preset default -j "$jobs" --target trialdeck

bin="$root/build/default/run/bin"
if [ $request = version ]; then exec "$bin/trialdeck" --version; fi
work="$root/build/default/sets/manual/run/work"
"$root/scripts/prepare-workdir.sh" "$root/run" "$bin" "$work"
cd "$work"
set +e
"$root/scripts/run-sequence.sh" "$bin/trialdeck" "$@" /s 2>&1 | tee console.txt
status=${PIPESTATUS[0]}
set -e

echo
echo "Console:     $work/console.txt"
echo "HTML report: $work/trialdeck.html"
if ! grep -q "^Number of tests run:" console.txt; then
  echo "The program ended without its summary (status $status)."
  exit $((status == 0 ? 1 : status))
fi

list="$root/verification/expected-failures/$set_name.txt"
stream="$work/stream"
mkdir -p "$stream"
"$root/scripts/read-stream.pl" "$stream" < console.txt > /dev/null
: > "$stream/expected.all"
if [ -f "$list" ]; then collect_expected "$list" > "$stream/expected.all"; fi
# Each failure, expected or not: "test<TAB>name" for a failed test, "outside<TAB>text" for a failure
# outside a test.
failures="$( (sed 's/^/test\t/' "$stream/failed.txt"; sed 's/^/outside\t/' "$stream/outside.txt") | sort -u)"
reason() { awk -F'\t' -v kind="$1" -v name="$2" '$1 == kind && $2 == name { print $3; exit }' "$stream/expected.all"; }

unexpected=()
expected=()
while IFS=$'\t' read -r kind name; do
  [ -n "$kind" ] || continue
  why="$(reason "$kind" "$name")"
  label="$name"; [ "$kind" = outside ] && label="outside a test: $name"
  if [ -n "$why" ]; then expected+=("$label"$'\n'"      why: $why"); else unexpected+=("$label"); fi
done <<< "$failures"
mapfile -t problems < "$stream/problems.txt"

echo
echo "Summary of test set $set_name (the program ended with status $status):"
if [ ${#unexpected[@]} -eq 0 ] && [ ${#problems[@]} -eq 0 ]; then
  if [ ${#expected[@]} -eq 0 ]; then
    echo "  every test that ran passed."
  else
    echo "  every failure is an expected one here (listed in verification/expected-failures/$set_name.txt):"
    for entry in "${expected[@]}"; do echo "    - $entry"; done
  fi
  echo "Result: OK"
  exit 0
fi
for name in "${unexpected[@]}"; do echo "  UNEXPECTED FAILURE: $name"; done
for problem in "${problems[@]}"; do echo "  PROBLEM: $problem"; done
[ ${#expected[@]} -eq 0 ] || echo "  (and ${#expected[@]} expected failure(s), listed in verification/expected-failures/$set_name.txt)"
echo "Result: FAILED"
exit 1
