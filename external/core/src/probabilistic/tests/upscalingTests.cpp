// Upscaling in time and over length: the worked examples and the limiting cases.

#include "probabilistic/upscaling.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "probabilistic/betaConversions.h"
#include "probabilisticTestSupport.h"

using namespace probabilistic;
using platform::Array;

TEST(Upscaling, IntegrateEqualElements) {
  struct Case {
    double beta, rho, N, expected, tolerance;
  } cases[] = {
      {5.0, 0.5, 10.0, 4.53867302110549, 1e-10},
      {5.0, 0.999999, 10.0, 4.99831035858526, 1e-10},
      {5.0, 0.999999, 1000.0, 4.99818297653481, 1e-10},
      // Without correlation: the index of 1 - Phi(5)^10, up to the rectangle sum of the density.
      {5.0, 0.0, 10.0, probabilistic::testing::indexFromQ(1.0 - std::pow(PFromBeta(5.0), 10.0)), 1e-6},
  };
  for (const auto& c : cases) {
    double betaN = 0.0;
    integrateEqualElements(c.beta, c.rho, c.N, betaN);
    EXPECT_NEAR(betaN, c.expected, c.tolerance) << c.rho << " " << c.N;
  }
  double betaN = 0.0;
  integrateEqualElements(3.0, 0.5, 1.0, betaN);
  EXPECT_LE(betaN, 3.0) << "never above beta";
  EXPECT_NEAR(betaN, 3.0, 1e-4);
}

// Upscaling in time and over length forms a series of one element (blocks, cross sections): never
// safer than the element, whatever the index, the number of blocks, the length or the
// correlations, the floors of the probabilities included. Random cases of both branches of each
// (correlation 0.001 and below: the Hohenbichler estimate; above: the integral).
TEST(Upscaling, ASeriesOfOneElementIsNeverSaferThanTheElement) {
  const double floorBeta = probabilistic::testing::indexFromQ(1e-300);
  std::mt19937 generator(87);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double special[] = {-floorBeta, floorBeta, -10.0, -8.3, 0.0, 2.5725, 8.3, 10.0};
  int violations = 0, cases = 0;
  std::string first;
  for (int c = 0; c < 400; ++c) {
    const double beta = c % 3 == 0 ? special[c / 3 % 8] : -12.0 + 24.0 * unit(generator);
    const int n = 1 + c % 4;
    Array<double> alpha(n), rho(n), dX(n);
    double length = 0.0;
    for (int i = 1; i <= n; ++i) {
      alpha(i) = 2.0 * unit(generator) - 1.0;
      length += alpha(i) * alpha(i);
      const double r = unit(generator);
      rho(i) = r < 0.3 ? 0.0 : r < 0.4 ? 0.0005 : r < 0.5 ? 1.0 : unit(generator);
      dX(i) = 10.0 + 1000.0 * unit(generator);
    }
    for (int i = 1; i <= n; ++i) alpha(i) /= std::sqrt(length);
    const double N = c % 5 == 0 ? 1.0 : 1.0 + 100.0 * unit(generator);
    Array<double> a = alpha;
    double upscaled = beta;
    upscaleInTime(N, upscaled, a, rho);
    ++cases;
    if (!(upscaled <= beta) && violations++ == 0) {
      first = "in time, beta " + std::to_string(beta) + ", N " + std::to_string(N) + ": " + std::to_string(upscaled);
    }
    Array<double> alphaOut(n);
    double section = 0.0;
    const double covered = c % 4 == 0 ? 1e6 : 0.0;  // the whole section covered: its cross section alone
    upscaleLength(beta, alpha, rho, dX, 2000.0 * unit(generator), section, alphaOut, c % 2 == 0 ? &covered : nullptr);
    ++cases;
    if (!(section <= beta) && violations++ == 0) {
      first = "over length, beta " + std::to_string(beta) + ": " + std::to_string(section);
    }
  }
  EXPECT_EQ(violations, 0) << "of " << cases << "; the first: " << first;
}

TEST(Upscaling, InTimeLimitingCorrelations) {
  const Array<double> equal(5, 1.0 / std::sqrt(5.0));
  // Fully correlated blocks: alphas unchanged, beta nearly so.
  Array<double> alpha = equal;
  double beta = 3.5;
  upscaleInTime(10.0, beta, alpha, Array<double>(5, 1.0));
  EXPECT_NEAR(beta, 3.498, 5e-4);
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(alpha(i), equal(i), 1e-9);

  // Independent blocks: within 0.001 of N independent elements, alphas unchanged.
  alpha = equal;
  beta = 3.5;
  upscaleInTime(10.0, beta, alpha, Array<double>(5, 0.0));
  EXPECT_NEAR(beta, probabilistic::testing::indexFromQ(1.0 - std::pow(1.0 - QFromBeta(3.5), 10.0)), 1e-3);
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(alpha(i), equal(i), 1e-9);

  // One block returns beta in both branches.
  for (double rhoT : {0.0, 0.5}) {
    alpha = equal;
    beta = 3.5;
    upscaleInTime(1.0, beta, alpha, Array<double>(5, rhoT));
    EXPECT_NEAR(beta, 3.5, 1e-4) << rhoT;
  }
}

