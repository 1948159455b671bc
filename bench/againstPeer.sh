#!/usr/bin/env bash
# Crude Monte Carlo and importance sampling of the kernel against those of OpenTURNS, a general
# reliability library (the peer; scripts/setup.sh peer installs it for /usr/bin/python3), on the
# standard limit states of the probabilistic test set, at equal accuracy: the kernel's run takes the
# samples the test set's settings give it (a variation coefficient of 0.1, at most 100 000 samples),
# and the peer draws as many (bench/openturnsStates.py), so both estimate with the same number of
# samples. The two run in turn, state after state and round after round, so that both see the same
# load:
#
#   bench/againstPeer.sh [-r rounds] [-n runs] [-m "CMC IS"] [-t "1 8"] BUILD
#
# BUILD: the kernel's program folder, source tree or commit, as bench/sideBySide.sh takes them.
# -m: the methods (CMC unless given); -t: the thread counts (1 unless given), at each of which the
# kernel's run asks for that many threads and the peer evaluates its blocks on as many.
# Each process runs `runs` runs (5 unless given); a process's first run of the peer is not counted
# (its first one loads the library's code and makes its objects), nor is the kernel's (which pays
# what a process pays once; bench/sideBySide.sh states shows that part). Rounds: 5 unless given.
# Per method, thread count and state the medians over the rounds of the CPU time and of the wall
# time per run, the kernel's over the peer's, and per method and thread count the median and the
# worst of those ratios: on one thread the CPU time's, on more the wall time's, which is what more
# threads are for; at more threads than one, whether the bounds hold: the kernel's wall at most 0.8
# of the peer's in the median of the states and at most 0.9 on every state. Every line is kept in
# againstPeer.txt in the working folder: round program method state threads run cpu wall evaluations
# beta.
set -uo pipefail
rounds=5
runs=5
methods=CMC
threadCounts=1
while getopts "r:n:m:t:" option; do
  case "$option" in
    r) rounds="$OPTARG" ;;
    n) runs="$OPTARG" ;;
    m) methods="$OPTARG" ;;
    t) threadCounts="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -ne 1 ]; then
  sed -n '2,/^set -uo/{/^set -uo/!p}' "$0" >&2
  exit 2
fi
for method in $methods; do
  case "$method" in
    CMC | IS) ;;
    *) echo "againstPeer: unknown method $method (CMC or IS)" >&2; exit 2 ;;
  esac
done
here="$(cd -P -- "$(dirname -- "$(realpath -- "$0")")" && pwd -P)"
/usr/bin/python3 -c 'import openturns' 2>/dev/null ||
  { echo "againstPeer: OpenTURNS is not installed for /usr/bin/python3 (scripts/setup.sh peer)" >&2; exit 2; }
source "$here/programFolder.sh"
source "$here/awkMedian.sh"
folder="$(programFolder "$1" standardStates)" || exit 2
program="$folder/standardStates"
list="$("$program" list)"

out=againstPeer.txt
: > "$out"
echo "load before: $(uptime)"
for ((round = 1; round <= rounds; round++)); do
  for method in $methods; do
    states="${STATES:-$(echo "$list" | awk -v m="$method" '{ for (i = 2; i <= NF; i++) if ($i == m) print $1 }' | tr '\n' ' ')}"
    for state in $states; do
      for threads in $threadCounts; do
        kernel="$("$program" "$method" "$state" "$threads" "$runs")" ||
          { echo "againstPeer: kernel $method on state $state failed" >&2; exit 1; }
        echo "$kernel" | awk -v r="$round" -v m="$method" -v s="$state" -v t="$threads" \
          '{ print r, "kernel", m, s, t, NR, $2, $1, $3, $4 }' >> "$out"
        # The peer draws the samples of the kernel's first run.
        samples="$(echo "$kernel" | awk 'NR == 1 { print $3 }')"
        peer="$(/usr/bin/python3 "$here/openturnsStates.py" -m "$method" -t "$threads" "$state" "$samples" "$runs")" ||
          { echo "againstPeer: peer $method on state $state failed" >&2; exit 1; }
        echo "$peer" | awk -v r="$round" -v m="$method" -v s="$state" -v t="$threads" \
          '{ print r, "peer", m, s, t, NR, $1, $2, $3, $4 }' >> "$out"
      done
    done
  done
