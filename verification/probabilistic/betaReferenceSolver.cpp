#include "verification/probabilistic/betaReferenceSolver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <quadmath.h>

#include "probabilistic/betaConversions.h"
#include "verification/probabilistic/goldenSectionMinimisation.h"

namespace suites_probabilistic {

namespace {

// The target log10 value of the running call of each solver (overwritten at every call).
struct SolverState {
  std::array<double, 1> target{};
  std::array<__float128, 1> targetQuad{};
};
SolverState solverState;

} // namespace

double betaMisfit(double beta, std::span<const double> target) {
  double pb = 0.0;
  double qb = 0.0;
  probabilistic::PQFromBeta(beta, pb, qb);
  const double difference = std::log10(qb) - target[0];
  return difference * difference;
}

__float128 betaMisfitQuad(__float128 beta, std::span<const __float128> target) {
  __float128 pb = 0;
  __float128 qb = 0;
  probabilistic::PQFromBetaQuad(beta, pb, qb);
  const __float128 difference = log10q(qb) - target[0];
  return difference * difference;
}

// 1. d = max(min(p, q), 1e-300).
// 2. d within 1e-25 of 0.5: beta = 0.
// 3. target = log10(d).
// 4. Start value s = sqrt(-2 ln(5 d)) for d < 0.15, else 1.464795 - 2.92959 d.
// 5. Golden-section search from the abscissae 0, 38.39 and s (s is the third, not the middle).
// 6. beta negated when q > p.
void betaFromPQmin(double p, double q, double& beta) {
  const double d = std::max(std::min(p, q), 1e-300);
  if (std::fabs(d - 0.5) <= 1e-25) {
    beta = 0.0;
    return;
  }
  solverState.target[0] = std::log10(d);
  double start;
  if (d < 0.15) {
    start = std::sqrt(-2.0 * std::log(5.0 * std::max(d, 1e-300)));
  } else {
    start = 1.464795 - 2.92959 * d;
  }
  double misfit = 0.0;
  goldenSectionSearch(betaMisfit, 0.0, 38.39, start, 1e-20, beta, misfit, solverState.target);
  if (q > p) beta = -beta;
}

void betaFromPQminQuad(__float128 p, __float128 q, __float128& beta) {
  const __float128 d = std::max(std::min(p, q), 1e-300Q);
  if (fabsq(d - 0.5Q) <= 1e-25Q) {
    beta = 0;
    return;
  }
  solverState.targetQuad[0] = log10q(d);
  __float128 start;
  if (d < 0.15Q) {
    start = sqrtq(-2.0Q * logq(5.0Q * std::max(d, 1e-300Q)));
  } else {
    start = 1.464795Q - 2.92959Q * d;
  }
  __float128 misfit = 0;
  goldenSectionSearchQuad(betaMisfitQuad, 0.0Q, 38.39Q, start, 1e-20Q, beta, misfit,
                          solverState.targetQuad);
  if (q > p) beta = -beta;
}

} // namespace suites_probabilistic
