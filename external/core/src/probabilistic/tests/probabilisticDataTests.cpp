// The probabilistic-data record, its setters and the stochastic index list, the limit-state
// evaluation, and the method dispatch of calculateLimitStateFunction.
#include <atomic>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "probabilistic/distributionFunctions.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/samplingSupport.h"
#include "probabilisticTestSupport.h"

namespace probabilistic {
namespace {

using testing::expectingFatalError;

// Fills a record, reads it back, and then follows it through the calculation it steers.
// Initialising sizes the arrays and sets the defaults, the setters overwrite groups of fields, and
// setStochasticParameter marks each variable as deterministic or stochastic. From those marks
// comes the one-based index list by which evaluateZFunction places u-values in x before it calls
// the z-function. The dispatch tests run whole methods on a linear function whose index is known.
// Initialising has to come before parameters are set, and a fixture's record keeps its changes
// between the calls of one test.
TEST(ProbabilisticData, NewAndInitialisedRecord) {
  ProbabilisticData data;
  EXPECT_EQ(data.maxThreads, 1);
  EXPECT_EQ(data.dsBatchSize, 200);
  EXPECT_EQ(data.startMethod, 0);
  EXPECT_EQ(data.designPointOption, 0);
  EXPECT_TRUE(data.isStochastic.empty());

  // Both values differ from those of a new record, 1 and 200, so a reset by the initialisation
  // would show in the checks below.
  data.maxThreads = 4;
  data.dsBatchSize = 7;
  initProbabilisticData(data, 3);
  EXPECT_EQ(data.maxThreads, 4) << "kept";
  EXPECT_EQ(data.dsBatchSize, 7) << "kept";
  EXPECT_EQ(data.nVariables, 3);
  // The mark -1 means that the variable has not been described yet; setStochasticParameter
  // replaces it by 0 for deterministic or 1 for stochastic.
  EXPECT_EQ(data.isStochastic, (platform::Array<int>{-1, -1, -1}));
  EXPECT_EQ(data.distributionType, (platform::Array<int>{-1, -1, -1}));
  EXPECT_EQ(data.parameters, platform::Matrix<double>(3, 4, 0.0));
  EXPECT_EQ(data.startVector, (platform::Array<double>{0.0, 0.0, 0.0}));
  ASSERT_EQ(data.correlations.size(), 3);
  EXPECT_EQ(data.correlations(2).modelId, 0);
  EXPECT_EQ(data.distributionTables.size(), 3);
  EXPECT_EQ(data.distributionTables(1).size(), 0);

  // Settings: the initialised column.
  EXPECT_EQ(data.startMethod, 1);
  EXPECT_EQ(data.maxIterations, 50);
  EXPECT_EQ(data.maxTrials, 1);
  EXPECT_EQ(data.epsBeta, 0.01);
  EXPECT_EQ(data.epsZ, 0.01);
  EXPECT_EQ(data.relaxationFactor, 0.75);
  EXPECT_EQ(data.du, 0.3);
  EXPECT_EQ(data.cmcSeedOption, 0);
  EXPECT_EQ(data.cmcMinSamples, 1000);
  EXPECT_EQ(data.cmcMaxSamples, 100000);
  EXPECT_EQ(data.cmcVarCoefFailure, 0.1);
  EXPECT_EQ(data.cmcVarCoefNonFailure, 0.1);
  EXPECT_EQ(data.dsSeedOption, 0);
  EXPECT_EQ(data.dsMinDirections, 10);
  EXPECT_EQ(data.dsMaxDirections, 10000);
  EXPECT_EQ(data.dsVarCoefFailure, 0.1);
  EXPECT_EQ(data.dsVarCoefNonFailure, 0.1);
  EXPECT_EQ(data.dsIterationMethod, 1);
  EXPECT_EQ(data.dsMaxIterations, 20);
  EXPECT_EQ(data.dsStepSize, 1.0);
  EXPECT_EQ(data.dsReservedInt, 20);
  EXPECT_EQ(data.dsReservedReal1, 3.0);
  EXPECT_EQ(data.dsReservedReal2, 3.0);
  EXPECT_EQ(data.dsEpsilon, 0.001);
  EXPECT_EQ(data.dsMaxLength, 20.0);
  EXPECT_EQ(data.isSeedOption, 0);
  EXPECT_EQ(data.isMinSamples, 1000);
  EXPECT_EQ(data.isMaxSamples, 100000);
  EXPECT_EQ(data.isVarCoefFailure, 0.1);
  EXPECT_EQ(data.isVarCoefNonFailure, 0.1);
  EXPECT_EQ(data.isMultiplicationFactor, 1.5);
  EXPECT_EQ(data.niNumberOfIntervals, 200);
  EXPECT_EQ(data.niUMin, -10.0);
  EXPECT_EQ(data.niUMax, 10.0);
  EXPECT_EQ(data.formBetaThreshold, -2.0);
  // A new record held 0 here and in startMethod, so a record that was not initialised asks for
  // different choices than one that was.
  EXPECT_EQ(data.designPointOption, 4);

  // After this call nVariables still says 3 while the arrays are empty, so the count can't be used
  // as a loop bound until the record is initialised again.
  deallocateProbabilisticData(data);
  EXPECT_TRUE(data.isStochastic.empty());
  EXPECT_TRUE(data.distributionType.empty());
  EXPECT_EQ(data.parameters.size(), 0);
  EXPECT_TRUE(data.distributionTables.empty());
  EXPECT_TRUE(data.correlations.empty());
  EXPECT_TRUE(data.startVector.empty());
  EXPECT_EQ(data.nVariables, 3) << "scalars keep their values";
  EXPECT_EQ(data.maxIterations, 50);

  initProbabilisticData(data, -2);
  EXPECT_EQ(data.nVariables, 0) << "n below 0 is taken as 0";
}

// The setters run one after another on one record, each with values that differ from those already
// stored. A value put in the wrong field therefore shows up, and what an earlier setter stored
// serves to check that a later one leaves it alone.
TEST(ProbabilisticData, SettersStoreTheirSettingsOnly) {
  ProbabilisticData data;
  initProbabilisticData(data, 2);
  // Three start values are offered to a record of two variables: 1.5 and -2.5 are stored, 9.0 is
  // dropped, and the vector keeps its length.
  setFORMSettings(data, 2, 60, 3, 0.02, 0.03, 0.5, 0.1, platform::Array<double>{1.5, -2.5, 9.0}, 6);
  EXPECT_EQ(data.startMethod, 2);
  EXPECT_EQ(data.maxIterations, 60);
  EXPECT_EQ(data.maxTrials, 3);
  EXPECT_EQ(data.epsBeta, 0.02);
  EXPECT_EQ(data.epsZ, 0.03);
  EXPECT_EQ(data.relaxationFactor, 0.5);
  EXPECT_EQ(data.du, 0.1);
  EXPECT_EQ(data.startVector, (platform::Array<double>{1.5, -2.5})) << "as many as the record holds";
  EXPECT_EQ(data.maxThreads, 6);

  // This setter shares its first seven settings with the FORM setter and overwrites them, but it
  // takes neither a start vector nor a thread count, so those two must survive from the call
  // above.
  setMethodSettings(data, 3, 70, 4, 0.04, 0.05, 0.6, 0.2, 77, 5000, 300, -8.0, 8.0);
  EXPECT_EQ(data.startMethod, 3);
  EXPECT_EQ(data.maxIterations, 70);
  EXPECT_EQ(data.maxTrials, 4);
  EXPECT_EQ(data.epsBeta, 0.04);
  EXPECT_EQ(data.epsZ, 0.05);
  EXPECT_EQ(data.relaxationFactor, 0.6);
  EXPECT_EQ(data.du, 0.2);
  EXPECT_EQ(data.cmcSeedOption, 77);
  EXPECT_EQ(data.cmcMaxSamples, 5000);
  EXPECT_EQ(data.cmcMinSamples, 1000) << "not one of its settings";
  EXPECT_EQ(data.niNumberOfIntervals, 300);
  EXPECT_EQ(data.niUMin, -8.0);
  EXPECT_EQ(data.niUMax, 8.0);
  EXPECT_EQ(data.startVector, (platform::Array<double>{1.5, -2.5})) << "not one of its settings";
  EXPECT_EQ(data.maxThreads, 6) << "not one of its settings";

  // The last argument is the thread count, the same field that the FORM setter wrote, so the most
  // recent of the two calls decides: 6 becomes 3.
  setDirectionalSamplingSettings(data, 11, 12, 13, 0.14, 0.15, 2, 16, 1.7, 18, 1.9, 2.0, 0.021, 22.0, 3);
  EXPECT_EQ(data.dsSeedOption, 11);
  EXPECT_EQ(data.dsMinDirections, 12);
  EXPECT_EQ(data.dsMaxDirections, 13);
  EXPECT_EQ(data.dsVarCoefFailure, 0.14);
  EXPECT_EQ(data.dsVarCoefNonFailure, 0.15);
  EXPECT_EQ(data.dsIterationMethod, 2);
  EXPECT_EQ(data.dsMaxIterations, 16);
  EXPECT_EQ(data.dsStepSize, 1.7);
  EXPECT_EQ(data.dsReservedInt, 18);
  EXPECT_EQ(data.dsReservedReal1, 1.9);
  EXPECT_EQ(data.dsReservedReal2, 2.0);
  EXPECT_EQ(data.dsEpsilon, 0.021);
  EXPECT_EQ(data.dsMaxLength, 22.0);
  EXPECT_EQ(data.maxThreads, 3);

  setCrudeMonteCarloSettings(data, 5, 6, 7, 0.08, 0.09);
  EXPECT_EQ(data.cmcSeedOption, 5);
  EXPECT_EQ(data.cmcMinSamples, 6);
  EXPECT_EQ(data.cmcMaxSamples, 7);
  EXPECT_EQ(data.cmcVarCoefFailure, 0.08);
  EXPECT_EQ(data.cmcVarCoefNonFailure, 0.09);

  setImportanceSamplingSettings(data, 8, 9, 10, 0.11, 0.12, 2.5);
  EXPECT_EQ(data.isSeedOption, 8);
  EXPECT_EQ(data.isMinSamples, 9);
  EXPECT_EQ(data.isMaxSamples, 10);
  EXPECT_EQ(data.isVarCoefFailure, 0.11);
  EXPECT_EQ(data.isVarCoefNonFailure, 0.12);
  EXPECT_EQ(data.isMultiplicationFactor, 2.5);

  setNumericalIntegrationSettings(data, 50, -5.0, 6.0);
  EXPECT_EQ(data.niNumberOfIntervals, 50);
  EXPECT_EQ(data.niUMin, -5.0);
  EXPECT_EQ(data.niUMax, 6.0);
}

// The arguments after the record are the one-based variable, the distribution code and four
// parameters. Code 0 makes the variable deterministic, with the first parameter as its value.
TEST(ProbabilisticData, StochasticParametersAndTheIndexList) {
  ProbabilisticData data;
  initProbabilisticData(data, 6);
  // Variables 1 and 3 deterministic, 2, 4, 5 and 6 stochastic.
  setStochasticParameter(data, 1, 0, 7.0, 1, 2, 3);
  setStochasticParameter(data, 2, 2, 0.0, 1.0, 0, 0);
  setStochasticParameter(data, 3, 0, -3.5, 0, 0, 0);
  setStochasticParameter(data, 4, 1, 0.0, 1.0, 0, 0);
  // Variable 6 is described before variable 5, yet the index list below comes out ascending,
  // because it follows the variables and not the order of the calls.
  setStochasticParameter(data, 6, 6, 1.0, 1.0, 0, 0);
  setStochasticParameter(data, 5, 18, 1.0, 2.0, 0, 0);
  EXPECT_EQ(data.isStochastic, (platform::Array<int>{0, 1, 0, 1, 1, 1}));
  EXPECT_EQ(data.distributionType, (platform::Array<int>{0, 2, 0, 1, 18, 6}));
  // Row 1 belongs to a deterministic variable, and still its fourth parameter is stored: the
  // parameters are kept whatever the distribution code.
  EXPECT_EQ(data.parameters(1, 4), 3.0);

  int nStochastic = 0;
  platform::Array<int> index;
  initPointerToStochast(data, nStochastic, index);
  EXPECT_EQ(nStochastic, 4);
  // The array may be longer than the count, so readers should go by nStochastic; the assertion
  // also keeps the iterator range on the next line within the array.
  ASSERT_GE(index.size(), 4);
  EXPECT_EQ((std::vector<int>(index.begin(), index.begin() + 4)), (std::vector<int>{2, 4, 5, 6}));

  // The filler 99.0 shows which entries are written: variables 1 and 3 receive their values, and
  // the stochastic ones stay as the caller left them.
  platform::Array<double> x(6, 99.0);
  initDeterministicValue(data, x);
  EXPECT_EQ(x, (platform::Array<double>{7.0, 99.0, -3.5, 99.0, 99.0, 99.0}));
}

TEST(ProbabilisticData, InvalidIndicesAndMissingStochastsAreFatalErrors) {
  ProbabilisticData data;
  initProbabilisticData(data, 2);
  // With two variables the valid indices are 1 and 2, so 3 and 0 lie just outside either end, and
  // -1 is a negative index.
  for (int i : {3, 0, -1}) {
    const auto outcome = expectingFatalError([&] { setStochasticParameter(data, i, 2, 1, 1, 0, 0); });
    EXPECT_TRUE(outcome.occurred) << i;
    EXPECT_EQ(outcome.message, "Fatal error: Index of stochastic parameter exceeds maximum - index: " + std::to_string(i));
  }
  EXPECT_EQ(data.isStochastic, (platform::Array<int>{-1, -1})) << "nothing written";

  // Starting at -1 proves that the count is set to 0 even when the call ends in the fatal error.
  int nStochastic = -1;
  platform::Array<int> index;
  auto outcome = expectingFatalError([&] { initPointerToStochast(data, nStochastic, index); });
  EXPECT_TRUE(outcome.occurred);
  EXPECT_EQ(outcome.message, "Fatal error: No stochastic parameters found");
  EXPECT_EQ(nStochastic, 0);

  // This record was not initialised, so its arrays are empty, where the one above had two
  // variables still marked -1; both must end in the same error.
  ProbabilisticData empty;
  outcome = expectingFatalError([&] { initPointerToStochast(empty, nStochastic, index); });
  EXPECT_EQ(outcome.message, "Fatal error: No stochastic parameters found") << "no variables at all";
}

// ---- The limit-state evaluation ----------------------------------------------------------------

// Records what the function received; z = x(1) + 10 x(2) + 100 x(3). Code 5 in x(3) asks for an
// error, and the function then also writes x(1), to show a strided caller gets its changes back.
std::atomic<int> lastLoggingSwitch{-1};
// The weights 1, 10 and 100 let z tell which x-value landed where: x = (1, 3, 1) gives 131, and
// swapping two different entries would give another number. Although x is passed by value it is a
// view, so the write to x(1) reaches the caller's storage.
void recordingZ(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  lastLoggingSwitch = loggingSwitch;
  EXPECT_EQ(x.stride(), 1) << "the function always sees contiguous x-values";
  z = x(1) + 10.0 * x(2) + 100.0 * x(3);
  errorCode = 0;
  if (x(3) == 5.0) {
    errorCode = 42;
    // The trailing blanks are part of the check: the caller must receive the text without
    // trimming.
    message = "z-function failed   ";
    x(1) = -1.0;
  }
}

// Variable 1 is fixed at 1, variable 2 is normal with mean 2 and deviation 1, and variable 3 is
// normal with mean 0 and deviation 2. For the normal ones x = mean + deviation * u, which gives
// round numbers to compare exactly.
class EvaluateZFunction : public ::testing::Test {
protected:
  void SetUp() override {
    initProbabilisticData(data, 3);
    setStochasticParameter(data, 1, 0, 1.0, 0, 0, 0);
    setStochasticParameter(data, 2, 2, 2.0, 1.0, 0, 0);
    setStochasticParameter(data, 3, 2, 0.0, 2.0, 0, 0);
  }
  ProbabilisticData data;
  // Entry k names the variable that u(k) belongs to, so u(1) goes to x(2) and u(2) to x(3). It has
  // to agree with the variables marked stochastic in SetUp.
  const platform::Array<int> index{2, 3};
};

TEST_F(EvaluateZFunction, ContiguousAndStridedX) {
  // Traced through the fixture: x(2) = 2 + 1 * 1.0 = 3 and x(3) = 0 + 2 * 0.5 = 1, so z = 1 + 30 +
  // 100 = 131.
  const platform::Array<double> u{1.0, 0.5};
  platform::Array<double> x{1.0, 0.0, 0.0};
  double z = 0.0;
  int errorCode = -1;
  std::string message;
  evaluateZFunction(data, recordingZ, u, index, 2, x, z, errorCode, message);
  EXPECT_EQ(x, (platform::Array<double>{1.0, 3.0, 1.0}));
  EXPECT_EQ(z, 1.0 + 30.0 + 100.0);
  EXPECT_EQ(errorCode, 0);
  EXPECT_EQ(lastLoggingSwitch, 1) << "no logging switch given: 1";

  evaluateZFunction(data, recordingZ, u, index, 2, x, z, errorCode, message, loggingFinalEvaluation);
  EXPECT_EQ(lastLoggingSwitch, 0);

  // x as a row of a matrix (stride 4); the function's error and its change of x come back.
  platform::Matrix<double> xs(4, 3, 0.0);
  xs(2, 1) = 1.0;
  // Here x(3) = 0 + 2 * 2.5 = 5 exactly, the value at which recordingZ reports its error; the
  // comparison there is exact, so a rounded transform would miss it.
  const platform::Array<double> failing{1.0, 2.5};
  evaluateZFunction(data, recordingZ, failing, index, 2, rowView(xs, 2), z, errorCode, message);
  EXPECT_EQ(errorCode, 42);
  EXPECT_EQ(message, "z-function failed   ") << "passed back unchanged";
  // recordingZ insists on stride 1 while this row has stride 4, so the evaluation has to hand over
  // a contiguous copy and write it back afterwards, also when the function reports an error.
  EXPECT_EQ(xs(2, 1), -1.0);
  EXPECT_EQ(xs(2, 2), 3.0);
  EXPECT_EQ(xs(2, 3), 5.0);
  EXPECT_EQ(xs(1, 2), 0.0) << "other rows untouched";
}

// Every distribution code with a transform reaches the z-function through the evaluation.
void firstX(RealVector x, double& z, int /*loggingSwitch*/, int& errorCode, std::string& /*message*/) {
  // Returning x(1) itself makes z the transformed value, so the test can compare it directly with
  // the transform.
  z = x(1);
  errorCode = 0;
}

TEST(EvaluateZFunctionCodes, EveryDistributionCodeReachesTheZFunction) {
  // The row number is the distribution code. Row 0 and the rows of the skipped codes 12, 13 and 17
  // are fillers that keep the others in place, so a new code needs its row at its own position.
  const double parameters[][4] = {{0, 0, 0, 0},       {0, 1, 0, 0},     {1, 2, 0, 0},   {0.5, 0.3, 1, 0},
                                  {5, 1, 1, 0},       {0.5, 1, 0, 0},   {3, 2, 0, 0},   {3, 0.5, 0, 0},
                                  {2, 1.5, 0.5, 0},   {1.5, 0.2, 0, 0}, {1, 2, 0.2, 0}, {1, 2, 4, 0},
                                  {0, 0, 0, 0},       {0, 0, 0, 0},     {0.5, 1.2, 1, 2}, {0.1, 1, 0.5, 0},
                                  {0.1, 1, 0.5, 0.2}, {0, 0, 0, 0},     {1.5, 4, 0, 0}};
  for (int code = 1; code <= 18; ++code) {
    if (code == 12 || code == 13 || code == 17) continue;  // tables: no transform
    const double* p = parameters[code];
    ProbabilisticData data;
    initProbabilisticData(data, 1);
    setStochasticParameter(data, 1, code, p[0], p[1], p[2], p[3]);
    const platform::Array<double> u{0.7};
    const platform::Array<int> index{1};
    platform::Array<double> x{0.0};
    double z = 0.0;
    int errorCode = -1;
    std::string message;
    // Catching the fatal error here lets the loop go on and name the code that has no transform.
    const auto outcome = expectingFatalError(
        [&] { evaluateZFunction(data, firstX, u, index, 1, x, z, errorCode, message); });
    EXPECT_FALSE(outcome.occurred) << code << ": " << outcome.message;
    double expected = 0.0;
    // The expected value comes from the same transform called directly, so this checks that code
    // and parameters arrive unchanged, not the formulas themselves. That is why exact equality is
    // right.
    calculateSingleXFromU(0.7, expected, code, p[0], p[1], p[2], p[3]);
    EXPECT_EQ(z, expected) << code;
    // Two equal infinities would pass the comparison above, hence the separate check.
    EXPECT_TRUE(std::isfinite(z)) << code;
    EXPECT_EQ(errorCode, 0);
  }
}

// ---- The method dispatch -----------------------------------------------------------------------

// z = 3 - (u2 + u3)/sqrt 2 with x2, x3 standard normal and x1 deterministic: beta 3.
void linearZ(RealVector x, double& z, int /*loggingSwitch*/, int& errorCode, std::string& /*message*/) {
  // The coefficients 1/sqrt 2 form a vector of length 1, so the constant 3 is the distance from
  // the origin to z = 0. The nearest failing point is u2 = u3 = 3/sqrt 2, about 2.12.
  z = 3.0 - (x(2) + x(3)) / std::sqrt(2.0);
  errorCode = 0;
}

class Dispatch : public ::testing::Test {
protected:
  void SetUp() override {
    initProbabilisticData(data, 3);
    setStochasticParameter(data, 1, 0, 4.0, 0, 0, 0);
    setStochasticParameter(data, 2, 2, 0.0, 1.0, 0, 0);
    setStochasticParameter(data, 3, 2, 0.0, 1.0, 0, 0);
    // Option 0 would seed from the clock. A fixed seed repeats the same draws in every run, which
    // the exact comparisons between separate runs below depend on.
    data.dsSeedOption = 1234;
    data.cmcSeedOption = 1234;
    data.isSeedOption = 1234;
  }
  // The -99 fillers are values that no expectation here asks for, so a result the dispatch left
  // unwritten fails its check.
  struct Result {
    double beta = -99.0;
    platform::Array<double> alpha = platform::Array<double>(3, -99.0);
    platform::Array<double> x = platform::Array<double>(3, -99.0);
    int formConvergenceFlag = -99;
    bool samplingConverged = false;
  };
  // Each run gets a fresh Result but shares the fixture's record, and a method may change that
  // record, so the order of runs within a test matters.
  Result run(int methodId) {
    Result r;
    calculateLimitStateFunction(data, linearZ, methodId, r.alpha, r.beta, r.x, r.formConvergenceFlag,
                                r.samplingConverged);
    return r;
  }
  ProbabilisticData data;
};

TEST_F(Dispatch, UnknownMethodIdsAreFatalErrors) {
  for (int id : {2, 7, 8, 9, 10, 0, -1, 15}) {
    const auto outcome = expectingFatalError([&] { run(id); });
    EXPECT_TRUE(outcome.occurred) << id;
    EXPECT_EQ(outcome.message, "Fatal error: Unknown computational method - method ID " + std::to_string(id));
  }
}

TEST_F(Dispatch, FORMGivesAlphasOfTheStochasticVariablesOnly) {
  const Result r = run(methodFORM);
  EXPECT_EQ(r.formConvergenceFlag, 0);
  // No sampling takes place in this method, yet its flag comes back true, so a caller testing both
  // flags doesn't take FORM alone for a failure.
  EXPECT_TRUE(r.samplingConverged);
  EXPECT_NEAR(r.beta, 3.0, 1e-6);
  EXPECT_EQ(r.alpha(1), 0.0) << "deterministic variable";
  // Variables 2 and 3 enter the function alike, so their alphas are equal; with squares adding up
  // to 1, each has size 1/sqrt 2, about 0.707.
  EXPECT_NEAR(r.alpha(2), r.alpha(3), 1e-6);
  EXPECT_NEAR(r.alpha(2) * r.alpha(2) + r.alpha(3) * r.alpha(3), 1.0, 1e-9);
  EXPECT_EQ(r.x(1), 4.0) << "deterministic value";
}

TEST_F(Dispatch, MethodElevenRunsDirectionalSamplingOnlyBelowTheThreshold) {
  const Result form = run(methodFORM);
  Result r = run(methodFORMThenDirectionalSampling);
  // The threshold is still the initialised -2. Since 3 is not below it, the second step is skipped
  // and FORM's beta is returned to the last bit.
  EXPECT_EQ(r.beta, form.beta) << "FORM's beta 3 is above the threshold -2";

  const Result directional = run(methodDirectionalSampling);
  // If both methods gave the same beta, the comparisons in this test could not tell which of them
  // had supplied the result, so the test stops here in that case.
  ASSERT_NE(directional.beta, form.beta);
  data.formBetaThreshold = 4.0;
  r = run(methodFORMThenDirectionalSampling);
  EXPECT_EQ(r.beta, directional.beta) << "threshold 4 above FORM's beta: directional sampling's beta";
  EXPECT_EQ(r.formConvergenceFlag, 0) << "FORM's flag stays";
}

TEST_F(Dispatch, SamplingThenFORMKeepsTheSamplingBetaAndStartsFORMFromItsDesignPoint) {
  // Crude Monte Carlo runs alone first; with the same seed the combined method repeats these
  // samples, so its beta and start point can be compared exactly.
  const Result sampling = run(methodCrudeMonteCarlo);
  const Result r = run(methodCrudeMonteCarloThenFORM);
  EXPECT_EQ(r.beta, sampling.beta);
  // The combined method changes the caller's record: startMethod goes from the initialised 1 to 3,
  // and the start vector is overwritten. A later run on the same record inherits both.
  EXPECT_EQ(data.startMethod, 3);
  // The start vector holds u = -alpha*beta of the crude Monte Carlo design point.
  EXPECT_EQ(data.startVector(1), 0.0);
  EXPECT_EQ(data.startVector(2), -sampling.alpha(2) * sampling.beta);
  EXPECT_EQ(data.startVector(3), -sampling.alpha(3) * sampling.beta);
  // FORM converged on the linear function: its alphas are returned.
  EXPECT_EQ(r.formConvergenceFlag, 0);
  // This run uses the record as the combined method left it. On a linear function the alphas don't
  // depend on the start point, so both results agree within the tolerance.
  const Result form = run(methodFORM);
  EXPECT_NEAR(r.alpha(2), form.alpha(2), 1e-6);
  EXPECT_NEAR(r.alpha(3), form.alpha(3), 1e-6);
  EXPECT_EQ(r.alpha(1), 0.0);
}

} // namespace
} // namespace probabilistic
