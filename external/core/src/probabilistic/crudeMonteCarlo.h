#pragma once
// Crude Monte Carlo: the failure probability of a limit-state function as the fraction of
// random standard-normal samples with z < 0, converted into the reliability index beta.

#include "probabilistic/probabilisticData.h"

namespace probabilistic {

// Runs crude Monte Carlo on the n stochastic variables index(1 .. n) with the settings cmc* and
// designPointOption of data (invalid sampling settings are corrected in the record):
//   x      in: deterministic values set by the caller; out: the x-values of the design point;
//   alpha  out (n): the influence coefficients, -sign0*u/|u| of the sample on the other side of
//          the limit state nearest to the origin; -sqrt(1/n) each when no sample failed;
//   beta   out: the reliability index of the smaller of the fractions of failing and of surviving
//          samples, each counted on its own (betaFromTails);
//   samplingConverged  out: whether both variation coefficients fell below their targets.
// Runs on the calling thread; the module's generator is seeded anew at every run. A z that is not
// finite ends the run without a result (endWithoutFiniteResult, samplingConverged false).
// account (when given): the verdict of unbackedEstimate on its failures and survivals (none on the
// side that decides beta is no result, with the bound 3/N).
void performCrudeMonteCarlo(ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index, RealVector x,
                            RealVector alpha, double& beta, bool& samplingConverged,
                            MethodAccount* account = nullptr);

// Whether a variation coefficient sqrt((1/p - 1)/N) of a fraction p = count/N (0 < count < N) is
// surely not below `target` (positive): its square is 1/count - 1/N, and when N*target^2 >= 4 and
// count*target^2 <= 1/4 that is at least 3.75*target^2, far beyond what rounding in computing it
// (or in this test) can bring below target^2. False where it may be below (or the test cannot
// tell): the coefficient must then be computed. A few multiplications in place of three divisions
// and a square root, for the samples of a run that cannot yet stop.
inline bool coefficientSurelyAbove(double samples, double count, double target) {
  const double square = target * target;
  return samples * square >= 4.0 && count * square <= 0.25;
}

} // namespace probabilistic
