// The exact index of a system of equally correlated elements (probabilistic/tools/equicorrelatedSystem.h),
// the oracle of the accuracy of a list's combination, against what holds without it:
// one element is its own system; the integral at a correlation of 1e-12 agrees with the product of
// independent elements; two elements agree with the bivariate normal (Simpson's rule over the
// conditional tail); and the bound the oracle gives covers each difference.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "probabilistic/tools/equicorrelatedSystem.h"
#include "probabilisticTestSupport.h"

namespace {

using equicorrelatedSystem::Quad;

double tail(double x) { return 0.5 * std::erfc(x / std::sqrt(2.0)); }

// The index of a failure probability p by bisection on the exact tail.
double indexOf(double p) {
  double lo = -40.0, hi = 40.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2.0;
    (tail(mid) > p ? lo : hi) = mid;
  }
  return (lo + hi) / 2.0;
}

} // namespace

TEST(EquicorrelatedSystem, OneElementIsItsOwnSystemOnBothSides) {
  for (const double rho : {0.0, 0.3, 0.9, 0.99}) {
    for (const double beta : {-8.0, -2.5, 0.0, 1.0, 3.0, 8.0}) {
      const auto series = equicorrelatedSystem::series({beta}, rho);
      const auto parallel = equicorrelatedSystem::parallel({beta}, rho);
      EXPECT_NEAR(static_cast<double>(series.beta), beta, 1e-12) << rho;
      EXPECT_NEAR(static_cast<double>(parallel.beta), beta, 1e-12) << rho;
      EXPECT_LT(static_cast<double>(series.bound), 1e-12) << beta << ", " << rho;
    }
  }
}

// Independent elements: the integral at rho 1e-12 against the product, 1 - prod Phi(beta_i), from
// both tails in 16-byte reals; two elements against the bivariate normal: P(OR) = qU + qV - qU P(V | U).
TEST(EquicorrelatedSystem, IndependentAndTwoElementsAgreeWithTheirClosedForms) {
  const std::vector<std::vector<double>> lists = {{3.0, 2.5}, {3.0, 2.5, 2.0}, {-1.0, 0.5, 4.0, 6.0}, {8.0, 8.0}};
  for (const auto& betas : lists) {
    Quad logSurvival = 0.0Q;
    for (const double b : betas) logSurvival += equicorrelatedSystem::logNonExceedance(b);
    const Quad failure = -expm1q(logSurvival);
    const double closed = static_cast<double>(
        failure <= expq(logSurvival) ? equicorrelatedSystem::indexOfLogTail(logq(failure))
                                     : -equicorrelatedSystem::indexOfLogTail(logSurvival));
    const auto integral = equicorrelatedSystem::series(betas, 1e-12);
    EXPECT_NEAR(static_cast<double>(integral.beta), closed, 1e-10 + static_cast<double>(integral.bound))
        << betas.size() << " elements from " << betas[0];
  }
  for (const double rho : {0.3, 0.7, 0.9}) {
    for (const auto& [b1, b2] : {std::pair(3.0, 2.5), std::pair(2.0, 2.0), std::pair(1.0, 4.0)}) {
      const double u = std::max(b1, b2), v = std::min(b1, b2);
      const double either = tail(u) + tail(v) - tail(u) * probabilistic::testing::conditionalBySimpson(v, u, rho);
      const auto integral = equicorrelatedSystem::series({b1, b2}, rho);
      // Simpson's rule over 40 000 steps in 8-byte reals: about 1e-9 of the index.
      EXPECT_NEAR(static_cast<double>(integral.beta), indexOf(either), 1e-8) << b1 << ", " << b2 << ", " << rho;
      EXPECT_LT(static_cast<double>(integral.bound), 1e-12);
    }
  }
}
