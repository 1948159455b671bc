// Crude Monte Carlo, directional sampling, numerical integration and importance sampling through
// calculateLimitStateFunction: known reliability indices, the regression values of the
// probabilistic test set, the corrected settings (FORM's among them) and the design-point options,
// and the end of every method, FORM included, at a value that is not finite.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "probabilistic/betaConversions.h"
#include "probabilistic/crudeMonteCarlo.h"
#include "probabilistic/numericalIntegration.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/samplingSupport.h"
#include "probabilisticTestSupport.h"
#include "samplingTestSupport.h"

namespace probabilistic {
namespace {

using testing::expectingFatalError;

struct Result {
  double beta = 0.0;
  platform::Array<double> alpha;
  platform::Array<double> x;
  int formConvergenceFlag = -1;
  bool samplingConverged = false;
};

Result run(ProbabilisticData& data, ZFunction zFunction, int methodId) {
  Result result;
  result.alpha.assign(data.nVariables, -99.0);
  result.x.assign(data.nVariables, -99.0);
  calculateLimitStateFunction(data, zFunction, methodId, result.alpha, result.beta, result.x,
                              result.formConvergenceFlag, result.samplingConverged);
  return result;
}

// ---- Known reliability indices ---------------------------------------------------------------

struct MethodCase {
  int methodId;
  double betaMargin;   // absolute
  double alphaMargin;  // absolute, per element
};

class LinearLimitState : public ::testing::TestWithParam<MethodCase> {};

TEST_P(LinearLimitState, GivesTheClosedFormBetaAndAlphas) {
  const MethodCase c = GetParam();
  ProbabilisticData data;
  testing::setUpLinear(data);
  const Result r = run(data, testing::zLinear, c.methodId);

  EXPECT_NEAR(r.beta, testing::linearBeta, c.betaMargin);
  EXPECT_NEAR(r.alpha(1), testing::linearAlpha[0], c.alphaMargin);
  EXPECT_EQ(r.alpha(2), 0.0) << "a deterministic variable has no influence";
  EXPECT_NEAR(r.alpha(3), testing::linearAlpha[2], c.alphaMargin);
  EXPECT_EQ(r.x(2), 1.0) << "a deterministic variable keeps its value";
  EXPECT_TRUE(r.samplingConverged);
  EXPECT_EQ(r.formConvergenceFlag, 0);
  // The design point (option 4) is the nearest point found beyond the limit state.
  const double z = r.x(1) - r.x(2) - 2.0 * r.x(3);
  EXPECT_LT(z, 0.0);
  EXPECT_GT(z, -0.5);
  deallocateProbabilisticData(data);
}

INSTANTIATE_TEST_SUITE_P(Methods, LinearLimitState,
                         // The sampling methods take alpha from one sample, the nearest beyond the
                         // limit state, and numerical integration from a grid midpoint 0.1 apart.
                         ::testing::Values(MethodCase{methodCrudeMonteCarlo, 0.08, 0.25},
                                           MethodCase{methodDirectionalSampling, 0.08, 0.1},
                                           MethodCase{methodNumericalIntegration, 0.02, 0.06},
                                           MethodCase{methodImportanceSampling, 0.08, 0.25}),
                         [](const auto& info) { return "method" + std::to_string(info.param.methodId); });

// The origin in the failure domain: the estimate measures the safe domain and beta is negative.
TEST(OriginInFailureDomain, SamplingAndIntegrationGiveTheNegativeBeta) {
  for (int methodId : {methodCrudeMonteCarlo, methodDirectionalSampling, methodNumericalIntegration}) {
    SCOPED_TRACE(methodId);
    ProbabilisticData data;
    testing::setUpStandardNormals(data, 2);
    const Result r = run(data, testing::zOriginFails, methodId);
    EXPECT_NEAR(r.beta, testing::originFailsBeta, 0.05);
    EXPECT_NEAR(r.alpha(1), std::sqrt(0.5), 0.15);
    EXPECT_NEAR(r.alpha(2), std::sqrt(0.5), 0.15);
    deallocateProbabilisticData(data);
  }
}

// ---- Regression values of the probabilistic test set -------------------------------------------
// Expected values as the method-by-limit-state matrix of the verification program holds them
// (relative margin 1e-12): they pin the order of operations of the grid, the seeding and the
// generator.

void zResistanceSolicitation(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  z = x(1) - x(2);
}

void zConcave(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  z = 3.0 - 0.5 * (x(1) * x(1) + x(2) * x(2) - 2.0 * x(1) * x(2)) - (x(1) + x(2)) / 1.4142135623730951;
}

void zNoisy(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  double noise = 0.0;
  for (int i = 1; i <= 6; ++i) noise += std::sin(100.0 * x(i));
  z = x(1) + 2.0 * x(2) + 2.0 * x(3) + x(4) - 5.0 * x(5) - 5.0 * x(6) + 0.001 * noise;
}

void expectRelative(double actual, double expected, double margin = 1e-12) {
  EXPECT_LE(std::fabs(actual - expected), (std::fabs(actual) + std::fabs(expected)) * margin / 2.0)
      << "actual " << actual << ", expected " << expected;
}

TEST(NumericalIntegrationRegression, LinearResistanceSolicitation) {
  ProbabilisticData data;
  initProbabilisticData(data, 2);
  setStochasticParameter(data, 1, 2, 7.0, 1.0, 0.0, 0.0);
  setStochasticParameter(data, 2, 2, 2.0, 1.0, 0.0, 0.0);
  data.niUMin = -5.0;
  data.niUMax = 5.0;
  data.niNumberOfIntervals = 100;
  const Result r = run(data, zResistanceSolicitation, methodNumericalIntegration);
  expectRelative(r.beta, 3.56248826440494);
  expectRelative(r.alpha(1), 0.707106781186547);
  expectRelative(r.alpha(2), -0.707106781186547);
  deallocateProbabilisticData(data);
}

TEST(NumericalIntegrationRegression, ConcaveFailureDomain) {
  ProbabilisticData data;
  testing::setUpStandardNormals(data, 2);
  data.niUMin = -5.0;
  data.niUMax = 5.0;
  data.niNumberOfIntervals = 100;
  const Result r = run(data, zConcave, methodNumericalIntegration);
  expectRelative(r.beta, 1.25378151689473);
  expectRelative(r.alpha(1), 0.50571949971242);
  expectRelative(r.alpha(2), -0.862697970097658);
  deallocateProbabilisticData(data);
}

ProbabilisticData noisyData() {
  ProbabilisticData data;
  initProbabilisticData(data, 6);
  for (int i = 1; i <= 4; ++i) setStochasticParameter(data, i, 4, 120.0, 12.0, 0.0, 0.0);
  setStochasticParameter(data, 5, 4, 50.0, 15.0, 0.0, 0.0);
  setStochasticParameter(data, 6, 4, 40.0, 12.0, 0.0, 0.0);
  data.cmcSeedOption = 1234;
  data.dsSeedOption = 1234;
  return data;
}

TEST(NumericalIntegrationRegression, NoisyLimitState) {
  ProbabilisticData data = noisyData();
  data.niUMin = -5.0;
  data.niUMax = 5.0;
  data.niNumberOfIntervals = 10;
  const Result r = run(data, zNoisy, methodNumericalIntegration);
  expectRelative(r.beta, 2.16255836059458);
  const double expected[6] = {0.182574185835055,  0.547722557505166,  0.182574185835055,
                              0.182574185835055,  -0.547722557505166, -0.547722557505166};
  for (int i = 1; i <= 6; ++i) expectRelative(r.alpha(i), expected[i - 1]);
  deallocateProbabilisticData(data);
}

// Crude Monte Carlo with a fixed seed draws the same samples at every run; its estimate lies
// within the statistical margin of the long-run value (beta about 2.24 for this state).
TEST(CrudeMonteCarlo, NoisyLimitStateWithFixedSeedIsReproducible) {
  ProbabilisticData data = noisyData();
  const Result r = run(data, zNoisy, methodCrudeMonteCarlo);
  EXPECT_TRUE(r.samplingConverged);
  EXPECT_NEAR(r.beta, 2.24, 0.1);
  const Result again = run(data, zNoisy, methodCrudeMonteCarlo);
  EXPECT_EQ(again.beta, r.beta);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(again.alpha(i), r.alpha(i));
  deallocateProbabilisticData(data);
}

// The regression value of the method matrix, 2.3449164253573 = beta of 100/10509: the run stops
// when the 100th failing sample, number 10509, brings both variation coefficients below 0.1.
// This kernel's stream reaches exactly that with the seeds (1, 1); with seed option 1234 the run
// stops at sample 7694 (99 failures, beta 2.2301961367345). Pins the sample order, the stopping
// rule and the conversions of the loop.
TEST(CrudeMonteCarloRegression, NoisyLimitStateWithSeedOne) {
  ProbabilisticData data = noisyData();
  data.cmcSeedOption = 1;
  const Result r = run(data, zNoisy, methodCrudeMonteCarlo);
  expectRelative(r.beta, 2.3449164253573);
  EXPECT_TRUE(r.samplingConverged);
  deallocateProbabilisticData(data);
}

// ---- Settings corrected with their messages ----------------------------------------------------

struct Correction {
  const char* name;
  int methodId;
  void (*spoil)(ProbabilisticData&);
  bool (*corrected)(const ProbabilisticData&);
  const char* message;
};

const Correction corrections[] = {
    {"cmcMaxBelowMin", methodCrudeMonteCarlo, [](ProbabilisticData& d) { d.cmcMinSamples = 2000; d.cmcMaxSamples = 500; },
     [](const ProbabilisticData& d) { return d.cmcMaxSamples == 2000; },
     "Error: Maximum number of samples should be greater or equal to the minimum number - current minimum used: 2000"},
    {"cmcMaxBelowOne", methodCrudeMonteCarlo, [](ProbabilisticData& d) { d.cmcMinSamples = 0; d.cmcMaxSamples = 0; },
     [](const ProbabilisticData& d) { return d.cmcMaxSamples == 1; },
     "Error: Maximum number of samples should be at least 1. Set to: 1"},
    {"dsVarCoefZero", methodDirectionalSampling, [](ProbabilisticData& d) { d.dsVarCoefFailure = 0.0; },
     [](const ProbabilisticData& d) { return d.dsVarCoefFailure == 0.1; },
     "Error: Variation coefficient for failure must be positive. Set to:"},
    {"dsBatchSizeZero", methodDirectionalSampling, [](ProbabilisticData& d) { d.dsBatchSize = 0; },
     [](const ProbabilisticData& d) { return d.dsBatchSize == 200; },
     "Error: Number of directions per batch must be positive. Set to: 200"},
    {"dsStepSizeZero", methodDirectionalSampling, [](ProbabilisticData& d) { d.dsStepSize = 0.0; },
     [](const ProbabilisticData& d) { return d.dsStepSize == 1.0; },
     "Error: Step size of directional sampling must be positive. Set to:"},
    {"dsMaxLengthNegative", methodDirectionalSampling, [](ProbabilisticData& d) { d.dsMaxLength = -1.0; },
     [](const ProbabilisticData& d) { return d.dsMaxLength == 20.0; },
     "Error: Maximum length of directional sampling must be positive. Set to:"},
    {"dsMaxIterationsZero", methodDirectionalSampling, [](ProbabilisticData& d) { d.dsMaxIterations = 0; },
     [](const ProbabilisticData& d) { return d.dsMaxIterations == 20; },
     "Error: Number of iterations of directional sampling must be positive. Set to: 20"},
    {"isVarCoefNegative", methodImportanceSampling, [](ProbabilisticData& d) { d.isVarCoefNonFailure = -0.5; },
     [](const ProbabilisticData& d) { return d.isVarCoefNonFailure == 0.1; },
     "Error: Variation coefficient for non-failure must be positive. Set to:"},
    {"niNoIntervals", methodNumericalIntegration, [](ProbabilisticData& d) { d.niNumberOfIntervals = 0; },
     [](const ProbabilisticData& d) { return d.niNumberOfIntervals == 1; },
     "Error: Number of intervals should be greater or equal to. Set to: 1"},
    {"niUpperBelowLower", methodNumericalIntegration, [](ProbabilisticData& d) { d.niUMin = 1.0; d.niUMax = -1.0; },
     [](const ProbabilisticData& d) { return d.niUMax == 1.0; },
     "Error: Maximum u value should be greater than the minimum value - current minimum used:"},
    // Counts above the limit would run for days; tolerances and bounds that are not finite are
    // never, or at once, met.
    {"cmcMaxAboveLimit", methodCrudeMonteCarlo, [](ProbabilisticData& d) { d.cmcMaxSamples = 2147483647; },
     [](const ProbabilisticData& d) { return d.cmcMaxSamples == maxLimitStateEvaluations; },
     "Error: Maximum number of samples exceeds the limit of limit-state evaluations. Corrected to: 250000000"},
    // A direction takes up to 42 evaluations with the record's line search (20 steps of 1.0 up to
    // 20, the two ends of the bracket, 20 iterations).
    {"dsMaxAboveLimit", methodDirectionalSampling, [](ProbabilisticData& d) { d.dsMaxDirections = 2147483647; },
     [](const ProbabilisticData& d) { return d.dsMaxDirections == 250000000 / 42; },
     "Error: Maximum number of directions exceeds the limit of limit-state evaluations. Corrected to: 5952380"},
    {"isMaxAboveLimit", methodImportanceSampling, [](ProbabilisticData& d) { d.isMaxSamples = 1000000001; },
     [](const ProbabilisticData& d) { return d.isMaxSamples == maxLimitStateEvaluations; },
     "Error: Maximum number of samples exceeds the limit of limit-state evaluations. Corrected to: 250000000"},
    // 2147483647 iterations of 2 * 2 + 1 evaluations over a two-variable limit state.
    {"formIterationsAboveLimit", methodFORM, [](ProbabilisticData& d) { d.maxIterations = 2147483647; },
     [](const ProbabilisticData& d) { return d.maxIterations == 250000000 / 5; },
     "Error: Maximum number of iterations of FORM exceeds the limit of limit-state evaluations. Corrected to: "
     "50000000"},
    {"formTrialsAboveLimit", methodFORM, [](ProbabilisticData& d) { d.maxTrials = 2147483647; },
     [](const ProbabilisticData& d) { return d.maxTrials == 19; },
     "Error: Maximum number of trials of FORM exceeds the limit of limit-state evaluations. Corrected to: 19"},

    {"dsVarCoefInfinite", methodDirectionalSampling,
     [](ProbabilisticData& d) { d.dsVarCoefFailure = std::numeric_limits<double>::infinity(); },
     [](const ProbabilisticData& d) { return d.dsVarCoefFailure == 0.1; },
     "Error: Variation coefficient for failure must be positive. Set to:"},
    {"cmcVarCoefNaN", methodCrudeMonteCarlo,
     [](ProbabilisticData& d) { d.cmcVarCoefNonFailure = std::numeric_limits<double>::quiet_NaN(); },
     [](const ProbabilisticData& d) { return d.cmcVarCoefNonFailure == 0.1; },
     "Error: Variation coefficient for non-failure must be positive. Set to:"},
    {"dsStepSizeInfinite", methodDirectionalSampling,
     [](ProbabilisticData& d) { d.dsStepSize = std::numeric_limits<double>::infinity(); },
     [](const ProbabilisticData& d) { return d.dsStepSize == 1.0; },
     "Error: Step size of directional sampling must be positive. Set to:"},
    {"dsEpsilonNegative", methodDirectionalSampling, [](ProbabilisticData& d) { d.dsEpsilon = -1.0; },
     [](const ProbabilisticData& d) { return d.dsEpsilon == 0.001; },
     "Error: Tolerance of the line search of directional sampling must not be negative. Set to:"},
    {"niLowerInfinite", methodNumericalIntegration,
     [](ProbabilisticData& d) { d.niUMin = -std::numeric_limits<double>::infinity(); },
     [](const ProbabilisticData& d) { return d.niUMin == -10.0; },
     "Error: Minimum u value must be a finite number. Set to:"},
    {"formEpsBetaInfinite", methodFORM,
     [](ProbabilisticData& d) { d.epsBeta = std::numeric_limits<double>::infinity(); },
     [](const ProbabilisticData& d) { return d.epsBeta == 0.01; },
     "Error: Relative accuracy for Beta must be positive. Corrected to:"},
    {"formEpsZInfinite", methodFORM, [](ProbabilisticData& d) { d.epsZ = std::numeric_limits<double>::infinity(); },
     [](const ProbabilisticData& d) { return d.epsZ == 0.01; },
     "Error: Relative accuracy for Z-functions must be positive. Corrected to:"},
    {"formRelaxationNegative", methodFORM, [](ProbabilisticData& d) { d.relaxationFactor = -1.0; },
     [](const ProbabilisticData& d) { return d.relaxationFactor == 0.75; },
     "Error: Relaxation factor must be between 0 and 1. Corrected to:"},
    {"niUpperNaN", methodNumericalIntegration,
     [](ProbabilisticData& d) { d.niUMax = std::numeric_limits<double>::quiet_NaN(); },
     [](const ProbabilisticData& d) { return d.niUMax == 10.0; },
     "Error: Maximum u value must be a finite number. Set to:"},
};

class CorrectedSetting : public ::testing::TestWithParam<Correction> {};

TEST_P(CorrectedSetting, IsReportedAndKeptInTheRecord) {
  const Correction& c = GetParam();
  ProbabilisticData data;
  testing::setUpLinear(data);
  c.spoil(data);
  ::testing::internal::CaptureStdout();
  const Result r = run(data, testing::zLinear, c.methodId);
  const std::string output = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find(c.message), std::string::npos) << output;
  EXPECT_TRUE(c.corrected(data));
  EXPECT_TRUE(std::isfinite(r.beta));
  deallocateProbabilisticData(data);
}

INSTANTIATE_TEST_SUITE_P(Settings, CorrectedSetting, ::testing::ValuesIn(corrections),
                         [](const auto& info) { return std::string(info.param.name); });

// A minimum above the limit is taken down too, and the maximum with it (called directly: a run
// with ten million samples would take its time).
TEST(SamplingSettings, CountsAboveTheLimitAreTakenDownToIt) {
  int minSamples = 2147483647;
  int maxSamples = 2147483647;
  double varCoefFailure = 0.1;
  double varCoefNonFailure = 0.1;
  ::testing::internal::CaptureStdout();
  checkSamplingSettings(minSamples, maxSamples, varCoefFailure, varCoefNonFailure);
  const std::string output = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(minSamples, maxLimitStateEvaluations);
  EXPECT_EQ(maxSamples, maxLimitStateEvaluations);
  EXPECT_NE(output.find("Error: Minimum number of samples exceeds the limit of limit-state evaluations. Corrected to: "
                        "250000000"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("Error: Maximum number of samples exceeds the limit"), std::string::npos) << output;
}

// Numerical integration takes intervals^n cells down to the most within the bound (called
// directly: a run over 250 million cells would take its time). A grid of 2000 intervals
// over two variables stays as it is.
TEST(NumericalIntegrationSettings, CellsAboveTheBoundAreTakenDownToIt) {
  struct Case {
    int intervals;
    int n;
    int corrected;
  };
  for (const Case& c : {Case{100000, 2, 15811}, Case{2147483647, 1, 250000000}, Case{100, 9, 8}, Case{2000, 2, 2000},
                        Case{1000, 3, 629}}) {
    ProbabilisticData data;
    testing::setUpStandardNormals(data, c.n);
    data.niNumberOfIntervals = c.intervals;
    ::testing::internal::CaptureStdout();
    checkNumericalIntegrationSettings(data, c.n);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(data.niNumberOfIntervals, c.corrected) << c.intervals << " over " << c.n;
    EXPECT_LE(integrationCells(data.niNumberOfIntervals, c.n), maxLimitStateEvaluations);
    const bool reported = output.find("Error: Cells of numerical integration exceed the limit of limit-state "
                                      "evaluations. Number of intervals corrected to: " +
                                      std::to_string(c.corrected)) != std::string::npos;
    EXPECT_EQ(reported, c.corrected != c.intervals) << output;
    deallocateProbabilisticData(data);
  }
}

// ---- Edge cases of the estimate -----------------------------------------------------------------

TEST(NoFailure, GivesTheFloorBetaEqualAlphasAndAWarning) {
  for (int methodId : {methodCrudeMonteCarlo, methodImportanceSampling, methodNumericalIntegration}) {
    SCOPED_TRACE(methodId);
    ProbabilisticData data;
    testing::setUpStandardNormals(data, 4);
    data.cmcMaxSamples = 2000;
    data.isMaxSamples = 2000;
    data.niNumberOfIntervals = 5;
    ::testing::internal::CaptureStdout();
    const Result r = run(data, testing::zNeverFails, methodId);
    const std::string output = ::testing::internal::GetCapturedStdout();
    double floorBeta = 0.0;
    int errorCode = 0;
    std::string message;
    betaFromQ(0.0, floorBeta, errorCode, message);
    EXPECT_EQ(r.beta, floorBeta);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(r.alpha(i), -0.5);
    if (methodId == methodNumericalIntegration) {
      EXPECT_NE(output.find("Warning: Probability of exceedance is equal to zero"), std::string::npos) << output;
    } else {
      EXPECT_FALSE(r.samplingConverged);
      EXPECT_NE(output.find("Warning: No point with negative z-function found"), std::string::npos) << output;
    }
    deallocateProbabilisticData(data);
  }
}

TEST(NumericalIntegration, CountsEveryCellAndTheOriginOnce) {
  ProbabilisticData data;
  testing::setUpStandardNormals(data, 3);
  data.niNumberOfIntervals = 7;
  testing::evaluationCount = 0;
  const Result r = run(data, testing::zQuadratic, methodNumericalIntegration);
  // 7^3 cells, the origin, and the final evaluation of design-point option 4.
  EXPECT_EQ(testing::evaluationCount.load(), 7 * 7 * 7 + 1 + 1);
  EXPECT_TRUE(std::isfinite(r.beta));
  deallocateProbabilisticData(data);
}

// ---- Design-point options ------------------------------------------------------------------------

TEST(DesignPointOption, ChoosesTheReturnedXValues) {
  for (int methodId : {methodCrudeMonteCarlo, methodDirectionalSampling, methodNumericalIntegration,
                       methodImportanceSampling}) {
    SCOPED_TRACE(methodId);
    ProbabilisticData data;
    testing::setUpLinear(data);

    data.designPointOption = designPointZero;
    Result r = run(data, testing::zLinear, methodId);
    EXPECT_EQ(r.x(1), 0.0);
    EXPECT_EQ(r.x(2), 1.0);
    EXPECT_EQ(r.x(3), 0.0);

    // Options 1 and 2 put x at u = -alpha*beta: x1 = 4 - alpha1*beta, x3 = -0.75*alpha3*beta.
    for (int option : {designPointFromAlpha, designPointFromAlphaAndZ}) {
      data.designPointOption = option;
      r = run(data, testing::zLinear, methodId);
      EXPECT_NEAR(r.x(1), 4.0 - r.alpha(1) * r.beta, 1e-12);
      EXPECT_NEAR(r.x(3), -0.75 * r.alpha(3) * r.beta, 1e-12);
    }

    // Options 3 and 4 give the same point: the recorded x-values and those of a final evaluation.
    data.designPointOption = designPointNearestX;
    const Result recorded = run(data, testing::zLinear, methodId);
    data.designPointOption = designPointNearestWithZ;
    const Result evaluated = run(data, testing::zLinear, methodId);
    EXPECT_EQ(recorded.x(1), evaluated.x(1));
    EXPECT_EQ(recorded.x(3), evaluated.x(3));
    EXPECT_LT(recorded.x(1) - recorded.x(2) - 2.0 * recorded.x(3), 0.0);

    data.designPointOption = 5;
    const auto outcome = expectingFatalError([&] { run(data, testing::zLinear, methodId); });
    EXPECT_TRUE(outcome.occurred);
    EXPECT_EQ(outcome.message, "Fatal error: Unknown design point option: 5");
    deallocateProbabilisticData(data);
  }
}

// ---- Values out of the finite range -------------------------------------------------------------

// z = 3 - x1 - x2 (x ~ N(0, 1), beta 3/sqrt(2)) where x1 <= 1, and not finite beyond: every
// method reaches that region (FORM on its way to the design point (1.5, 1.5)).
template <int Kind>
void zNotFiniteBeyondOne(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  constexpr double beyond = Kind == 0 ? std::numeric_limits<double>::infinity()
                          : Kind == 1 ? -std::numeric_limits<double>::infinity()
                                      : std::numeric_limits<double>::quiet_NaN();
  z = x(1) <= 1.0 ? 3.0 - x(1) - x(2) : beyond;
}

// Every z finite near the origin, but the gradient (-2.5e307, -2.5e307) has a length whose square
// overflows.
void zOverflowingGradient(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  z = 1e308 * (3.0 - x(1) - x(2)) / 4.0;
}

const char* methodName(int methodId) {
  switch (methodId) {
  case methodFORM: return "FORM";
  case methodCrudeMonteCarlo: return "crude Monte Carlo";
  case methodDirectionalSampling: return "directional sampling";
  case methodNumericalIntegration: return "numerical integration";
  default: return "importance sampling";
  }
}

// An overflow or an undefined value in the arithmetic of a method never becomes a beta: the
// method stops with beta, alphas and stochastic x-values NaN, says why, and reports that it did
// not converge (numerical integration has no convergence to report).
TEST(NotFiniteLimitState, EndsEveryMethodWithoutAResult) {
  const struct {
    const char* name;
    ZFunction zFunction;
    std::vector<int> methods;
  } cases[] = {
      {"plus infinity", zNotFiniteBeyondOne<0>,
       {methodFORM, methodCrudeMonteCarlo, methodDirectionalSampling, methodNumericalIntegration,
        methodImportanceSampling}},
      {"minus infinity", zNotFiniteBeyondOne<1>,
       {methodFORM, methodCrudeMonteCarlo, methodDirectionalSampling, methodNumericalIntegration,
        methodImportanceSampling}},
      {"not a number", zNotFiniteBeyondOne<2>,
       {methodFORM, methodCrudeMonteCarlo, methodDirectionalSampling, methodNumericalIntegration,
        methodImportanceSampling}},
      {"overflowing gradient", zOverflowingGradient, {methodFORM}},
  };
  for (const auto& c : cases) {
    for (int methodId : c.methods) {
      SCOPED_TRACE(std::string(c.name) + ", " + methodName(methodId));
      ProbabilisticData data;
      testing::setUpStandardNormals(data, 2);
      data.niNumberOfIntervals = 20;
      ::testing::internal::CaptureStdout();
      const Result r = run(data, c.zFunction, methodId);
      const std::string output = ::testing::internal::GetCapturedStdout();
      EXPECT_TRUE(std::isnan(r.beta)) << r.beta;
      EXPECT_TRUE(std::isnan(r.alpha(1)) && std::isnan(r.alpha(2)));
      EXPECT_TRUE(std::isnan(r.x(1)) && std::isnan(r.x(2)));
      EXPECT_NE(output.find("Warning: No result of " + std::string(methodName(methodId)) +
                            ": a value of the limit-state function, its gradient or the probability is not finite"),
                std::string::npos)
          << output;
      if (methodId == methodFORM) {
        EXPECT_EQ(r.formConvergenceFlag, 1);
        EXPECT_NE(output.find("Warning: No convergence achieved with FORM"), std::string::npos) << output;
      } else if (methodId != methodNumericalIntegration) {  // which has no convergence to report
        EXPECT_FALSE(r.samplingConverged);
      }
      deallocateProbabilisticData(data);
    }
  }
}

TEST(LimitStateError, IsAFatalErrorWithTheFunctionsMessage) {
  for (int methodId : {methodCrudeMonteCarlo, methodDirectionalSampling, methodNumericalIntegration,
                       methodImportanceSampling}) {
    SCOPED_TRACE(methodId);
    ProbabilisticData data;
    testing::setUpLinear(data);
    data.cmcMaxSamples = 10;
    data.isMaxSamples = 10;
    data.dsMaxDirections = 10;
    data.niNumberOfIntervals = 2;
    const auto outcome = expectingFatalError([&] { run(data, testing::zFailing, methodId); });
    EXPECT_TRUE(outcome.occurred);
    EXPECT_EQ(outcome.message, "Fatal error: limit state cannot be evaluated");
    deallocateProbabilisticData(data);
  }
}

// ---- Variation coefficients of crude Monte Carlo ---------------------------------------------

// Whenever the cheap test says a coefficient is surely not below its target, the coefficient as the
// method computes it is not; and the test says so for every count up to a quarter of 1/target^2
// once N*target^2 reaches 4 (so that the checks a run cannot pass are indeed left out).
TEST(CrudeMonteCarloCoefficients, SurelyAboveOnlyWhereTheCoefficientIsNotBelowItsTarget) {
  long said = 0;
  for (const double target : {1e-3, 0.007, 0.02, 0.05, 0.1, 0.25, 0.5, 1.0, 3.0}) {
    const double square = target * target;
    for (const int samples : {1, 2, 7, 100, 1000, 1601, 4000, 40000, 123457, 2000000, 100000000}) {
      const long most = std::min<long>(samples - 1, 2000);
      for (long count = 1; count <= samples - 1; count = count < most ? count + 1 : count * 3 + 1) {
        const double pf = static_cast<double>(count) / static_cast<double>(samples);
        const double coefficient = std::sqrt((1.0 / pf - 1.0) / static_cast<double>(samples));
        const bool above = coefficientSurelyAbove(samples, static_cast<double>(count), target);
        if (above) {
          ++said;
          EXPECT_GE(coefficient, target) << count << " of " << samples << ", target " << target;
        }
        if (samples * square >= 4.0 * (1.0 + 1e-12) && count * square <= 0.25 * (1.0 - 1e-12)) {
          EXPECT_TRUE(above) << count << " of " << samples << ", target " << target;
        }
      }
    }
  }
  EXPECT_GT(said, 1000);
}

// A run that does not converge reports the coefficients of its last check, computed from the
// failures it counted, also where the checks before were left out as surely failing.
// The failures among the samples: the calls after the origin's, up to the run's last sample (the
// design point may call again after).
long failuresSeen = 0;
long calls = 0;
long lastSampleCall = 0;
void countFailure(double z) {
  ++calls;
  if (calls > 1 && calls <= lastSampleCall && z < 0.0) ++failuresSeen;
}
void zCountingFailures(RealVector x, double& z, int logging, int& errorCode, std::string& message) {
  testing::zLinear(x, z, logging, errorCode, message);
  countFailure(z);
}
void zOriginFailsCounting(RealVector x, double& z, int logging, int& errorCode, std::string& message) {
  testing::zOriginFails(x, z, logging, errorCode, message);
  countFailure(z);
}

double printedValue(const std::string& output, const std::string& text) {
  const std::size_t at = output.rfind(text);
  if (at == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
  return std::stod(output.substr(at + text.size()));
}

TEST(CrudeMonteCarloCoefficients, UnconvergedRunReportsThoseOfItsLastSample) {
  struct Case {
    bool originFails;
    int samples;
    double targetFailure;
    double targetNonFailure;
  };
  // Targets that the runs' checks surely fail through the failure fraction, through the other
  // one, through both, and (the last) through neither: computed at every check.
  const Case cases[] = {{false, 20000, 0.02, 0.5}, {true, 20000, 0.5, 0.02}, {false, 20000, 0.01, 0.01},
                        {false, 3000, 0.0001, 0.0001}, {false, 500, 0.1, 0.1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    ProbabilisticData data;
    if (c.originFails) {
      testing::setUpStandardNormals(data, 2);
    } else {
      testing::setUpLinear(data);
    }
    data.maxThreads = 1;
    data.cmcMinSamples = 1;
    data.cmcMaxSamples = c.samples;
    data.cmcVarCoefFailure = c.targetFailure;
    data.cmcVarCoefNonFailure = c.targetNonFailure;
    failuresSeen = 0;
    calls = 0;
    lastSampleCall = c.samples + 1;
    Result r;
    const testing::PrintedOutput printed = testing::printedBy("cmcCoefficients.log", [&] {
      r = run(data, c.originFails ? zOriginFailsCounting : zCountingFailures, methodCrudeMonteCarlo);
    });
    ASSERT_FALSE(r.samplingConverged);
    ASSERT_GE(calls, lastSampleCall);
    ASSERT_GT(failuresSeen, 0);
    ASSERT_LT(failuresSeen, c.samples);
    const double pf = static_cast<double>(failuresSeen) / static_cast<double>(c.samples);
    EXPECT_NEAR(printedValue(printed.console, "Variation coefficient varPf:"),
                std::sqrt((1.0 - pf) / pf / static_cast<double>(c.samples)), 1e-6 * c.targetFailure + 1e-9);
    EXPECT_NEAR(printedValue(printed.console, "Variation coefficient varNP:"),
                std::sqrt(pf / (1.0 - pf) / static_cast<double>(c.samples)), 1e-6 * c.targetNonFailure + 1e-9);
    deallocateProbabilisticData(data);
  }
}

} // namespace
} // namespace probabilistic