TEST(Upscaling, ToLargestBlockSteps) {
  const Array<double> alpha{0.0, 0.6, 0.0, 0.8, 0.0}, rhoT(5, 0.0);
  Array<double> alphaOut(5), durationsOut(5);
  double betaOut = 0.0;
  // Three steps: 1 -> 2, 2 -> 10, 10 -> 20; close to the 2.830 of ten independent blocks.
  upscaleToLargestBlock(3.5, alpha, rhoT, Array<double>{20.0, 2.0, 1.0, 2.0, 10.0}, 20.0, betaOut, alphaOut,
                        durationsOut);
  EXPECT_NEAR(betaOut, 2.829, 5e-4);
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(alphaOut(i), alpha(i), 1e-9) << i;
  EXPECT_EQ(durationsOut, Array<double>(5, 20.0));

  // Durations 1, 2, 4 with target 4: two steps of N = 2.
  const Array<double> three(3, 1.0 / std::sqrt(3.0));
  Array<double> a3(3), d3(3);
  upscaleToLargestBlock(3.5, three, Array<double>(3, 0.5), Array<double>{1.0, 2.0, 4.0}, 4.0, betaOut, a3, d3);
  EXPECT_EQ(d3, Array<double>(3, 4.0));
  EXPECT_LT(betaOut, 3.5);

  // Nothing below the target: unchanged.
  upscaleToLargestBlock(3.5, three, Array<double>(3, 0.5), Array<double>{4.0, 5.0, 6.0}, 4.0, betaOut, a3, d3);
  EXPECT_EQ(betaOut, 3.5);
  EXPECT_EQ(a3, three);
  EXPECT_EQ(d3, (Array<double>{4.0, 5.0, 6.0}));
}

TEST(Upscaling, LengthBetaOnlyWorkedExamples) {
  const double deltaL = 125.0 * std::sqrt(M_PI) / (5.0 * std::sqrt(0.2));
  EXPECT_NEAR(deltaL, 99.08318244015028, 1e-11);
  struct Case {
    double covered, rhoZ, expected;
  } cases[] = {
      {200.0, 0.8, 4.91884586039415},
      {50.0, 0.8, 4.78213393820823},
      {0.0, 0.8, 4.75204243141812},
      {0.0, 0.00100001, 4.61539110017523},  // integration branch
      {0.0, 0.00099999, 4.62158580512824},  // Hohenbichler branch
  };
  for (const auto& c : cases) {
    // The independent length of each case follows from its own rhoZ.
    const double independentLength = 125.0 * std::sqrt(M_PI) / (5.0 * std::sqrt(1.0 - c.rhoZ));
    double betaOut = 0.0;
    upscaleLengthBetaOnly(5.0, 250.0, c.covered, c.rhoZ, 125.0, independentLength, betaOut);
    EXPECT_NEAR(betaOut, c.expected, 1e-6) << c.covered << " " << c.rhoZ;
  }
}

TEST(Upscaling, LengthWithAlphas) {
  const Array<double> alpha{0.0, 0.6, 0.0, -0.8, 0.0}, rhoX(5, 0.8), dX(5, 200.0);
  Array<double> alphaOut(5);
  double betaOut = 0.0;
  const double none = 0.0;
  upscaleLength(5.0, alpha, rhoX, dX, 250.0, betaOut, alphaOut, &none);
  EXPECT_NEAR(betaOut, 4.81302677168403, 1e-6);
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(alphaOut(i), alpha(i), 1e-12) << i;
  upscaleLength(5.0, alpha, rhoX, dX, 250.0, betaOut, alphaOut);
  EXPECT_NEAR(betaOut, 4.9095681721113, 1e-6);

  // No length, or (nearly) full correlation along the section: unchanged.
  upscaleLength(5.0, alpha, rhoX, dX, 0.0, betaOut, alphaOut);
  EXPECT_EQ(betaOut, 5.0);
  upscaleLength(5.0, alpha, Array<double>(5, 1.0), dX, 250.0, betaOut, alphaOut);
  EXPECT_EQ(betaOut, 5.0);
  EXPECT_EQ(alphaOut, alpha);

  // The whole section covered: beta again, up to the integration.
  const double all = 250.0;
  upscaleLength(5.0, alpha, rhoX, dX, 250.0, betaOut, alphaOut, &all);
  EXPECT_NEAR(betaOut, 5.0, 1e-6);
}

