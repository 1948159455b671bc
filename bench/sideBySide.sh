#!/usr/bin/env bash
# Runs the same benchmark cases of two builds side by side, in turn, so that both see the same load,
# and prints their summaries together:
#
#   bench/sideBySide.sh [-r rounds] [-c costly-iterations] WHAT BEFORE AFTER
#
# BEFORE and AFTER are each a build of the project, given as
#   - a program folder, where the benchmark programs live beside the libraries they load
#     (build/bench/run/bin of a tree built with the bench preset);
#   - a source tree (a checkout of the project), or a commit of this repository, which is then
#     cloned into build/sideBySide/<commit>: the programs that WHAT needs are built there with the
#     bench preset (JOBS=3 jobs unless given). A tree gets this tree's bench/standardStates.cpp, and
#     the matrix's entries for benchmarks and the program's target where it lacks them, so that
#     both builds are measured by the same program.
#
# WHAT:
#   states       every method on every standard limit state of the probabilistic test set, with
#                the set's settings (bench/standardStates.cpp): per round and case one process of
#                each build in turn, each running the case RUNS times (5 unless given; on one
#                thread unless THREADS gives thread counts, e.g. THREADS="1 8"). Per case the
#                medians over the rounds of the CPU time of the first run of a process and of the
#                runs after it (the median of a process's later runs), after over before, then per
#                method the median of the ratios and the worst case by name, and whether every run
#                of a case gave the same bits (beta, alphas, x); at more threads than one, per
#                build and case the wall time against one thread's, run by run (medians of the
#                rounds), and the evaluations made against those of one thread. Choose with
#                METHODS="FORM CMC DS NI IS" and STATES="1 2 ..." (all unless given); with
#                VALGRIND=1 also the instructions of each case's first two runs (callgrind, one
#                thread), which no load changes;
#   copied       the first run of a process of every sampling method (crude Monte Carlo, directional
#                sampling, importance sampling) on every standard limit state, on one thread, of four
#                programs: BEFORE and AFTER as built, and each program folder copied as `cp -r`
#                copies a folder (without the files' extended attributes, as tar, zip, rsync without
#                -X and container layers do too) into sideBySide-copied-before and
#                sideBySide-copied-folder here; ALSO="BUILD ..." (folders, trees or commits, as
#                BEFORE, each NAME=BUILD where it is to be called NAME) adds programs as built. COPY says when the folders are copied: once before
#                the rounds (`once`, unless given), anew before each process of a copy (`each`: every
#                process is the first in its copy), or once with every program's table, built and
#                copied, then dropped from the system's cache (`cold`: the first process of each
#                reads it back from disk, as after a build, which drops it, or a restart). Per round and case one fresh process of each in turn
#                (bench/standardStates.cpp, one run). Per case the medians over the rounds of the
#                CPU time of that run, and their ratios: copied/after, after/before, copied/before,
#                before-copied/before, and AFTER and its copy over each ALSO; the first and third
#                quartile of each program's times; per method the median of each ratio and the
#                worst case by name, of the medians and within the rounds (the median of the
#                ratios of the two processes run next to each other); the memory of a process after its run (its own, and all it has
#                resident, by the least and the most of the cases); and whether every run of a case
#                gave the same bits. Choose with METHODS="CMC DS IS" and STATES="1 2 ..." (all
#                unless given);
#   draws        crude Monte Carlo and importance sampling on one thread, on the linear state (a
#                default-size run, 100000 samples) and on the state of 26 variables, against their
#                floors: the bare evaluations and the evaluations with the draws of their numbers
#                ("x draws" is the cost per sample over that floor), in wall and in CPU time;
#   scaling      the costly state of bench/standardStates.cpp (20 variables, about 20 us an
#                evaluation: the -c busy iterations; crude Monte Carlo and importance sampling 5000
#                samples, directional sampling 1000 directions) and a plain parallel loop of the same
#                5000 evaluations (LOOP), at 1, 2, 4 and 8 threads: per round, method and thread count
#                one process of each build in turn, each running the case RUNS times (5 unless
#                given). Per build, method and thread count the medians over the rounds of the wall
#                time of a process's first run and of its later runs (the median of a process's later
#                runs), the speed-up over one thread, the cores used (CPU time over wall time), and
#                the speed-up over that of the plain loop of the same build; the wall time of after
#                over before; and whether every run of a method gave the same bits at every thread
#                count and in both builds. Choose with METHODS="CMC IS DS LOOP" and THREADS="1 2 4 8"
#                (these unless given; the speed-ups need 1 among the counts, those over the loop LOOP
#                among the methods);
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
if [ "${VALGRIND:-0}" = 1 ] && ! command -v valgrind > /dev/null; then
  echo "sideBySide: VALGRIND=1 needs valgrind (scripts/setup.sh callgrind installs it)" >&2
  exit 2
