#!/usr/bin/env bash
# What more threads cost or gain the methods against one thread, on a free machine or beside busy
# processes of normal priority (other work, as on a CI runner with several jobs or a desktop): each
# figure a ratio of runs made next to each other, so that both sides see the same load, with its
# spread over the rounds, and whether each bound holds:
#
#   bench/threadCosts.sh [-b busy] [-r rounds] [-f firsts] [-n cycles] [-t "1 2 4 6 8"]
#                        [-m "FORM CMC DS NI IS"] [-s "1 2 ..."] [-x "CMC IS DS"] [-c costly-iterations]
#                        [-q fresh] [-p "states costly fresh"] BUILD
#
# BUILD: a program folder, source tree or commit, as bench/sideBySide.sh takes them.
# -b: the busy processes beside the runs (shell loops, one core each, in this script's session); the
#     processor count unless given, 0 for a free machine.
# states: every method (-m) on every standard limit state (-s) of the probabilistic test set with the
#     set's settings (bench/standardStates.cpp), at each thread count (-t; the first, 1 unless given,
#     is the one the others are measured against):
#     - first runs: per round -f pairs of fresh processes per thread count (5), a process at the
#       count and one at the first count next to each other (which of the two starts alternates),
#       each process's first run timed, a pair's ratio taken between its two: beside busy processes
#       a first run of a few milliseconds either ends in the time slice it starts in or waits a
#       slice of theirs, about as often as not at any thread count, so that the median of a round's
#       processes at a count jumps between the two where the ratio of runs next to each other does
#       not (numerical integration, which takes no threads, showed that jump as well);
#     - later runs: per round one process per case that runs the thread counts in turn, a cycle after
#       a cycle (bench/standardStates.cpp, THREADS as a list), the first cycle not counted; at least
#       -n cycles (5), and as many as take 200 ms on one thread (at most 100): beside busy processes
#       a run of a few milliseconds either loses its core for a time slice of theirs or does not,
#       and many cycles give that chance to each thread count alike. A run's ratio is taken against
#       the one-thread run of its own cycle.
#     Per case and thread count the median of the ratios of a round, and over the rounds (-r, 5)
#     their median with their least and most; per method the median of the cases and the worst. The
#     CPU time of the process alike. Numerical integration takes no threads: its rows show what the
#     load alone does to a ratio.
# costly: the costly state of bench/standardStates.cpp (20 variables, about 20 us an evaluation: -c
#     busy iterations, 2950 unless given) with the methods of -x, each followed by a plain parallel
#     loop of the same 5000 evaluations (LOOP), a process each per method and round running the
#     thread counts in turn for -n cycles after one not counted: per method the speed-up at each
#     thread count over one thread, over the speed-up of the plain loop run right after it, and the
#     CPU time over one thread's.
# fresh: the costly state's first runs, the run of one calculation in a process of its own: per round
#     and method of -x -q quadruples (3) of fresh processes, each timing its first run only: the
#     method at the first count and at the largest, then the plain loop at both (which of a pair
#     starts alternates), a quadruple's figure the method's speed-up over the loop's; per method the
#     median over every quadruple of every round (at least 15 by default), with the least and most,
#     and the medians of the two speed-ups.
# The bounds: on every method and at every thread count, first runs and later runs, the median of the
# states at most 1.1 times one thread's wall and no state above 1.5; at the largest thread count the
# CPU time at most 1.15 times one thread's (the median of a method's states, and each costly method);
# the costly state at the largest thread count at least 0.9 of the plain loop's speed-up, in later
# runs and in a fresh process's first run; and the same bits at every thread count, in every run and
# round.
# Every line of the processes is kept in threadCosts.txt in the working folder:
#   part round method state threads cycle wall cpu evaluations beta digest
set -uo pipefail
busy="$(nproc)"
rounds=5
firsts=5
cycles=5
threadCounts="1 2 4 6 8"
methods="FORM CMC DS NI IS"
states=""
costlyMethods="CMC IS DS"
costly=2950
fresh=3
parts="states costly fresh"
while getopts "b:r:f:n:t:m:s:x:c:q:p:" option; do
  case "$option" in
    b) busy="$OPTARG" ;;
    r) rounds="$OPTARG" ;;
    f) firsts="$OPTARG" ;;
    n) cycles="$OPTARG" ;;
    t) threadCounts="$OPTARG" ;;
    m) methods="$OPTARG" ;;
    s) states="$OPTARG" ;;
    x) costlyMethods="$OPTARG" ;;
    c) costly="$OPTARG" ;;
    q) fresh="$OPTARG" ;;
    p) parts="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -ne 1 ]; then
  sed -n '2,/^set -uo/{/^set -uo/!p}' "$0" >&2
  exit 2
