// Combining with the variables' correlations, and the wind-direction stochast.

#include "combination/windDirectionCombination.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "combination/tests/combinationTestSupport.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/combineElements.h"

namespace combination {
namespace {

using platform::Array;
using platform::Matrix;
using namespace combination::testing;

// Three elements over one strength and two load variables, alphas of unit length.
struct ThreeElements {
  Array<double> betas{3.0, 2.5, 3.5};
  Matrix<double> alphas{3, 3};
  ThreeElements() {
    const double rows[3][3] = {{0.6, 0.8, 0.0}, {0.0, 0.6, 0.8}, {0.8, 0.0, 0.6}};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) alphas(i, j) = rows[i - 1][j - 1];
  }
};

// Each routine takes its own correlation of every variable, strength variables first: the result
// equals combineMultipleElements with that correlation vector, exactly.
TEST(WindDirectionCombination, EachCombinationTakesItsOwnCorrelationInVariableOrder) {
  io::allData data;
  setVariables(data, {{0.9, 0.2, 1.0}}, {{0.1, 0.7, 0.0}, {0.5, 0.0, 0.3}});
  const ThreeElements e;
  using Routine = void (*)(const io::allData&, const Array<double>&, const Matrix<double>&, double&,
                           probabilistic::RealVector, int);
  const struct {
    Routine routine;
    Array<double> rho;
  } cases[] = {
      {combineElementsRhoX, {0.9, 0.1, 0.5}},
      {combineElementsRhoT, {0.2, 0.7, 0.0}},
      {combineWindDirections, {1.0, 0.0, 0.3}},
  };
  for (const auto& c : cases) {
    for (int code : {probabilistic::combinationOr, probabilistic::combinationAnd}) {
      double beta = 0.0, expectedBeta = 0.0;
      Array<double> alpha(3), expectedAlpha(3);
      c.routine(data, e.betas, e.alphas, beta, alpha, code);
      probabilistic::combineMultipleElements(e.betas, e.alphas, c.rho, expectedBeta, expectedAlpha, code);
      EXPECT_EQ(beta, expectedBeta) << c.rho(1) << " code " << code;
      EXPECT_EQ(alpha, expectedAlpha) << c.rho(1) << " code " << code;
    }
  }
}

// Over wind directions on both sides of the limit state, from floor to floor, the series of the
// directions is the complement of the parallel system of their complements (the negated indices and
// alphas), bit for bit: its failing side as exact as its safe side. Directions that fail all but
// surely (-8, -8.5, -12) combined to the floor where they survive together with a probability of
// their own.
TEST(WindDirectionCombination, OverWindDirectionsTheSeriesIsTheMirrorOfTheParallelSystem) {
  io::allData data;
  setVariables(data, {{0.9, 0.2, 0.5}}, {{0.1, 0.7, 0.0}, {0.5, 0.0, 0.3}});
  const double floorBeta = indexFromQ(1e-300);
  const std::vector<std::vector<double>> directions{
      {-8.0, -8.5, -12.0}, {-1.0, -0.5, 2.0}, {-floorBeta, 3.0, 20.0}, {8.0, 8.5, floorBeta}, {-20.0, 20.0, 0.0}};
  const ThreeElements e;
  Matrix<double> negatedAlphas(3, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) negatedAlphas(i, j) = -e.alphas(i, j);
  for (const auto& d : directions) {
    SCOPED_TRACE(std::to_string(d[0]) + ", " + std::to_string(d[1]) + ", " + std::to_string(d[2]));
    const Array<double> betas{d[0], d[1], d[2]}, negated{-d[0], -d[1], -d[2]};
    double series = 0.0, parallel = 0.0;
    Array<double> alphaSeries(3), alphaParallel(3);
    combineWindDirections(data, betas, e.alphas, series, alphaSeries, probabilistic::combinationOr);
    combineWindDirections(data, negated, negatedAlphas, parallel, alphaParallel, probabilistic::combinationAnd);
    EXPECT_EQ(series, -parallel);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(alphaSeries(j), -alphaParallel(j)) << j;
    EXPECT_LE(series, std::min({d[0], d[1], d[2]}));
  }
  // Three independent directions of -8: they survive together with Q(8)^3.
  setVariables(data, {{0.0, 0.0, 0.0}}, {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}});
  double series = 0.0;
  Array<double> alphaSeries(3);
  combineWindDirections(data, Array<double>{-8.0, -8.0, -8.0}, e.alphas, series, alphaSeries);
  const double s = probabilistic::QFromBeta(8.0);
  EXPECT_NEAR(series, -indexFromQ(s * s * s), 1e-9);
}

TEST(WindDirectionCombination, FullyCorrelatedOverWindDirectionsIsTheFullCorrelation) {
  io::allData data;
  setVariables(data, {{0.0, 0.0, 1.0}}, {{0.0, 0.0, 1.0}, {0.0, 0.0, 1.0}});
  const ThreeElements e;
  double beta = 0.0, expectedBeta = 0.0;
  Array<double> alpha(3), expectedAlpha(3);
  combineWindDirections(data, e.betas, e.alphas, beta, alpha);
  probabilistic::combineMultipleElementsFullCorrelation(e.betas, e.alphas, expectedBeta, expectedAlpha);
  EXPECT_EQ(beta, expectedBeta);
  EXPECT_EQ(alpha, expectedAlpha);
}

