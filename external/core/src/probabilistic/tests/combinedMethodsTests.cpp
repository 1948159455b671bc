// The combined methods 11 to 14 of calculateLimitStateFunction: which method runs, and whose
// beta, alphas and flags are returned.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "probabilistic/probabilisticData.h"
#include "probabilisticTestSupport.h"
#include "samplingTestSupport.h"

namespace probabilistic {
namespace {

// Runs the reliability calculation on small limit states and checks how the combined methods put
// their results together. Most tests run a plain method and a combined one from identically set up
// records, then require the same bits wherever the combined method should pass the plain result
// on. The count of limit state evaluations is shared global state, so it is zeroed before a run
// and read straight after it. The last two tests compare one thread with four for a list of method
// ids and check that unknown ids end in a fatal error.
struct Outcome {
  double beta = 0.0;
  platform::Array<double> alpha{0.0, 0.0, 0.0};
  platform::Array<double> x{0.0, 0.0, 0.0};
  // Neither 0 nor 1, the values the tests look for, so a flag the call never sets cannot pass for
  // either.
  int formConvergenceFlag = -1;
  bool samplingConverged = false;
  long evaluations = 0;
};

// Sets up a fresh record, applies adjust after the defaults so that its values win, and releases
// the record before returning. Only the Outcome survives; a test that must look at the record
// afterwards has to make the call itself. A lambda passed as adjust must capture nothing, or it
// will not convert to the function pointer.
Outcome run(int methodId, void (*adjust)(ProbabilisticData&) = nullptr) {
  ProbabilisticData data;
  testing::setUpLinear(data);
  if (adjust) adjust(data);
  Outcome r;
  testing::evaluationCount = 0;
  calculateLimitStateFunction(data, testing::zLinear, methodId, r.alpha, r.beta, r.x, r.formConvergenceFlag,
                              r.samplingConverged);
  r.evaluations = testing::evaluationCount.load();
  deallocateProbabilisticData(data);
  return r;
}

// Compares exactly, without a tolerance, because a result passed on must keep its bits. The flags
// and the evaluation count are left to the caller, since they may rightly differ between a
// combined method and a plain one.
void expectSameResult(const Outcome& a, const Outcome& b) {
  EXPECT_EQ(a.beta, b.beta);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(a.alpha(i), b.alpha(i)) << i;
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(a.x(i), b.x(i)) << i;
}

TEST(Method11, KeepsAConvergedFORMAboveTheThreshold) {
  const Outcome form = run(methodFORM);
  ASSERT_EQ(form.formConvergenceFlag, 0);
  // Together with the flag check this makes sure FORM's result is one to be kept; otherwise the
  // comparison below would test another branch.
  ASSERT_GT(form.beta, -2.0);
  const Outcome combined = run(methodFORMThenDirectionalSampling);
  expectSameResult(combined, form);
  EXPECT_EQ(combined.formConvergenceFlag, 0);
  // Outcome starts with false, so the call itself sets this to true even though no sampling took
  // place.
  EXPECT_TRUE(combined.samplingConverged);
  EXPECT_EQ(combined.evaluations, form.evaluations) << "directional sampling did not run";
}

TEST(Method11, RunsDirectionalSamplingBelowTheThreshold) {
  const Outcome ds = run(methodDirectionalSampling);
  // Raising the threshold to 4.0 puts FORM's converged beta below it, which is what sends the
  // method on to sampling.
  const Outcome combined = run(methodFORMThenDirectionalSampling, [](ProbabilisticData& d) { d.formBetaThreshold = 4.0; });
  expectSameResult(combined, ds);
  EXPECT_EQ(combined.formConvergenceFlag, 0) << "FORM's flag is kept";
  EXPECT_EQ(combined.samplingConverged, ds.samplingConverged);
}

TEST(Method11, RunsDirectionalSamplingWhenFORMDoesNotConverge) {
  // A single iteration is too few for FORM here. All three runs get the same limit, so they differ
  // in the method id alone.
  auto oneIteration = [](ProbabilisticData& d) { d.maxIterations = 1; };
  const Outcome form = run(methodFORM, oneIteration);
  ASSERT_EQ(form.formConvergenceFlag, 1);
  const Outcome ds = run(methodDirectionalSampling, oneIteration);
  const Outcome combined = run(methodFORMThenDirectionalSampling, oneIteration);
  expectSameResult(combined, ds);
  EXPECT_EQ(combined.formConvergenceFlag, 1);
}

// Pairs a combined method with the plain sampling method whose run serves as its reference.
struct SamplingThenFORM {
  int combinedId;
  int samplingId;
};

class SamplingThenFORMTest : public ::testing::TestWithParam<SamplingThenFORM> {};

// Beta stays the sampling method's; the alphas become FORM's (FORM converges on this linear
// state, to the closed-form alphas); FORM starts from the sampling design point.
TEST_P(SamplingThenFORMTest, ReturnsTheSamplingBetaAndFORMsAlphas) {
  const SamplingThenFORM c = GetParam();
  const Outcome sampling = run(c.samplingId);

  // run() is not used here because the start values written into the record are checked after the
  // call.
  ProbabilisticData data;
  testing::setUpLinear(data);
  Outcome combined;
  calculateLimitStateFunction(data, testing::zLinear, c.combinedId, combined.alpha, combined.beta, combined.x,
                              combined.formConvergenceFlag, combined.samplingConverged);

  EXPECT_EQ(combined.beta, sampling.beta);
  EXPECT_EQ(combined.samplingConverged, sampling.samplingConverged);
  EXPECT_EQ(combined.formConvergenceFlag, 0);
  EXPECT_NEAR(combined.alpha(1), testing::linearAlpha[0], 1e-3);
  EXPECT_EQ(combined.alpha(2), 0.0);
  EXPECT_NEAR(combined.alpha(3), testing::linearAlpha[2], 1e-3);
  // FORM's design point lies on the limit state.
  EXPECT_NEAR(combined.x(1) - combined.x(2) - 2.0 * combined.x(3), 0.0, 0.05);

  EXPECT_EQ(data.startMethod, 3);
  // The start point is minus alpha times beta for each variable: an alpha of 0.6 with a beta of 2
  // would give -1.2.
  EXPECT_EQ(data.startVector(1), -sampling.alpha(1) * sampling.beta);
  EXPECT_EQ(data.startVector(2), 0.0);
  EXPECT_EQ(data.startVector(3), -sampling.alpha(3) * sampling.beta);
  deallocateProbabilisticData(data);
}

INSTANTIATE_TEST_SUITE_P(Methods, SamplingThenFORMTest,
                         ::testing::Values(SamplingThenFORM{methodDirectionalSamplingThenFORM, methodDirectionalSampling},
                                           SamplingThenFORM{methodCrudeMonteCarloThenFORM, methodCrudeMonteCarlo},
                                           SamplingThenFORM{methodImportanceSamplingThenFORM, methodImportanceSampling}),
                         [](const auto& info) { return "method" + std::to_string(info.param.combinedId); });

// When FORM does not converge the sampling method's alphas are kept.
TEST(Method13, KeepsTheSamplingAlphasWhenFORMDoesNotConverge) {
  auto oneIteration = [](ProbabilisticData& d) { d.maxIterations = 1; };
  const Outcome sampling = run(methodCrudeMonteCarlo, oneIteration);
  const Outcome combined = run(methodCrudeMonteCarloThenFORM, oneIteration);
  EXPECT_EQ(combined.formConvergenceFlag, 1);
  EXPECT_EQ(combined.beta, sampling.beta);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(combined.alpha(i), sampling.alpha(i)) << i;
}

// Every method id, on a curved limit state: the thread count changes nothing.
TEST(EveryMethod, GivesTheSameResultForOneAndFourThreads) {
  testing::FixedTeams fixed;  // the loops shared out, however cheap the limit state
  for (int methodId : {methodFORM, methodCrudeMonteCarlo, methodDirectionalSampling, methodNumericalIntegration,
                       methodImportanceSampling, methodFORMThenDirectionalSampling,
                       methodDirectionalSamplingThenFORM, methodCrudeMonteCarloThenFORM,
                       methodImportanceSamplingThenFORM}) {
    SCOPED_TRACE(methodId);
    Outcome results[2];
    for (int t = 0; t < 2; ++t) {
      // A new record for each pass, since a combined method can leave its FORM start in the record
      // and so affect the next run.
      ProbabilisticData data;
      // Three variables, to match the three entries of the arrays in Outcome.
      testing::setUpStandardNormals(data, 3);
      data.niNumberOfIntervals = 20;
      data.formBetaThreshold = 4.0;  // method 11 runs directional sampling as well
      data.maxThreads = t == 0 ? 1 : 4;
      calculateLimitStateFunction(data, testing::zQuadratic, methodId, results[t].alpha, results[t].beta,
                                  results[t].x, results[t].formConvergenceFlag, results[t].samplingConverged);
      deallocateProbabilisticData(data);
    }
    // Evaluation counts are not compared: with several threads directional sampling may compute
    // directions past convergence and discard them.
    expectSameResult(results[1], results[0]);
    EXPECT_EQ(results[1].formConvergenceFlag, results[0].formConvergenceFlag);
    EXPECT_EQ(results[1].samplingConverged, results[0].samplingConverged);
  }
}

TEST(UnknownMethod, IsAFatalError) {
  for (int methodId : {2, 7, 10, 15}) {
    ProbabilisticData data;
    testing::setUpLinear(data);
    Outcome r;
    // Control comes back here after the fatal error, so the message can be checked and the record
    // still released.
    const auto fatal = testing::expectingFatalError([&] {
      calculateLimitStateFunction(data, testing::zLinear, methodId, r.alpha, r.beta, r.x, r.formConvergenceFlag,
                                  r.samplingConverged);
    });
    EXPECT_TRUE(fatal.occurred);
    EXPECT_EQ(fatal.message, "Fatal error: Unknown computational method - method ID " + std::to_string(methodId));
    deallocateProbabilisticData(data);
  }
}

} // namespace
} // namespace probabilistic
