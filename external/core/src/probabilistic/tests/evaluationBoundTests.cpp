// The counts of limit-state evaluations that the bound on the work of the methods is held to: each
// count worked out by hand, at the bound, one step beyond it and where the arithmetic of the
// counts would overflow.
#include <climits>

#include <gtest/gtest.h>

#include "probabilistic/evaluationBound.h"

namespace probabilistic {
namespace {

TEST(EvaluationBound, FormCountsTheIterationsOfEveryTrialTimesTheGradientsEvaluations) {
  EXPECT_EQ(formEvaluations(50, 1, 2), 50 * 5);
  EXPECT_EQ(formEvaluations(50, 3, 2), (50 + 100 + 200) * 5);  // each trial twice the iterations of the one before
  EXPECT_EQ(formEvaluations(20000000, 1, 2), maxLimitStateEvaluations);
  EXPECT_EQ(formEvaluations(20000001, 1, 2), beyondTheBound);
  EXPECT_EQ(formEvaluations(INT_MAX, 1, 1), beyondTheBound);
  // 1 + 2 + ... + 2^30 iterations of 3 evaluations: the limit doubled until it reaches INT_MAX.
  EXPECT_EQ(formEvaluations(1, 31, 1), beyondTheBound);
  EXPECT_EQ(formEvaluations(1, 25, 1), beyondTheBound);  // 100 663 293
  EXPECT_EQ(formEvaluations(1, 24, 1), ((1LL << 24) - 1) * 3);
  EXPECT_EQ(formEvaluations(1, INT_MAX, 1), beyondTheBound);
  EXPECT_EQ(formEvaluations(0, 1, 2), 0);
}

TEST(EvaluationBound, NumericalIntegrationCountsItsCells) {
  EXPECT_EQ(integrationCells(2000, 2), 4000000);
  EXPECT_EQ(integrationCells(10000, 2), maxLimitStateEvaluations);
  EXPECT_EQ(integrationCells(10001, 2), beyondTheBound);
  EXPECT_EQ(integrationCells(100000, 2), beyondTheBound);
  EXPECT_EQ(integrationCells(INT_MAX, 3), beyondTheBound);
  EXPECT_EQ(integrationCells(10, 8), maxLimitStateEvaluations);
  EXPECT_EQ(integrationCells(10, 9), beyondTheBound);
  EXPECT_EQ(largestIntervalsWithinBound(1), 100000000);
  EXPECT_EQ(largestIntervalsWithinBound(2), 10000);
  EXPECT_EQ(largestIntervalsWithinBound(3), 464);  // 464^3 = 99 897 344, 465^3 = 100 544 625
  EXPECT_EQ(largestIntervalsWithinBound(8), 10);
  EXPECT_EQ(largestIntervalsWithinBound(9), 7);  // 7^9 = 40 353 607, 8^9 = 134 217 728
  EXPECT_EQ(largestIntervalsWithinBound(30), 1);  // 2^30 cells lie beyond it
}

TEST(EvaluationBound, ADirectionCountsTheStepsEndsAndIterationsOfItsLineSearch) {
  // Steps of 1 up to 20: 20 steps, the two ends of the bracket, 20 iterations.
  EXPECT_EQ(lineSearchEvaluations(setUpLineSearchStep, setUpLineSearchLength, setUpLineSearchIterations), 42);
  EXPECT_EQ(lineSearchEvaluations(0.3, 20.0, 20), 67 + 2 + 20);  // 66.7 rounded: 67 steps reach 20.1
  EXPECT_EQ(lineSearchEvaluations(6.0, 20.0, 20), 4 + 2 + 20);   // 3.3 rounded: 3 steps fall short, one more
  EXPECT_EQ(lineSearchEvaluations(1e-300, 20.0, 20), beyondTheBound);
  EXPECT_EQ(evaluationsOf(2380952, 42), 99999984);
  EXPECT_EQ(evaluationsOf(2380953, 42), beyondTheBound);
  EXPECT_EQ(evaluationsOf(INT_MAX, INT_MAX), beyondTheBound);
}

} // namespace
} // namespace probabilistic