fi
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
  sed -n '2,/^set -uo/{/^set -uo/!p}' "$0" >&2
  exit 2
fi
what="$1"
labels=(before after)
here="$(cd -P -- "$(dirname -- "$(realpath -- "$0")")" && pwd -P)"

source "$here/programFolder.sh"
source "$here/awkMedian.sh"

case "$what" in
  states | scaling | copied) programs=(standardStates) ;;
  draws | threads) programs=(methodsBenchmark) ;;
  calculation) programs=(driverBenchmark) ;;
  *)
    echo "unknown: $what (states, copied, scaling, draws, threads or calculation)" >&2
    exit 2
    ;;
esac
folders=()
for build in "$2" "$3"; do
  folder="$(programFolder "$build" "${programs[@]}")" || exit 2
  folders+=("$folder")
done

methods() {  # folder filter output
  "$1/methodsBenchmark" --costly-iterations="$costly" --benchmark_filter="$2" \
    --benchmark_repetitions="$repetitions" > "$3" 2>&1
}

summaryRows() {  # output state
  awk -v state="$2" '/^Summary/ { on = 1; next } on && $1 == state' "$1"
}

# The cases of the standard states, a line "state method" each: the states of STATES (all unless
# given) and, of the methods of METHODS (`default` unless given), those the test set runs on each.
# `list` is AFTER's list of the states.
standardCases() {  # default
  local state held method
  for state in ${STATES:-$(echo "$list" | awk '{ print $1 }')}; do
    held="$(echo "$list" | awk -v s="$state" '$1 == s')"
    for method in ${METHODS:-$1}; do
      case " ${held#*:} " in *" $method "*) echo "$state $method" ;; esac
    done
  done
}

