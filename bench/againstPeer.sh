#!/usr/bin/env bash
# Crude Monte Carlo of the kernel against that of OpenTURNS, a general reliability library (the
# peer; scripts/setup.sh peer installs it for /usr/bin/python3), on the standard limit states of the
# probabilistic test set, on one thread, at equal accuracy: the kernel's run takes the samples the
# test set's settings give it (a variation coefficient of 0.1, at most 100 000 samples), and the
# peer draws as many (bench/openturnsStates.py), so both estimate with the same number of samples.
# The two run in turn, state after state and round after round, so that both see the same load:
#
#   bench/againstPeer.sh [-r rounds] [-n runs] BUILD
#
# BUILD: the kernel's program folder, source tree or commit, as bench/sideBySide.sh takes them.
# Each process runs `runs` runs (5 unless given); a process's first run of the peer is not counted
# (its first one loads the library's code and makes its objects), nor is the kernel's (which pays
# what a process pays once; bench/sideBySide.sh states shows that part). Rounds: 5 unless given.
# Per state the medians over the rounds of the CPU time per run, the kernel's over the peer's, and
# the median and the worst of those ratios; every line is kept in againstPeer.txt in the working
# folder: round program state run cpu wall evaluations beta.
set -uo pipefail
rounds=5
runs=5
while getopts "r:n:" option; do
  case "$option" in
    r) rounds="$OPTARG" ;;
    n) runs="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -ne 1 ]; then
  sed -n '2,17p' "$0" >&2
  exit 2
fi
here="$(cd -P -- "$(dirname -- "$(realpath -- "$0")")" && pwd -P)"
/usr/bin/python3 -c 'import openturns' 2>/dev/null ||
  { echo "againstPeer: OpenTURNS is not installed for /usr/bin/python3 (scripts/setup.sh peer)" >&2; exit 2; }
source "$here/programFolder.sh"
folder="$(programFolder "$1" standardStates)" || exit 2
program="$folder/standardStates"
list="$("$program" list)"
states="${STATES:-$(echo "$list" | awk '/ CMC/ { print $1 }' | tr '\n' ' ')}"

out=againstPeer.txt
: > "$out"
echo "load before: $(uptime)"
for ((round = 1; round <= rounds; round++)); do
  for state in $states; do
    kernel="$("$program" CMC "$state" 1 "$runs")" || { echo "againstPeer: kernel on state $state failed" >&2; exit 1; }
    echo "$kernel" | awk -v r="$round" -v s="$state" '{ print r, "kernel", s, NR, $2, $1, $3, $4 }' >> "$out"
    # The peer draws the samples of the kernel's first run.
    samples="$(echo "$kernel" | awk 'NR == 1 { print $3 }')"
    peer="$(/usr/bin/python3 "$here/openturnsStates.py" "$state" "$samples" "$runs")" ||
      { echo "againstPeer: peer on state $state failed" >&2; exit 1; }
    echo "$peer" | awk -v r="$round" -v s="$state" '{ print r, "peer", s, NR, $1, $2, $3, $4 }' >> "$out"
  done
done
echo "load after:  $(uptime)"
echo "$list" | awk '{ line = $0; sub(/^[0-9]+ /, "", line); sub(/:.*/, "", line); print "name", $1, line }' |
  cat - "$out" | awk '
  $1 == "name" { name[$2] = substr($0, length($1 " " $2 " ") + 1); next }
  $4 > 1 {
    key = $2 SUBSEP $3 SUBSEP $1
    n[key]++; cpu[key, n[key]] = $5; evals[$2, $3] = $7
    if (!($3 in seen)) { seen[$3] = 1; order[++states] = $3 }
    if ($1 > rounds) rounds = $1
  }
  function median(a, m,   i, j, v, tmp) {
    for (i = 1; i <= m; i++) v[i] = a[i]
    for (i = 2; i <= m; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { tmp = v[j]; v[j] = v[j - 1]; v[j - 1] = tmp }
    return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
  }
  # The median over the rounds of the median CPU time of a process`s counted runs.
  function perRun(program, s,   r, a, b, i, key) {
    for (r = 1; r <= rounds; r++) {
      key = program SUBSEP s SUBSEP r
      for (i = 1; i <= n[key]; i++) b[i] = cpu[key, i]
      a[r] = median(b, n[key])
    }
    return median(a, rounds)
  }
  END {
    printf "%-3s %-40s %9s %12s %12s %8s\n", "#", "state", "samples", "kernel ms", "peer ms", "k/p"
    for (i = 1; i <= states; i++) {
      s = order[i]; k = perRun("kernel", s) * 1000; p = perRun("peer", s) * 1000
      ratio[i] = p > 0 ? k / p : 0
      printf "%-3s %-40s %9d %12.3f %12.3f %8.3f\n", s, name[s], evals["kernel", s], k, p, ratio[i]
      if (i == 1 || ratio[i] > top) { top = ratio[i]; topState = s " " name[s] }
    }
    printf "kernel over peer: median %.3f, worst %.3f (%s)\n", median(ratio, states), top, topState
  }'
