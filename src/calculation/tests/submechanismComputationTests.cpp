// The set-up of one submechanism's probabilistic computation: its variables, its method settings,
// and what it guards against (a current id no record carries, a wave correction left by another
// computation, a table of local water levels too small for the evaluation).
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/hydraulicLimitStates.h"
#include "calculation/limitStateContext.h"
#include "calculation/pluginLimitState.h"
#include "calculation/submechanismComputation.h"
#include "calculation/tests/calculationTestSupport.h"

namespace calculation {
namespace {

using testing::CapturedMessages;
using testing::expectingFatalError;
using testing::LimitStateCalculation;

struct Variable {
  int isStochastic;
  int type;
  double p1, p2;
};

Variable variableOf(const probabilistic::ProbabilisticData& p, int i) {
  return {p.isStochastic(i), p.distributionType(i), p.parameters(i, 1), p.parameters(i, 2)};
}

TEST(SubmechanismComputation, StrengthVariablesByDistributionAndDeviationType) {
  struct Case {
    const char* what;
    bool stochastic;
    int type, deviation;
    Variable expected;
    const char* fatal;
  };
  // Mean 2, parameter 2 0.3, variation coefficient 0.1, deterministic value 7.
  const std::vector<Case> cases = {
      {"normal by standard deviation", true, 2, 1, {1, 2, 2.0, 0.3}, ""},
      {"normal by variation coefficient", true, 2, 0, {1, 2, 2.0, 0.2}, ""},
      {"lognormal by variation coefficient", true, 4, 0, {1, 4, 2.0, 0.2}, ""},
      {"Rayleigh-N by standard deviation", true, 18, 1, {1, 18, 2.0, 0.3}, ""},
      {"Rayleigh-N by variation coefficient", true, 18, 0, {-1, -1, 0.0, 0.0},
       "Fatal error: For distribution type 'Rayleigh' it is not allowed to use deviation type 'Variation coefficient'."},
      {"unknown deviation type", true, 2, 5, {-1, -1, 0.0, 0.0}, "Fatal error: Unknown deviation type: 5"},
      {"lognormal type 3 is refused", true, 3, 1, {-1, -1, 0.0, 0.0}, "Fatal error: Unknown distribution type: 3"},
      {"stochastic, distribution 0", true, 0, 1, {0, 0, 7.0, 0.0}, ""},
      {"stochastic, no distribution", true, -1, 9, {0, 0, 7.0, 0.0}, ""},
      {"not stochastic", false, 2, 1, {0, 0, 7.0, 0.0}, ""},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    LimitStateCalculation c({101});
    io::variableData& d = c.data.variableData(5);
    d.variable->isStochast = t.stochastic;
    d.distributionType = t.type;
    d.deviationType = t.deviation;
    d.parameter1 = 2.0;
    d.parameter2 = 0.3;
    d.variationCoefficient = 0.1;
    d.deterministicValue = 7.0;
    c.link(1, {5, 6});
    c.data.variables(6).id = 0;  // a link to a slot without a variable is skipped
    probabilistic::ProbabilisticData p;
    probabilistic::initProbabilisticData(p, 58);
    EXPECT_EQ(expectingFatalError([&] { setSubmechanismVariables(c.data, 1, p); }).message, t.fatal);
    const Variable v = variableOf(p, 5);
    EXPECT_EQ(v.isStochastic, t.expected.isStochastic);
    EXPECT_EQ(v.type, t.expected.type);
    EXPECT_DOUBLE_EQ(v.p1, t.expected.p1);
    EXPECT_DOUBLE_EQ(v.p2, t.expected.p2);
    EXPECT_EQ(p.isStochastic(6), probabilistic::variableNotSet);
  }
}

TEST(SubmechanismComputation, LoadVariablesBySchemeAndLoadType) {
  struct Case {
    int scheme, typeLoad;
    Variable duration, model201, other;
  };
  const Variable unset{-1, -1, 0.0, 0.0};
  const Variable standardNormal{1, 2, 0.0, 1.0};
  const std::vector<Case> cases = {
      {io::schemeFBC, 1, {0, 0, 1.0, 0.0}, unset, standardNormal},
      {io::schemeNTI, 4, {0, 0, 1.0, 0.0}, standardNormal, standardNormal},
      {io::schemeAPT, 3, {1, 1, 0.0, 1.0}, standardNormal, standardNormal},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::to_string(t.scheme) + ", load type " + std::to_string(t.typeLoad));
    LimitStateCalculation c({101});
    // 1 the wind-direction stochast, 2 an ordinary one, 3 a duration, 4 not stochastic, 201.
    hydraulics::testing::setVariables(c.data, 10, {{1, 1, 10}, {2}, {3, 3}, {4, 1, 0, false}, {201}});
    c.data.calculationScheme = t.scheme;
    c.data.submechanisms(1).hydraulicLoadType = t.typeLoad;
    probabilistic::ProbabilisticData p;
    probabilistic::initProbabilisticData(p, 10 + 201);
    EXPECT_FALSE(expectingFatalError([&] { setSubmechanismVariables(c.data, 1, p); }).occurred);
    const auto expectVariable = [&](int id, const Variable& e) {
      const Variable v = variableOf(p, 10 + id);
      EXPECT_EQ(v.isStochastic, e.isStochastic) << id;
      EXPECT_EQ(v.type, e.type) << id;
      EXPECT_EQ(v.p1, e.p1) << id;
      EXPECT_EQ(v.p2, e.p2) << id;
    };
    expectVariable(1, unset);
    expectVariable(2, t.other);
    expectVariable(3, t.duration);
    expectVariable(4, unset);
    expectVariable(201, t.model201);
  }

