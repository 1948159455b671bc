#!/usr/bin/env bash
# The first calculations of fresh processes, for two builds side by side: every case runs in a new
# process of each build in turn (before, after, before, ...), at each thread count, so that both
# builds see the same load. A build is given by its program folder, where firstCalculations lives
# beside the libraries it loads (build/bench/run/bin of a tree built with the bench preset):
#
#   bench/firstCalculations.sh [-p processes] [-r runs] BEFORE_FOLDER AFTER_FOLDER
#   bench/firstCalculations.sh -s    (the summary again, of the files an earlier run left here)
#
# Per case (method, limit state) and thread count, `processes` processes of each build (5 unless
# given), each running `runs` calculations (3 unless given; firstCalculations.cpp says which). The
# summary gives per build the median over the processes of their total time, at 1, 2, 4 and 8
# threads, and the time at 8 threads over the best of 1, 2 and 4; then the same of the means, the
# ratio with two standard errors. On a busy machine a process's time is often bimodal (a time slice
# lost or not), which moves a median by whole milliseconds; the mean and its error show what the
# processes measured can tell apart. Choose with the environment:
#   LOADS="0 2 4 8"   busy processes beside the runs (bench/withBusyCores.sh)
#   METHODS="FORM CMC DS IS"   STATES="sum20 noisy6 costly"   THREADS="1 2 4 8"
# The costly state's work is calibrated once, by the after build, and used by both.
# Every process's line is kept in the working folder as firstCalculations-<load>.txt.
set -uo pipefail
processes=5
runs=3
summaryOnly=0
while getopts "p:r:s" option; do
  case "$option" in
    p) processes="$OPTARG" ;;
    r) runs="$OPTARG" ;;
    s) summaryOnly=1 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -ne $((2 - 2 * summaryOnly)) ]; then
  sed -n '2,/^set -uo/{/^set -uo/!p}' "$0" >&2
  exit 2
fi
methods="${METHODS:-FORM CMC DS IS}"
states="${STATES:-sum20 noisy6 costly}"
threadCounts="${THREADS:-1 2 4 8}"

# The summary of one load's file.
summarise() {  # file
  awk -v tops="$threadCounts" '
    $5 == "failed" { failed[$1 " " $2 " " $3 " " $4]++; next }
    {
      key = $1 SUBSEP $2 SUBSEP $3 SUBSEP $4
      n[key]++; t[key, n[key]] = $5 * 1000; sum[key] += $5 * 1000; squares[key] += ($5 * 1000) ^ 2
      if (!(($2 SUBSEP $3) in seen)) { seen[$2 SUBSEP $3] = 1; order[++cases] = $2 SUBSEP $3 }
    }
    function median(key,   i, j, m, v, tmp) {
      m = n[key]; if (m == 0) return -1
      for (i = 1; i <= m; i++) v[i] = t[key, i]
      for (i = 2; i <= m; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { tmp = v[j]; v[j] = v[j - 1]; v[j - 1] = tmp }
      return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
    }
    function mean(key) { return n[key] > 0 ? sum[key] / n[key] : -1 }
    # The variance of the mean.
    function meanVariance(key,   m, v) {
      if (n[key] < 2) return 0
      m = mean(key)
      v = (squares[key] - n[key] * m * m) / (n[key] - 1) / n[key]
      return v > 0 ? v : 0
    }
    END {
      k = split(tops, threads, " "); top = threads[k]
      for (c = 1; c <= cases; c++) {
        split(order[c], mc, SUBSEP)
        for (b = 1; b <= 2; b++) {
          build = b == 1 ? "before" : "after"
          line = sprintf("  %-4s %-6s %-6s", mc[1], mc[2], build); best = -1
          for (i = 1; i <= k; i++) {
            v = median(build SUBSEP mc[1] SUBSEP mc[2] SUBSEP threads[i])
            line = line sprintf("  %d: %9.2f", threads[i], v)
            if (i < k && v >= 0 && (best < 0 || v < best)) best = v
          }
          v = median(build SUBSEP mc[1] SUBSEP mc[2] SUBSEP top)
          printf "%s ms   %d / best of the others = %.2f\n", line, top, (best > 0 ? v / best : 0)
          line = sprintf("  %-4s %-6s %-6s", "", "", "means"); best = -1
          for (i = 1; i <= k; i++) {
            key = build SUBSEP mc[1] SUBSEP mc[2] SUBSEP threads[i]
            v = mean(key)
            line = line sprintf("  %d: %9.2f", threads[i], v)
            if (i < k && v >= 0 && (best < 0 || v < best)) { best = v; bestKey = key }
          }
          key = build SUBSEP mc[1] SUBSEP mc[2] SUBSEP top
          v = mean(key)
          # The ratio of two means and its standard error, to first order.
          r = best > 0 ? v / best : 0
          e = best > 0 && v > 0 ? r * sqrt(meanVariance(key) / (v * v) + meanVariance(bestKey) / (best * best)) : 0
          printf "%s ms   %d / best of the others = %.2f +- %.2f\n", line, top, r, 2 * e
        }
      }
      for (f in failed) printf "  FAILED: %s (%d processes)\n", f, failed[f]
    }' "$1"
}

if [ "$summaryOnly" -eq 1 ]; then
  for load in ${LOADS:-0 2 4 8}; do
    [ -f "firstCalculations-$load.txt" ] || continue
    echo "== beside $load busy processes"
    summarise "firstCalculations-$load.txt"
  done
  exit 0
fi

here="$(cd -P -- "$(dirname -- "$(realpath -- "$0")")" && pwd -P)"
folders=("$1" "$2")
labels=(before after)
for folder in "${folders[@]}"; do
  if [ ! -x "$folder/firstCalculations" ]; then
    echo "no firstCalculations in $folder" >&2
    exit 2
  fi
done
COSTLY_ITERATIONS="$("${folders[1]}/firstCalculations" calibrate)"
export COSTLY_ITERATIONS

# One load: every case, the builds and thread counts in turn, one line per process:
#   build method state threads total run1 run2 ... beta
measure() {  # output
  for method in $methods; do
    for state in $states; do
      for ((p = 1; p <= processes; p++)); do
        for threads in $threadCounts; do
          for i in 0 1; do
            line="$("${folders[$i]}/firstCalculations" "$method" "$state" "$threads" "$runs")" || line="failed"
            echo "${labels[$i]} $method $state $threads $line" >> "$1"
          done
        done
      done
    done
  done
}

for load in ${LOADS:-0 2 4 8}; do
  out="$PWD/firstCalculations-$load.txt"
  : > "$out"
  before="$(uptime)"
  if [ "$load" -eq 0 ]; then
    measure "$out"
  else
    export -f measure
    export methods states threadCounts processes runs out
    export folders0="${folders[0]}" folders1="${folders[1]}"
    "$here/withBusyCores.sh" "$load" bash -c '
      folders=("$folders0" "$folders1"); labels=(before after); measure "$out"'
  fi
  echo "== beside $load busy processes; uptime before: $before; after: $(uptime)"
  summarise "$out"
done
