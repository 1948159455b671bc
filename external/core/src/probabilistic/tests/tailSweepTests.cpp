// The tail sweep of the kernel's routines that turn probabilities into an index: upscaling in time
// and over length, the weighting of an element with a probability (wind directions, closing-rule
// bands, percentages), the probability of a band of the standard normal, and the combination of two
// elements, each over beta 5 to 9 by 0.05 and at 20 and 37 on both signs (tailSweep.h), against the
// same formula in extended precision, within the bound stated per routine; mirror pairs equal, and
// the index monotone in beta.

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "probabilistic/betaConversions.h"
#include "probabilistic/combineElements.h"
#include "probabilistic/upscaling.h"
#include "oneFactorOracle.h"
#include "tailSweep.h"

namespace probabilistic {
namespace {

using testing::Extended;
using testing::ExtendedTails;
using testing::extendedIndexOfTails;
using testing::extendedSeriesOfBlocks;
using testing::extendedTailsOfBeta;
using testing::sweptIndicesBothSigns;

// The sums of the upscaling formulas have 10^4 and 3 x 10^4 terms, each rounded in 8 bytes: about
// 1e-12 and 3e-12 relative in the probability, less in beta (tailSweep.h). The bound leaves a
// margin of 30 over that; a tail formed as 1 less the other misses it by 1e-4 and more from beta
// 7.5 on.
constexpr double upscalingBound = 1e-10;

// The closed forms of the Hohenbichler branches, of the weighting and of two independent elements
// round a few times, in a product or a sum of two or three terms.
constexpr double closedFormBound = 1e-12;

// A number as a name shows it: 0.01, 1000, 2e-13.
std::string text(double x) {
  std::ostringstream out;
  out << x;
  return out.str();
}

// Checks the kernel's index against the oracle at every swept beta, within `bound`, and that the
// index never falls as beta rises.
void expectSweep(const std::string& routine, const std::function<double(double)>& kernel,
                 const std::function<double(double)>& oracle, double bound) {
  SCOPED_TRACE(routine);
  double worstDifference = 0.0;
  double previous = -INFINITY;
  double previousBeta = 0.0;
  int points = 0;
  for (const double beta : sweptIndicesBothSigns()) {
    const double index = kernel(beta);
    const double expected = oracle(beta);
    worstDifference = std::max(worstDifference, std::fabs(index - expected));
    EXPECT_NEAR(index, expected, bound) << "beta " << beta;
    EXPECT_GE(index, previous) << "beta " << previousBeta << " then " << beta;
    previous = index;
    previousBeta = beta;
    ++points;
  }
  EXPECT_EQ(points, 166);
  ::testing::Test::RecordProperty(routine + ": largest difference", text(worstDifference));
}

// ---- Upscaling in time --------------------------------------------------------------------------

// A series is never safer than its element (the kernel holds every series so).
double notAbove(double index, double beta) { return std::min(index, beta); }

// One variable whose time correlation rho is the correlation of the blocks; the integral above
// rhoZ 0.001, with rhoZ limited to [1e-10, 0.9999999999].
double upscaledInTime(double beta, double rho, double N) {
  platform::Array<double> alpha{1.0};
  double upscaled = beta;
  upscaleInTime(N, upscaled, alpha, platform::Array<double>{rho});
  return upscaled;
}

// The last case, 1e12 blocks, fails all but surely over much of the sweep, where the survival
// decides: the sum of Phi(z)^N, chiefly over the u where a block is safe (z > 0). That power of a
// Phi formed as 1 less q would carry N times the rounding of 1 - q (beta off by up to 7e-8).
TEST(TailSweep, UpscalingInTimeByTheIntegral) {
  struct Case {
    double rho, N;
  } cases[] = {{0.01, 1.0}, {0.5, 2.0}, {0.9, 1000.0}, {0.5, 1e12}};
  for (const Case& c : cases) {
    const std::string name = "in time, rho " + text(c.rho) + ", N " + text(c.N);
    expectSweep(
        name, [&](double beta) { return upscaledInTime(beta, c.rho, c.N); },
        [&](double beta) { return notAbove(extendedIndexOfTails(extendedSeriesOfBlocks(beta, c.rho, c.N)), beta); },
        upscalingBound);
  }
}

// The rule of the oracle of the integrals: the 15-point Kronrod rule integrates x^k on [0, 1]
// exactly up to k = 22, its 7-point Gauss rule up to 13 (where their difference vanishes) and not
// beyond; adaptively, the normal density over -60 .. 60 integrates to 1.
TEST(TailSweep, TheOraclesQuadratureIsExactWhereItsRulesAre) {
  for (int k = 0; k <= 24; ++k) {
    const testing::RuleOfFifteen rule = testing::kronrodOn([k](Extended x) { return std::pow(x, k); }, 0.0L, 1.0L);
    if (k <= 22) {
      EXPECT_NEAR(static_cast<double>(rule.value), 1.0 / (k + 1), 1e-18) << "x^" << k;
    }
    if (k <= 13) {
      EXPECT_LT(static_cast<double>(rule.error), 1e-18) << "x^" << k;
    } else {
      EXPECT_GT(static_cast<double>(rule.error), 1e-12) << "x^" << k;
    }
  }
  EXPECT_NEAR(static_cast<double>(testing::extendedIntegral(testing::extendedDensity, -60.0L, 60.0L)), 1.0, 1e-18);
}

// Checks the kernel's index against the range of indices that the rule's sums give within their
// error of the integrals (oneFactorOracle.h), and the rounding on top, at every swept beta; a series
// is never safer than its element (notAbove). The largest distance from the integral's own index is
// recorded.
void expectWithinTheRule(const std::string& routine, const std::function<double(double)>& kernel,
                         const std::function<testing::OneFactorSides(double)>& integrals, double bound) {
  SCOPED_TRACE(routine + ", against the integral");
  double largest = 0.0;
  for (const double beta : sweptIndicesBothSigns()) {
    const double index = kernel(beta);
    const testing::OneFactorSides sides = integrals(beta);
    const testing::IndexRange range = testing::indexRangeOfTheRule(sides);
    const double low = notAbove(range.low, beta), high = notAbove(range.high, beta);
    EXPECT_GE(index, low - bound) << "beta " << beta;
    EXPECT_LE(index, high + bound) << "beta " << beta;
    const double own = notAbove(extendedIndexOfTails(sides.failure.integral, sides.survival.integral), beta);
    largest = std::max(largest, std::fabs(index - own));
  }
  ::testing::Test::RecordProperty(routine + ": largest distance from the integral", text(largest));
}

// The integral of the blocks by quadrature, which shares no formula with the rectangle sums of the
// kernel and of its repetition in 80 bits: a grid or a branch of the sum that both had wrong
// would be caught here.
TEST(TailSweep, UpscalingInTimeWithinItsRuleOfTheIntegral) {
  struct Case {
    double rho, N;
  } cases[] = {{0.01, 1.0}, {0.5, 2.0}, {0.9, 1000.0}, {0.5, 1e12}};
  for (const Case& c : cases) {
    expectWithinTheRule(
        "in time, rho " + text(c.rho) + ", N " + text(c.N),
        [&](double beta) { return upscaledInTime(beta, c.rho, c.N); },
        [&](double beta) { return testing::extendedBlocksIntegral(beta, c.rho, c.N); }, upscalingBound);
  }
}

// One block is the element itself: the integral returns beta on both sides, up to the rectangle sum
// of the kernel's tail over the normal density (2e-5 at 8.29; 8.29 gave 8.276 where Phi was formed
// as 1 less the tail).
TEST(TailSweep, OneBlockIsTheElementOnBothSides) {
  for (const double beta : sweptIndicesBothSigns()) {
    EXPECT_NEAR(upscaledInTime(beta, 0.01, 1.0), beta, 1e-4) << beta;
  }
}

// Two blocks of -7 correlated 0.5 fail all but surely: they survive together with about 5e-17, index
// -8.30. Their survival as 1 less the failure would be 0, the failing floor -37.05.
TEST(TailSweep, TwoFailingBlocksKeepTheirSurvival) {
  double betaN = 0.0;
  integrateEqualElements(-7.0, 0.5, 2.0, betaN);
  EXPECT_NEAR(betaN, extendedIndexOfTails(extendedSeriesOfBlocks(-7.0, 0.5, 2.0)), upscalingBound);
  EXPECT_NEAR(betaN, -8.30, 0.005);
}

// Independent blocks (time correlation 0: rhoZ 1e-10, the Hohenbichler branch, whose conditional
// probability is then the element's own q): the first-order series of the element and n further
// ones, failure q + n q s, at most 1, and survival s - n q s = s ((1 - n) + n s), at least 0, with
// the element's tails q and s (the survival in the second form: two blocks of -20 survive with s^2,
// where s - q s keeps nothing of it).
ExtendedTails extendedFirstOrderSeries(double beta, double further) {
  const ExtendedTails element = extendedTailsOfBeta(beta);
  const Extended n = static_cast<Extended>(further);
  const Extended failure = element.failure + n * element.failure * element.survival;
  const Extended survival = element.survival * ((1.0L - n) + n * element.survival);
  return {std::min(failure, 1.0L), std::max(survival, 0.0L)};
}

TEST(TailSweep, UpscalingInTimeOfIndependentBlocks) {
  for (const double N : {2.0, 1.5}) {
    const std::string name = "in time, independent, N " + text(N);
    expectSweep(
        name, [&](double beta) { return upscaledInTime(beta, 0.0, N); },
        [&](double beta) { return notAbove(extendedIndexOfTails(extendedFirstOrderSeries(beta, N - 1.0)), beta); },
        closedFormBound);
  }
}

// ---- Upscaling over length ----------------------------------------------------------------------

// The probability that a section fails (and survives), given the cross section's index beta: the
// rectangle sum of the length upscaling, u = -30 + 0.002 k, k = 0..30000, of
// q + p (1 - exp(-f e)) and p exp(-f e), e = exp(-z^2 / 2), f = L' / (sqrt(2) pi) / dZ, the last
// point's density the literal exp(-450); at least the cross section's failure, at most its survival.
ExtendedTails extendedSection(double beta, double remaining, double rhoZ, double dZ) {
  const ExtendedTails crossSection = extendedTailsOfBeta(beta);
  const Extended a = std::sqrt(static_cast<Extended>(rhoZ));
  const Extended c = std::sqrt(1.0L - static_cast<Extended>(rhoZ));
  const Extended f = static_cast<Extended>(remaining) / 4.442882938158366L / static_cast<Extended>(dZ);
  ExtendedTails section{0.0L, 0.0L};
  for (int k = 0; k <= 30000; ++k) {
    const Extended u = -30.0L + 0.002L * k;
    const Extended z = (static_cast<Extended>(beta) - a * u) / c;
    const Extended density = k == 30000 ? 3.693883068487256e-196L : std::exp(-u * u / 2.0L);
    const Extended fe = f * std::exp(-z * z / 2.0L);
    const Extended weight = density / 2.5066282746310002L * 0.002L;
    section.failure += (crossSection.failure - crossSection.survival * std::expm1(-fe)) * weight;
    section.survival += crossSection.survival * std::exp(-fe) * weight;
  }
  section.failure = std::max(section.failure, crossSection.failure);
  section.survival = std::min(section.survival, crossSection.survival);
  return section;
}

TEST(TailSweep, UpscalingOverLengthByTheIntegral) {
  struct Case {
    double length, rhoZ, dZ;
  } cases[] = {{100.0, 0.132, 117.0}, {1e4, 0.5, 100.0}};
  for (const Case& c : cases) {
    const std::string name = "over length, L " + text(c.length) + ", rhoZ " + text(c.rhoZ);
    expectSweep(
        name,
        [&](double beta) {
          double section = 0.0;
          upscaleLengthBetaOnly(beta, c.length, 0.0, c.rhoZ, c.dZ, 50.0, section);
          return section;
        },
        [&](double beta) { return notAbove(extendedIndexOfTails(extendedSection(beta, c.length, c.rhoZ, c.dZ)), beta); },
        upscalingBound);
  }
}

// The section given its cross section by quadrature, as the blocks above.
TEST(TailSweep, UpscalingOverLengthWithinItsRuleOfTheIntegral) {
  struct Case {
    double length, rhoZ, dZ;
  } cases[] = {{100.0, 0.132, 117.0}, {1e4, 0.5, 100.0}};
  for (const Case& c : cases) {
    expectWithinTheRule(
        "over length, L " + text(c.length) + ", rhoZ " + text(c.rhoZ),
        [&](double beta) {
          double section = 0.0;
          upscaleLengthBetaOnly(beta, c.length, 0.0, c.rhoZ, c.dZ, 50.0, section);
          return section;
        },
        [&](double beta) { return testing::extendedSectionIntegral(beta, c.length, c.rhoZ, c.dZ); }, upscalingBound);
  }
}

// E2's design point (alphas -0.51 of R and 0.86 of Q) over 100 m, R correlated 0.5 along the
// section with correlation length 100, Q (a load variable: correlation length 99000) not at all:
// the section index of the equivalent quantities, formed as the routine forms them, in extended
// precision, and the values worked out for it, 8.2264 for 8.29 and 8.1370 for 8.2 (1 - Phi e gave
// 8.1754 and 8.1452, the second on the unsafe side).
TEST(TailSweep, OverLengthWorkedValues) {
  const double aR = -0.3 / std::sqrt(0.34), aQ = 0.5 / std::sqrt(0.34);
  const platform::Array<double> alpha{aR, aQ}, rhoX{0.5, 0.0}, dX{100.0, 99000.0};
  const struct {
    double beta, worked;
  } cases[] = {{8.29, 8.2264}, {8.2, 8.1370}};
  for (const auto& c : cases) {
    double rhoZ = 0.0, S = 0.0;
    for (int i = 1; i <= 2; ++i) {
      rhoZ = rhoZ + alpha(i) * alpha(i) * rhoX(i);
      S = S + (1.0 - rhoX(i)) * (alpha(i) * alpha(i)) / (dX(i) * dX(i));
    }
    const double dZ = std::sqrt((1.0 - rhoZ) / S);
    const double deltaL = std::max(std::min(dZ / c.beta * 1.7724538509055159 / std::sqrt(1.0 - rhoZ), 100.0), 0.01);
    platform::Array<double> alphaOut(2);
    double section = 0.0;
    upscaleLength(c.beta, alpha, rhoX, dX, 100.0, section, alphaOut);
    EXPECT_NEAR(section, notAbove(extendedIndexOfTails(extendedSection(c.beta, 100.0 - deltaL, rhoZ, dZ)), c.beta),
                upscalingBound)
        << c.beta;
    EXPECT_NEAR(section, c.worked, 5e-5) << c.beta;
  }
}

// Stretches without correlation (rhoZ 0, the Hohenbichler branch): the first-order series of the
// cross section and L' / deltaL further stretches.
TEST(TailSweep, UpscalingOverLengthOfIndependentStretches) {
  for (const double length : {10.0, 400.0}) {
    const std::string name = "over length, independent, L " + text(length);
    expectSweep(
        name,
        [&](double beta) {
          double section = 0.0;
          upscaleLengthBetaOnly(beta, length, 0.0, 0.0, 100.0, 20.0, section);
          return section;
        },
        [&](double beta) { return notAbove(extendedIndexOfTails(extendedFirstOrderSeries(beta, length / 20.0)), beta); },
        closedFormBound);
  }
}

// ---- Weighting, bands and the combination of two elements ------------------------------------------

// An element of index beta that occurs with probability w: failure w q, survival (1 - w) + w s.
TEST(TailSweep, WeightingWithAProbability) {
  for (const double w : {1.0, 0.3, 1e-3}) {
    const std::string name = "weighted with " + text(w);
    const Extended weight = static_cast<Extended>(w);
    expectSweep(
        name, [&](double beta) { return weightedIndex(beta, w); },
        [&](double beta) {
          const ExtendedTails element = extendedTailsOfBeta(beta);
          return extendedIndexOfTails(weight * element.failure, (1.0L - weight) + weight * element.survival);
        },
        closedFormBound);
  }
}

// The probability of the band of width 0.4 around each swept value: the difference of the two
// tails on its side, each within its rounding: a few roundings, and the exponent x^2 / 2 rounded
// (at most 700 x 2.2e-16 = 1.5e-13 relative at x = 37.2), so that the band keeps that relative
// accuracy (it is at least 0.9 of the larger tail here); bound 1e-12. Phi(hi) - Phi(lo) above 0
// kept no digit beyond 8.3. Its mirror image has the same bits, and it shrinks away from 0.
TEST(TailSweep, TheProbabilityOfABand) {
  double previous = 0.0;
  for (const double t : sweptIndicesBothSigns()) {
    SCOPED_TRACE("band around " + text(t));
    const double lo = t - 0.2, hi = t + 0.2;
    const double band = bandProbability(lo, hi);
    const ExtendedTails low = extendedTailsOfBeta(lo), high = extendedTailsOfBeta(hi);
    const Extended expected = lo >= 0.0 ? low.failure - high.failure : high.survival - low.survival;
    EXPECT_NEAR(band / static_cast<double>(expected), 1.0, 1e-12);
    EXPECT_EQ(band, bandProbability(-hi, -lo)) << "its mirror image";
    if (t > 5.0) {
      EXPECT_LT(band, previous);
    }
    previous = band;
  }
}

// Two elements on independent variables: the AND fails where both fail, q1 q2, and survives where
// either survives, s1 + s2 - s1 s2; it is never below the stronger element. The OR is the AND of the
// complements, negated, to the bit.
double combinedOfTwo(double b1, double b2, int code) {
  const platform::Array<double> first{1.0, 0.0}, second{0.0, 1.0}, rho(2, 1.0);
  platform::Array<double> alphaC(2);
  double betaC = 0.0;
  combineTwoElementsPartialCorrelation(b1, first, b2, second, rho, betaC, alphaC, code);
  return betaC;
}

double extendedAnd(double b1, double b2) {
  const ExtendedTails one = extendedTailsOfBeta(b1), two = extendedTailsOfBeta(b2);
  const Extended survival = one.survival + two.survival - one.survival * two.survival;
  return std::max(extendedIndexOfTails(one.failure * two.failure, survival), std::max(b1, b2));
}

TEST(TailSweep, CombiningTwoIndependentElements) {
  for (const double ratio : {1.0, 0.9}) {
    const std::string andName = "AND, the second element " + text(ratio) + " times the first";
    expectSweep(
        andName, [&](double beta) { return combinedOfTwo(beta, ratio * beta, combinationAnd); },
        [&](double beta) { return extendedAnd(beta, ratio * beta); }, closedFormBound);
    const std::string orName = "OR, the second element " + text(ratio) + " times the first";
    expectSweep(
        orName, [&](double beta) { return combinedOfTwo(beta, ratio * beta, combinationOr); },
        [&](double beta) { return -extendedAnd(-beta, -ratio * beta); }, closedFormBound);
    for (const double beta : sweptIndicesBothSigns()) {
      EXPECT_EQ(combinedOfTwo(beta, ratio * beta, combinationOr), -combinedOfTwo(-beta, -ratio * beta, combinationAnd))
          << "OR(a, b) = -AND(-a, -b) at " << beta;
    }
  }
}

} // namespace
} // namespace probabilistic
