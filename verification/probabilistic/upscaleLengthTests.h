#pragma once
// Tests of the length effect: from the reliability of one cross section to that of a dike section
// of given length, for beta alone and for a design point with its alphas.

namespace suites_probabilistic {

// The suite: registers the 15 tests of this module.
void allUpscaleLengthTests();

// Reference beta of a section by the series
//   pf = max(1 - p*(1 + S), q),  S = sum_i c_i*sqrt(1 - rho)*exp(-i*beta^2/(2*t_i))/sqrt(t_i),
//   t_i = 1 + (i - 1)*rho,  c_i = -c_(i-1)*f/i (c_0 = 1),  f = max(L - b, 0)/(pi*sqrt(2))/correlationLength,
// summed for i = 1 .. 1001 until a term is below 1e-30; betaOut = betaFromQ(pf), whose error code
// is asserted.
void analyticUpscaledBeta(double beta, double L, double b, double rho, double correlationLength, double& betaOut);

} // namespace suites_probabilistic