fi
here="$(cd -P -- "$(dirname -- "$(realpath -- "$0")")" && pwd -P)"
source "$here/programFolder.sh"
source "$here/awkMedian.sh"
folder="$(programFolder "$1" standardStates)" || exit 2
program="$folder/standardStates"
list="$("$program" list)"
[ -z "$states" ] && states="$(echo "$list" | awk '{ print $1 }' | tr '\n' ' ')"
read -r -a counts <<< "$threadCounts"

pids=()
stop() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done; }
trap stop EXIT
for ((i = 0; i < busy; i++)); do
  bash -c 'while :; do :; done' &
  pids+=("$!")
done

out=threadCosts.txt
: > "$out"
echo "beside $busy busy processes; load before: $(uptime)"
# The thread counts from the (round)th on, so that each comes first as often as the others.
inTurn() {  # round
  local i
  for ((i = 0; i < ${#counts[@]}; i++)); do echo "${counts[$(((i + $1 - 1) % ${#counts[@]}))]}"; done
}
fail() { echo "threadCosts: $*" >&2; exit 1; }
declare -A runsOf  # cycles per case, set in the first round
for ((round = 1; round <= rounds; round++)); do
  case " $parts " in
    *" states "*)
      for state in $states; do
        held="$(echo "$list" | awk -v s="$state" '$1 == s')"
        for method in $methods; do
          case " ${held#*:} " in *" $method "*) ;; *) continue ;; esac
          # Each process runs twice: its first run is timed, its second tells how long a later run
          # takes on one thread. A pair, a process at a count and one at the first count, shares a
          # cycle number.
          pair=0
          for ((first = 1; first <= firsts; first++)); do
            at=0
            for threads in $(inTurn "$round"); do
              [ "$threads" = "${counts[0]}" ] && continue
              pair=$((pair + 1)) at=$((at + 1))
              both="${counts[0]} $threads"
              (((first + at) % 2 == 0)) && both="$threads ${counts[0]}"
              for t in $both; do
                lines="$("$program" "$method" "$state" "$t" 2)" || fail "$method on $state at $t threads failed"
                echo "first $round $method $state $t $pair $(echo "$lines" | head -1)" >> "$out"
                [ "$t" = "${counts[0]}" ] && oneThread="$(echo "$lines" | awk 'NR == 2 { print $1 }')"
              done
            done
          done
          key="$method $state"
          [ -n "${runsOf[$key]:-}" ] ||
            runsOf[$key]="$(awk -v t="$oneThread" -v n="$cycles" 'BEGIN { c = t > 0 ? int(0.2 / t) + 1 : n; print (c < n ? n : (c > 100 ? 100 : c)) }')"
          order="$(inTurn "$round" | paste -sd,)"
          lines="$("$program" "$method" "$state" "$order" "$((runsOf[$key] + 1))")" || fail "$method on $state at $order failed"
          echo "$lines" | awk -v r="$round" -v m="$method" -v s="$state" -v k="${#counts[@]}" \
            'NR > k { print "later", r, m, s, $8, int((NR - 1) / k), $1, $2, $3, $4, $5 }' >> "$out"
        done
      done
      ;;
  esac
  case " $parts " in
    *" costly "*)
      order="$(inTurn "$round" | paste -sd,)"
      # Each method's process, then a plain loop's right after it (LOOP-method), against which the
      # method's speed-up is taken: one loop at the round's end ran up to half a minute after the
      # first method, and beside busy processes the share of the cores a process gets drifts over
      # such a time.
      for method in $costlyMethods; do
        for run in "$method" LOOP; do
          lines="$(COSTLY_ITERATIONS="$costly" "$program" "$run" costly "$order" "$((cycles + 1))")" ||
            fail "$run on the costly state at $order failed"
          name="$run"
          [ "$run" = LOOP ] && name="LOOP-$method"
          echo "$lines" | awk -v r="$round" -v m="$name" -v k="${#counts[@]}" \
            'NR > k { print "costly", r, m, "costly", $8, int((NR - 1) / k), $1, $2, $3, $4, $5 }' >> "$out"
        done
      done
      ;;
  esac
  case " $parts " in
    *" fresh "*)
      # A quadruple: the method at the first count and the largest, then the plain loop at both,
      # each a fresh process's first (and only) run; which of a pair starts alternates.
      most="${counts[$((${#counts[@]} - 1))]}"
      for method in $costlyMethods; do
        for ((q = 1; q <= fresh; q++)); do
          both="${counts[0]} $most"
          (((q + round) % 2 == 0)) && both="$most ${counts[0]}"
          for run in "$method" LOOP; do
            name="$run"
            [ "$run" = LOOP ] && name="LOOP-$method"
            for t in $both; do
              line="$(COSTLY_ITERATIONS="$costly" "$program" "$run" costly "$t" 1)" ||
                fail "$run on the costly state at $t threads failed"
              echo "fresh $round $name costly $t $q $line" | awk '{ print $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11 }' >> "$out"
            done
          done
        done
      done
      ;;
  esac
