// Combining elements: Hohenbichler's conditional probability, two elements with partial
// correlation, the pair search and the wrappers over many elements.

#include "probabilistic/combineElements.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "probabilistic/betaConversions.h"
#include "probabilistic/probabilisticData.h"
#include "probabilisticTestSupport.h"

using namespace probabilistic;
using platform::Array;
using platform::Matrix;

namespace {

double hohenbichler(double betaV, double pfU, double rho) {
  double p = -1.0;
  Hohenbichler(betaV, pfU, rho, p);
  return p;
}

Matrix<double> rows(std::initializer_list<std::initializer_list<double>> values) {
  const auto n = static_cast<std::ptrdiff_t>(values.size());
  const auto m = static_cast<std::ptrdiff_t>(values.begin()->size());
  Matrix<double> result(n, m);
  std::ptrdiff_t i = 0;
  for (const auto& row : values) {
    ++i;
    std::ptrdiff_t j = 0;
    for (double v : row) result(i, ++j) = v;
  }
  return result;
}

// The index of two elements of one variable each, correlated rho, combined by `code`.
double combined(double b1, double b2, double rho, int code) {
  Array<double> alphaC(1);
  double betaC = 0.0;
  combineTwoElementsPartialCorrelation(b1, Array<double>{1.0}, b2, Array<double>{1.0}, Array<double>{rho}, betaC, alphaC,
                                       code);
  return betaC;
}

} // namespace

TEST(Hohenbichler, WorkedExamples) {
  // Values known to five decimals (cut, not rounded) for these cases.
  struct Case {
    double betaV, pfU, rho, expected, tolerance;
  } cases[] = {
      {3.0, 0.0001, 0.5, 0.11324, 1e-5},
      {3.0, 0.0001, 0.998, 0.99998, 1e-5},
      {3.0, 0.0001, 1.0, 1.0, 0.0},
      {-3.0, 0.8, -1.0, 0.99831, 1e-5},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(hohenbichler(c.betaV, c.pfU, c.rho), c.expected, c.tolerance) << c.betaV << " " << c.rho;
}

TEST(Hohenbichler, CorrelationLimits) {
  // Below 1e-8 the elements are independent: exactly Q(betaV), no FORM computation.
  EXPECT_EQ(hohenbichler(2.0, 0.01, 0.0), QFromBeta(2.0));
  EXPECT_EQ(hohenbichler(2.0, 0.01, 9e-9), QFromBeta(2.0));
  EXPECT_NE(hohenbichler(2.0, 0.01, 1e-7), QFromBeta(2.0));

  // Above 0.98 the FORM result at 0.98 moves linearly towards 1; at 0.98 it is unchanged.
  const double at098 = hohenbichler(3.0, 0.0001, 0.98);
  EXPECT_EQ(hohenbichler(3.0, 0.0001, 0.99), at098 + (0.99 - 0.98) / (1.0 - 0.98) * (1.0 - at098));
  EXPECT_EQ(hohenbichler(3.0, 0.0001, 1.0), 1.0);
  // Below -1 the correlation is computed as -1.
  EXPECT_EQ(hohenbichler(-3.0, 0.8, -1.5), hohenbichler(-3.0, 0.8, -1.0));
}

namespace {

// Whether Hohenbichler's own FORM computation converges for these arguments.
bool formConverges(double betaV, double pfU, double rho) {
  ProbabilisticData data;
  setHohenbichlerForm(data, betaV, pfU, rho);
  Array<double> alpha(5), x(5);
  double beta = 0.0;
  int formFlag = 0;
  bool samplingConverged = true;
  calculateLimitStateFunction(data, zFuncHohenbichler, methodFORM, alpha, beta, x, formFlag, samplingConverged);
  deallocateProbabilisticData(data);
  return formFlag == 0;
}

} // namespace

// Where FORM does not converge at once (the limit state lies far out: strong correlation with
// indices of opposite sign) its beta is the median of its last points, no index of the probability:
// a third of a unit off under AND (two elements of index 1 at rho -0.99: 14.19 for 14.53). Then FORM
// runs again with smaller steps. Every such case of the grid (indices of both signs, U the element
// with the larger index as the combination has it) keeps the AND and the OR index within 0.1 of the
// bivariate normal's, FORM's own first-order accuracy here. Where FORM converges at once, and at
// rho -1 (where it fails only on failure domains that do not meet), its own value stands.
TEST(Hohenbichler, WhereFormDoesNotConvergeAtOnceTheIndexStaysWithinFormsAccuracy) {
  using probabilistic::testing::indexFromQ;
  const double betas[] = {-8.0, -5.0, -3.0, -1.0, 0.0, 1.0, 3.0, 5.0, 8.0};
  const double rhos[] = {-0.9999999999, -0.99999, -0.99, -0.9, 0.9, 0.95, 0.98};
  int notConverged = 0;
  for (double betaV : betas) {
    for (double betaU : betas) {
      if (betaU < betaV) continue;
      for (double rho : rhos) {
        const double pfU = QFromBeta(betaU);
        if (formConverges(betaV, pfU, rho)) continue;
        ++notConverged;
        const double expected = probabilistic::testing::conditionalBySimpson(betaV, indexFromQ(pfU), rho);
        const double p = hohenbichler(betaV, pfU, rho);
        ASSERT_TRUE(p >= 0.0 && p <= 1.0) << p;
        const double qV = QFromBeta(betaV);
        const double orIndex = indexFromQ(std::min(1.0, qV + pfU - pfU * p));
        const double orExpected = indexFromQ(std::min(1.0, qV + pfU - pfU * expected));
        // (Where the OR fails almost surely its index is the rounding of a sum near 1.)
        if (qV + pfU < 0.9) {
          EXPECT_NEAR(orIndex, orExpected, 0.1) << betaV << " " << betaU << " " << rho;
        }
        if (expected > 1e-290) {
          EXPECT_NEAR(indexFromQ(pfU * p), indexFromQ(pfU * expected), 0.1) << betaV << " " << betaU << " " << rho;
        } else {
          EXPECT_LT(p, 1e-250) << betaV << " " << betaU << " " << rho;
        }
      }
    }
  }
  EXPECT_GE(notConverged, 60);  // the grid reaches where FORM fails

  // Through the combination of two elements: AND of two elements of index 1 whose one variable has
  // correlation -0.99.
  const Array<double> alpha{1.0}, correlation{-0.99};
  Array<double> alphaC(1);
  double betaC = 0.0;
  combineTwoElementsPartialCorrelation(1.0, alpha, 1.0, alpha, correlation, betaC, alphaC, combinationAnd);
  EXPECT_NEAR(betaC, indexFromQ(QFromBeta(1.0) * probabilistic::testing::conditionalBySimpson(1.0, indexFromQ(QFromBeta(1.0)), -0.99)), 0.1);

  // At rho -1 FORM's own value, converged or not: 3 and 2.5 fully negatively correlated never fail
  // together, yet FORM's value is a probability of its own (about 1e-136).
  EXPECT_GT(hohenbichler(2.5, QFromBeta(3.0), -1.0), 0.0);
}

// Along a line of inputs on which FORM converges at once and then no longer does, the index of
// the AND moves as smoothly as the bivariate normal's: the combination forms its alphas from
// differences of 0.01 in the indices, and a jump there would be read as a steep slope.
TEST(Hohenbichler, TheIndexHasNoJumpWhereFormStopsConvergingAtOnce) {
  using probabilistic::testing::indexFromQ;
  const struct {
    double betaU, rho, from, to;
  } lines[] = {{1.0, -0.99, 0.10, 0.40}, {2.0, -0.99, -0.40, -0.10}, {3.0, -0.99, -0.60, -0.30}};
  for (const auto& line : lines) {
    SCOPED_TRACE(line.betaU);
    const double pfU = QFromBeta(line.betaU);
    bool bothKinds[2] = {false, false};
    double previous = std::nan("");
    double smallest = 1e300, largest = 0.0;
    for (int k = 0; line.from + 0.01 * k <= line.to + 1e-9; ++k) {
      const double betaV = line.from + 0.01 * k;
      bothKinds[formConverges(betaV, pfU, line.rho) ? 0 : 1] = true;
      const double index = indexFromQ(pfU * hohenbichler(betaV, pfU, line.rho));
      if (!std::isnan(previous)) {
        const double step = std::fabs(index - previous);
        smallest = std::min(smallest, step);
        largest = std::max(largest, step);
      }
      previous = index;
    }
    ASSERT_TRUE(bothKinds[0] && bothKinds[1]) << "the line crosses where FORM stops converging at once";
    EXPECT_LT(largest, 1.5 * smallest);
  }
}

// The settings of FORM's second computation where the first does not converge, each needed by a
// case of the grid: relaxation 0.2 and then 0.1 and 0.05 in three trials (a V of -8 given a U of -6
// at rho 0.98 converges in the third trial only, and in none that starts at 0.3 or 0.4 or has two
// trials), twice the iterations of the first computation in the first trial (a V of -6 given a U
// of 8 at rho -0.9999999999 converges in the first trial of 100 iterations, in none of 50 or
// starting at 0.1; a V of 4 or 6 given a U of 8 at rho -0.999 converges in none of the trials that
// start from the first computation's iterations). Only a converged value is taken: elsewhere no conditional probability, and the
// combination has no result, unless the condition changes nothing (an element that fails surely).
// Each case needs the retry (FORM does not converge at once) and gives the conditional probability
// of the bivariate normal.
TEST(Hohenbichler, TheRetryConvergesWithItsSettingsWhereTheFirstFormDoesNot) {
  const struct {
    double betaV, betaU, rho;
  } cases[] = {{-8.0, -6.0, 0.98},          {-8.0, -5.0, 0.98},   {-6.0, 8.0, -0.9999999999},
               {-6.0, 8.0, -0.999999},      {4.0, 8.0, -0.999},   {6.0, 8.0, -0.999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.betaV) + " given " + std::to_string(c.betaU) + ", rho " + std::to_string(c.rho));
    const double pfU = QFromBeta(c.betaU);
    ASSERT_FALSE(formConverges(c.betaV, pfU, c.rho)) << "the case needs the retry";
    ::testing::internal::CaptureStdout();
    const double p = hohenbichler(c.betaV, pfU, c.rho);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(std::isnan(p)) << "the retry converged";
    // The retry mends the first computation: no warning of a result that is none.
    EXPECT_EQ(printed.find("No result"), std::string::npos) << printed;
    EXPECT_NEAR(p, probabilistic::testing::conditionalBySimpson(c.betaV, c.betaU, c.rho), 1e-12);
  }
  // Neither converges for a V of -20 given a U of -20 at rho 0.9, where FORM's unconverged value is
  // an index near +14 with one trial: V fails surely (its q rounds to 1), whatever U does.
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(hohenbichler(-20.0, QFromBeta(-20.0), 0.9), 1.0);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.find("No result"), std::string::npos) << "the condition changes nothing: " << printed;
}