done
echo "load after:  $(uptime)"
echo "$list" | awk '{ line = $0; sub(/^[0-9]+ /, "", line); sub(/:.*/, "", line); print "name", $1, line }' |
  cat - "$out" | awk "$awkMedian"'
  $1 == "name" { name[$2] = substr($0, length($1 " " $2 " ") + 1); next }
  $6 > 1 {
    key = $2 SUBSEP $3 SUBSEP $4 SUBSEP $5 SUBSEP $1
    n[key]++; cpu[key, n[key]] = $7; wall[key, n[key]] = $8; evals[$2, $3, $4] = $9
    c = $3 SUBSEP $5
    if (!(c in seenCase)) { seenCase[c] = 1; cases[++ncases] = c }
    cs = c SUBSEP $4
    if (!(cs in seenState)) { seenState[cs] = 1; states[c, ++nstates[c]] = $4 }
    if ($1 > rounds) rounds = $1
  }
  # The median over the rounds of the median CPU (wall) time of a process`s counted runs.
  function perRun(program, method, s, t, wallTime,   r, a, b, i, key) {
    for (r = 1; r <= rounds; r++) {
      key = program SUBSEP method SUBSEP s SUBSEP t SUBSEP r
      for (i = 1; i <= n[key]; i++) b[i] = wallTime ? wall[key, i] : cpu[key, i]
      a[r] = median(b, n[key])
    }
    return median(a, rounds)
  }
  END {
    for (c = 1; c <= ncases; c++) {
      split(cases[c], mt, SUBSEP); m = mt[1]; t = mt[2]
      printf "\n== %s at %d thread(s): ms per run (CPU, wall); kernel over peer\n", m, t
      printf "%-3s %-38s %8s %10s %10s %10s %10s %7s %7s\n", "#", "state", "samples", "kernel cpu", "peer cpu",
             "kernel wall", "peer wall", "cpu k/p", "wall k/p"
      top = 0
      for (i = 1; i <= nstates[cases[c]]; i++) {
        s = states[cases[c], i]
        kc = perRun("kernel", m, s, t, 0) * 1000; pc = perRun("peer", m, s, t, 0) * 1000
        kw = perRun("kernel", m, s, t, 1) * 1000; pw = perRun("peer", m, s, t, 1) * 1000
        rc = pc > 0 ? kc / pc : 0; rw = pw > 0 ? kw / pw : 0
        ratio[i] = t == 1 ? rc : rw
        printf "%-3s %-38s %8d %10.3f %10.3f %10.3f %10.3f %7.3f %7.3f\n", s, name[s], evals["kernel", m, s], kc, pc,
               kw, pw, rc, rw
        if (i == 1 || ratio[i] > top) { top = ratio[i]; topState = s " " name[s] }
      }
      md = median(ratio, nstates[cases[c]])
      printf "%s at %d thread(s), kernel over peer (%s): median %.3f, worst %.3f (%s)\n", m, t, t == 1 ? "CPU" : "wall",
             md, top, topState
      if (t > 1) {
        printf "%s at %d threads: kernel`s wall over the peer`s median %.3f <= 0.8 %s; worst %.3f <= 0.9 %s\n", m, t, md,
               md <= 0.8 ? "holds" : "FAILS", top, top <= 0.9 ? "holds" : "FAILS"
        failed += (md <= 0.8 ? 0 : 1) + (top <= 0.9 ? 0 : 1); bounded = 1
      }
    }
    if (bounded) printf "%s\n", failed ? "againstPeer: " failed " bound(s) FAIL" : "againstPeer: every bound holds"
  }'