  // Load type 0: no load variable takes part; any other without load data for the wind direction
  // is a fatal error and the strength variables still go on.
  LimitStateCalculation c({101});
  c.normal(41, 1.0, 1.0);
  c.link(1, {41});
  c.data.loadVariableData = {};
  probabilistic::ProbabilisticData p;
  probabilistic::initProbabilisticData(p, 58);
  EXPECT_FALSE(expectingFatalError([&] { setSubmechanismVariables(c.data, 1, p); }).occurred);
  c.data.submechanisms(1).hydraulicLoadType = 1;
  EXPECT_EQ(expectingFatalError([&] { setSubmechanismVariables(c.data, 1, p); }).message,
            "Fatal error: No load variables defined for the current wind direction: 1");
  EXPECT_EQ(p.isStochastic(41), probabilistic::variableStochastic);
}

TEST(SubmechanismComputation, MethodSettingsThreadsAndStartVector) {
  // Start values of the stochastic load variables by FORM start method and load-variable type.
  struct StartCase {
    int method;
    double wind6, uncertainty9, other;
  };
  for (const StartCase t : {StartCase{7, 3.0, 0.0, 0.0}, StartCase{8, 3.0, 0.5, 0.5}, StartCase{9, 3.0, 0.5, 3.0},
                            StartCase{1, 3.0, 3.0, 3.0}}) {
    LimitStateCalculation c({101});
    hydraulics::testing::setVariables(c.data, 10, {{1, 6}, {2, 6}, {3, 9}, {4, 1}, {5, 1, 0, false}});
    c.data.submechanisms(1).numerics.formStartMethod = t.method;
    probabilistic::ProbabilisticData p;
    probabilistic::initProbabilisticData(p, 15);
    setProbabilisticMethod(c.data, 1, p);
    const std::vector<double> expected{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0, t.wind6, t.uncertainty9, t.other, 0.0};
    EXPECT_EQ(p.startVector.values(), expected) << "start method " << t.method;
    EXPECT_EQ(p.startMethod, t.method);
  }

  // Thread count: 1 with the roller model over a foreshore or a dam, else min(cores, limit).
  struct ThreadCase {
    int model, points, dam, cores, limit, threads;
  };
  for (const ThreadCase t : {ThreadCase{3, 2, 0, 8, 6, 1}, ThreadCase{3, 0, 1, 8, 6, 1}, ThreadCase{3, 0, 0, 8, 6, 6},
                             ThreadCase{2, 2, 1, 4, 6, 4}}) {
    LimitStateCalculation c({101});
    c.data.forelandData.model = t.model;
    c.data.forelandData.nrPoints = t.points;
    c.data.damData.damType = t.dam;
    c.data.availableCores = t.cores;
    c.data.submechanisms(1).maxCores = t.limit;
    c.data.submechanisms(1).numerics.method = probabilistic::methodDirectionalSampling;
    probabilistic::ProbabilisticData p;
    probabilistic::initProbabilisticData(p, 58);
    setProbabilisticMethod(c.data, 1, p);
    EXPECT_EQ(p.maxThreads, t.threads) << t.model << " " << t.points << " " << t.dam;
    EXPECT_EQ(p.dsMaxIterations, 20);
    EXPECT_EQ(p.dsEpsilon, 0.001);
    EXPECT_EQ(p.dsMaxLength, 20.0);
  }

  // Scheme APT with FORM then directional sampling: a fatal error, and the settings still made.
  LimitStateCalculation c({101});
  c.data.calculationScheme = io::schemeAPT;
  io::numerics& n = c.data.submechanisms(1).numerics;
  n.method = probabilistic::methodFORMThenDirectionalSampling;
  n.dsMaxNumberOfIterations = 777;
  probabilistic::ProbabilisticData p;
  probabilistic::initProbabilisticData(p, 58);
  EXPECT_EQ(expectingFatalError([&] { setProbabilisticMethod(c.data, 1, p); }).message,
            "Fatal error: Combination of APT and calculation method FORM and DS not allowed");
  EXPECT_EQ(p.dsMaxDirections, 777);
  EXPECT_EQ(p.maxIterations, 50);

  // A method without settings of its own: a warning, the initialised settings stay.
  n.method = 2;
  c.data.calculationScheme = io::schemeFBC;
  probabilistic::ProbabilisticData q;
  probabilistic::initProbabilisticData(q, 58);
  CapturedMessages messages;
  setProbabilisticMethod(c.data, 1, q);
  EXPECT_EQ(messages.count("Warning: Numeric settings for the selected probabilistic method is not implemented yet"), 1);
  EXPECT_EQ(q.dsMaxDirections, 10000);
}

// The waves-off-the-land correction uses the wave angle of this computation's own final
// evaluation only: a built-in function never sets one, so an angle left by an earlier computation
// does not count.
TEST(SubmechanismComputation, WaveCorrectionOnlyFromThisComputationsFinalEvaluation) {
  // The plug-in: z = 5 + X1, X1 ~ N(3, 1): beta 8. The built-in: z = x(26) - h, x(26) ~ N(3, 1),
  // h = 1: beta 2. Each with alpha 1 for its one stochastic variable.
  struct Case {
    const char* what;
    bool plugin;
    double normal;
    double beta;
  };
  for (const Case& t : {Case{"waves 100 degrees off the normal", true, 250.0, 39.99},
                        Case{"waves 30 degrees off the normal", true, 20.0, 8.0},
                        Case{"a built-in function after an angle of 120", false, 250.0, 2.0}}) {
    SCOPED_TRACE(t.what);
    LimitStateCalculation c({t.plugin ? 101 : 1});
    const int stochastic = t.plugin ? 41 : 26;
    c.normal(stochastic, 3.0, 1.0);
    c.deterministic(50, 5.0);
    c.deterministic(51, 1.0);
    c.link(1, {stochastic, 50, 51});
    if (t.plugin) c.plugin(1, "LinearZ");
    io::submechanism& entry = c.data.submechanisms(1);
    entry.isBetaCorrectionWavesOffLand = true;
    entry.hydraulicLoadType = t.plugin ? 4 : 1;
    entry.wavePeriodSequence = 4356;
    c.data.section.normal = t.normal;
    c.data.waveAngleToNormal = 120.0;
    std::vector<double> alphas(58), x(58);
    double beta = 0.0;
    const auto outcome = expectingFatalError([&] {
      calculateSubmechanism(c.data, t.plugin ? zFuncPlugin : zFuncWaterLevel, beta,
                            probabilistic::RealVector(alphas.data(), 58), probabilistic::RealVector(x.data(), 58), 1);
    });
    EXPECT_FALSE(outcome.occurred) << outcome.message;
    EXPECT_NEAR(beta, t.beta, 1e-6);
    EXPECT_NEAR(alphas[static_cast<std::size_t>(stochastic - 1)], 1.0, 1e-9) << "the alphas stay as computed";
  }
}

TEST(SubmechanismComputation, ACurrentIdThatNoSubmechanismCarriesOrAnotherRecordIsNotComputed) {
  LimitStateCalculation c({101, 102});
  c.normal(41, 3.0, 1.0);
  c.link(1, {41});
  c.plugin(1, "LinearZ");
  c.data.currentSubmechanismId = 77;
  const testing::TestMechanism plugin;
  std::vector<double> alphas(58, 5.0), x(58, 5.0);
  double beta = 0.0;
  const auto outcome = expectingFatalError([&] {
    calculateSubmechanism(c.data, zFuncPlugin, beta, probabilistic::RealVector(alphas.data(), 58),
                          probabilistic::RealVector(x.data(), 58), 1);
  });
  EXPECT_EQ(outcome.message, "Fatal error: Current submechanism 77 is not a submechanism of the calculation");
  EXPECT_TRUE(std::isnan(beta));
  EXPECT_EQ(alphas, std::vector<double>(58, 0.0));

  // Nor a record that is not the running calculation: the loads would be another record's.
  c.data.currentSubmechanismId = 101;
  io::allData other;
  io::setCalculationRecordPointer(&other);
  EXPECT_EQ(expectingFatalError([&] {
              calculateSubmechanism(c.data, zFuncPlugin, beta, probabilistic::RealVector(alphas.data(), 58),
                                    probabilistic::RealVector(x.data(), 58), 1);
            }).message,
            "Fatal error: The submechanism's calculation is not the running calculation");
  io::setCalculationRecordPointer(&c.data);
  EXPECT_TRUE(std::isnan(beta));
  EXPECT_EQ(plugin.counters().zCalls, 0);
}

// The table of local water levels reaches every wind direction, submechanism and closing
// situation before the final evaluation writes into it; what it held stays.
TEST(SubmechanismComputation, TheLocalWaterLevelTableIsGrownBeforeTheComputation) {
  LimitStateCalculation c({101, 102});
  c.normal(41, 3.0, 1.0);
  c.deterministic(50, 5.0);
  c.deterministic(51, 1.0);
  c.link(2, {41, 50, 51});
  c.plugin(2, "LinearZ");
  c.data.submechanisms(2).hydraulicLoadType = 1;
  c.data.evaluationResults = platform::Array3<io::evaluationResult>(1, 1, 1);
  c.data.evaluationResults(1, 1, 1).localWaterLevel = 8.5;
  c.data.currentWindDirection = 2;
  c.data.currentClosingSituation = 2;
  c.data.currentSubmechanismIndex = 2;
  c.data.currentSubmechanismId = 102;
  std::vector<double> alphas(58), x(58);
  double beta = 0.0;
  ASSERT_FALSE(expectingFatalError([&] {
                 calculateSubmechanism(c.data, zFuncPlugin, beta, probabilistic::RealVector(alphas.data(), 58),
                                       probabilistic::RealVector(x.data(), 58), 2);
               }).occurred);
  const auto& table = c.data.evaluationResults;
  EXPECT_EQ(table.extent(1), 2);
  EXPECT_EQ(table.extent(2), 2);
  EXPECT_EQ(table.extent(3), 2);
  EXPECT_EQ(table(1, 1, 1).localWaterLevel, 8.5);
  EXPECT_EQ(table(2, 2, 2).localWaterLevel, 1.0);
  EXPECT_EQ(table(2, 2, 2).submechanismIndex, 2);
}

} // namespace
} // namespace calculation