// The failing side of a combination as exact as its safe side: the OR of failing elements is the
// complement of the AND of their complements, against the bivariate normal (Simpson's rule) and the
// closed forms of independent elements. A failing side formed as 1 minus the safe side gives
// OR(-1, -1) at rho -0.99 as -3.62 where -14.53, OR(-3, -3) at -0.9 -5.41 where -13.73, at -0.99
// -5.83 where the floor, OR(-1, 0) at -0.999999 -5.11 where the floor, OR(-8, -8) of independent
// elements the floor where -11.55, OR(-20, 20) the floor where -20; and a retry of one trial gives
// an AND of two elements of -20 at rho 0.9 near +14, where -19.97.
TEST(CombineTwoElements, TheFailingSideOfASystemIsTheMirrorOfTheSafeSide) {
  using probabilistic::testing::indexFromQ;
  // Both survive (the OR's survival): the AND of the complements, -b1 and -b2 at the same rho.
  const auto bothSurvive = [](double b1, double b2, double rho) {
    const double u = std::max(-b1, -b2), v = std::min(-b1, -b2);
    return QFromBeta(u) * probabilistic::testing::conditionalBySimpson(v, u, rho);
  };
  const double floorBeta = indexFromQ(1e-300);
  const struct {
    double b1, b2, rho;
  } correlated[] = {{-1.0, -1.0, -0.99}, {-3.0, -3.0, -0.9}, {-2.0, -1.0, -0.95}};
  for (const auto& c : correlated) {
    SCOPED_TRACE(std::to_string(c.b1) + ", " + std::to_string(c.b2) + ", rho " + std::to_string(c.rho));
    EXPECT_NEAR(combined(c.b1, c.b2, c.rho, combinationOr), -indexFromQ(bothSurvive(c.b1, c.b2, c.rho)), 0.1);
  }
  EXPECT_LE(combined(-3.0, -3.0, -0.99, combinationOr), -floorBeta * (1.0 - 1e-9));
  EXPECT_LE(combined(-1.0, 0.0, -0.999999, combinationOr), -floorBeta * (1.0 - 1e-9));
  for (const double b : {-8.0, -8.5, -12.0}) {
    EXPECT_NEAR(combined(b, b, 0.0, combinationOr), -indexFromQ(QFromBeta(-b) * QFromBeta(-b)), 1e-9) << b;
  }
  EXPECT_NEAR(combined(-20.0, 20.0, 0.0, combinationOr), -20.0, 1e-9);
  // AND of two elements of -20 at rho 0.9: it survives where either survives.
  const double s = QFromBeta(20.0);
  EXPECT_NEAR(combined(-20.0, -20.0, 0.9, combinationAnd),
              -indexFromQ(s + s - s * probabilistic::testing::conditionalBySimpson(20.0, 20.0, 0.9)), 0.1);
}