// upscaleLength gives, to the last bit, the section index of its equivalent quantities formed in
// this order: rhoZ = sum of alpha^2 * rhoX; S = sum of (1 - rhoX) * (alpha^2) / (dX^2),
// the square formed before the product; dZ = sqrt((1 - rhoZ) / S); deltaL from dZ. Formed as
// ((1 - rhoX) * alpha) * alpha instead, S rounds differently in every case: in the worked example
// and the second (correlated 0.7 along alphas 0.28 and 0.96) the index happens to come out the same,
// in the third it moves by one bit.
TEST(Upscaling, LengthEquivalentQuantitiesInTheirFixedOrder) {
  struct Case {
    double rhoX, alpha2, alpha4;
    bool orderShowsInTheIndex;
  } cases[] = {{0.8, 0.6, -0.8, false}, {0.7, 0.28, 0.96, false}, {0.51, 0.6, -0.8, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rhoX);
    const Array<double> alpha{0.0, c.alpha2, 0.0, c.alpha4, 0.0}, rhoX(5, c.rhoX), dX(5, 200.0);
    const auto independentLength = [&](double rhoZ, double dZ) {
      return std::max(std::min(dZ / 5.0 * 1.7724538509055159 / std::sqrt(1.0 - rhoZ), 250.0), 0.01);
    };
    double rhoZ = 0.0;
    double S = 0.0;
    double SOtherOrder = 0.0;
    for (int i = 1; i <= 5; ++i) {
      rhoZ = rhoZ + alpha(i) * alpha(i) * rhoX(i);
      S = S + (1.0 - rhoX(i)) * (alpha(i) * alpha(i)) / (dX(i) * dX(i));
      SOtherOrder = SOtherOrder + (1.0 - rhoX(i)) * alpha(i) * alpha(i) / (dX(i) * dX(i));
    }
    EXPECT_NE(S, SOtherOrder);
    const double dZ = std::sqrt((1.0 - rhoZ) / S);
    const double deltaL = independentLength(rhoZ, dZ);

    Array<double> alphaOut(5);
    double betaOut = 0.0;
    double expected = 0.0;
    const double none = 0.0;
    upscaleLengthBetaOnly(5.0, 250.0, 0.0, rhoZ, dZ, deltaL, expected);
    upscaleLength(5.0, alpha, rhoX, dX, 250.0, betaOut, alphaOut, &none);
    EXPECT_EQ(betaOut, expected) << "covered length 0";
    upscaleLengthBetaOnly(5.0, 250.0, deltaL, rhoZ, dZ, deltaL, expected);
    upscaleLength(5.0, alpha, rhoX, dX, 250.0, betaOut, alphaOut);
    EXPECT_EQ(betaOut, expected) << "covered length deltaL";

    // The other order's index, to show that this case tells the orders apart.
    const double dZOther = std::sqrt((1.0 - rhoZ) / SOtherOrder);
    const double deltaLOther = independentLength(rhoZ, dZOther);
    double other = 0.0;
    upscaleLengthBetaOnly(5.0, 250.0, deltaLOther, rhoZ, dZOther, deltaLOther, other);
    EXPECT_EQ(other != expected, c.orderShowsInTheIndex);
  }
}

// The steps of upscaleToLargestBlock end only when each raises the shortest durations. A target
// that is not a finite number (a NaN target was never reached: the routine ran for ever), or a
// duration that is not a positive finite number, is a fatal error; the routine returns at once
// with a NaN index and the alphas and durations it was given.
TEST(Upscaling, ToLargestBlockRefusesDurationsThatCannotBeReached) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Array<double> alpha{0.6, 0.8}, rhoT(2, 0.5);
  struct Case {
    double d1, d2, target;
    std::string message;
  } cases[] = {
      {1.0, 2.0, nan,
       "Fatal error: Target duration of the upscaling in time is not a finite number:                    NaN"},
      {1.0, 2.0, inf,
       "Fatal error: Target duration of the upscaling in time is not a finite number:               Infinity"},
      {1.0, nan, 4.0,
       "Fatal error: Block duration of the upscaling in time is not a positive finite number:                    NaN"},
      {0.0, 2.0, 4.0,
       "Fatal error: Block duration of the upscaling in time is not a positive finite number:      0.00000000000"},
      {1.0, -2.0, 4.0,
       "Fatal error: Block duration of the upscaling in time is not a positive finite number:     -2.00000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Array<double> durations{c.d1, c.d2};
    Array<double> alphaOut(2, -9.0), durationsOut(2, -9.0);
    double betaOut = 0.0;
    const auto outcome = probabilistic::testing::expectingFatalError(
        [&] { upscaleToLargestBlock(3.5, alpha, rhoT, durations, c.target, betaOut, alphaOut, durationsOut); });
    EXPECT_TRUE(outcome.occurred);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_TRUE(std::isnan(betaOut));
    EXPECT_EQ(alphaOut, alpha);
    EXPECT_EQ(durationsOut(1), c.d1);
    EXPECT_TRUE(durationsOut(2) == c.d2 || (std::isnan(c.d2) && std::isnan(durationsOut(2))));
  }
}

