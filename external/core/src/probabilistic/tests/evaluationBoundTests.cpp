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
  EXPECT_EQ(formEvaluations(50000000, 1, 2), maxLimitStateEvaluations);
  EXPECT_EQ(formEvaluations(50000001, 1, 2), beyondTheBound);
  EXPECT_EQ(formEvaluations(INT_MAX, 1, 1), beyondTheBound);
  // 1 + 2 + ... + 2^30 iterations of 3 evaluations: the limit doubled until it reaches INT_MAX.
  EXPECT_EQ(formEvaluations(1, 31, 1), beyondTheBound);
  EXPECT_EQ(formEvaluations(1, 27, 1), beyondTheBound);  // 402 653 181
  EXPECT_EQ(formEvaluations(1, 26, 1), ((1LL << 26) - 1) * 3);
  EXPECT_EQ(formEvaluations(1, INT_MAX, 1), beyondTheBound);
  EXPECT_EQ(formEvaluations(0, 1, 2), 0);
}

TEST(EvaluationBound, NumericalIntegrationCountsItsCells) {
  EXPECT_EQ(integrationCells(2000, 2), 4000000);
  EXPECT_EQ(integrationCells(10000, 2), 100000000);
  EXPECT_EQ(integrationCells(15811, 2), 249987721);
  EXPECT_EQ(integrationCells(15812, 2), beyondTheBound);  // 250 019 344
  EXPECT_EQ(integrationCells(100000, 2), beyondTheBound);
  EXPECT_EQ(integrationCells(INT_MAX, 3), beyondTheBound);
  EXPECT_EQ(integrationCells(10, 8), 100000000);
  EXPECT_EQ(integrationCells(10, 9), beyondTheBound);
  EXPECT_EQ(integrationCells(2, 27), 134217728);
  EXPECT_EQ(integrationCells(2, 28), beyondTheBound);  // 268 435 456
  EXPECT_EQ(largestIntervalsWithinBound(1), 250000000);
  EXPECT_EQ(largestIntervalsWithinBound(2), 15811);
  EXPECT_EQ(largestIntervalsWithinBound(3), 629);  // 629^3 = 248 858 189, 630^3 = 250 047 000
  EXPECT_EQ(largestIntervalsWithinBound(8), 11);   // 11^8 = 214 358 881, 12^8 = 429 981 696
  EXPECT_EQ(largestIntervalsWithinBound(9), 8);    // 8^9 = 134 217 728, 9^9 = 387 420 489
  EXPECT_EQ(largestIntervalsWithinBound(30), 1);  // 2^30 cells lie beyond it
}

TEST(EvaluationBound, ADirectionCountsTheStepsEndsAndIterationsOfItsLineSearch) {
  // Steps of 1 up to 20: 20 steps, the two ends of the bracket, 20 iterations.
  EXPECT_EQ(lineSearchEvaluations(setUpLineSearchStep, setUpLineSearchLength, setUpLineSearchIterations), 42);
  EXPECT_EQ(lineSearchEvaluations(0.3, 20.0, 20), 67 + 2 + 20);  // 66.7 rounded: 67 steps reach 20.1
  EXPECT_EQ(lineSearchEvaluations(6.0, 20.0, 20), 4 + 2 + 20);   // 3.3 rounded: 3 steps fall short, one more
  EXPECT_EQ(lineSearchEvaluations(1e-300, 20.0, 20), beyondTheBound);
  EXPECT_EQ(evaluationsOf(5952380, 42), 249999960);
  EXPECT_EQ(evaluationsOf(5952381, 42), beyondTheBound);  // 250 000 002
  EXPECT_EQ(evaluationsOf(INT_MAX, INT_MAX), beyondTheBound);
}

// The bound lies beyond every study the system is given, each counted at its worst (every
// direction taking all 42 evaluations of its line search), and short of the work that would not
// end in a time anyone waits for, which must stay refused or taken down to it.
TEST(EvaluationBound, LiesBeyondEveryStudyAndShortOfWorkThatWouldNotEnd) {
  const struct {
    const char* what;
    long long evaluations;
    bool within;
  } cases[] = {
      {"directional sampling of the fault-tree case, 4 000 000 directions", evaluationsOf(4000000, 42), true},
      {"directional sampling of the suites' quadratic limit state, 75 000 directions", evaluationsOf(75000, 42), true},
      {"importance sampling of a two-branch limit state of beta 5, 14.3 million samples", evaluationsOf(14300000, 1),
       true},
      {"crude Monte Carlo of the largest case of the suites, ten million samples", evaluationsOf(10000000, 1), true},
      {"numerical integration, 2 000 intervals over two variables", integrationCells(2000, 2), true},
      {"FORM, 10 000 iterations of five variables over three trials", formEvaluations(10000, 3, 5), true},
      {"crude Monte Carlo that must draw 999 999 999 samples", evaluationsOf(999999999, 1), false},
      {"numerical integration, 100 000 intervals over two variables", integrationCells(100000, 2), false},
      {"directional sampling that must take 2 147 483 647 directions", evaluationsOf(INT_MAX, 42), false},
      {"FORM, 2 147 483 647 iterations of two variables", formEvaluations(INT_MAX, 1, 2), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.evaluations <= maxLimitStateEvaluations, c.within) << c.what << ": " << c.evaluations;
  }
}

} // namespace
} // namespace probabilistic
