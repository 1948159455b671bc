# Sourced by the benchmark scripts whose summaries are awk programs (bench/sideBySide.sh,
# bench/againstPeer.sh): $awkMedian, the awk function they share, put before a program's own text:
#   median(a, m)   the median of a[1] .. a[m] (of an even m, the mean of the middle two)
# shellcheck disable=SC2034
awkMedian='
  function median(a, m,   i, j, v, tmp) {
    for (i = 1; i <= m; i++) v[i] = a[i]
    for (i = 2; i <= m; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { tmp = v[j]; v[j] = v[j - 1]; v[j - 1] = tmp }
    return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
  }'
