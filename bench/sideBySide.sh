#!/usr/bin/env bash
# Runs the same benchmark cases of two builds side by side, in turn, so that both see the same load,
# and prints their summaries together. A build is given by its program folder (where the benchmark
# programs live beside the libraries they load), for example build/bench/run/bin of this tree and of
# a second tree checked out at an older commit:
#
#   bench/sideBySide.sh [-r repetitions] [-c costly-iterations] WHAT BEFORE_FOLDER AFTER_FOLDER
#
# WHAT:
#   draws        crude Monte Carlo and importance sampling on one thread, on the linear state (a
#                default-size run, 100000 samples) and on the state of 26 variables, against their
#                floors: the bare evaluations and the evaluations with the draws of their numbers
#                ("x draws" is the cost per sample over that floor), in wall and in CPU time;
#   threads      the costly state (20 variables, about 20 us an evaluation) for FORM, directional
#                sampling, crude Monte Carlo and importance sampling at 1, 2, 4 and all threads,
#                idle and beside 2, 4 and 8 busy processes (bench/withBusyCores.sh; set LOADS to
#                choose, e.g. LOADS="0 2"); per method the time at all threads against the best of
#                1, 2 and 4;
#   calculation  a whole calculation of the end-to-end case E2 under each scheme, and the share of
#                it that goes to the program's name and version.
#
# Each run's output is kept in the working folder as sideBySide-<what>-<build>-<round or load>.txt.
set -uo pipefail
repetitions=5
costly=2950
while getopts "r:c:" option; do
  case "$option" in
    r) repetitions="$OPTARG" ;;
    c) costly="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -ne 3 ]; then
  sed -n '2,22p' "$0" >&2
  exit 2
fi
what="$1"
folders=("$2" "$3")
labels=(before after)
here="$(cd "$(dirname "$0")" && pwd)"

methods() {  # folder filter output
  "$1/methodsBenchmark" --costly-iterations="$costly" --benchmark_filter="$2" \
    --benchmark_repetitions="$repetitions" > "$3" 2>&1
}

summaryRows() {  # output state
  awk -v state="$2" '/^Summary/ { on = 1; next } on && $1 == state' "$1"
}

case "$what" in
  draws)
    # Three rounds, the builds in turn; the fastest of every case over all rounds counts (other load
    # only ever adds time). Wall time is what the summary gives; CPU time (of the one thread that
    # runs) is less disturbed by other work on a shared machine.
    filter='^(linear|quadratic25)/(bare|draws|CMC|IS)/threads:1/'
    for round in 1 2 3; do
      for i in 0 1; do
        methods "${folders[$i]}" "$filter" "sideBySide-draws-${labels[$i]}-$round.txt"
      done
    done
    echo "uptime: $(uptime)"
    for i in 0 1; do
      for round in 1 2 3; do
        sed 's/\x1b\[[0-9;]*m//g' "sideBySide-draws-${labels[$i]}-$round.txt" |
          awk '$1 ~ /\/threads:1\/real_time$/ { split($1, part, "/"); print part[1], part[2], $2, $4 }'
      done | awk -v build="${labels[$i]}" -v folder="${folders[$i]}" '
        { for (t = 1; t <= 2; ++t) { key = t SUBSEP $1 SUBSEP $2; v = $(t + 2)
            if (!(key in ms) || v < ms[key]) ms[key] = v } }
        END {
          printf "== %s (%s), ms per run (linear: 100000 samples, quadratic25: 20000), fastest of 3 rounds:\n",
                 build, folder
          for (s = 1; s <= 2; ++s) {
            state = s == 1 ? "linear" : "quadratic25"
            for (t = 1; t <= 2; ++t) {
              b = ms[t, state, "bare"]; d = ms[t, state, "draws"]; c = ms[t, state, "CMC"]; i = ms[t, state, "IS"]
              if (d == "") continue
              printf "  %-11s %-4s bare %8.3f  draws %8.3f  CMC %8.3f (%.2f x draws)  IS %8.3f (%.2f x draws)\n",
                     state, t == 1 ? "wall" : "CPU", b, d, c, c / d, i, i / d
            }
          }
        }'
    done
    ;;
  threads)
    filter='^costly/(FORM|DS|CMC|IS)/threads:'
    for load in ${LOADS:-0 2 4 8}; do
      for i in 0 1; do
        out="sideBySide-threads-${labels[$i]}-$load.txt"
        if [ "$load" -eq 0 ]; then
          methods "${folders[$i]}" "$filter" "$out"
        else
          "$here/withBusyCores.sh" "$load" "${folders[$i]}/methodsBenchmark" --costly-iterations="$costly" \
            --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" > "$out" 2>&1
        fi
      done
      echo "== beside $load busy processes; uptime before: $(uptime)"
      for i in 0 1; do
        summaryRows "sideBySide-threads-${labels[$i]}-$load.txt" costly | awk -v build="${labels[$i]}" '
          { ms[$2, $3] = $5; if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 } if ($3 > top) top = $3 }
          END {
            for (k = 1; k <= n; ++k) {
              m = order[k]; best = ms[m, 1]
              if (ms[m, 2] != "" && ms[m, 2] < best) best = ms[m, 2]
              if (ms[m, 4] != "" && ms[m, 4] < best) best = ms[m, 4]
              printf "  %-6s %-4s 1: %9s  2: %9s  4: %9s  %d: %9s ms   %d threads / best of 1, 2, 4 = %.2f\n",
                     build, m, ms[m, 1], ms[m, 2], ms[m, 4], top, ms[m, top], top, ms[m, top] / best
            }
          }'
      done
    done
    ;;
  calculation)
    filter='^(performCalculation/E2/|calculation/executableVersion)'
    for round in 1 2; do
      for i in 0 1; do
        "${folders[$i]}/driverBenchmark" --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
          > "sideBySide-calculation-${labels[$i]}-$round.txt" 2>&1
      done
    done
    echo "uptime: $(uptime)"
    for i in 0 1; do
      for round in 1 2; do
        echo "== ${labels[$i]} (${folders[$i]}), round $round"
        grep -E '^E2 ' "sideBySide-calculation-${labels[$i]}-$round.txt" | sed 's/^/  /'
        # Wall and CPU time, medians of the repetitions (a baseline's summary has no share line).
        grep -E '(performCalculation/E2/[A-Z]+|calculation/executableVersion)/real_time_median' \
          "sideBySide-calculation-${labels[$i]}-$round.txt" | sed 's/\x1b\[[0-9;]*m//g; s/^/  /'
      done
    done
    ;;
  *)
    echo "unknown: $what (draws, threads or calculation)" >&2
    exit 2
    ;;
esac
