#pragma once
// A second, independent way from a probability to the reliability index beta, against which the
// tests check the kernel's betaFromQ and betaFromQQuad: a golden-section minimisation of
//     (log10(q(beta)) - log10(min(p, q)))^2
// over beta in [0, 38.39], with q(beta) the exceedance probability of the kernel's PQFromBeta
// (PQFromBetaQuad in 16 bytes). Test-side code only; not re-entrant (the target is module
// state).

#include <span>

namespace suites_probabilistic {

// |beta| is the beta whose exceedance probability equals the smaller of p and q (for a smaller
// probability above about 1e-223); beta is negative when q is the larger of the two.
void betaFromPQmin(double p, double q, double& beta);
void betaFromPQminQuad(__float128 p, __float128 q, __float128& beta);

// The objective: (log10(q of PQFromBeta(beta)) - target(1))^2.
double betaMisfit(double beta, std::span<const double> target);
__float128 betaMisfitQuad(__float128 beta, std::span<const __float128> target);

} // namespace suites_probabilistic
