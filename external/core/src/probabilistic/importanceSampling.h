#pragma once
// Importance sampling: Monte Carlo in u-space with every sample drawn from the standard normal
// widened by a multiplication factor f > 1; each failing sample is weighted by the ratio of the
// standard-normal density to the sampling density.

#include "probabilistic/probabilisticData.h"

namespace probabilistic {

// Runs importance sampling on the n stochastic variables index(1 .. n) with the settings is* and
// designPointOption of data (invalid sampling settings are corrected in the record):
//   x      in: deterministic values set by the caller; out: the x-values of the design point;
//   alpha  out (n): -u/|u| of the failing sample nearest to the origin (0 when the origin fails
//          and a sample failed); -sqrt(1/n) each when no sample failed;
//   beta   out: the reliability index of the estimate;
//   samplingConverged  out: whether the variation-coefficient test stopped the run.
// Runs on the calling thread; the module's generator is seeded anew at every run. A z or an
// estimate that is not finite ends the run without a result (endWithoutFiniteResult,
// samplingConverged false).
// account (when given): the verdict of unbackedEstimate (samplingSupport.h) on its failing and
// surviving samples, on the side that decides beta (failing samples whose weights are all 0 are no
// evidence of failure), with the standard error of the weights themselves; one sample has none.
void performImportanceSampling(ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index,
                               RealVector x, RealVector alpha, double& beta, bool& samplingConverged,
                               MethodAccount* account = nullptr);

} // namespace probabilistic
