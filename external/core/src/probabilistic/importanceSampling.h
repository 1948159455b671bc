#pragma once
// Importance sampling: Monte Carlo in u-space with every sample drawn from the standard normal
// widened by a multiplication factor f > 1; each sample is weighted by the ratio of the
// standard-normal density to the sampling density, and the weights of the failing samples and
// those of the surviving samples estimate the two sides' probabilities, each by its own sum.

#include "probabilistic/probabilisticData.h"

namespace probabilistic {

// Runs importance sampling on the n stochastic variables index(1 .. n) with the settings is* and
// designPointOption of data (invalid sampling settings are corrected in the record):
//   x      in: deterministic values set by the caller; out: the x-values of the design point;
//   alpha  out (n): -s*u/|u| of the sample on the other side of the limit state than the origin
//          nearest to it (s = +1 where z0 > 0, else -1); -sqrt(1/n) each when no sample failed;
//   beta   out: the reliability index of the smaller of the two estimates (betaFromTails);
//   samplingConverged  out: whether the variation-coefficient test stopped the run.
// Runs on the calling thread; the module's generator is seeded anew at every run. A z or an
// estimate that is not finite ends the run without a result (endWithoutFiniteResult,
// samplingConverged false).
// account (when given): the verdict of unbackedEstimate (samplingSupport.h) on its failing and
// surviving samples, on the side that decides beta (samples of a side whose weights are all 0 are
// no evidence of that side), with the standard error of that side's weights themselves; one sample
// has none.
void performImportanceSampling(ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index,
                               RealVector x, RealVector alpha, double& beta, bool& samplingConverged,
                               MethodAccount* account = nullptr);

} // namespace probabilistic