done
echo "load after:  $(uptime)"
stop
pids=()

echo "$list" | awk '{ line = $0; sub(/^[0-9]+ /, "", line); sub(/:.*/, "", line); gsub(/ /, "_", line); print "name", $1, line }' |
  cat - "$out" | awk -v counts="$threadCounts" -v busy="$busy" "$awkMedian"'
  $1 == "name" { name[$2] = $3; next }
  {
    # part method state threads round cycle
    wall[$1, $3, $4, $5, $2, $6] = $7; cpu[$1, $3, $4, $5, $2, $6] = $8
    if ($6 > cyclesOf[$1, $3, $4]) cyclesOf[$1, $3, $4] = $6
    c = $1 SUBSEP $3 SUBSEP $4
    if (!(c in seen)) { seen[c] = 1; order[++cases] = c }
    # The bits: those of the first line of a method on a state, whichever part
    d = $3 SUBSEP $4
    if (!(d in digest)) digest[d] = $11
    else if (digest[d] != $11) differs[d] = differs[d] " " $1 "/" $5 "/" $2
    if ($2 > rounds) rounds = $2
  }
  # The ratio of a round: time at t over time at the first count (inverse: a speed-up), the median
  # over the cycles of the round, each against its own cycle (first runs: its pair).
  function roundRatio(c, t, r, useCpu, inverse,   j, n, a, x, y) {
    n = 0
    for (j = 0; j <= cyclesOf[c]; j++) {
      if (!((c, t, r, j) in wall) || !((c, one, r, j) in wall)) continue
      x = useCpu ? cpu[c, t, r, j] : wall[c, t, r, j]; y = useCpu ? cpu[c, one, r, j] : wall[c, one, r, j]
      if (x > 0 && y > 0) a[++n] = inverse ? y / x : x / y
    }
    return n ? median(a, n) : 0
  }
  # Over the rounds: sets lo and hi, returns the median.
  function ratio(c, t, useCpu, inverse,   r, a) {
    for (r = 1; r <= rounds; r++) {
      a[r] = roundRatio(c, t, r, useCpu, inverse)
      if (r == 1 || a[r] < lo) lo = a[r]
      if (r == 1 || a[r] > hi) hi = a[r]
    }
    return median(a, rounds)
  }
  function verdict(holds) { if (!holds) failed++; return holds ? "holds" : "FAILS" }
  function named(s) { return s " " name[s] }
  END {
    k = split(counts, threads, " "); one = threads[1]; most = threads[k]
    partName["first"] = "first runs (a fresh process each)"; partName["later"] = "later runs (the counts in turn in one process)"
    for (p = 1; p <= 2; p++) {
      part = p == 1 ? "first" : "later"; printed = 0
      for (i = 1; i <= cases; i++) {
        split(order[i], pms, SUBSEP)
        if (pms[1] != part) continue
        if (!printed) {
          printf "\n== wall time at more threads over %d thread(s), %s: median over %d rounds (least..most)%s\n", one,
                 partName[part], rounds, part == "later" ? "; and the CPU time" : ""
          printed = 1
        }
        line = sprintf("%-4s %-42s", pms[2], named(pms[3]))
        for (j = 2; j <= k; j++) {
          m = ratio(order[i], threads[j], 0, 0)
          line = line sprintf(" %d: %5.2f (%4.2f..%4.2f)", threads[j], m, lo, hi)
          mk = part SUBSEP pms[2] SUBSEP threads[j]
          nw[mk]++; wr[mk, nw[mk]] = m
          if (nw[mk] == 1 || m > worstWall[mk]) { worstWall[mk] = m; worstCase[mk] = named(pms[3]) }
        }
        if (part == "later") {
          m = ratio(order[i], most, 1, 0)
          line = line sprintf("   cpu %d: %5.2f (%4.2f..%4.2f)", most, m, lo, hi)
          nc[pms[2]]++; cr[pms[2], nc[pms[2]]] = m
          if (nc[pms[2]] == 1 || m > worstCpu[pms[2]]) { worstCpu[pms[2]] = m; worstCpuCase[pms[2]] = named(pms[3]) }
        }
        print line
        if (!(pms[2] in seenMethod)) { seenMethod[pms[2]] = 1; methodList[++nm] = pms[2] }
      }
    }
    freshRows = 0
    for (i = 1; i <= cases; i++) {
      split(order[i], pms, SUBSEP)
      if (pms[1] != "fresh" || pms[2] ~ /^LOOP/) continue
      if (!freshRows) {
        printf "\n== the costly state, first runs (a fresh process each): speed-up at %d threads over %d thread(s), and over that of the plain loop of the same quadruple; median over every quadruple of %d rounds (least..most)\n", most, one, rounds
        freshRows = 1
      }
      l = "fresh" SUBSEP "LOOP-" pms[2] SUBSEP "costly"
      n = 0
      for (r = 1; r <= rounds; r++) {
        for (j = 0; j <= cyclesOf[order[i]]; j++) {
          if (!((order[i], one, r, j) in wall) || !((order[i], most, r, j) in wall) || !((l, one, r, j) in wall) || !((l, most, r, j) in wall)) continue
          n++
          sm[n] = wall[order[i], one, r, j] / wall[order[i], most, r, j]
          sl[n] = wall[l, one, r, j] / wall[l, most, r, j]
          sq[n] = sm[n] / sl[n]
          if (n == 1 || sq[n] < flo) flo = sq[n]
          if (n == 1 || sq[n] > fhi) fhi = sq[n]
        }
      }
      if (!n) continue
      fg = median(sq, n)
      printf "%-5s %d quadruples: method %5.2f, loop %5.2f; /loop %4.2f (%4.2f..%4.2f)\n", pms[2], n, median(sm, n), median(sl, n), fg, flo, fhi
      freshGain[pms[2]] = fg; freshLo[pms[2]] = flo; freshHi[pms[2]] = fhi; freshN[pms[2]] = n; freshList[++nfm] = pms[2]
    }
    costlyRows = 0
    for (i = 1; i <= cases; i++) {
      split(order[i], pms, SUBSEP)
      if (pms[1] != "costly") continue
      if (!costlyRows) {
        printf "\n== the costly state: speed-up over %d thread(s), and over that of the plain loop run right after the method (LOOP-method); median over %d rounds (least..most)\n", one, rounds
        costlyRows = 1
      }
      line = sprintf("%-5s", pms[2])
      for (j = 2; j <= k; j++) {
        s = ratio(order[i], threads[j], 0, 1)
        line = line sprintf("  %d: %5.2f (%4.2f..%4.2f)", threads[j], s, lo, hi)
        if (pms[2] !~ /^LOOP/) {
          for (r = 1; r <= rounds; r++) {
            l = roundRatio("costly" SUBSEP "LOOP-" pms[2] SUBSEP "costly", threads[j], r, 0, 1)
            q[r] = l > 0 ? roundRatio(order[i], threads[j], r, 0, 1) / l : 0
            if (r == 1 || q[r] < qlo) qlo = q[r]
            if (r == 1 || q[r] > qhi) qhi = q[r]
          }
          g = median(q, rounds)
          line = line sprintf(" /loop %4.2f (%4.2f..%4.2f)", g, qlo, qhi)
          if (threads[j] == most) { gain[pms[2]] = g; gainLo[pms[2]] = qlo; gainHi[pms[2]] = qhi; costlyList[++ncm] = pms[2] }
        }
      }
      m = ratio(order[i], most, 1, 0)
      line = line sprintf("   cpu %d: %5.2f (%4.2f..%4.2f)", most, m, lo, hi)
      if (pms[2] !~ /^LOOP/) { costlyCpu[pms[2]] = m; costlyCpuLo[pms[2]] = lo; costlyCpuHi[pms[2]] = hi }
      print line
    }

    printf "\n== bounds (beside %d busy processes)\n", busy
    failed = 0
    for (i = 1; i <= nm; i++) {
      mt = methodList[i]
      for (p = 1; p <= 2; p++) {
        part = p == 1 ? "first" : "later"
        for (j = 2; j <= k; j++) {
          mk = part SUBSEP mt SUBSEP threads[j]
          if (!nw[mk]) continue
          for (x = 1; x <= nw[mk]; x++) b[x] = wr[mk, x]
          md = median(b, nw[mk])
          printf "%-4s %-10s at %d threads: wall over %d thread(s) median %5.2f <= 1.1 %s; worst %5.2f (%s) <= 1.5 %s\n", mt,
                 part " runs", threads[j], one, md, verdict(md <= 1.1), worstWall[mk], worstCase[mk], verdict(worstWall[mk] <= 1.5)
        }
      }
      if (!nc[mt]) continue
      for (x = 1; x <= nc[mt]; x++) b[x] = cr[mt, x]
      md = median(b, nc[mt])
      printf "%-4s CPU at %d threads over %d thread(s): median %5.2f <= 1.15 %s; worst %5.2f (%s)\n", mt, most, one, md,
             verdict(md <= 1.15), worstCpu[mt], worstCpuCase[mt]
    }
    for (i = 1; i <= ncm; i++) {
      mt = costlyList[i]
      printf "costly %-4s at %d threads: %4.2f (%4.2f..%4.2f) of the plain loop`s speed-up >= 0.9 %s; CPU over %d thread(s) %4.2f (%4.2f..%4.2f) <= 1.15 %s\n",
             mt, most, gain[mt], gainLo[mt], gainHi[mt], verdict(gain[mt] >= 0.9), one, costlyCpu[mt], costlyCpuLo[mt],
             costlyCpuHi[mt], verdict(costlyCpu[mt] <= 1.15)
    }
    for (i = 1; i <= nfm; i++) {
      mt = freshList[i]
      printf "costly %-4s first runs at %d threads: %4.2f (%4.2f..%4.2f) of the plain loop`s speed-up, median of %d fresh quadruples >= 0.9 %s\n",
             mt, most, freshGain[mt], freshLo[mt], freshHi[mt], freshN[mt], verdict(freshGain[mt] >= 0.9)
    }
    d = 0
    for (c in differs) { split(c, pms, SUBSEP); printf "RESULTS DIFFER: %s %s (part/threads/round:%s)\n", pms[1], pms[2], differs[c]; d++ }
    printf "bits: the same in every run of every case at every thread count %s\n", verdict(d == 0)
    printf "%s\n", failed ? "threadCosts: " failed " bound(s) FAIL" : "threadCosts: every bound holds"
  }'
