// Design-point upscaling for the calculation schemes: the record's correlations, lengths,
// durations and probabilities reach the upscaling routines in the variable order, and the
// upscaled durations come back into the block-duration table.

#include "combination/designPointUpscaling.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "combination/tests/combinationTestSupport.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/tests/tailSweep.h"
#include "probabilistic/upscaling.h"

namespace combination {
namespace {

using platform::Array;
using platform::Array3;
using platform::Matrix;
using namespace combination::testing;

// One strength variable and three load variables (the first of them the wind direction), two wind
// directions and three closing situations.
struct Calculation {
  io::allData data;
  Calculation() {
    setVariables(data, {{0.5, 0.3, 0.2}}, {{0.0, 0.9, 0.0}, {0.4, 0.6, 0.1}, {0.2, 0.0, 0.7}});
    data.nrWindDirections = 2;
    data.windDirections = Array<io::windDirection>(2);
    data.windDirections(1).probability = 0.3;
    data.windDirections(2).probability = 0.7;
    data.referencePeriods = Array3<double>(3, 2, 4, 12.0);
  }
  void setDurations(int c, int w, const Array<double>& d) {
    for (int i = 1; i <= 4; ++i) data.referencePeriods(c, w, i) = d(i);
  }
  Array<double> durations(int c, int w) const {
    Array<double> d(4);
    for (int i = 1; i <= 4; ++i) d(i) = data.referencePeriods(c, w, i);
    return d;
  }
};

const Array<double> rhoTInOrder{0.3, 0.9, 0.6, 0.0};

// A design point on the three load variables (the strength variable's alpha 0) in wind direction 1
// of a Calculation, weighted with that direction's probability; every load variable correlated
// rhoW over the wind directions.
struct WindDirectionWeighting {
  const Array<double> alpha{0.0, 0.6, 0.8, 0.0};
  Array<double> alphaOut = Array<double>(4);
  Calculation calc;
  WindDirectionWeighting() { calc.data.currentWindDirection = 1; }
  void setRhoW(double rhoW) {
    for (int i = 1; i <= 3; ++i) calc.data.loadVariables(i).rhoW = rhoW;
  }
  void setProbability(double pW) { calc.data.windDirections(1).probability = pW; }
  // The weighted index of `b` (applyWindDirectionProbability), its alphas in alphaOut.
  double weighted(double b) {
    double beta = 0.0;
    applyWindDirectionProbability(calc.data, b, alpha, beta, alphaOut);
    return beta;
  }
};

Matrix<double> twoDesignPoints() {
  Matrix<double> alphas(2, 4);
  const double rows[2][4] = {{0.5, 0.5, 0.5, 0.5}, {0.0, 0.6, 0.0, 0.8}};
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 4; ++j) alphas(i, j) = rows[i - 1][j - 1];
  return alphas;
}

TEST(DesignPointUpscaling, RhoTOfEveryVariableStrengthFirst) {
  const Calculation calc;
  EXPECT_EQ(getRhoTAllVariables(calc.data), rhoTInOrder);
}

TEST(DesignPointUpscaling, ToSection) {
  // Five strength variables with rhoX 0.8 and correlation length 200 over a section of 250: the
  // covered length is the independent length.
  io::allData data;
  setVariables(data, std::vector<correlations>(5, correlations{0.8}), {});
  for (int i = 1; i <= 5; ++i) data.variableData(i).correlationLength = 200.0;
  data.section.length = 250.0;
  const Array<double> alpha{0.0, 0.6, 0.0, -0.8, 0.0};
  double beta = 0.0;
  Array<double> alphaOut(5);
  upscaleToSection(data, 5.0, alpha, beta, alphaOut);
  EXPECT_NEAR(beta, 4.9095681721113, 1e-6);
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(alphaOut(i), alpha(i), 1e-12) << i;

  // A section of length 0 leaves the design point as it is.
  data.section.length = 0.0;
  upscaleToSection(data, 5.0, alpha, beta, alphaOut);
  EXPECT_EQ(beta, 5.0);
  EXPECT_EQ(alphaOut, alpha);

  // Strength variables bring their correlation length, load variables 99000.
  Calculation calc;
  calc.data.variableData(1).correlationLength = 300.0;
  calc.data.section.length = 2000.0;
  const Array<double> a4{0.5, 0.5, 0.5, 0.5};
  Array<double> out(4), expected(4);
  double expectedBeta = 0.0;
  upscaleToSection(calc.data, 4.0, a4, beta, out);
  probabilistic::upscaleLength(4.0, a4, Array<double>{0.5, 0.0, 0.4, 0.2}, Array<double>{300.0, 99000.0, 99000.0, 99000.0},
                               2000.0, expectedBeta, expected);
  EXPECT_EQ(beta, expectedBeta);
  EXPECT_EQ(out, expected);
  EXPECT_LT(beta, 4.0);
}

TEST(DesignPointUpscaling, MechanismToLargestBlockOverWindDirections) {
  const Array<double> betas{3.0, 3.5};
  const Matrix<double> alphas = twoDesignPoints();
  Array<double> betaOut;
  Matrix<double> alphaOut;

  // Only the first load variable (the wind direction, position 2) differs between the wind
  // directions: it never sets the largest duration, and nothing changes.
  Calculation equal;
  equal.setDurations(1, 1, Array<double>{1.0, 5.0, 12.0, 12.0});
  equal.setDurations(1, 2, Array<double>{1.0, 50.0, 12.0, 12.0});
  upscaleMechanismToLargestBlock(equal.data, betas, alphas, betaOut, alphaOut);
  EXPECT_EQ(betaOut, betas);
  EXPECT_EQ(alphaOut, alphas);
  EXPECT_EQ(equal.durations(1, 2), (Array<double>{1.0, 50.0, 12.0, 12.0}));

  // Load variable 2 differs (12 and 24), load variable 3 does not (48 in both): the largest is 24.
  Calculation calc;
  calc.setDurations(1, 1, Array<double>{1.0, 5.0, 12.0, 48.0});
  calc.setDurations(1, 2, Array<double>{2.0, 6.0, 24.0, 48.0});
  const Array<double> before1 = calc.durations(1, 1), before2 = calc.durations(1, 2);
  upscaleMechanismToLargestBlock(calc.data, betas, alphas, betaOut, alphaOut);
  for (int k = 1; k <= 2; ++k) {
    double expectedBeta = 0.0;
    Array<double> expectedAlpha(4), expectedDurations(4);
    probabilistic::upscaleToLargestBlock(betas(k), probabilistic::rowView(alphas, k), rhoTInOrder,
                                         k == 1 ? before1 : before2, 24.0, expectedBeta, expectedAlpha,
                                         expectedDurations);
    EXPECT_EQ(betaOut(k), expectedBeta) << k;
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(alphaOut(k, i), expectedAlpha(i)) << k << " " << i;
    EXPECT_EQ(calc.durations(1, k), expectedDurations) << k;
    EXPECT_LT(betaOut(k), betas(k)) << k;
  }
  EXPECT_EQ(calc.durations(1, 1), (Array<double>{24.0, 24.0, 24.0, 48.0}));
  EXPECT_EQ(calc.durations(2, 1), Array<double>(4, 12.0)) << "other closing situations keep their durations";
}

// Closing scenarios of wind direction 2; a scenario's first rule names its closing situation.
void setScenarios(io::allData& data, std::initializer_list<int> closingSituations) {
  data.closingScenarios = Array<io::closingScenarioSet>(2);
  io::closingScenarioSet& set = data.closingScenarios(2);
  set.nrScenarios = static_cast<int>(closingSituations.size());
  set.scenarios = Array<io::closingScenario>(set.nrScenarios);
  int s = 1;
  for (int c : closingSituations) {
    io::closingScenario& scenario = set.scenarios(s++);
    scenario.nrRules = 1;
    scenario.rules = Array<io::scenarioRule>(1);
    scenario.rules(1).ruleData1 = c;
    scenario.rules(1).probability = 0.5;
  }
  data.currentWindDirection = 2;
}

TEST(DesignPointUpscaling, ClosingScenariosToLargestBlock) {
  Calculation calc;
  setScenarios(calc.data, {3, 3});
  calc.setDurations(1, 2, Array<double>{1.0, 1.0, 6.0, 6.0});
  calc.setDurations(2, 2, Array<double>{1.0, 1.0, 6.0, 9.0});
  calc.setDurations(3, 2, Array<double>{1.0, 1.0, 3.0, 6.0});
  const Array<double> start = calc.durations(3, 2);
  const Array<double> betas{3.0, 3.0};
  Matrix<double> alphas = twoDesignPoints();
  for (int j = 1; j <= 4; ++j) alphas(2, j) = alphas(1, j);
  Array<double> betaOut;
  Matrix<double> alphaOut;
  upscaleClosingScenarioToLargestBlock(calc.data, betas, alphas, betaOut, alphaOut);

  // Largest: 9 (load variable 3 over the closing situations of wind direction 2). Both scenarios
  // start from the durations of closing situation 3 as they were at the call, so they agree.
  double expectedBeta = 0.0;
  Array<double> expectedAlpha(4), expectedDurations(4);
  probabilistic::upscaleToLargestBlock(3.0, probabilistic::rowView(std::as_const(alphas), 1), rhoTInOrder, start, 9.0,
                                       expectedBeta, expectedAlpha, expectedDurations);
  for (int s = 1; s <= 2; ++s) {
    EXPECT_EQ(betaOut(s), expectedBeta) << s;
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(alphaOut(s, i), expectedAlpha(i)) << s << " " << i;
  }
  EXPECT_LT(expectedBeta, 3.0);
  EXPECT_EQ(calc.durations(3, 2), expectedDurations);
  EXPECT_EQ(calc.durations(3, 2), Array<double>(4, 9.0));
  EXPECT_EQ(calc.durations(1, 2), (Array<double>{1.0, 1.0, 6.0, 6.0})) << "no scenario uses closing situation 1";
  EXPECT_EQ(calc.durations(3, 1), Array<double>(4, 12.0)) << "another wind direction";
}

TEST(DesignPointUpscaling, ClosingScenarioWithoutAClosingSituationIsAFatalError) {
  Calculation calc;
  setScenarios(calc.data, {1, 4});
  const Array<double> betas{3.0, 3.0};
  const Matrix<double> alphas = twoDesignPoints();
  Array<double> betaOut;
  Matrix<double> alphaOut;
  const FatalOutcome outcome = expectingFatalError(
      [&] { upscaleClosingScenarioToLargestBlock(calc.data, betas, alphas, betaOut, alphaOut); });
  EXPECT_EQ(outcome.message, "Fatal error: In the routine upscaleClosingScenarioToLargestBlock closing scenario has "
                             "no valid closing situation: 2");
  EXPECT_EQ(betaOut, betas);
  EXPECT_EQ(alphaOut, alphas);
  EXPECT_EQ(calc.durations(1, 2), Array<double>(4, 12.0));
}

TEST(DesignPointUpscaling, ToCalculationPeriod) {
  Calculation calc;
  calc.data.referencePeriodText = "  100 years";
  calc.setDurations(1, 1, Array<double>{1.0, 5.0, 12.0, 48.0});
  const Array<double> alpha{0.5, 0.5, 0.5, 0.5}, before = calc.durations(1, 1);
  double beta = 0.0, expectedBeta = 0.0;
  Array<double> alphaOut(4), expectedAlpha(4), expectedDurations(4);
  upscaleToCalculationPeriod(calc.data, 3.5, alpha, beta, alphaOut);
  probabilistic::upscaleToLargestBlock(3.5, alpha, rhoTInOrder, before, 100.0, expectedBeta, expectedAlpha,
                                       expectedDurations);
  EXPECT_EQ(beta, expectedBeta);
  EXPECT_EQ(alphaOut, expectedAlpha);
  EXPECT_EQ(calc.durations(1, 1), Array<double>(4, 100.0));
  EXPECT_LT(beta, 3.5);

  // A period at or below every duration changes nothing.
  calc.data.referencePeriodText = "50";
  upscaleToCalculationPeriod(calc.data, 3.5, alpha, beta, alphaOut);
  EXPECT_EQ(beta, 3.5);
  EXPECT_EQ(alphaOut, alpha);
  EXPECT_EQ(calc.durations(1, 1), Array<double>(4, 100.0));

  // A text without a number: a fatal error, and the design point passes unchanged.
  calc.data.referencePeriodText = "one century";
  beta = 0.0;
  const FatalOutcome outcome =
      expectingFatalError([&] { upscaleToCalculationPeriod(calc.data, 3.5, alpha, beta, alphaOut); });
  EXPECT_EQ(outcome.message, "Fatal error: The calculation period is not a number: one century");
  EXPECT_EQ(beta, 3.5);
  EXPECT_EQ(alphaOut, alpha);
}

TEST(DesignPointUpscaling, WindDirectionProbability) {
  WindDirectionWeighting w;
  const double q = probabilistic::QFromBeta(3.2);

  // rhoW 0 for every variable: the index of Q(beta) * pW.
  w.setRhoW(0.0);
  EXPECT_NEAR(w.weighted(3.2), indexFromQ(q * 0.3), 1e-12);
  EXPECT_EQ(w.alphaOut, w.alpha);

  // rhoW 1 for every variable with unit alphas: the wind direction adds nothing.
  w.setRhoW(1.0);
  EXPECT_NEAR(w.weighted(3.2), 3.2, 1e-12);

  // A wind direction of probability 1 leaves beta as it is, whatever the correlation.
  w.setProbability(1.0);
  w.calc.data.loadVariables(2).rhoW = 0.5;
  EXPECT_NEAR(w.weighted(3.2), 3.2, 1e-12);

  // Partial correlation lies between the two limits.
  w.setProbability(0.3);
  const double partial = w.weighted(3.2);
  EXPECT_GT(partial, 3.2);
  EXPECT_LT(partial, indexFromQ(q * 0.3));

  // A section without a result (NaN) has none in its wind direction either, at every correlation:
  // no fatal error of a NaN probability.
  double beta = 0.0;
  for (const double rhoW : {0.0, 0.5, 1.0}) {
    w.setRhoW(rhoW);
    const FatalOutcome none = expectingFatalError([&] { beta = w.weighted(std::nan("")); });
    EXPECT_FALSE(none.occurred) << none.message;
    EXPECT_TRUE(std::isnan(beta)) << rhoW;
  }

  // No current wind direction: a fatal error, the design point passes unchanged.
  w.calc.data.currentWindDirection = 3;
  beta = 0.0;
  const FatalOutcome outcome =
      expectingFatalError([&] { applyWindDirectionProbability(w.calc.data, 3.2, w.alpha, beta, w.alphaOut); });
  EXPECT_EQ(outcome.message,
            "Fatal error: In the routine applyWindDirectionProbability the dimensions of the vectors do not match");
  EXPECT_EQ(beta, 3.2);
}

// A wind direction of probability 1 leaves every beta as it is, on the failing side too, where the
// exceedance probability of a beta below about -8.3 rounds to 1 (from which the tail gives back only
// its floor, -37.05); a weight below 1 never makes failure likelier, and with rhoW 1 it leaves beta
// as it is on either side.
TEST(DesignPointUpscaling, WindDirectionProbabilityOnTheFailingSide) {
  WindDirectionWeighting w;
  for (const double rhoW : {0.0, 0.5, 1.0}) {
    w.setRhoW(rhoW);
    for (const double b : {-30.0, -20.0, -9.0, -5.0, -1.0, 2.0, 20.0}) {
      w.setProbability(1.0);
      EXPECT_NEAR(w.weighted(b), b, 1e-9 * std::fabs(b)) << "rhoW " << rhoW << ", beta " << b;
      w.setProbability(0.3);
      const double beta = w.weighted(b);
      EXPECT_GE(beta, b) << "rhoW " << rhoW << ", beta " << b;
      if (rhoW == 1.0) {
        EXPECT_NEAR(beta, b, 1e-9 * std::fabs(b)) << "beta " << b;
      }
    }
  }
}

// The weighting with a wind direction's probability over indices from floor to floor: a probability
// of 1 leaves every index as it is, on the failing side as exactly as on the safe side (-8 was read
// back as -7.99, the index of its q rounded); a smaller probability never makes failure likelier;
// and the weighted index never falls where beta rises, nor where the probability falls.
TEST(DesignPointUpscaling, WindDirectionProbabilityKeepsEveryIndexAtOneAndIsMonotone) {
  const double floorBeta = indexFromQ(1e-300);
  WindDirectionWeighting w;
  std::vector<double> betas{-floorBeta, -20.0, -12.0, -8.5, -8.3, -8.0, -6.0, -5.75, -3.0, -1.0, 0.0};
  for (std::size_t k = betas.size() - 1; k-- > 0;) betas.push_back(-betas[k]);
  const double probabilities[] = {1.0, 0.9, 0.5, 0.1, 1e-3};
  for (const double rhoW : {0.0, 0.5, 0.9, 1.0}) {
    w.setRhoW(rhoW);
    std::vector<double> previous(std::size(probabilities), -floorBeta);
    for (const double b : betas) {
      double lessLikely = -floorBeta;
      for (std::size_t k = 0; k < std::size(probabilities); ++k) {
        SCOPED_TRACE("rhoW " + std::to_string(rhoW) + ", beta " + std::to_string(b) + ", pW " +
                     std::to_string(probabilities[k]));
        w.setProbability(probabilities[k]);
        const double beta = w.weighted(b);
        if (probabilities[k] == 1.0) {
          EXPECT_NEAR(beta, b, 1e-9 * std::max(1.0, std::fabs(b)));
        }
        EXPECT_GE(beta, std::min(b, floorBeta) - 1e-9 * std::fabs(b));
        EXPECT_GE(beta, previous[k] - 1e-9) << "monotone in beta";
        EXPECT_GE(beta, lessLikely - 1e-9) << "monotone in the probability";
        previous[k] = beta;
        lessLikely = beta;
      }
    }
  }
}

// An index at or beyond a floor stands for every index beyond it, and the weighting with a wind
// direction's probability gives one index for all of them. Beyond the safe floor the weighted
// direction never fails: the safe floor. Beyond the failing floor, with directions independent
// (rhoW 0), the direction fails whenever it occurs: the index of its probability, whatever beta;
// correlated at all, the weighted index beta (1 - c^2) + b2 c runs to minus infinity with beta: the
// failing floor, never the value the formula gives the floor itself (-37.05 was weighted to -8.8 with
// rhoW 0.5) nor an index beyond it (-50 to -44.6). Inside the floors the formula holds as before.
TEST(DesignPointUpscaling, WindDirectionProbabilityAtTheFloors) {
  const double safe = indexFromQ(1e-300), failing = indexFromQ(1.0);
  WindDirectionWeighting w;
  int cases = 0;
  for (const double rhoW : {0.0, 0.5, 1.0}) {
    w.setRhoW(rhoW);
    for (const double pW : {1.0, 0.3}) {
      w.setProbability(pW);
      for (const double b : {safe, 40.0, 1e3, failing, -40.0, -50.0, -1e3}) {
        SCOPED_TRACE("rhoW " + std::to_string(rhoW) + ", pW " + std::to_string(pW) + ", beta " + std::to_string(b));
        const double beta = w.weighted(b);
        const double expected = b > 0.0 ? safe : rhoW == 0.0 ? indexFromQ(pW) : failing;
        EXPECT_NEAR(beta, expected, 1e-12);
        EXPECT_EQ(w.alphaOut, w.alpha);
        ++cases;
      }
      // Inside the floors: independent directions give the index of Q(beta) pW (a probability of 1
      // leaves beta as it is).
      const double beta = w.weighted(-36.9);
      if (rhoW == 0.0 && pW < 1.0) {
        EXPECT_NEAR(beta, indexFromQ(pW), 1e-12);
      }
      EXPECT_GE(beta, -36.9);
    }
  }
  EXPECT_EQ(cases, 3 * 2 * 7);
}

// The weighting with a wind direction's probability over the tail sweep (beta 5 to 9 by 0.05, 20
// and 37, both signs; probabilistic/tests/tailSweep.h), against its steps in extended precision:
// c = sqrt(1 - min(rhoZ^2, 1)), b1 = beta c, b2 the index of Q(b1) pW (its survival
// (1 - pW) + pW Phi(b1)), beta* = beta + max((b2 - b1) c, 0), and the index of
// max(Q(beta*), Q(beta) pW) with its survival min(Phi(beta*), (1 - pW) + pW Phi(beta)). Closed forms
// of a few roundings each: within 1e-12. The weighted index never falls as beta rises, but for the
// rounding of beta + d (a few units of 1e-14 at |beta| + d near 40).
TEST(DesignPointUpscaling, WindDirectionProbabilityOverTheTailSweep) {
  using probabilistic::testing::Extended;
  using probabilistic::testing::extendedIndexOfTails;
  using probabilistic::testing::extendedTailsOfBeta;
  WindDirectionWeighting weighting;
  for (const double rhoW : {0.0, 0.5, 0.9}) {
    weighting.setRhoW(rhoW);
    // rhoZ as the routine sums it, in the variable order (the strength variable's alpha is 0).
    double rhoZ = 0.0;
    for (int i = 2; i <= 4; ++i) rhoZ = rhoZ + weighting.alpha(i) * weighting.alpha(i) * rhoW;
    const Extended c = std::sqrt(1.0L - std::min(static_cast<Extended>(rhoZ) * rhoZ, 1.0L));
    for (const double pW : {1.0, 0.3, 1e-3}) {
      weighting.setProbability(pW);
      const Extended w = pW;
      double previous = -INFINITY;
      for (const double b : probabilistic::testing::sweptIndicesBothSigns()) {
        SCOPED_TRACE("rhoW " + std::to_string(rhoW) + ", pW " + std::to_string(pW) + ", beta " + std::to_string(b));
        const double beta = weighting.weighted(b);

        const Extended b1 = b * c;
        const auto ofB1 = extendedTailsOfBeta(b1);
        const double b2 = extendedIndexOfTails(ofB1.failure * w, (1.0L - w) + w * ofB1.survival);
        const Extended betaStar = b + std::max((b2 - b1) * c, 0.0L);
        const auto ofStar = extendedTailsOfBeta(betaStar), ofBeta = extendedTailsOfBeta(b);
        const double expected = extendedIndexOfTails(std::max(ofStar.failure, ofBeta.failure * w),
                                                     std::min(ofStar.survival, (1.0L - w) + w * ofBeta.survival));
        EXPECT_NEAR(beta, expected, 1e-12);
        EXPECT_GE(beta, previous - 1e-12);
        previous = beta;
      }
    }
  }
}

} // namespace
} // namespace combination