namespace {

// The failure probability of a series of N equal blocks of index beta whose common component has
// the correlation rho, from the model of the time upscaling with the kernel's normal tail: above
// rho 0.001 the integral over the common component u of (1 - (1 - Q(z))^N) phi(u),
// z = (beta - sqrt(rho) u) / sqrt(1 - rho), here by Simpson's rule (h = 0.002 over [-20, 20]);
// otherwise the first-order estimate of nearly independent blocks, q + (N - 1) (q - q^2), at most 1.
double seriesProbability(double beta, double rho, double N) {
  if (rho <= 0.001) {
    const double q = QFromBeta(beta);
    return std::min(q + (N - 1.0) * (q - q * q), 1.0);
  }
  const int intervals = 20000;
  const double h = 40.0 / intervals;
  double sum = 0.0;
  for (int k = 0; k <= intervals; ++k) {
    const double u = -20.0 + h * k;
    const double z = (beta - std::sqrt(rho) * u) / std::sqrt(1.0 - rho);
    // 1 - (1 - Q(z))^N without losing the Q(z) that 1 - Q(z) rounds away (beyond z 8.3 the power of
    // Phi(z) is 1 for every N, and the series of ten blocks of 20 came out safer than one block).
    const double q = QFromBeta(z);
    const double f = (q == 0.0 ? 0.0 : -std::expm1(N * std::log1p(-q))) * std::exp(-u * u / 2.0) / std::sqrt(2.0 * M_PI);
    sum += f * (k == 0 || k == intervals ? 1.0 : k % 2 == 1 ? 4.0 : 2.0);
  }
  return sum * h / 3.0;
}

bool sameVector(const Array<double>& a, const Array<double>& b, double tolerance) {
  for (std::ptrdiff_t i = 1; i <= a.size(); ++i) {
    if (!(std::fabs(a(i) - b(i)) <= tolerance)) return false;
  }
  return true;
}

// The alphas are formed from the index betaOut and the index of the shifted design point, beta -
// 0.01 sqrt(rhoZ): both lie at the floor of one side where betaOut lies at the floor of the failing
// side (the shifted series fails at least as often), or where beta lies more than 0.01 beyond the
// floor of the safe side.
bool bothAtTheFloor(double beta, double betaOut) {
  const double floor = betaOfProbabilityFloor();
  return betaOut <= -floor * (1.0 - 1e-9) || beta > floor + 0.01;
}

std::string vectorText(const Array<double>& a) {
  std::string text;
  for (double v : a) text += " " + std::to_string(v);
  return text;
}

}  // namespace

// A design point upscaled in time keeps its variables: an alpha where the design point has none
// (a position of no variable, or a variable that does not move the index) stays 0, the alphas keep
// unit length, and where every variable of the design point has the same correlation in time the
// design point's alphas come back. Where the series' index and that of the shifted design point lie
// at the floor of one side of the probabilities, the index's response measures nothing and the
// design point's alphas come back too. Generated: two stochastic variables (alphas in four directions) among four positions, the
// time correlations 0, 0.5, 1 or a block as long as the period ('Constant') for each, ten blocks,
// betas from -1000 to 1000 across both floors. The index is that of the series' probability in
// closed form, where the tail tells the probability apart from 0 and 1.
TEST(Upscaling, AnUpscaledDesignPointKeepsItsVariables) {
  const double floor = betaOfProbabilityFloor();
  const double betas[] = {-1e3, -40.0, -floor, -20.0, -10.0, -5.0, -1.0, 0.5, 1.0, 3.0, 5.0, 20.0, floor, 40.0, 1e3};
  constexpr double constant = -1.0;  // a block as long as the calculation period
  const double correlations[] = {0.0, 0.5, 1.0, constant};
  const double angles[] = {0.1, 0.6, 1.2, 2.5};  // radians: both signs, one alpha near 0.1
  const double period = 10.0;
  int cases = 0;
  for (const double angle : angles) {
    const Array<double> alpha{0.0, std::cos(angle), 0.0, std::sin(angle)};
    for (const double r2 : correlations) {
      for (const double r4 : correlations) {
        const Array<double> rhoT{0.3, r2 == constant ? 1.0 : r2, 0.7, r4 == constant ? 1.0 : r4};
        const Array<double> durations{1.0, r2 == constant ? period : 1.0, 1.0, r4 == constant ? period : 1.0};
        // The correlation of each variable over the blocks of the step: 1 for a block as long as
        // the period, whatever its rhoT.
        const double c2 = r2 == constant ? 1.0 : r2;
        const double c4 = r4 == constant ? 1.0 : r4;
        const double rhoZ = std::max(std::min(alpha(2) * alpha(2) * c2 + alpha(4) * alpha(4) * c4, 0.9999999999), 1e-10);
        const bool oneCorrelation = c2 == c4;
        for (const double beta : betas) {
          ++cases;
          const std::string what = "angle " + std::to_string(angle) + ", rhoT " + std::to_string(r2) + " and " +
                                   std::to_string(r4) + ", beta " + std::to_string(beta);
          SCOPED_TRACE(what);
          Array<double> alphaOut(4, -9.0), durationsOut(4);
          double betaOut = 0.0;
          upscaleToLargestBlock(beta, alpha, rhoT, durations, period, betaOut, alphaOut, durationsOut);
          ASSERT_TRUE(std::isfinite(betaOut));
          EXPECT_EQ(alphaOut(1), 0.0) << vectorText(alphaOut);
          EXPECT_EQ(alphaOut(3), 0.0) << vectorText(alphaOut);
          EXPECT_NEAR(alphaOut(2) * alphaOut(2) + alphaOut(4) * alphaOut(4), 1.0, 1e-12) << vectorText(alphaOut);
          if (oneCorrelation || bothAtTheFloor(beta, betaOut)) {
            EXPECT_TRUE(sameVector(alphaOut, alpha, 1e-12)) << vectorText(alphaOut) << " where the design point has"
                                                            << vectorText(alpha);
          }
          double pf = seriesProbability(beta, rhoZ, period);
          if (pf > 1e-290 && pf < 1.0 - 1e-9) {
            double expected = probabilistic::testing::indexFromQ(pf);
            if (rhoZ > 0.001) expected = std::min(expected, beta);
            EXPECT_NEAR(betaOut, expected, 0.01) << "the series' probability " << pf;
          } else {
            // Beyond what the tail tells apart: the side of the closed form.
            EXPECT_EQ(betaOut < 0.0, pf > 0.5) << betaOut;
          }
        }
      }
    }
  }
  EXPECT_EQ(cases, 4 * 4 * 4 * 15);
}

