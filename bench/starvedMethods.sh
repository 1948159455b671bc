#!/usr/bin/env bash
# The methods in a process that does not get its cores: each method on each standard limit state of
# the probabilistic test set (bench/standardStates.cpp), in a process at the lowest priority (nice
# 19), beside a process at normal priority that keeps each core busy and beside the default test set
# run again and again with ctest -j N (other work that comes and goes, as on a shared CI machine).
# Every case runs at each thread count in turn (1, 4, 8, 1, 4, 8, ...), so that all see the same
# load, and the summary gives per case the time at 4 and at 8 threads over the time at 1 (sums over
# the rounds), and the same over all cases.
#
#   bench/starvedMethods.sh [-r rounds] [-t "1 4 8"] [-m "FORM CMC DS NI IS"] [-s "1 5 14"] PROGRAM_FOLDER [TEST_TREE]
#
# PROGRAM_FOLDER: where standardStates is (build/bench/run/bin of a tree built with the bench
# preset). TEST_TREE: a tree built with the default preset whose tests run beside (none unless
# given). Rounds: 2 unless given. Every line is kept in starvedMethods.txt in the working folder.
set -uo pipefail
rounds=2
threadCounts="1 4 8"
methods="FORM CMC DS NI IS"
states=""
while getopts "r:t:m:s:" option; do
  case "$option" in
    r) rounds="$OPTARG" ;;
    t) threadCounts="$OPTARG" ;;
    m) methods="$OPTARG" ;;
    s) states="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  sed -n '2,/^set -uo/{/^set -uo/!p}' "$0" >&2
  exit 2
fi
program="$(cd "$1" && pwd -P)/standardStates"
tree="${2:-}"
[ -x "$program" ] || { echo "starvedMethods: no standardStates in $1" >&2; exit 2; }
[ -z "$states" ] && states="$(seq 1 "$("$program" list | wc -l)" | tr '\n' ' ')"
cores="$(nproc)"

pids=()
stop() {
  for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap stop EXIT
# Each background job in a process group of its own (to be stopped whole), all in this session:
# where the kernel groups a session's processes for scheduling, the nice value then counts against
# the busy processes, as it would on a machine without that grouping.
set -m
for ((i = 0; i < cores; i++)); do
  bash -c 'while :; do :; done' &
  pids+=("$!")
done
if [ -n "$tree" ]; then
  bash -c "while :; do ctest --test-dir '$tree' -j '$cores' >/dev/null 2>&1; done" &
  pids+=("$!")
fi
set +m

out=starvedMethods.txt
: > "$out"
for state in $states; do
  list="$("$program" list | sed -n "${state}p")"
  for method in $methods; do
    case " ${list#*:} " in *" $method "*) ;; *) continue ;; esac
    for ((round = 1; round <= rounds; round++)); do
      for threads in $threadCounts; do
        line="$(nice -n 19 "$program" "$method" "$state" "$threads")" || { echo "starvedMethods: $method $state $threads failed" >&2; exit 1; }
        echo "$method $state $threads $line" | tee -a "$out"
      done
    done
  done
done

# Per case, per method and over all: the sum of the wall times at each thread count over that at
# one thread, and whether every thread count gave the bits of one thread (beta, alphas, x). A case
# of a few milliseconds measures mostly when the process got a core at all (a process at nice 19
# beside busy cores can wait a second for one): its ratio is shown, but the method's sum is what
# counts.
awk -v counts="$threadCounts" '
  { key = $1 " " $2; wall[key, $3] += $4; method[$1, $3] += $4; total[$3] += $4
    if (!(key in seen)) { seen[key] = 1; order[++n] = key }
    if (!($1 in seenMethod)) { seenMethod[$1] = 1; methods[++m] = $1 }
    if ($3 == 1) beta[key] = $8; else if (key in beta && beta[key] != $8) differs[key] = 1 }
  function row(name, array, index1,    i, r) {
    printf "%-10s", name
    for (i = 1; i <= nc; ++i) if (c[i] != 1) { r = array[index1, c[i]] / array[index1, 1]; printf " %8.2f", r }
    printf "  %10.3f", array[index1, 1]
  }
  END {
    nc = split(counts, c, " ")
    printf "%-10s", "case"; for (i = 1; i <= nc; ++i) if (c[i] != 1) printf " %8s", c[i] "/1"; printf "  %10s\n", "1 thread s"
    for (k = 1; k <= n; ++k) { row(order[k], wall, order[k]); printf "%s\n", (order[k] in differs) ? "  RESULTS DIFFER" : "" }
    for (k = 1; k <= m; ++k) { row(methods[k] " (all)", method, methods[k]); printf "\n" }
    for (i = 1; i <= nc; ++i) all["all", c[i]] = total[c[i]]
    row("all", all, "all"); printf "\n"
  }' "$out"