TEST(WindDirectionCombination, FewerAlphasThanVariablesIsAFatalErrorThatLeavesTheOutputs) {
  io::allData data;
  setVariables(data, {{0.5}}, {{0.5}, {0.5}, {0.5}});
  const ThreeElements e;
  double beta = 7.0;
  Array<double> alpha(3, 9.0);
  const FatalOutcome outcome = expectingFatalError([&] { combineElementsRhoX(data, e.betas, e.alphas, beta, alpha); });
  EXPECT_TRUE(outcome.occurred);
  EXPECT_EQ(outcome.message,
            "Fatal error: In the routine combineElementsRhoX the dimensions of the vectors do not match");
  EXPECT_EQ(beta, 7.0);
  EXPECT_EQ(alpha, Array<double>(3, 9.0));
}

// Sixteen wind directions with indices 2.5, 2.6, .., 4.0 combined to 2.9; two strength variables,
// so the wind direction is alpha 3.
TEST(WindDirectionCombination, WindDirectionStochastOfSixteenDirections) {
  io::allData data;
  setVariables(data, {{}, {}}, {{}, {}, {}, {}});
  data.nrWindDirections = 16;
  Array<double> betas(16);
  for (int i = 1; i <= 16; ++i) betas(i) = 2.5 + 0.1 * (i - 1);
  const double a = 1.0 / std::sqrt(5.0);
  Array<double> alpha{-a, -a, 0.0, a, a, a};
  calculateWindDirectionStochast(data, betas, 2.9, alpha);
  EXPECT_NEAR(alpha(3), -0.31584, 5e-6);
  const double others[] = {-0.42432, -0.42432, 0.0, 0.42432, 0.42432, 0.42432};
  for (int i : {1, 2, 4, 5, 6}) EXPECT_NEAR(alpha(i), others[i - 1], 5e-6) << i;
  // Not normalised again: the scaled alphas and the new one have unit length only up to rounding.
  double length = 0.0;
  for (int i = 1; i <= 6; ++i) length += alpha(i) * alpha(i);
  EXPECT_NEAR(length, 1.0, 1e-12);
}

TEST(WindDirectionCombination, WindDirectionStochastWithoutSpread) {
  io::allData data;
  setVariables(data, {{}}, {{}, {}});
  data.nrWindDirections = 3;
  const Array<double> before{0.6, 0.3, 0.74161984870956632};
  // Every wind direction has the combined index: f = 1, the wind-direction alpha becomes 0.
  Array<double> alpha = before;
  calculateWindDirectionStochast(data, Array<double>(3, 3.1), 3.1, alpha);
  EXPECT_EQ(alpha, (Array<double>{0.6, 0.0, 0.74161984870956632}));
  // A combined index of 0 makes f infinite, one that is not a number makes f NaN: the same.
  for (double betaC : {0.0, std::nan("")}) {
    alpha = before;
    calculateWindDirectionStochast(data, Array<double>{3.0, 3.1, 3.2}, betaC, alpha);
    EXPECT_EQ(alpha, (Array<double>{0.6, 0.0, 0.74161984870956632})) << betaC;
  }
}

TEST(WindDirectionCombination, WindDirectionStochastRejectsWhatItCannotUse) {
  io::allData data;
  setVariables(data, {{}}, {{}});
  data.nrWindDirections = 2;
  const Array<double> before{0.6, 0.8};
  const struct {
    Array<double> betas;
    Array<double> alpha;
  } mismatches[] = {{Array<double>{3.0, 3.1, 3.2}, before}, {Array<double>{3.0, 3.1}, Array<double>{0.6, 0.8, 0.0}}};
  for (const auto& m : mismatches) {
    Array<double> alpha = m.alpha;
    const FatalOutcome outcome = expectingFatalError([&] { calculateWindDirectionStochast(data, m.betas, 3.0, alpha); });
    EXPECT_EQ(outcome.message,
              "Fatal error: In the routine calculateWindDirectionStochast the dimensions of the vectors do not match");
    EXPECT_EQ(alpha, m.alpha) << "left as it was";
  }

  // No load variable: nowhere to put the wind-direction alpha; nothing changes and nothing stops.
  io::allData strengthOnly;
  setVariables(strengthOnly, {{}, {}}, {});
  strengthOnly.nrWindDirections = 2;
  Array<double> alpha = before;
  const FatalOutcome outcome =
      expectingFatalError([&] { calculateWindDirectionStochast(strengthOnly, Array<double>{3.0, 3.5}, 3.0, alpha); });
  EXPECT_FALSE(outcome.occurred);
  EXPECT_EQ(alpha, before);
}

} // namespace
} // namespace combination
