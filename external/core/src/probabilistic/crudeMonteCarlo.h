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
//   beta   out: the reliability index of the failure fraction;
//   samplingConverged  out: whether both variation coefficients fell below their targets.
// Runs on the calling thread; the module's generator is seeded anew at every run. A z that is not
// finite ends the run without a result (endWithoutFiniteResult, samplingConverged false).
// account (when given): no sample failed is no result (noFailureSeen, with the bound 3/N).
void performCrudeMonteCarlo(ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index, RealVector x,
                            RealVector alpha, double& beta, bool& samplingConverged,
                            MethodAccount* account = nullptr);

} // namespace probabilistic
