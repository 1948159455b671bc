#include "probabilistic/evaluationBound.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace probabilistic {

namespace {

// Counts in long double: a product of two counts near the bound stays exact enough to compare.
long long saturated(long double count) {
  return count > static_cast<long double>(maxLimitStateEvaluations) ? beyondTheBound
                                                                     : static_cast<long long>(count);
}

} // namespace

long long evaluationsOf(long long count, long long evaluationsEach) {
  if (count <= 0 || evaluationsEach <= 0) return 0;
  return saturated(static_cast<long double>(count) * static_cast<long double>(evaluationsEach));
}

long long formEvaluations(long long maxIterations, long long maxTrials, int n) {
  if (maxIterations <= 0 || maxTrials <= 0 || n <= 0) return 0;
  const long double perIteration = 2.0L * n + 1.0L;
  long double iterations = 0.0L;
  long double limit = static_cast<long double>(maxIterations);
  for (long long trial = 1; trial <= maxTrials; ++trial) {
    iterations += std::min(limit, static_cast<long double>(INT_MAX));
    if (iterations * perIteration > static_cast<long double>(maxLimitStateEvaluations)) return beyondTheBound;
    limit = limit * 2.0L;
  }
  return saturated(iterations * perIteration);
}

long long integrationCells(long long intervals, int n) {
  if (intervals <= 0) return 0;
  long double cells = 1.0L;
  for (int axis = 1; axis <= n; ++axis) {
    cells *= static_cast<long double>(intervals);
    if (cells > static_cast<long double>(maxLimitStateEvaluations)) return beyondTheBound;
  }
  return saturated(cells);
}

int largestIntervalsWithinBound(int n) {
  if (n <= 0) return INT_MAX;
  long long k = std::llround(std::pow(static_cast<double>(maxLimitStateEvaluations), 1.0 / n));
  while (k > 1 && integrationCells(k, n) > maxLimitStateEvaluations) --k;
  while (integrationCells(k + 1, n) <= maxLimitStateEvaluations) ++k;
  return static_cast<int>(std::max(k, 1LL));
}

long long lineSearchEvaluations(double stepSize, double maxLength, long long maxIterations) {
  if (!(stepSize > 0.0) || !(maxLength > 0.0)) return 0;
  // The number of steps as the line search takes them: maxLength / stepSize rounded, halves away
  // from zero, and one more when those steps fall short of maxLength.
  double steps = std::round(maxLength / stepSize);
  if (!(steps < static_cast<double>(maxLimitStateEvaluations))) return beyondTheBound;
  if (steps * stepSize < maxLength) steps += 1.0;
  return saturated(static_cast<long double>(steps) + 2.0L + static_cast<long double>(std::max(maxIterations, 0LL)));
}

} // namespace probabilistic
