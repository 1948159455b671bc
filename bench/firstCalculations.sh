#!/usr/bin/env bash
# The first calculations of fresh processes, for two builds side by side: every case runs in a new
# process of each build in turn (before, after, before, ...), at each thread count, so that both
# builds see the same load. A build is given by its program folder, where firstCalculations lives
# beside the libraries it loads (build/bench/run/bin of a tree built with the bench preset):
#
#   bench/firstCalculations.sh [-p processes] [-r runs] BEFORE_FOLDER AFTER_FOLDER
#
# Per case (method, limit state) and thread count, `processes` processes of each build (5 unless
# given), each running `runs` calculations (3 unless given; firstCalculations.cpp says which). The
# summary gives per build the median over the processes of their total time, at 1, 2, 4 and 8
# threads, and the time at 8 threads over the best of 1, 2 and 4. Choose with the environment:
#   LOADS="0 2 4 8"   busy processes beside the runs (bench/withBusyCores.sh)
#   METHODS="FORM CMC DS IS"   STATES="sum20 noisy6 costly"   THREADS="1 2 4 8"
# The costly state's work is calibrated once, by the after build, and used by both.
# Every process's line is kept in the working folder as firstCalculations-<load>.txt.
set -uo pipefail
processes=5
runs=3
while getopts "p:r:" option; do
  case "$option" in
    p) processes="$OPTARG" ;;
    r) runs="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -ne 2 ]; then
  sed -n '2,17p' "$0" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
folders=("$1" "$2")
labels=(before after)
methods="${METHODS:-FORM CMC DS IS}"
states="${STATES:-sum20 noisy6 costly}"
threadCounts="${THREADS:-1 2 4 8}"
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
  awk -v tops="$threadCounts" '
    $5 == "failed" { failed[$1 " " $2 " " $3 " " $4]++; next }
    {
      key = $1 SUBSEP $2 SUBSEP $3 SUBSEP $4
      n[key]++; t[key, n[key]] = $5 * 1000
      if (!(($2 SUBSEP $3) in seen)) { seen[$2 SUBSEP $3] = 1; order[++cases] = $2 SUBSEP $3 }
    }
    function median(key,   i, j, m, v, tmp) {
      m = n[key]; if (m == 0) return -1
      for (i = 1; i <= m; i++) v[i] = t[key, i]
      for (i = 2; i <= m; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { tmp = v[j]; v[j] = v[j - 1]; v[j - 1] = tmp }
      return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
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
        }
      }
      for (f in failed) printf "  FAILED: %s (%d processes)\n", f, failed[f]
    }' "$out"
done