// The AND and the OR of two elements over a grid of indices and correlations against the
// bivariate normal, integrated by Simpson's rule (conditionalBySimpson), not by the kernel: both
// fail, Q(u) P(V | U) with U the larger index; either survives, s1 + s2 less both survive; the
// smaller tail gives the index. An OR fails where both do not survive: the index of either
// failing is that of the AND of the complements negated, as probabilities, not as the kernel's
// construction. Within 0.1, and 0.15 where both indices lie within 1 of 0 at rho -0.9 or below:
// the conditional probability is FORM's, first order, and is farthest off there (AND(0, 0) at rho
// -0.99: 1.881 where the bivariate normal gives 2.004, at -0.9 1.360 where 1.463; AND(-1, 1) at
// -0.99: 2.105 where 2.207). A failing side formed as 1 minus
// the safe side misses by 4 to 30 here. Where the bivariate normal's probability lies below the
// floor of the indices the kernel's index lies at or beyond that floor.
TEST(CombineTwoElements, AndAndOrOfTwoElementsFollowTheBivariateNormal) {
  using probabilistic::testing::conditionalBySimpson;
  using probabilistic::testing::indexFromQ;
  const auto bothFail = [](double b1, double b2, double rho) {
    const double u = std::max(b1, b2), v = std::min(b1, b2);
    return QFromBeta(u) * conditionalBySimpson(v, u, rho);
  };
  const auto andOracle = [&](double b1, double b2, double rho) {
    const double pf = bothFail(b1, b2, rho);
    const double ps = QFromBeta(-b1) + QFromBeta(-b2) - bothFail(-b1, -b2, rho);
    return pf <= ps ? indexFromQ(pf) : -indexFromQ(ps);
  };
  const double floorBeta = indexFromQ(1e-300);
  const double betas[] = {-8.0, -5.0, -3.0, -1.0, 0.0, 1.0, 2.0, 4.0, 6.0};
  const double rhos[] = {-0.99, -0.9, -0.5, 0.3, 0.9, 0.98};
  int compared = 0;
  for (double b1 : betas) {
    for (double b2 : betas) {
      if (b2 < b1) continue;
      for (double rho : rhos) {
        SCOPED_TRACE(std::to_string(b1) + ", " + std::to_string(b2) + ", rho " + std::to_string(rho));
        const double andExpected = andOracle(b1, b2, rho);
        const double orExpected = -andOracle(-b1, -b2, rho);
        for (const auto& [code, expected] : {std::pair{combinationAnd, andExpected}, std::pair{combinationOr, orExpected}}) {
          const double actual = combined(b1, b2, rho, code);
          if (std::fabs(expected) >= floorBeta) {
            EXPECT_GE(std::fabs(actual), floorBeta * (1.0 - 1e-9)) << code;
            EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << code;
          } else {
            // FORM's first-order error of the conditional probability is largest near the
            // origin at strong negative correlation; everywhere else the grid holds to 0.1.
            const bool nearOriginAtStrongNegative = rho <= -0.9 && std::max(std::fabs(b1), std::fabs(b2)) <= 1.0;
            EXPECT_NEAR(actual, expected, nearOriginAtStrongNegative ? 0.15 : 0.1) << code;
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_GE(compared, 400);  // the grid compares values, not only floors
}

// Where both tails of a system are formed (both elements likelier to fail than not, and their
// survivals together above 0.5), the smaller decides; the two are FORM's, each to first order, and
// where they cross the index has a kink of their difference. The differences of the alphas take
// the tail of the index they are differences of, so that along a line of inputs through the
// crossing the alphas move smoothly: no step of an alpha larger than three times the median step
// (a difference across the two tails reads their disagreement over a step of 0.01 as a slope).
TEST(CombineTwoElements, AlphasMoveSmoothlyWhereTheTwoTailsCross) {
  const Array<double> a1{0.6, 0.8, 0.0}, a2{0.0, 0.6, 0.8}, rho{0.5, 0.9, 0.3};
  for (const int code : {combinationAnd, combinationOr}) {
    SCOPED_TRACE(code);
    const double sign = code == combinationAnd ? 1.0 : -1.0;
    std::vector<double> steps;
    double previous = std::nan("");
    bool crossed[2] = {false, false};
    for (int k = 0; k <= 30; ++k) {
      const double b1 = -0.75 + 0.01 * k;
      Array<double> alphaC(3);
      double betaC = 0.0;
      combineTwoElementsPartialCorrelation(sign * b1, a1, sign * -0.3, a2, rho, betaC, alphaC, code);
      crossed[sign * betaC > 0.0 ? 1 : 0] = true;
      if (!std::isnan(previous)) steps.push_back(std::fabs(alphaC(1) - previous));
      previous = alphaC(1);
    }
    ASSERT_TRUE(crossed[0] && crossed[1]) << "the line crosses where the two tails are equal";
    std::vector<double> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_LT(sorted.back(), 3.0 * sorted[sorted.size() / 2]);
  }
}

// The same across the bound where only the survival is formed (the survivals of the elements add
// up to 0.5: here b1 = b2 = -0.674) at strong negative correlation, where FORM's two tails differ
// most: a point 0.01 away on the other side of that bound forms the tail of the index as well.
TEST(CombineTwoElements, AlphasMoveSmoothlyAcrossTheBoundOfTheSurvivalAlone) {
  const Array<double> a1{0.6, 0.8}, a2{-0.6, -0.8}, rho{0.99, 0.99};
  for (const int code : {combinationAnd, combinationOr}) {
    SCOPED_TRACE(code);
    const double sign = code == combinationAnd ? 1.0 : -1.0;
    std::vector<double> steps;
    double previous = std::nan("");
    for (int k = 0; k <= 30; ++k) {
      const double b1 = -0.824 + 0.01 * k;
      Array<double> alphaC(2);
      double betaC = 0.0;
      combineTwoElementsPartialCorrelation(sign * b1, a1, sign * -0.674, a2, rho, betaC, alphaC, code);
      if (!std::isnan(previous)) steps.push_back(std::fabs(alphaC(1) - previous));
      previous = alphaC(1);
    }
    std::vector<double> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_LT(sorted.back(), 3.0 * sorted[sorted.size() / 2]);
  }
}

TEST(CombineTwoElements, OrthogonalElementsOrAndAnd) {
  const Array<double> alpha1{1.0, 0.0}, alpha2{0.0, 1.0}, rho{0.0, 0.0};
  Array<double> alphaC(2);
  double betaC = 0.0;
  combineTwoElementsPartialCorrelation(3.0, alpha1, 2.5, alpha2, rho, betaC, alphaC, combinationOr);
  // q1 + q2 - q1 q2 and 1 - Phi(3) Phi(2.5) agree up to rounding.
  EXPECT_NEAR(betaC, probabilistic::testing::indexFromQ(1.0 - PFromBeta(3.0) * PFromBeta(2.5)), 1e-13);
  EXPECT_NEAR(alphaC(1), 0.24634, 5e-6);
  EXPECT_NEAR(alphaC(2), 0.96918, 5e-6);

  combineTwoElementsPartialCorrelation(3.0, alpha1, 2.5, alpha2, rho, betaC, alphaC, combinationAnd);
  EXPECT_NEAR(betaC, probabilistic::testing::indexFromQ(QFromBeta(3.0) * QFromBeta(2.5)), 1e-13);
  // For AND both components matter alike in sign: the element with the larger alpha dominates less.
  EXPECT_GT(alphaC(1), 0.0);
  EXPECT_GT(alphaC(2), 0.0);
  EXPECT_NEAR(alphaC(1) * alphaC(1) + alphaC(2) * alphaC(2), 1.0, 1e-12);
}

TEST(CombineTwoElements, SplitAlphasAndUnusedVariables) {
  // Variable 3 has alpha 0 in both elements: it gets alpha 0 and no parts. Variable 2 is fully
  // correlated: it has no independent component, so its second part is 0.
  const Array<double> alpha1{0.6, 0.8, 0.0}, alpha2{0.8, 0.6, 0.0}, rho{0.5, 1.0, 0.3};
  Array<double> alphaC(3), part1(3), part2(3);
  RealVector p1(part1), p2(part2);
  double betaC = 0.0;
  combineTwoElementsPartialCorrelation(3.0, alpha1, 3.2, alpha2, rho, betaC, alphaC, combinationOr, &p1, &p2);
  EXPECT_EQ(alphaC(3), 0.0);
  EXPECT_EQ(part1(3), 0.0);
  EXPECT_EQ(part2(3), 0.0);
  EXPECT_EQ(part2(2), 0.0);
  EXPECT_NEAR(alphaC(1) * alphaC(1) + alphaC(2) * alphaC(2), 1.0, 1e-12);
  for (int i = 1; i <= 2; ++i)
    EXPECT_NEAR(part1(i) * part1(i) + part2(i) * part2(i), alphaC(i) * alphaC(i), 1e-12) << i;
  EXPECT_LT(betaC, 3.0);
}

// Elements so unlikely to fail together that every probability of the combination lies below the
// floor of betaFromQ: no variable moves the combined index. The alphas are then those of the
// element that governs the combination (for AND the one less likely to fail, for OR the one more
// likely to fail), never 1/sqrt(4) on every variable, of which the third and fourth belong to
// neither element; elements without alphas give none.
TEST(CombineTwoElements, AnIndexThatNoVariableMovesTakesTheGoverningElementsAlphas) {
  const Array<double> a{0.6, 0.8, 0.0, 0.0}, b{1.0, 0.0, 0.0, 0.0}, none{0.0, 0.0, 0.0, 0.0}, rho{1.0, 0.5, 0.5, 0.5};
  const double floorBeta = probabilistic::testing::indexFromQ(0.0);
  struct Case {
    const char* what;
    double beta1;
    const Array<double>& alpha1;
    double beta2;
    const Array<double>& alpha2;
    int code;
    const Array<double>& expected;
  } cases[] = {
      {"AND, element 2 cannot fail", 2.5, a, 40.0, b, combinationAnd, b},
      {"AND, element 1 cannot fail", 40.0, b, 2.5, a, combinationAnd, b},
      {"AND, both cannot fail", 39.0, a, 40.0, b, combinationAnd, b},
      {"OR, both cannot fail", 39.0, a, 40.0, b, combinationOr, a},
      {"OR, both cannot fail, the other way round", 40.0, b, 39.0, a, combinationOr, a},
      {"AND, elements without alphas", 2.5, none, 40.0, none, combinationAnd, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Array<double> alphaC(4, -1.0), part1(4, -1.0), part2(4, -1.0);
    RealVector p1(part1), p2(part2);
    double betaC = 0.0;
    const auto outcome = probabilistic::testing::expectingFatalError([&] {
      combineTwoElementsPartialCorrelation(c.beta1, c.alpha1, c.beta2, c.alpha2, rho, betaC, alphaC, c.code, &p1, &p2);
    });
    EXPECT_FALSE(outcome.occurred) << outcome.message;
    EXPECT_EQ(betaC, floorBeta);
    EXPECT_EQ(alphaC.values(), c.expected.values());
    // The parts add up to the alphas in their squares.
    for (int i = 1; i <= 4; ++i) {
      EXPECT_NEAR(part1(i) * part1(i) + part2(i) * part2(i), alphaC(i) * alphaC(i), 1e-15) << i;
    }
  }
  // Element 2's alpha on a variable of correlation 0.5 splits into 0.5 of it shared with element 1
  // and sqrt(0.75) of it independent.
  Array<double> alphaC(2), part1(2), part2(2);
  RealVector p1(part1), p2(part2);
  double betaC = 0.0;
  combineTwoElementsPartialCorrelation(2.5, Array<double>{1.0, 0.0}, 40.0, Array<double>{0.0, 1.0},
                                       Array<double>{0.5, 0.5}, betaC, alphaC, combinationAnd, &p1, &p2);
  EXPECT_EQ(alphaC.values(), (std::vector<double>{0.0, 1.0}));
  EXPECT_EQ(part1.values(), (std::vector<double>{0.0, 0.5}));
  EXPECT_EQ(part2.values(), (std::vector<double>{0.0, std::sqrt(0.75)}));
}

TEST(CombineTwoElements, FatalErrorsReturnWithoutAResult) {
  const Array<double> alpha1{1.0, 0.0}, alpha2{0.0, 1.0}, rho{0.0, 0.0}, shortRho{0.0};
  Array<double> alphaC(2);
  double betaC = 1.0;
  auto outcome = probabilistic::testing::expectingFatalError(
      [&] { combineTwoElementsPartialCorrelation(3.0, alpha1, 2.5, alpha2, rho, betaC, alphaC, 2); });
  EXPECT_TRUE(outcome.occurred);
  EXPECT_NE(outcome.message.find("Unknown combination - code:"), std::string::npos) << outcome.message;
  EXPECT_NE(outcome.message.find("2"), std::string::npos) << outcome.message;
  EXPECT_TRUE(std::isnan(betaC));

  outcome = probabilistic::testing::expectingFatalError(
      [&] { combineTwoElementsPartialCorrelation(3.0, alpha1, 2.5, alpha2, shortRho, betaC, alphaC, 1); });
  EXPECT_TRUE(outcome.occurred);
  EXPECT_NE(outcome.message.find("Array size not correct:"), std::string::npos) << outcome.message;
}

// A series fails at least as often as its weakest element and a parallel system at most as often
// as its strongest, whatever the correlation (P(A or B) >= max(P(A), P(B)) and P(A and B) <=
// min(P(A), P(B))): an OR never has a larger index than the smaller of its elements', an AND never
// a smaller one than the larger. Random trees of OR and AND over elements that include the floors
// of the probabilities (beta -37.05 and 37.05), an element that always fails (-10) and the betas
// where 1 - q rounds (about -8.3), with random alphas and correlations: each node against its two
// children, the root of a tree of one kind against all its leaves, and lists combined at once.
TEST(CombineTwoElements, EverySystemStaysWithinTheBoundsOfItsElements) {
  const double floorBeta = probabilistic::testing::indexFromQ(1e-300);
  std::mt19937 generator(87);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const std::vector<double> special = {-floorBeta, floorBeta, -10.0, 10.0, -8.3, -6.0, 0.0, 2.5725};
  constexpr int m = 3;
  const auto element = [&](double& beta, Array<double>& alpha) {
    beta = unit(generator) < 0.5 ? special[static_cast<std::size_t>(unit(generator) * special.size())]
                                 : -9.0 + 18.0 * unit(generator);
    double length = 0.0;
    for (int k = 1; k <= m; ++k) {
      alpha(k) = unit(generator) < 0.2 ? 0.0 : 2.0 * unit(generator) - 1.0;
      length += alpha(k) * alpha(k);
    }
    if (length == 0.0) alpha(1) = length = 1.0;
    for (int k = 1; k <= m; ++k) alpha(k) /= std::sqrt(length);
  };
  int violations = 0, nodes = 0;
  std::string first;
  const auto check = [&](bool holds, const std::string& what) {
    ++nodes;
    if (holds) return;
    if (violations++ == 0) first = what;
  };
  for (int tree = 0; tree < 150; ++tree) {
    Array<double> rho(m);
    for (int k = 1; k <= m; ++k) {
      const double r = unit(generator);
      rho(k) = r < 0.3 ? 0.0 : r < 0.6 ? 1.0 : unit(generator);
    }
    const int kind = tree % 3;  // 0 all OR, 1 all AND, 2 mixed
    struct Result {
      double beta;
      Array<double> alpha;
      double lowest, highest;  // over the leaves
    };
    std::function<Result(int)> grow = [&](int depth) -> Result {
      Result r{0.0, Array<double>(m), 0.0, 0.0};
      if (depth == 0 || unit(generator) < 0.25) {
        element(r.beta, r.alpha);
        r.lowest = r.highest = r.beta;
        return r;
      }
      const Result a = grow(depth - 1);
      const Result b = grow(depth - 1);
      const int code = kind == 0 ? combinationOr : kind == 1 ? combinationAnd
                                                             : (unit(generator) < 0.5 ? combinationOr : combinationAnd);
      combineTwoElementsPartialCorrelation(a.beta, a.alpha, b.beta, b.alpha, rho, r.beta, r.alpha, code);
      const std::string what = std::string(code == combinationOr ? "OR" : "AND") + " of " + std::to_string(a.beta) +
                               " and " + std::to_string(b.beta) + " gave " + std::to_string(r.beta);
      check(code == combinationOr ? r.beta <= std::min(a.beta, b.beta) : r.beta >= std::max(a.beta, b.beta), what);
      r.lowest = std::min(a.lowest, b.lowest);
      r.highest = std::max(a.highest, b.highest);
      return r;
    };
    const Result root = grow(4);
    if (kind == 0) check(root.beta <= root.lowest, "OR tree " + std::to_string(root.beta));
    if (kind == 1) check(root.beta >= root.highest, "AND tree " + std::to_string(root.beta));

    // A list of two to six elements combined at once.
    const int n = 2 + tree % 5;
    Array<double> betas(n);
    Matrix<double> alphas(n, m);
    for (int i = 1; i <= n; ++i) {
      Array<double> alpha(m);
      element(betas(i), alpha);
      for (int k = 1; k <= m; ++k) alphas(i, k) = alpha(k);
    }
    const auto [lowest, highest] = std::minmax_element(betas.begin(), betas.end());
    Array<double> alphaC(m);
    double betaC = 0.0;
    combineMultipleElements(betas, alphas, rho, betaC, alphaC, combinationOr);
    check(betaC <= *lowest, "OR list gave " + std::to_string(betaC));
    combineMultipleElements(betas, alphas, rho, betaC, alphaC, combinationAnd);
    check(betaC >= *highest, "AND list gave " + std::to_string(betaC));
  }
  EXPECT_EQ(violations, 0) << "of " << nodes << " systems; the first: " << first;
  EXPECT_GT(nodes, 600);
}

// The cases of the review: a section that always fails (beta -10, or the floor -37.05) in series
// with one of 2.5725 read back as -8.2109: its q of 1 - 7.6e-24 rounds to 1, and 1 + q2 - q2, the
// OR of the formula, to 1 - 2^-53 for about a quarter of the partners' betas from 2 to 3 (to 1 for
// the rest, whose index is the floor). The series fails at least as often as that section, with
// that section's alphas, whatever the partner and the correlation; where the two are independent
// the partner's survival (0.977 to 0.999) moves the series' survival a little, and the alphas are
// those of the closed form (the partner's variable takes about 1e-5 of them).
TEST(CombineTwoElements, ASeriesWithAnElementThatAlwaysFailsIsNeverSaferThanIt) {
  const double floorBeta = probabilistic::testing::indexFromQ(1e-300);
  const Array<double> alpha1{0.6, 0.8}, alpha2{0.0, 1.0};
  int cases = 0;
  for (const double failing : {-10.0, -floorBeta}) {
    for (const double rho : {0.0, 0.5, 1.0}) {
      for (int k = 0; k <= 100; ++k) {
        const double partner = 2.0 + 0.01 * k;
        SCOPED_TRACE(std::to_string(failing) + ", rho " + std::to_string(rho) + ", partner " + std::to_string(partner));
        Array<double> alphaC(2);
        double betaC = 0.0;
        combineTwoElementsPartialCorrelation(failing, alpha1, partner, alpha2, Array<double>{rho, rho}, betaC, alphaC,
                                             combinationOr);
        EXPECT_LE(betaC, failing);
        EXPECT_GE(betaC, -floorBeta);
        const std::vector<double> expected =
            rho == 0.0 && failing > -floorBeta
                ? probabilistic::testing::independentSeriesAlphas(failing, alpha1.values(), partner, alpha2.values())
                : alpha1.values();
        EXPECT_NEAR(alphaC(1), expected[0], 1e-6);
        EXPECT_NEAR(alphaC(2), expected[1], 1e-6);
        combineTwoElementsPartialCorrelation(partner, alpha2, failing, alpha1, Array<double>{rho, rho}, betaC, alphaC,
                                             combinationOr);
        EXPECT_LE(betaC, failing);
        ++cases;
      }
    }
  }
  EXPECT_EQ(cases, 606);
}

TEST(CombineMultipleElements, PairSearch) {
  int i1 = 0, i2 = 0;
  // Equal correlations: the first pair in loop order wins.
  const Matrix<double> equal = rows({{1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}});
  calculateCombinationWithLargestCorrelation(2, Array<double>{1.0, 1.0}, 3, equal, i1, i2);
  EXPECT_EQ(i1, 1);
  EXPECT_EQ(i2, 2);
  // The most correlated pair is (2, 3).
  const Matrix<double> alphas = rows({{1.0, 0.0}, {0.0, 1.0}, {0.6, 0.8}});
  calculateCombinationWithLargestCorrelation(2, Array<double>{1.0, 1.0}, 3, alphas, i1, i2);
  EXPECT_EQ(i1, 2);
  EXPECT_EQ(i2, 3);
  // All correlations negative: pair (1, 2) stays unless another is strictly larger.
  const Matrix<double> negative = rows({{1.0}, {-1.0}, {-1.0}});
  calculateCombinationWithLargestCorrelation(1, Array<double>{1.0}, 3, negative, i1, i2);
  EXPECT_EQ(i2, 3) << "pair (2, 3) has correlation 1";

  const auto outcome = probabilistic::testing::expectingFatalError(
      [&] { calculateCombinationWithLargestCorrelation(2, Array<double>{1.0, 1.0}, 1, alphas, i1, i2); });
  EXPECT_EQ(outcome.message,
            "Fatal error: The subroutine calculateCombinationWithLargestCorrelation is called with only one element");
}

TEST(CombineMultipleElements, OneElementAndOrthogonalList) {
  const Matrix<double> one = rows({{0.6, 0.8}});
  Array<double> alphaC(2);
  double betaC = 0.0;
  combineMultipleElements(Array<double>{3.3}, one, Array<double>{0.5, 0.5}, betaC, alphaC);
  EXPECT_EQ(betaC, 3.3);
  EXPECT_EQ(alphaC, (Array<double>{0.6, 0.8}));

  // Three pairwise orthogonal elements, every pair uncorrelated: pair (1, 2) first, as the list is
  // given, then element 3 with the combination, which was put last. The result equals combining by
  // hand in that order, bit for bit.
  const Matrix<double> three = rows({{0.0, 0.0, 1.0}, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}});
  const Array<double> betas{4.0, 3.5, 3.0}, rho{0.0, 0.0, 0.0};
  Array<double> alpha3(3);
  combineMultipleElements(betas, three, rho, betaC, alpha3);
  double beta12 = 0.0, byHand = 0.0;
  Array<double> alpha12(3), alphaByHand(3);
  combineTwoElementsPartialCorrelation(4.0, Array<double>{0.0, 0.0, 1.0}, 3.5, Array<double>{0.0, 1.0, 0.0}, rho,
                                       beta12, alpha12, combinationOr);
  combineTwoElementsPartialCorrelation(3.0, Array<double>{1.0, 0.0, 0.0}, beta12, alpha12, rho, byHand, alphaByHand,
                                       combinationOr);
  EXPECT_EQ(betaC, byHand);
  EXPECT_EQ(alpha3, alphaByHand);
}

TEST(CombineMultipleElements, WeightedSelectedAndFullyCorrelated) {
  const Matrix<double> one = rows({{0.6, 0.8}});
  Array<double> alphaC(2);
  double betaC = 0.0;
  combineMultipleElementsProb(Array<double>{3.0}, one, Array<double>{100.0}, betaC, alphaC);
  EXPECT_EQ(betaC, probabilistic::testing::indexFromQ(QFromBeta(3.0)));
  combineMultipleElementsProb(Array<double>{3.0}, one, Array<double>{50.0}, betaC, alphaC);
  EXPECT_EQ(betaC, probabilistic::testing::indexFromQ(QFromBeta(3.0) / 2.0));
  EXPECT_EQ(alphaC, (Array<double>{0.6, 0.8}));

  const Matrix<double> three = rows({{1.0, 0.0}, {0.0, 1.0}, {0.6, 0.8}});
  // Of equal maxima the first: element 2 of (3, 4, 4), element 1 of (4, 3, 4).
  selectLargestBetaElement(Array<double>{3.0, 4.0, 4.0}, three, betaC, alphaC);
  EXPECT_EQ(betaC, 4.0);
  EXPECT_EQ(alphaC, (Array<double>{0.0, 1.0}));
  selectLargestBetaElement(Array<double>{4.0, 3.0, 4.0}, rows({{0.6, 0.8}, {1.0, 0.0}, {0.0, 1.0}}), betaC, alphaC);
  EXPECT_EQ(alphaC, (Array<double>{0.6, 0.8}));

  // An element without a result weighted is none either: no index of the list, and no fatal error
  // of a NaN probability; a NaN weight is the caller's fault, the fatal error of betaFromQ.
  for (const double percentage : {100.0, 50.0, 1.0}) {
    const auto fatal = probabilistic::testing::expectingFatalError([&] {
      combineMultipleElementsProb(Array<double>{std::nan(""), 3.0}, rows({{0.6, 0.8}, {1.0, 0.0}}),
                                  Array<double>{percentage, 100.0}, betaC, alphaC, combinationOr);
    });
    EXPECT_FALSE(fatal.occurred) << fatal.message;
    EXPECT_TRUE(std::isnan(betaC)) << percentage;
    EXPECT_TRUE(std::isnan(weightedIndex(std::nan(""), percentage / 100.0))) << percentage;
  }
  EXPECT_TRUE(probabilistic::testing::expectingFatalError([] { weightedIndex(3.0, std::nan("")); }).occurred);

  // Two identical, fully correlated elements combine into (nearly) the same element.
  const Matrix<double> same = rows({{0.6, 0.8}, {0.6, 0.8}});
  combineMultipleElementsFullCorrelation(Array<double>{3.0, 3.0}, same, betaC, alphaC);
  EXPECT_NEAR(betaC, 3.0, 1e-3);
  EXPECT_NEAR(alphaC(1), 0.6, 1e-3);
}

// Where every pair is equally correlated (one variable, every alpha 1) the pair search takes the first
// pair in the order of the loops, and the combination is put last: four sections of 2.8, 3.1, 3.3
// and 4.2 at 0.7 combine as (2.8, 3.1), then (3.3, 4.2), then the two combinations, bit for bit as
// by hand. So the order in which the list is given decides: reversed, the list pairs (4.2, 3.3) and
// (3.1, 2.8), and in the order (2.8, 4.2, 3.1, 3.3) it pairs (2.8, 4.2) and (3.1, 3.3), 0.0017 from
// the first. The same for the weighted alternatives of one direction (independent: every pair
// correlated 0), whose alphas the order decides.
TEST(CombineMultipleElements, EqualCorrelationsTakeTheFirstPairAndPutTheCombinationLast) {
  const Array<double> one{1.0}, rho{0.7};
  const auto inSeries = [&](double b1, double b2) {
    double beta = 0.0;
    Array<double> alpha(1);
    combineTwoElementsPartialCorrelation(b1, one, b2, one, rho, beta, alpha, combinationOr);
    return beta;
  };
  const auto ofList = [&](const Array<double>& betas) {
    double beta = 0.0;
    Array<double> alpha(1);
    combineMultipleElements(betas, Matrix<double>(betas.size(), 1, 1.0), rho, beta, alpha);
    EXPECT_EQ(alpha(1), 1.0);
    return beta;
  };
  const double given = ofList(Array<double>{2.8, 3.1, 3.3, 4.2});
  EXPECT_EQ(given, inSeries(inSeries(2.8, 3.1), inSeries(3.3, 4.2)));
  EXPECT_EQ(ofList(Array<double>{4.2, 3.3, 3.1, 2.8}), inSeries(inSeries(4.2, 3.3), inSeries(3.1, 2.8)));
  const double other = ofList(Array<double>{2.8, 4.2, 3.1, 3.3});
  EXPECT_EQ(other, inSeries(inSeries(2.8, 4.2), inSeries(3.1, 3.3)));
  EXPECT_GT(std::fabs(other - given), 1e-3) << "the order given decides the pairs, and so the index";

  // Three alternatives of one direction (2.5 at 60 %, 3.0 at 10 %, 3.5 at 30 %): the first two
  // weighted, then the third with their combination; given from the last, the last two first.
  const Array<double> a{0.6, 0.0, 0.8}, uncorrelated{0.0, 0.0, 0.0};
  const Matrix<double> alphas = rows({{0.6, 0.0, 0.8}, {0.6, 0.0, 0.8}, {0.6, 0.0, 0.8}});
  const auto chained = [&](double w1, double w2, double w3) {
    double b12 = 0.0, b = 0.0;
    Array<double> a12(3), alphaC(3);
    combineTwoElementsPartialCorrelation(w1, a, w2, a, uncorrelated, b12, a12, combinationOr);
    combineTwoElementsPartialCorrelation(w3, a, b12, a12, uncorrelated, b, alphaC, combinationOr);
    return alphaC;
  };
  const double w1 = weightedIndex(2.5, 0.6), w2 = weightedIndex(3.0, 0.1), w3 = weightedIndex(3.5, 0.3);
  double betaC = 0.0;
  Array<double> alphaC(3);
  combineMultipleElementsProb(Array<double>{2.5, 3.0, 3.5}, alphas, Array<double>{60.0, 10.0, 30.0}, betaC, alphaC);
  EXPECT_EQ(alphaC, chained(w1, w2, w3));
  Array<double> reversed(3);
  combineMultipleElementsProb(Array<double>{3.5, 3.0, 2.5}, alphas, Array<double>{30.0, 10.0, 60.0}, betaC, reversed);
  EXPECT_EQ(reversed, chained(w3, w2, w1));
  EXPECT_NE(reversed, alphaC) << "the order given decides the alphas";
}

TEST(CombineMultipleElements, SpatialCorrelationEqualForEveryPairMatchesThePlainCombination) {
  const Matrix<double> alphas = rows({{0.6, 0.8}, {0.8, 0.6}, {1.0, 0.0}});
  const Array<double> betas{3.0, 3.2, 3.4}, r{0.7, 0.4};
  platform::Array3<double> rho(3, 3, 2, 0.0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 2; ++k) rho(i, j, k) = r(k);
  // The first combination is the same; with two elements there is only that one.
  const Matrix<double> two = rows({{0.6, 0.8}, {0.8, 0.6}});
  Array<double> alphaS(2), alphaP(2);
  double betaS = 0.0, betaP = 0.0;
  platform::Array3<double> rho2(2, 2, 2, 0.0);
  for (int k = 1; k <= 2; ++k) rho2(1, 2, k) = rho2(2, 1, k) = r(k);
  combineMultipleElementsSpatialCorrelated(Array<double>{3.0, 3.2}, two, rho2, betaS, alphaS);
  combineMultipleElements(Array<double>{3.0, 3.2}, two, r, betaP, alphaP);
  EXPECT_EQ(betaS, betaP);
  EXPECT_EQ(alphaS, alphaP);

  // Three elements: a result between the largest single failure probability and the sum of all.
  combineMultipleElementsSpatialCorrelated(betas, alphas, rho, betaS, alphaS);
  const double qC = QFromBeta(betaS);
  EXPECT_GT(qC, QFromBeta(3.0));
  EXPECT_LT(qC, QFromBeta(3.0) + QFromBeta(3.2) + QFromBeta(3.4));
  EXPECT_NEAR(alphaS(1) * alphaS(1) + alphaS(2) * alphaS(2), 1.0, 1e-12);

  Array<double> one(2);
  double betaOne = 0.0;
  combineMultipleElementsSpatialCorrelated(Array<double>{2.5}, rows({{0.6, 0.8}}), platform::Array3<double>(1, 1, 2),
                                           betaOne, one);
  EXPECT_EQ(betaOne, 2.5);
  EXPECT_EQ(one, (Array<double>{0.6, 0.8}));
}

// ---- The floors in a system of two elements ---------------------------------------------------------
//
// An index at or beyond a floor stands for every index beyond it. An OR with an element at or beyond
// the failing floor always fails, and an AND with one at or beyond the safe floor never fails: the
// floors decide those systems, whatever the other element and the correlation. Elsewhere two
// distinct elements are combined by the formula in probabilities, held within the bound of their
// system and the floors: two elements at the safe floor in series fail with 2e-300 where they are
// independent, an index just inside the floor (37.0324), not the floor itself; an element beyond
// the safe floor ORed with one of 3 gives about 3; the mirror of each: two elements at the failing
// floor in parallel survive with 2e-300 (-37.0324). Generated over both orders of the elements, both
// codes and the correlations 0, 0.5 and 1; where the formula decides, the closed form of independent
// elements holds at rho 0, from both its tails (the smaller decides).

namespace {

// The index of an event from both tails, the failure pf and the survival ps, each formed apart.
double indexOfTails(double pf, double ps) {
  double beta = 0.0;
  int errorCode = 0;
  std::string message;
  betaFromTails(pf, ps, beta, errorCode, message);
  return beta;
}

double safeFloorIndex() { return probabilistic::testing::indexFromQ(1e-300); }
double failingFloorIndex() { return probabilistic::testing::indexFromQ(1.0); }

struct FloorSystemCase {
  std::string name;
  double beta1, beta2;
  int code;
  bool decidedByFloors;  // the floors decide it before any formula
  double expected;       // at every correlation; NaN: the closed form of independent elements at rho 0
};

std::vector<FloorSystemCase> floorSystemCases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double F = safeFloorIndex(), f = failingFloorIndex();
  const int OR = combinationOr, AND = combinationAnd;
  return {
      // Decided by a floor on the side where one element decides the system.
      {"OrWithTheFailingFloor", f, 2.5, OR, true, f},
      {"OrWithMinus50", -50.0, 2.5, OR, true, f},
      {"OrOfMinus40AndTheSafeFloor", -40.0, F, OR, true, f},
      {"AndWithTheSafeFloor", F, -2.5, AND, true, F},
      {"AndWith1e3", 1e3, -2.5, AND, true, F},
      {"AndOf40AndTheFailingFloor", 40.0, f, AND, true, F},
      // At or beyond the floor of the other side: the formula, held within the bound and the floors.
      {"OrOfTwoSafeFloors", F, F, OR, false, nan},
      {"OrOfTheSafeFloorAnd37", F, 37.0, OR, false, nan},
      {"OrOfTheSafeFloorAnd3", F, 3.0, OR, false, nan},
      {"OrOf50AndMinus5", 50.0, -5.0, OR, false, nan},
      {"OrOf40And1e3", 40.0, 1e3, OR, false, F},  // both q underflow to 0: the index of 0 is the floor
      {"AndOfTheFailingFloorAndMinus3", f, -3.0, AND, false, nan},
      {"AndOfMinus50And5", -50.0, 5.0, AND, false, nan},
      {"AndOfTwoFailingFloors", f, f, AND, false, nan},
      {"AndOfMinus40AndMinus1e3", -40.0, -1e3, AND, false, f},
      // Inside the floors: the formula.
      {"OrOfTwo37Inside", 37.0, 37.0, OR, false, nan},
      {"OrOfTwo36p9Inside", 36.9, 36.9, OR, false, nan},
      {"AndOfTwoMinus8Inside", -8.0, -8.0, AND, false, nan},
      {"OrOf36p9And37Inside", 36.9, 37.0, OR, false, nan},
  };
}

class FloorsOfASystem : public ::testing::TestWithParam<FloorSystemCase> {};

TEST_P(FloorsOfASystem, DecideItOrLeaveItToTheFormula) {
  const FloorSystemCase& c = GetParam();
  for (const double rho : {0.0, 0.5, 1.0}) {
    for (const bool swapped : {false, true}) {
      SCOPED_TRACE("rho " + std::to_string(rho) + (swapped ? ", elements swapped" : ""));
      const double b1 = swapped ? c.beta2 : c.beta1;
      const double b2 = swapped ? c.beta1 : c.beta2;
      const Array<double> alpha1{0.6, 0.8}, alpha2{0.8, -0.6};
      Array<double> alphaC(2);
      double betaC = 0.0;
      const auto outcome = probabilistic::testing::expectingFatalError([&] {
        combineTwoElementsPartialCorrelation(b1, alpha1, b2, alpha2, Array<double>(2, rho), betaC, alphaC, c.code);
      });
      EXPECT_FALSE(outcome.occurred) << outcome.message;
      if (!std::isnan(c.expected)) {
        EXPECT_EQ(betaC, c.expected);
      } else if (rho == 0.0) {
        const double q1 = QFromBeta(c.beta1), q2 = QFromBeta(c.beta2);
        const double s1 = QFromBeta(-c.beta1), s2 = QFromBeta(-c.beta2);
        const double index = c.code == combinationOr ? indexOfTails(q1 + q2 - q1 * q2, s1 * s2)
                                                     : indexOfTails(q1 * q2, s1 + s2 - s1 * s2);
        EXPECT_NEAR(betaC, index, 1e-6);
        EXPECT_NE(betaC, c.code == combinationOr ? safeFloorIndex() : failingFloorIndex());
      }
      // Within the bound of its system, and the floors, in every case.
      if (c.code == combinationOr) {
        EXPECT_LE(betaC, std::max(std::min(c.beta1, c.beta2), failingFloorIndex()));
      } else {
        EXPECT_GE(betaC, std::min(std::max(c.beta1, c.beta2), safeFloorIndex()));
      }
      EXPECT_GE(betaC, failingFloorIndex());
      EXPECT_LE(betaC, safeFloorIndex());

      // The one check says the same for the index a formula gave, whatever it was; where the floors
      // do not decide, that index is held within the bound and the floors only.
      double decided = 0.0;
      EXPECT_EQ(systemDecidedByFloors(b1, b2, c.code, decided), c.decidedByFloors);
      const double bound = std::clamp(c.code == combinationOr ? std::min(b1, b2) : std::max(b1, b2),
                                      failingFloorIndex(), safeFloorIndex());
      for (const double formed : {-60.0, -37.0, 0.0, 36.99, 37.03, 60.0}) {
        SCOPED_TRACE("formed " + std::to_string(formed));
        const double held = c.decidedByFloors                ? decided
                            : c.code == combinationOr        ? std::min(formed, bound)
                                                             : std::max(formed, bound);
        EXPECT_EQ(withinSystemBound(formed, b1, b2, c.code), held);
        EXPECT_EQ(systemIndex(b1, b2, c.code, [&] { return formed; }), held);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Floors, FloorsOfASystem, ::testing::ValuesIn(floorSystemCases()),
                         [](const ::testing::TestParamInfo<FloorSystemCase>& info) { return info.param.name; });

// The boundary of the floors, generated on both sides of it: an element just inside a floor (1e-8
// of it) decides nothing, one at it (within the 1e-9 the floor's index is told apart by) or beyond
// it decides its system on its own side only, whatever the other element; a series or parallel of
// one element with itself is decided at or beyond either floor (the element is the system).
TEST(FloorsOfASystem, TheBoundaryOnBothSidesForBothCodes) {
  const double F = safeFloorIndex(), f = failingFloorIndex();
  const double others[] = {-36.9, -3.0, 0.0, 2.5, 36.9};
  int cases = 0;
  for (const double sign : {1.0, -1.0}) {
    const double floor = sign > 0.0 ? F : f;
    const struct {
      double beta;
      bool atOrBeyond;
    } elements[] = {{floor * (1.0 - 1e-6), false}, {floor * (1.0 - 1e-8), false}, {floor * (1.0 - 1e-10), true},
                    {floor, true},                 {sign * 40.0, true},           {sign * 1e300, true}};
    for (const auto& e : elements) {
      SCOPED_TRACE("element " + std::to_string(e.beta));
      // The element decides with its own index, held at the floor where it lies beyond.
      const double held = sign > 0.0 ? std::min(e.beta, F) : std::max(e.beta, f);
      double index = 0.0;
      EXPECT_EQ(elementDecidedByFloors(e.beta, index), e.atOrBeyond);
      if (e.atOrBeyond) {
        EXPECT_EQ(index, held);
      }
      for (const int code : {combinationOr, combinationAnd}) {
        // The side on which an element decides its system: the failing one for OR, the safe for AND.
        const bool decidingSide = (code == combinationOr) == (sign < 0.0);
        for (const double other : others) {
          for (const bool swapped : {false, true}) {
            SCOPED_TRACE("code " + std::to_string(code) + ", other " + std::to_string(other));
            const double b1 = swapped ? other : e.beta, b2 = swapped ? e.beta : other;
            index = 0.0;
            EXPECT_EQ(systemDecidedByFloors(b1, b2, code, index), e.atOrBeyond && decidingSide);
            if (e.atOrBeyond && decidingSide) {
              EXPECT_EQ(index, held);
            }
            ++cases;
          }
        }
      }
    }
  }
  EXPECT_EQ(cases, 2 * 6 * 2 * 5 * 2);
  double index = 0.0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(elementDecidedByFloors(nan, index));
  EXPECT_FALSE(systemDecidedByFloors(nan, f, combinationOr, index));
  EXPECT_FALSE(systemDecidedByFloors(F, nan, combinationAnd, index));
}

// Lists at the floors. One element that always fails in a series makes it fail, one that never fails
// in a parallel system makes it never fail, however many others. Elements that never fail in series
// are combined by the formula: at most the sum of their probabilities fails (independent, exactly
// that: 3e-300 for three at the floor and two beyond it, whose q is 0), never more; the mirror for
// elements that always fail in parallel: at most the sum of their survivals survives, the index is
// that of the series negated.
TEST(CombineMultipleElements, ListsAtTheFloors) {
  const double F = safeFloorIndex(), f = failingFloorIndex();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Matrix<double> alphas = rows({{0.6, 0.8}, {0.8, -0.6}, {1.0, 0.0}, {0.0, 1.0}, {0.6, -0.8}});
  struct Case {
    std::string name;
    Array<double> betas;
    int code;
    double expected;  // NaN: the sum of the probabilities of the side that decides, within 1e-6 of its
                      // index where independent
  } cases[] = {
      {"five never-failing in series", Array<double>{F, 40.0, F, 1e3, F}, combinationOr, nan},
      {"one always-failing in series", Array<double>{3.0, 2.0, -50.0, F, 4.0}, combinationOr, f},
      {"five always-failing in parallel", Array<double>{f, -40.0, f, -1e3, f}, combinationAnd, nan},
      {"one never-failing in parallel", Array<double>{-3.0, -2.0, 50.0, f, -4.0}, combinationAnd, F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Array<double> alphaC(2);
    double betaC = 0.0;
    for (const double rho : {0.0, 1.0}) {
      combineMultipleElements(c.betas, alphas, Array<double>(2, rho), betaC, alphaC, c.code);
      if (!std::isnan(c.expected)) {
        EXPECT_EQ(betaC, c.expected) << "rho " << rho;
        continue;
      }
      // The series fails, the parallel system survives, with at most the sum of its elements'.
      const double side = c.code == combinationOr ? 1.0 : -1.0;
      double sum = 0.0;
      for (const double beta : c.betas) sum += QFromBeta(side * beta);
      const double ofTheSum = side * probabilistic::testing::indexFromQ(sum);
      if (rho == 0.0) {
        EXPECT_NEAR(betaC, ofTheSum, 1e-6);
      }
      EXPECT_GE(side * betaC, side * ofTheSum - 1e-9) << "rho " << rho;
      EXPECT_LE(side * betaC, F) << "rho " << rho;
      EXPECT_LT(side * ofTheSum, F - 0.02) << "the sum lies inside the floor";
    }
  }
}

}  // namespace
