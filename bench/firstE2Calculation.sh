#!/usr/bin/env bash
# The first calculation of fresh processes on the end-to-end case E2, for two builds in turn
# (before, after, before, ...), so that both see the same load on the machine. A build is given by
# its program folder, where firstE2Calculation lives beside the libraries it loads
# (build/bench/run/bin of a tree built with the bench preset; for the native library alone, a copy
# of one folder with the other library put in):
#
#   bench/firstE2Calculation.sh [-p processes] [-c cores] [-s scheme] BEFORE_FOLDER AFTER_FOLDER
#
# `processes` processes of each build (21 unless given), each on a fresh copy of E2's files, built
# once by the after build (scheme 1 unless given), on `cores` cores (all unless given), after one
# calculation of each build that is not counted. Prints per build the minimum, median and maximum
# of the calculation's wall time and the median's ratio, the load of the machine before and after,
# and with VALGRIND=1 the instructions of one calculation of each build (callgrind, which no load
# changes). Works in a folder of its own under the working folder, firstE2Calculation-work, where
# every process's line is kept in times.txt.
set -uo pipefail
if [ "${VALGRIND:-0}" = 1 ] && ! command -v valgrind > /dev/null; then
  echo "firstE2Calculation: VALGRIND=1 needs valgrind (scripts/setup.sh callgrind installs it)" >&2
  exit 2
fi
processes=21
cores=""
scheme=1
while getopts "p:c:s:" option; do
  case "$option" in
    p) processes="$OPTARG" ;;
    c) cores="$OPTARG" ;;
    s) scheme="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -ne 2 ]; then
  sed -n '2,/^set -uo/{/^set -uo/!p}' "$0" >&2
  exit 2
fi
folders=("$1" "$2")
labels=(before after)
for folder in "${folders[@]}"; do
  if [ ! -x "$folder/firstE2Calculation" ]; then
    echo "no firstE2Calculation in $folder" >&2
    exit 2
  fi
done
work="$PWD/firstE2Calculation-work"
rm -rf "$work"
mkdir -p "$work"
"${folders[1]}/firstE2Calculation" build "$work/files" "$scheme" || exit 1

# One calculation of build $1 on a fresh copy of the files; prints its line.
calculate() {
  rm -rf "$work/run"
  cp -r "$work/files" "$work/run"
  "${folders[$1]}/firstE2Calculation" run "$work/run" $cores
}

# One calculation of each build first, not counted: it brings the programs and libraries from disk.
calculate 0 > /dev/null
calculate 1 > /dev/null
echo "load before: $(uptime)"
: > "$work/times.txt"
for ((p = 1; p <= processes; p++)); do
  for i in 0 1; do
    line="$(calculate "$i")" || line="failed"
    echo "${labels[$i]} $line" >> "$work/times.txt"
  done
done
echo "load after:  $(uptime)"
awk '
  $2 == "failed" { failed[$1]++; next }
  { n[$1]++; t[$1, n[$1]] = $2 * 1000; beta[$1] = $3 }
  function sorted(b,   i, j, tmp) {
    for (i = 1; i <= n[b]; i++) v[i] = t[b, i]
    for (i = 2; i <= n[b]; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { tmp = v[j]; v[j] = v[j - 1]; v[j - 1] = tmp }
  }
  END {
    for (k = 1; k <= 2; k++) {
      b = k == 1 ? "before" : "after"
      if (n[b] == 0) { printf "  %-6s no calculation ran\n", b; continue }
      sorted(b)
      m = n[b] % 2 ? v[(n[b] + 1) / 2] : (v[n[b] / 2] + v[n[b] / 2 + 1]) / 2
      median[b] = m
      printf "  %-6s %3d processes: min %8.2f ms  median %8.2f ms  max %8.2f ms  beta %s\n", b, n[b], v[1], m, v[n[b]], beta[b]
    }
    if (median["before"] > 0) printf "  median after / before = %.3f\n", median["after"] / median["before"]
    for (b in failed) printf "  FAILED: %s (%d processes)\n", b, failed[b]
  }' "$work/times.txt"

if [ "${VALGRIND:-0}" = 1 ]; then
  for i in 0 1; do
    rm -rf "$work/run"
    cp -r "$work/files" "$work/run"
    count="$(valgrind --tool=callgrind --callgrind-out-file=/dev/null \
      --toggle-collect='calculation::performCalculation*' \
      "${folders[$i]}/firstE2Calculation" run "$work/run" ${cores:-1} 2>&1 | sed -n 's/.*Collected : //p')"
    echo "  ${labels[$i]}: $count instructions (callgrind, on ${cores:-1} core)"
  done
fi