// The same over a section's length: positions without an alpha stay 0, the alphas keep unit
// length, and they come back where both variables have the same correlation along the section and
// the same correlation length (0: no decaying part; 200; 1e9, so long that over the independent
// length of a failing section nothing decays), or where the section index and the shifted index lie
// at the floor of one side (a section that always fails; one that never does).
TEST(Upscaling, AnUpscaledSectionKeepsItsVariables) {
  const double floor = betaOfProbabilityFloor();
  const double betas[] = {-1e3, -floor, -10.0, -3.0, 3.0, 10.0, floor, 1e3};
  const double lengths[] = {0.0, 200.0, 1e9};
  int cases = 0;
  for (const double angle : {0.6, 2.5}) {
    const Array<double> alpha{0.0, std::cos(angle), 0.0, std::sin(angle)};
    for (const double rhoX : {0.0, 0.5, 0.9}) {
      for (const double dX2 : lengths) {
        for (const double dX4 : lengths) {
          for (const double beta : betas) {
            ++cases;
            SCOPED_TRACE("angle " + std::to_string(angle) + ", rhoX " + std::to_string(rhoX) + ", dX " +
                         std::to_string(dX2) + " and " + std::to_string(dX4) + ", beta " + std::to_string(beta));
            Array<double> alphaOut(4, -9.0);
            double betaOut = 0.0;
            upscaleLength(beta, alpha, Array<double>(4, rhoX), Array<double>{0.0, dX2, 0.0, dX4}, 1000.0, betaOut,
                          alphaOut);
            ASSERT_TRUE(std::isfinite(betaOut));
            EXPECT_EQ(alphaOut(1), 0.0) << vectorText(alphaOut);
            EXPECT_EQ(alphaOut(3), 0.0) << vectorText(alphaOut);
            EXPECT_NEAR(alphaOut(2) * alphaOut(2) + alphaOut(4) * alphaOut(4), 1.0, 1e-12) << vectorText(alphaOut);
            if (dX2 == dX4 || bothAtTheFloor(beta, betaOut)) {
              EXPECT_TRUE(sameVector(alphaOut, alpha, 1e-12)) << vectorText(alphaOut);
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(cases, 2 * 3 * 3 * 3 * 8);
}

// ---- The floors under upscaling -------------------------------------------------------------------
//
// An index at or beyond a floor (about 37.05 on the safe side, -37.05 on the failing side) stands for
// every index beyond it. A series of such an element with itself, over any number of blocks or any
// length, is the floor of its side with the element's own alphas: the q of the safe floor (1e-300)
// times 1e300 blocks is not a failure of its own, and a series of an element that always fails
// always fails, however far beyond the floor it was given (-50 is held at -37.05 as every index the
// kernel forms). Inside the floors the formulas hold, checked against the closed form of independent
// blocks or stretches, 1 - (1 - q)^n, computed soundly (as -expm1(n log1p(-q))).

namespace {

double safeFloor() { return probabilistic::testing::indexFromQ(1e-300); }
double failingFloor() { return probabilistic::testing::indexFromQ(1.0); }

// A readable and valid part of a test name for a number: 1e300, minus50, inf, floor, point5.
std::string nameOf(double x) {
  if (x == safeFloor()) return "floor";
  if (x == failingFloor()) return "minusFloor";
  if (std::isinf(x)) return x > 0 ? "inf" : "minusInf";
  std::string text = x < 0 ? "minus" : "";
  const double a = std::fabs(x);
  if (a >= 1e5) {
    text += "1e" + std::to_string(static_cast<int>(std::lround(std::log10(a))));
  } else if (a == std::floor(a)) {
    text += std::to_string(static_cast<long>(a));
  } else {
    std::string digits = std::to_string(a);
    digits.erase(digits.find_last_not_of('0') + 1);
    for (char& c : digits)
      if (c == '.') c = 'p';
    text += digits;
  }
  return text;
}

// The index of a series of n independent elements of index beta: 1 - (1 - q)^n, formed without
// losing the q that 1 - q rounds away.
double independentSeriesIndex(double beta, double n) {
  const double q = QFromBeta(beta);
  const double pf = q >= 1.0 ? 1.0 : -std::expm1(n * std::log1p(-q));
  return probabilistic::testing::indexFromQ(pf);
}

struct TimeFloorCase {
  double beta, N, rhoT1, rhoT2;
};

std::string timeFloorName(const ::testing::TestParamInfo<TimeFloorCase>& info) {
  const TimeFloorCase& c = info.param;
  return "beta_" + nameOf(c.beta) + "_N_" + nameOf(c.N) + "_rhoT_" + nameOf(c.rhoT1) + "_" + nameOf(c.rhoT2);
}

std::vector<TimeFloorCase> timeFloorCases() {
  std::vector<TimeFloorCase> cases;
  const double inf = std::numeric_limits<double>::infinity();
  // Correlations in time: the Hohenbichler branch (0), the integral (0.5; 0 and 1, whose
  // variables would move the alphas apart), blocks fully correlated (1).
  const std::pair<double, double> correlations[] = {{0.0, 0.0}, {0.5, 0.5}, {1.0, 1.0}, {0.0, 1.0}};
  for (double beta : {safeFloor(), 40.0, 1e3, failingFloor(), -40.0, -50.0})
    for (double N : {1.0, 1e10, 1e150, 1e300, 1e308, inf})
      for (const auto& [r1, r2] : correlations) cases.push_back({beta, N, r1, r2});
  return cases;
}

class TimeUpscalingAtAFloor : public ::testing::TestWithParam<TimeFloorCase> {};

// Upscaled by upscaleInTime and by upscaleToLargestBlock (blocks of 1 raised to N; an infinite N
// as blocks of 5e-324 in a period of 1, which the durations admit): the floor of the element's
// side, the alphas as given, and no fatal error.
TEST_P(TimeUpscalingAtAFloor, StaysAtTheFloorOfItsSideWithItsAlphas) {
  const TimeFloorCase& c = GetParam();
  const double expected = c.beta > 0.0 ? safeFloor() : failingFloor();
  const Array<double> alpha{0.6, 0.8}, rhoT{c.rhoT1, c.rhoT2};

  Array<double> a = alpha;
  double beta = c.beta;
  const auto inTime = probabilistic::testing::expectingFatalError([&] { upscaleInTime(c.N, beta, a, rhoT); });
  EXPECT_FALSE(inTime.occurred) << inTime.message;
  EXPECT_EQ(beta, expected) << "upscaleInTime";
  EXPECT_EQ(a, alpha) << "upscaleInTime";

  const bool finite = std::isfinite(c.N);
  const Array<double> durations(2, finite ? 1.0 : 5e-324);
  Array<double> alphaOut(2), durationsOut(2);
  double betaOut = 0.0;
  const auto toBlock = probabilistic::testing::expectingFatalError([&] {
    upscaleToLargestBlock(c.beta, alpha, rhoT, durations, finite ? c.N : 1.0, betaOut, alphaOut, durationsOut);
  });
  EXPECT_FALSE(toBlock.occurred) << toBlock.message;
  EXPECT_EQ(betaOut, expected) << "upscaleToLargestBlock";
  EXPECT_EQ(alphaOut, alpha) << "upscaleToLargestBlock";
}

INSTANTIATE_TEST_SUITE_P(Floors, TimeUpscalingAtAFloor, ::testing::ValuesIn(timeFloorCases()), timeFloorName);

// The other side of the boundary: indices inside the floors, independent blocks (the Hohenbichler
// branch), where n q is far from 1 on either side so that its first-order estimate and the closed
// form agree: the formula's index, not the floor. With the kernel's tail 37.0 has q = 1.3e-300:
// over 1e10, 1e150 or 1e296 blocks it fails with a probability of its own; 36.9, with q 50 times
// as large, over 1e300 blocks surely.
TEST(Upscaling, InTimeInsideTheFloorsTheIndexIsThatOfTheSeries) {
  struct Case {
    double beta, N;
  } cases[] = {{37.0, 1e10}, {37.0, 1e150}, {37.0, 1e296}, {36.9, 1e10}, {36.9, 1e150}, {36.9, 1e300},
               {20.0, 1e10}, {20.0, 1e150}, {5.0, 1e300},  {-5.0, 1e10}, {-36.9, 1e10}};
  for (const Case& c : cases) {
    SCOPED_TRACE("beta " + nameOf(c.beta) + ", N " + nameOf(c.N));
    const Array<double> alpha{0.6, 0.8}, rhoT(2, 0.0);
    Array<double> a = alpha;
    double beta = c.beta;
    upscaleInTime(c.N, beta, a, rhoT);
    const double expected = independentSeriesIndex(c.beta, c.N);
    EXPECT_NEAR(beta, expected, 0.01);
    EXPECT_LE(beta, c.beta);
    if (c.beta > 0.0) {
      EXPECT_LT(beta, safeFloor() - 0.05) << "inside the floor the blocks add failures";
    }
  }
}

// Correlated blocks (the integral over their common component) inside the floors, up to a period
// of 1e308 blocks and an infinite one: the index of the model's probability, each block's q kept
// where Phi rounds to 1 (the power of Phi(z) was 1 for every N there: beta 20 over 1e300 blocks
// correlated 0.5 stayed 20, where the series fails all but surely).
TEST(Upscaling, InTimeManyCorrelatedBlocksFailWithTheModelsProbability) {
  const double inf = std::numeric_limits<double>::infinity();
  int cases = 0;
  for (const double beta : {36.9, 20.0, 5.0, -5.0}) {
    for (const double N : {1e10, 1e150, 1e300, 1e308, inf}) {
      for (const double rho : {0.01, 0.5, 0.9}) {
        SCOPED_TRACE("beta " + nameOf(beta) + ", N " + nameOf(N) + ", rho " + nameOf(rho));
        // One variable, whose rhoT is the correlation of the blocks.
        Array<double> alpha{1.0};
        double upscaled = beta;
        const auto outcome =
            probabilistic::testing::expectingFatalError([&] { upscaleInTime(N, upscaled, alpha, Array<double>{rho}); });
        EXPECT_FALSE(outcome.occurred) << outcome.message;
        const double pf = seriesProbability(beta, rho, N);
        EXPECT_LE(upscaled, beta);
        if (pf > 1e-290 && pf < 1.0 - 1e-12) {
          EXPECT_NEAR(upscaled, std::min(probabilistic::testing::indexFromQ(pf), beta), 0.01)
              << "the model's probability " << pf;
        } else if (pf >= 1.0 - 1e-12) {
          EXPECT_LT(upscaled, -7.0) << "the model's probability " << pf;
        } else {
          EXPECT_GT(upscaled, 36.0) << "the model's probability " << pf;
        }
        ++cases;
      }
    }
  }
  EXPECT_EQ(cases, 4 * 5 * 3);
}

struct LengthFloorCase {
  double beta, length, rhoX, dX;
};

std::string lengthFloorName(const ::testing::TestParamInfo<LengthFloorCase>& info) {
  const LengthFloorCase& c = info.param;
  return "beta_" + nameOf(c.beta) + "_L_" + nameOf(c.length) + "_rhoX_" + nameOf(c.rhoX) + "_dX_" + nameOf(c.dX);
}

std::vector<LengthFloorCase> lengthFloorCases() {
  std::vector<LengthFloorCase> cases;
  for (double beta : {safeFloor(), 40.0, 1e3, failingFloor(), -40.0, -50.0})
    for (double length : {0.0, 1.0, 1e10, 1e150, 1e300, 1e308})
      for (double rhoX : {0.0, 0.5, 1.0})
        for (double dX : {0.01, 100.0}) cases.push_back({beta, length, rhoX, dX});
  return cases;
}

class LengthUpscalingAtAFloor : public ::testing::TestWithParam<LengthFloorCase> {};

// upscaleLength with and without a covered length, and upscaleLengthBetaOnly with the equivalent
// quantities of an independent length of dX: the floor of the element's side, the alphas as given,
// no fatal error. A length of 0, or stretches fully correlated, leave the design point as it is,
// held at the floor where it lies beyond.
TEST_P(LengthUpscalingAtAFloor, StaysAtTheFloorOfItsSideWithItsAlphas) {
  const LengthFloorCase& c = GetParam();
  const double expected = c.beta > 0.0 ? safeFloor() : failingFloor();
  const Array<double> alpha{0.6, 0.8}, rhoX(2, c.rhoX), dX(2, c.dX);
  const double none = 0.0;
  for (const double* covered : {static_cast<const double*>(nullptr), &none}) {
    SCOPED_TRACE(covered ? "covered length 0" : "covered length the independent length");
    Array<double> alphaOut(2, -9.0);
    double betaOut = 0.0;
    const auto outcome = probabilistic::testing::expectingFatalError(
        [&] { upscaleLength(c.beta, alpha, rhoX, dX, c.length, betaOut, alphaOut, covered); });
    EXPECT_FALSE(outcome.occurred) << outcome.message;
    EXPECT_EQ(betaOut, expected);
    EXPECT_EQ(alphaOut, alpha);
  }
  double betaOut = 0.0;
  const auto outcome = probabilistic::testing::expectingFatalError(
      [&] { upscaleLengthBetaOnly(c.beta, c.length, 0.0, std::min(c.rhoX, 0.99), c.dX, c.dX, betaOut); });
  EXPECT_FALSE(outcome.occurred) << outcome.message;
  EXPECT_EQ(betaOut, expected) << "upscaleLengthBetaOnly";
}

INSTANTIATE_TEST_SUITE_P(Floors, LengthUpscalingAtAFloor, ::testing::ValuesIn(lengthFloorCases()), lengthFloorName);

// Inside the floors over length: independent stretches (rhoZ 0, the Hohenbichler branch) of an
// independent length of 10 give the closed form of 1 + L / 10 stretches where n q is far from 1;
// the largest length, 1e308, over a correlation length so short that the factor of the integral
// overflows, gives a number (no "q = NaN"), never safer than the cross section, and the failing
// floor where the stretches are independent.
TEST(Upscaling, OverLengthInsideTheFloorsTheIndexIsThatOfTheSection) {
  struct Case {
    double beta, length;
  } closedForm[] = {{37.0, 1e10}, {37.0, 1e150}, {37.0, 1e297}, {36.9, 1e150}, {20.0, 1e10}, {5.0, 1e308}};
  for (const Case& c : closedForm) {
    SCOPED_TRACE("beta " + nameOf(c.beta) + ", L " + nameOf(c.length));
    double betaOut = 0.0;
    upscaleLengthBetaOnly(c.beta, c.length, 0.0, 0.0, 10.0, 10.0, betaOut);
    EXPECT_NEAR(betaOut, independentSeriesIndex(c.beta, 1.0 + c.length / 10.0), 0.01);
    if (c.beta > 0.0) {
      EXPECT_LT(betaOut, safeFloor() - 0.05) << "inside the floor the stretches add failures";
    }
  }
  for (double beta : {36.9, 20.0, 3.0, -3.0, -36.9}) {
    for (double rhoX : {0.0, 0.5}) {
      for (double dX : {1e-3, 100.0}) {
        SCOPED_TRACE("beta " + std::to_string(beta) + ", rhoX " + std::to_string(rhoX) + ", dX " + std::to_string(dX));
        const Array<double> alpha{0.6, 0.8}, rhoXs(2, rhoX), dXs(2, dX);
        Array<double> alphaOut(2);
        double betaOut = 0.0;
        const auto outcome = probabilistic::testing::expectingFatalError(
            [&] { upscaleLength(beta, alpha, rhoXs, dXs, 1e308, betaOut, alphaOut); });
        EXPECT_FALSE(outcome.occurred) << outcome.message;
        ASSERT_TRUE(std::isfinite(betaOut));
        EXPECT_LE(betaOut, beta);
        if (rhoX == 0.0) {
          EXPECT_EQ(betaOut, failingFloor());
        }
        EXPECT_NEAR(alphaOut(1) * alphaOut(1) + alphaOut(2) * alphaOut(2), 1.0, 1e-12);
      }
    }
  }
}

// Over length, the section's probability given the common component is 1 - p exp(-f exp(-z^2 / 2))
// (p = Phi(beta) of the cross section, f = L' / (sqrt(2) pi dZ)). Beyond beta 8.3
// p rounds to 1 and the difference was 0 wherever exp(-f ...) rounds to 1: a cross section of 20
// gave a section of 20 over 1000 m. The model's probability, here by Simpson's rule over [-30, 30]
// with q + (1 - exp(-f e)) formed by expm1, against upscaleLengthBetaOnly on both sides of 8.3;
// and the section is less safe than its cross section wherever a length remains.
TEST(Upscaling, OverLengthASafeCrossSectionStillHasItsLengthEffect) {
  const auto sectionProbability = [](double beta, double rhoZ, double f) {
    const double q = QFromBeta(beta);
    const int intervals = 60000;
    const double h = 60.0 / intervals;
    double sum = 0.0;
    for (int k = 0; k <= intervals; ++k) {
      const double u = -30.0 + h * k;
      const double z = (beta - std::sqrt(rhoZ) * u) / std::sqrt(1.0 - rhoZ);
      const double fe = f * std::exp(-z * z / 2.0);
      const double fails = std::min(q - std::expm1(-fe) * (1.0 - q), 1.0);
      sum += fails * std::exp(-u * u / 2.0) / std::sqrt(2.0 * M_PI) * (k == 0 || k == intervals ? 1.0 : k % 2 == 1 ? 4.0 : 2.0);
    }
    return std::max(sum * h / 3.0, q);
  };
  int cases = 0;
  for (const double beta : {5.0, 8.0, 9.0, 12.0, 20.0, 30.0}) {
    for (const double length : {1e3, 1e10, 1e100}) {
      for (const double rhoZ : {0.2, 0.5, 0.8}) {
        SCOPED_TRACE("beta " + nameOf(beta) + ", L " + nameOf(length) + ", rhoZ " + nameOf(rhoZ));
        const double dZ = 200.0;
        double betaOut = 0.0;
        upscaleLengthBetaOnly(beta, length, 0.0, rhoZ, dZ, 100.0, betaOut);
        const double pf = sectionProbability(beta, rhoZ, length / 4.442882938158366 / dZ);
        if (pf < 1.0 - 1e-12) {
          EXPECT_NEAR(betaOut, probabilistic::testing::indexFromQ(pf), 0.01) << "the model's probability " << pf;
        } else {
          EXPECT_LT(betaOut, -7.0) << "the model's probability " << pf;
        }
        EXPECT_LT(betaOut, beta - 0.01) << "the length adds failures";
        ++cases;
      }
    }
  }
  EXPECT_EQ(cases, 6 * 3 * 3);
}

// A series of one element is held within the one bound of the combination of elements on both
// sides, whatever the branch: integrateEqualElements (the integral alone) of an element beyond the
// failing floor is that floor, not the element's -50; beyond the safe floor the safe floor.
TEST(Upscaling, IntegrateEqualElementsIsHeldAtTheFloors) {
  struct Case {
    double beta, rho, N, expected;
  } cases[] = {
      {-50.0, 0.5, 10.0, failingFloor()}, {-40.0, 0.999999, 1e10, failingFloor()},
      {failingFloor(), 0.5, 1.0, failingFloor()}, {50.0, 0.5, 1e300, safeFloor()},
      {safeFloor(), 0.0, 1e300, safeFloor()}, {safeFloor(), 0.5, 1e150, safeFloor()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("beta " + nameOf(c.beta) + ", rho " + nameOf(c.rho) + ", N " + nameOf(c.N));
    double betaN = 0.0;
    integrateEqualElements(c.beta, c.rho, c.N, betaN);
    EXPECT_EQ(betaN, c.expected);
  }
}

}  // namespace
