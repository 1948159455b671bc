#pragma once
// The regularised upper incomplete gamma function Q(a, x) = Gamma(a, x)/Gamma(a). Directional
// sampling needs Q(n/2, r^2/2): the probability that a standard-normal point in n dimensions lies
// farther from the origin than r.
//
// Q comes from a power series (x < a + 1) or a continued fraction evaluated with Lentz's method
// (x >= a + 1), ln Gamma from the six-term Lanczos approximation, as in the incomplete-gamma
// routines of Numerical Recipes (second edition). Failures are warnings and never stop the
// computation: the value computed so far is returned.
//
// No state: safe to call from several threads at once.

namespace probabilistic {

// Q(a, x). Warning "Error in Dgammq" when x < 0 or a <= 0 (the computation goes on).
double Dgammq(double a, double x);
// Both tails from one evaluation, each accurate where it is small: p := P(a, x), q := Q(a, x). Below
// x = a + 1 the series gives p and q := 1 - p, from there the continued fraction gives q and
// p := 1 - q; Dgammq is the q of the same evaluation. x = 0 gives p = 0 and q = 1 exactly, without the
// series' warning (no probability lies within a radius of 0); other arguments as Dgammq.
void incompleteGammaTails(double a, double x, double& p, double& q);
// gamser := P(a, x) = 1 - Q(a, x) by the series, gln := ln Gamma(a). x <= 0 gives gamser 0 and the
// warning "Error in DGser"; so do 100 terms without convergence (the value is still used).
void DGser(double& gamser, double a, double x, double& gln);
// gammcf := Q(a, x) by the continued fraction, gln := ln Gamma(a). 100 iterations without
// convergence give the warning "Error in DGcf" (the value is still used).
void DGcf(double& gammcf, double a, double x, double& gln);
// ln Gamma(a) for a > 0.
double logGamma(double a);

} // namespace probabilistic