case "$what" in
  states)
    # Rounds: -r (5 unless given). Every line of the processes is kept in sideBySide-states.txt:
    #   round build method state threads run wall cpu evaluations beta
    rounds="$repetitions"
    runs="${RUNS:-5}"
    threadCounts="${THREADS:-1}"
    list="$("${folders[1]}/standardStates" list)"
    cases="$(standardCases "FORM CMC DS NI IS")"
    out=sideBySide-states.txt
    : > "$out"
    echo "load before: $(uptime)"
    for ((round = 1; round <= rounds; round++)); do
      while read -r state method; do
        for threads in $threadCounts; do
          for i in 0 1; do
            lines="$("${folders[$i]}/standardStates" "$method" "$state" "$threads" "$runs")" ||
              { echo "sideBySide: ${labels[$i]} $method $state $threads failed" >&2; exit 1; }
            echo "$lines" | awk -v r="$round" -v b="${labels[$i]}" -v m="$method" -v s="$state" -v t="$threads" \
              '{ print r, b, m, s, t, NR, $0 }' >> "$out"
          done
        done
      done <<< "$cases"
    done
    echo "load after:  $(uptime)"
    echo "$list" | awk '{ line = $0; sub(/^[0-9]+ /, "", line); sub(/:.*/, "", line); gsub(/ /, "_", line); print "name", $1, line }' |
      cat - "$out" | awk -v counts="$threadCounts" "$awkMedian"'
      $1 == "name" { name[$2] = $3; next }
      {
        key = $2 SUBSEP $3 SUBSEP $4 SUBSEP $5 SUBSEP $1
        if ($6 == 1) { first[key] = $8; firstWall[key] = $7; evals[key] = $9 }
        else { n[key]++; warm[key, n[key]] = $8; warmWall[key, n[key]] = $7 }
        if ($6 > 1 && $9 > laterEvals[key]) laterEvals[key] = $9
        c = $3 SUBSEP $4
        if (!(c in digest)) digest[c] = $11
        else if (digest[c] != $11) differs[c] = differs[c] " " $2 "/" $5 "/" $1
        if (!(c in seen)) { seen[c] = 1; order[++cases] = c }
        if ($1 > rounds) rounds = $1
      }
      # The median of a process`s later runs (their CPU time, or with wall set their wall time).
      function warmOf(key, wall,   i, a) {
        if (n[key] == 0) return wall ? firstWall[key] : first[key]
        for (i = 1; i <= n[key]; i++) a[i] = wall ? warmWall[key, i] : warm[key, i]
        return median(a, n[key])
      }
      # The median over the rounds of a case`s first run (which = 1) or later runs (which = 2).
      function overRounds(build, c, t, which, wall,   r, a, key) {
        for (r = 1; r <= rounds; r++) {
          key = build SUBSEP c SUBSEP t SUBSEP r
          a[r] = which == 1 ? (wall ? firstWall[key] : first[key]) : warmOf(key, wall)
        }
        return median(a, rounds)
      }
      function worst(label, ratio, what) {
        if (!(label in top) || ratio > top[label]) { top[label] = ratio; topCase[label] = what }
      }
      END {
        k = split(counts, threads, " "); one = threads[1]
        printf "\n== CPU time on %d thread(s), ms: medians over %d rounds of the first run of a process and of the runs after it\n", one, rounds
        printf "%-7s %-38s %10s %10s %7s   %10s %10s %7s\n", "method", "state", "first b", "first a", "a/b", "later b", "later a", "a/b"
        for (i = 1; i <= cases; i++) {
          split(order[i], mc, SUBSEP); m = mc[1]; s = mc[2]
          fb = overRounds("before", order[i], one, 1, 0) * 1000; fa = overRounds("after", order[i], one, 1, 0) * 1000
          wb = overRounds("before", order[i], one, 2, 0) * 1000; wa = overRounds("after", order[i], one, 2, 0) * 1000
          rf = fb > 0 ? fa / fb : 0; rw = wb > 0 ? wa / wb : 0
          printf "%-7s %-38s %10.3f %10.3f %7.3f   %10.3f %10.3f %7.3f\n", m, s " " name[s], fb, fa, rf, wb, wa, rw
          nm[m]++; ratioFirst[m, nm[m]] = rf; ratioWarm[m, nm[m]] = rw
          worst(m SUBSEP 1, rf, s " " name[s]); worst(m SUBSEP 2, rw, s " " name[s])
          worst("all" SUBSEP 1, rf, m " " s " " name[s]); worst("all" SUBSEP 2, rw, m " " s " " name[s])
        }
        printf "\n== after / before per method: median of the cases, and the worst\n"
        for (m in nm) {
          for (j = 1; j <= nm[m]; j++) { af[j] = ratioFirst[m, j]; aw[j] = ratioWarm[m, j] }
          printf "%-5s first run %6.3f (worst %6.3f, %s)   later runs %6.3f (worst %6.3f, %s)\n", m, median(af, nm[m]),
                 top[m SUBSEP 1], topCase[m SUBSEP 1], median(aw, nm[m]), top[m SUBSEP 2], topCase[m SUBSEP 2]
        }
        printf "worst of all: first run %.3f (%s), later runs %.3f (%s)\n", top["all" SUBSEP 1], topCase["all" SUBSEP 1],
               top["all" SUBSEP 2], topCase["all" SUBSEP 2]
        # Beta, alphas and x of every run, of both builds and every thread count, bit for bit.
        d = 0
        for (c in differs) { split(c, mc, SUBSEP); printf "RESULTS DIFFER: %s %s (build/threads/round:%s)\n", mc[1], mc[2], differs[c]; d++ }
        if (d == 0) printf "results: the same bits in every run of every case, both builds and every thread count\n"
        if (k < 2) exit
        for (b = 1; b <= 2; b++) {
          build = b == 1 ? "before" : "after"
          printf "\n== %s: wall time at more threads over one thread, medians (and the most) over the rounds; evaluations over one thread%s\n", build, "s (the most of any run)"
          for (i = 1; i <= cases; i++) {
            split(order[i], mc, SUBSEP)
            line = sprintf("%-7s %-38s", mc[1], mc[2] " " name[mc[2]])
            for (t = 2; t <= k; t++) {
              for (r = 1; r <= rounds; r++) {
                k1 = build SUBSEP order[i] SUBSEP one SUBSEP r; kt = build SUBSEP order[i] SUBSEP threads[t] SUBSEP r
                f[r] = firstWall[kt] / firstWall[k1]; w[r] = warmOf(kt, 1) / warmOf(k1, 1)
                e = evals[k1] > 0 ? (laterEvals[kt] > evals[kt] ? laterEvals[kt] : evals[kt]) / evals[k1] : 0
                if (r == 1 || e > ev) ev = e
              }
              mf = median(f, rounds); mw = median(w, rounds)
              line = line sprintf("  %d: first %5.2f later %5.2f evals %6.4f", threads[t], mf, mw, ev)
              worst(build SUBSEP "first" SUBSEP threads[t], mf, order[i]); worst(build SUBSEP "later" SUBSEP threads[t], mw, order[i])
              worst(build SUBSEP "evals" SUBSEP threads[t], ev, order[i])
            }
            gsub(SUBSEP, " ", line); print line
          }
          for (t = 2; t <= k; t++) {
            split(topCase[build SUBSEP "first" SUBSEP threads[t]], w1, SUBSEP); split(topCase[build SUBSEP "later" SUBSEP threads[t]], w2, SUBSEP)
            split(topCase[build SUBSEP "evals" SUBSEP threads[t]], w3, SUBSEP)
            printf "worst at %d threads: first run %.2f (%s %s), later runs %.2f (%s %s), evaluations %.4f (%s %s)\n", threads[t],
                   top[build SUBSEP "first" SUBSEP threads[t]], w1[1], w1[2], top[build SUBSEP "later" SUBSEP threads[t]], w2[1], w2[2],
                   top[build SUBSEP "evals" SUBSEP threads[t]], w3[1], w3[2]
          }
        }
      }'
    if [ "${VALGRIND:-0}" = 1 ]; then
      echo
      echo "== instructions of the first two runs of a process on one thread (callgrind)"
      while read -r state method; do
        held="$(echo "$list" | awk -v s="$state" '$1 == s')"
        counts=()
        for i in 0 1; do
          counts+=("$(valgrind --tool=callgrind --callgrind-out-file=/dev/null \
            --toggle-collect='probabilistic::calculateLimitStateFunction*' \
            "${folders[$i]}/standardStates" "$method" "$state" 1 2 2>&1 >/dev/null | sed -n 's/.*Collected : //p')")
        done
        awk -v m="$method" -v s="$held" -v b="${counts[0]}" -v a="${counts[1]}" \
          'BEGIN { sub(":.*", "", s); printf "%-7s %-40s before %13.0f after %13.0f  a/b %.3f\n", m, s, b, a, (b > 0 ? a / b : 0) }'
      done <<< "$cases"
    fi
    ;;
  scaling)
    # Rounds: -r (5 unless given). Every line of the processes is kept in sideBySide-scaling.txt:
    #   round build method threads run wall cpu evaluations beta digest
    rounds="$repetitions"
    runs="${RUNS:-5}"
    threadCounts="${THREADS:-1 2 4 8}"
    out=sideBySide-scaling.txt
    : > "$out"
    echo "load before: $(uptime)"
    for ((round = 1; round <= rounds; round++)); do
      for method in ${METHODS:-CMC IS DS LOOP}; do
        for threads in $threadCounts; do
          for i in 0 1; do
            lines="$(COSTLY_ITERATIONS="$costly" "${folders[$i]}/standardStates" "$method" costly "$threads" "$runs")" ||
              { echo "sideBySide: ${labels[$i]} $method costly $threads failed" >&2; exit 1; }
            echo "$lines" | awk -v r="$round" -v b="${labels[$i]}" -v m="$method" -v t="$threads" \
              '{ print r, b, m, t, NR, $0 }' >> "$out"
          done
        done
      done
    done
    echo "load after:  $(uptime)"
    awk -v counts="$threadCounts" -v busy="$costly" "$awkMedian"'
      {
        key = $2 SUBSEP $3 SUBSEP $4 SUBSEP $1
        if ($5 == 1) { first[key] = $6; firstCpu[key] = $7 }
        else { n[key]++; later[key, n[key]] = $6; laterCpu[key, n[key]] = $7 }
        if (!($3 in seenMethod)) { seenMethod[$3] = 1; methods[++nm] = $3 }
        if (!($3 in digest)) digest[$3] = $10
        else if (digest[$3] != $10) differs[$3] = differs[$3] " " $2 "/" $4 "/" $1
        if ($1 > rounds) rounds = $1
      }
      # The wall (cpu) time of a process`s first run (which = 1) or the median of its later runs (2),
      # median over the rounds.
      function time(build, m, t, which, cpu,   r, a, b, i, key) {
        for (r = 1; r <= rounds; r++) {
          key = build SUBSEP m SUBSEP t SUBSEP r
          if (which == 1 || n[key] == 0) a[r] = cpu ? firstCpu[key] : first[key]
          else {
            for (i = 1; i <= n[key]; i++) b[i] = cpu ? laterCpu[key, i] : later[key, i]
            a[r] = median(b, n[key])
          }
        }
        return median(a, rounds)
      }
      END {
        k = split(counts, threads, " ")
        for (b = 1; b <= 2; b++) {
          build = b == 1 ? "before" : "after"
          printf "\n== %s: the costly state (%s busy iterations an evaluation), medians over %d rounds\n", build, busy, rounds
          printf "%-5s %7s   %10s %7s %6s %7s   %10s %7s %6s %7s\n", "", "threads", "first ms", "speedup", "cores",
                 "/loop", "later ms", "speedup", "cores", "/loop"
          for (i = 1; i <= nm; i++) {
            m = methods[i]
            for (j = 1; j <= k; j++) {
              t = threads[j]; line = sprintf("%-5s %7d", m, t)
              for (which = 1; which <= 2; which++) {
                w = time(build, m, t, which, 0); c = time(build, m, t, which, 1)
                one = time(build, m, 1, which, 0); s = w > 0 && one > 0 ? one / w : 0
                lw = time(build, "LOOP", t, which, 0); lone = time(build, "LOOP", 1, which, 0)
                ls = lw > 0 && lone > 0 ? lone / lw : 0
                line = line sprintf("   %10.3f %7.2f %6.2f %7s", w * 1000, s, w > 0 ? c / w : 0,
                                    ls > 0 && s > 0 ? sprintf("%.3f", s / ls) : "-")
              }
              print line
            }
          }
        }
        printf "\n== after over before, wall time (first run, later runs)\n"
        for (i = 1; i <= nm; i++) {
          m = methods[i]; line = sprintf("%-5s", m)
          for (j = 1; j <= k; j++) {
            t = threads[j]
            fb = time("before", m, t, 1, 0); fa = time("after", m, t, 1, 0)
            lb = time("before", m, t, 2, 0); la = time("after", m, t, 2, 0)
            line = line sprintf("   %d: %5.3f %5.3f", t, fb > 0 ? fa / fb : 0, lb > 0 ? la / lb : 0)
          }
          print line
        }
        d = 0
        for (m in differs) { printf "RESULTS DIFFER: %s (build/threads/round:%s)\n", m, differs[m]; d++ }
        if (d == 0) printf "results: the same bits in every run of every method, both builds and every thread count\n"
      }' "$out"
    ;;
  copied)
    # Rounds: -r (5 unless given). Every line of the processes is kept in sideBySide-copied.txt:
    #   round program method state wall cpu evaluations beta digest own-KiB resident-KiB
    rounds="$repetitions"
    copyOf=("${folders[0]}" "${folders[1]}")
    copies=("$PWD/sideBySide-copied-before" "$PWD/sideBySide-copied-folder")
    # Copies BEFORE's (0) or AFTER's (1) program folder as COPY says.
    # Drops a program folder's table from the system's cache (written to disk first).
    dropTable() {  # folder
      sync "$1/latticeMap.table" && dd if="$1/latticeMap.table" iflag=nocache count=0 status=none
    }
    copyFolder() {  # which
      rm -rf "${copies[$1]}"
      cp -r "${copyOf[$1]}" "${copies[$1]}" || { echo "sideBySide: cannot copy ${copyOf[$1]} to ${copies[$1]}" >&2; exit 1; }
    }
    copyFolder 0
    copyFolder 1
    runFrom=("${folders[0]}" "${copies[0]}" "${folders[1]}" "${copies[1]}")
    names=(before before-copied after copied)
    copiedFrom=(- 0 - 1)
    alsoNames=()
    for named in ${ALSO:-}; do
      build="${named#*=}"
      folder="$(programFolder "$build" standardStates)" || exit 2
      runFrom+=("$folder")
      alsoNames+=("$([ "$named" != "$build" ] && echo "${named%%=*}" || echo "$build")")
      names+=("${alsoNames[-1]}")
      copiedFrom+=(-)
      echo "also: ${alsoNames[-1]} ($folder)"
    done
    if [ "${COPY:-once}" = cold ]; then
      for folder in "${runFrom[@]}"; do dropTable "$folder" || exit 1; done
    fi
    list="$("${folders[1]}/standardStates" list)"
    cases="$(standardCases "CMC DS IS")"
    out=sideBySide-copied.txt
    : > "$out"
    echo "copies: ${COPY:-once}; load before: $(uptime)"
    for ((round = 1; round <= rounds; round++)); do
      while read -r state method; do
        for i in "${!runFrom[@]}"; do
          [ "${COPY:-once}" = each ] && [ "${copiedFrom[$i]}" != - ] && copyFolder "${copiedFrom[$i]}"
          line="$("${runFrom[$i]}/standardStates" "$method" "$state" 1 1)" ||
            { echo "sideBySide: ${names[$i]} $method $state failed" >&2; exit 1; }
          echo "$round ${names[$i]} $method $state $line" >> "$out"
        done
      done <<< "$cases"
    done
    echo "load after:  $(uptime)"
    # Each ratio is of two programs' medians: "a/b" (a over b), the worst the largest.
    ratios="copied/after after/before copied/before before-copied/before"
    for name in "${alsoNames[@]}"; do ratios="$ratios after/$name copied/$name"; done
    echo "$list" | awk '{ line = $0; sub(/^[0-9]+ /, "", line); sub(/:.*/, "", line); gsub(/ /, "_", line); print "name", $1, line }' |
      cat - "$out" | awk -v programs="${names[*]}" -v ratioList="$ratios" "$awkMedian"'
      $1 == "name" { name[$2] = $3; next }
      {
        c = $3 SUBSEP $4
        cpu[$2, c, $1] = $6 * 1000
        own[$2, c, $1] = $10 / 1024; resident[$2, c, $1] = $11 / 1024
        if (!(c in digest)) digest[c] = $9
        else if (digest[c] != $9) differs[c] = differs[c] " " $2 "/" $1
        if (!(c in seen)) { seen[c] = 1; order[++cases] = c }
        if ($1 > rounds) rounds = $1
      }
      # Over the rounds of a case: the median (which = 0), or the first and third quartile (1, 3), of
      # the CPU time, the own memory (what = "own") or the resident memory ("resident").
      function overRounds(program, c, which, what,   r, a, i, j, t, q) {
        for (r = 1; r <= rounds; r++) a[r] = what == "own" ? own[program, c, r] : what == "resident" ? resident[program, c, r] : cpu[program, c, r]
        if (which == 0) return median(a, rounds)
        for (i = 2; i <= rounds; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        q = int((rounds + 3) / 4)
        return which == 1 ? a[q] : a[rounds + 1 - q]
      }
      function worst(label, ratio, what) {
        if (!(label in top) || ratio > top[label]) { top[label] = ratio; topCase[label] = what }
      }
      END {
        np = split(programs, program, " "); nr = split(ratioList, ratio, " ")
        printf "\n== CPU time of the first run of a process on one thread, ms: medians over %d rounds\n", rounds
        line = sprintf("%-5s %-38s", "", "state")
        for (p = 1; p <= np; p++) line = line sprintf(" %14s", program[p])
        for (j = 1; j <= nr; j++) line = line sprintf(" %14s", ratio[j])
        print line
        for (i = 1; i <= cases; i++) {
          split(order[i], mc, SUBSEP); m = mc[1]; s = mc[2]
          line = sprintf("%-5s %-38s", m, s " " name[s])
          for (p = 1; p <= np; p++) { ms[program[p]] = overRounds(program[p], order[i], 0); line = line sprintf(" %14.3f", ms[program[p]]) }
          nm[m]++
          for (j = 1; j <= nr; j++) {
            split(ratio[j], ab, "/"); x = ms[ab[2]] > 0 ? ms[ab[1]] / ms[ab[2]] : 0
            line = line sprintf(" %14.3f", x)
            ratios[m, j, nm[m]] = x; worst(m SUBSEP j, x, s " " name[s]); worst("all" SUBSEP j, x, m " " s " " name[s])
            # Within the rounds: the median of the ratios of the two programs run next to each other,
            # which a load that comes and goes between rounds moves less than it moves each median.
            for (r = 1; r <= rounds; r++) {
              b = cpu[ab[2], order[i], r]
              inRound[r] = b > 0 ? cpu[ab[1], order[i], r] / b : 0
            }
            x = median(inRound, rounds)
            paired[m, j, nm[m]] = x; worst(m SUBSEP j SUBSEP "paired", x, s " " name[s])
            worst("all" SUBSEP j SUBSEP "paired", x, m " " s " " name[s])
          }
          print line
        }
        printf "\n== the spread over the rounds: first and third quartile of the CPU time, ms\n"
        line = sprintf("%-5s %-38s", "", "state")
        for (p = 1; p <= np; p++) line = line sprintf(" %16s", program[p])
        print line
        for (i = 1; i <= cases; i++) {
          split(order[i], mc, SUBSEP)
          line = sprintf("%-5s %-38s", mc[1], mc[2] " " name[mc[2]])
          for (p = 1; p <= np; p++) line = line sprintf(" %7.2f..%7.2f", overRounds(program[p], order[i], 1), overRounds(program[p], order[i], 3))
          print line
        }
        printf "\n== per method and ratio: the median of the cases, and the worst; of the medians, and within the rounds\n"
        for (m in nm) {
          for (j = 1; j <= nr; j++) {
            for (i = 1; i <= nm[m]; i++) { v[i] = ratios[m, j, i]; pv[i] = paired[m, j, i] }
            printf "%-5s %-16s %6.3f (worst %6.3f, %s)   within rounds %6.3f (worst %6.3f, %s)\n", m, ratio[j], median(v, nm[m]),
                   top[m SUBSEP j], topCase[m SUBSEP j], median(pv, nm[m]), top[m SUBSEP j SUBSEP "paired"], topCase[m SUBSEP j SUBSEP "paired"]
          }
        }
        for (j = 1; j <= nr; j++) {
          printf "worst of all, %-16s %6.3f (%s)   within rounds %6.3f (%s)\n", ratio[j], top["all" SUBSEP j], topCase["all" SUBSEP j],
                 top["all" SUBSEP j SUBSEP "paired"], topCase["all" SUBSEP j SUBSEP "paired"]
        }
        printf "\n== memory of a process after its run, MiB: its own, and all it has resident; the least and the most of the cases (medians over the rounds)\n"
        for (p = 1; p <= np; p++) {
          for (what = 1; what <= 2; what++) {
            w = what == 1 ? "own" : "resident"; lo = -1; hi = -1
            for (i = 1; i <= cases; i++) {
              x = overRounds(program[p], order[i], 0, w)
              if (lo < 0 || x < lo) lo = x
              if (hi < 0 || x > hi) hi = x
            }
            mem[w] = sprintf("%6.1f to %6.1f", lo, hi)
          }
          printf "%-14s own %s   resident %s\n", program[p], mem["own"], mem["resident"]
        }
        d = 0
        for (c in differs) { split(c, mc, SUBSEP); printf "RESULTS DIFFER: %s %s (program/round:%s)\n", mc[1], mc[2], differs[c]; d++ }
        if (d == 0) printf "results: the same bits in every run of every case, of every program\n"
      }'
    ;;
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
esac
