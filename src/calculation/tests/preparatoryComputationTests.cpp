// The preparatory computation: its limit state, the condensation of the design point per variable
// id, the passes per water level and what they leave in the record and the project database, and
// what a missing plug-in or a short stochast list leaves.
//
// The preparatory stand-in reports five normal stochasts with ids 38, 39, 38, 39, 40, means 5, 2, 8,
// 18, 1 and standard deviations 1, 1, 1, 3, 0.5; its limit state (and that of id 999) is
// z = h - x1 + x2 + 0.1 x3 + 0.1 x4 - x5. Linear in normal variables, so by hand:
//   mean of z = h - 1.4, variance 1 + 1 + 0.01 + 0.09 + 0.25 = 2.35, beta = (h - 1.4) / sqrt(2.35);
//   alphas (-1, 1, 0.1, 0.3, -0.5) / sqrt(2.35); condensed by id: 38 -sqrt(1.01), 39 +sqrt(1.09),
//   40 -0.5, each over sqrt(2.35).
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/preparatoryComputation.h"
#include "calculation/preparatoryDesignPoint.h"
#include "calculation/tests/calculationTestSupport.h"
#include "io/calculationRecord.h"
#include "io/tests/databaseFixture.h"
#include "platform/fixedText.h"

namespace calculation {
namespace {

using testing::CapturedMessages;
using testing::ComputationLogFile;
using testing::expectingFatalError;
using testing::MacroStability;
using testing::PreparatoryCalculation;

const double sdZ = std::sqrt(2.35);

TEST(PreparatoryLimitState, TestFormulaPluginAndWhatTheyLog) {
  PreparatoryCalculation calculation(999, {3.0});
  calculation.load();
  calculation.data.currentPreparatoryWaterLevel = 3.0;
  const MacroStability plugin;
  const ComputationLogFile log;
  std::vector<double> x = {1.0, 2.0, 3.0, 4.0, 5.0};
  const probabilistic::RealVector xs(x.data(), 5);

  // Id 999: 3 - 1 + 2 + 0.3 + 0.4 - 5 = -0.3 without a plug-in call; a "Z" line only at the final evaluation.
  double z = 0.0;
  int status = -1;
  std::string message;
  ZFuncPreparatory(xs, z, probabilistic::loggingOrdinary, status, message);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(z, -0.3, 1e-15);
  EXPECT_TRUE(log.lines().empty());
  ZFuncPreparatory(xs, z, probabilistic::loggingFinalEvaluation, status, message);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(platform::trim(log.lines()[0].substr(0, log.lines()[0].find(" = "))), "Z") << log.lines()[0];
  EXPECT_EQ(plugin.calls().zCalls, 0);

  // Fewer than five x-values: no number, and nothing read beyond them.
  ZFuncPreparatory(probabilistic::RealVector(x.data(), 4), z, probabilistic::loggingOrdinary, status, message);
  EXPECT_NE(status, 0);
  EXPECT_TRUE(std::isnan(z));
  EXPECT_EQ(message, "The preparatory test formula needs 5 stochasts: 4");
  double zEvaluated = 0.0;
  const auto fatal = expectingFatalError([&] {
    EXPECT_FALSE(evaluatePreparatoryLimitState(4, zEvaluated, probabilistic::RealVector(x.data(), 4), false));
  });
  EXPECT_EQ(fatal.message, "Fatal error: The preparatory test formula needs 5 stochasts: 4");

  // Another id: the plug-in, with the water level in its load record; its failure comes back.
  calculation.data.preparatorySubmechanism.subMechanismId = 206;
  ZFuncPreparatory(xs, z, probabilistic::loggingOrdinary, status, message);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(z, -0.3, 1e-15);
  EXPECT_EQ(plugin.calls().zCalls, 1);
  ZFuncPreparatory(probabilistic::RealVector(x.data(), 4), z, probabilistic::loggingFinalEvaluation, status, message);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(message, "macro stability stand-in needs 5 stochasts");
  EXPECT_EQ(log.lines().size(), 1u) << "no log line after a failure";

  // No running calculation: no number and nothing reached through the pointer.
  io::setCalculationRecordPointer(nullptr);
  ZFuncPreparatory(xs, z, probabilistic::loggingOrdinary, status, message);
  io::setCalculationRecordPointer(&calculation.data);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(std::isnan(z));
  EXPECT_EQ(message, "The preparatory limit state needs a running calculation");
  EXPECT_EQ(plugin.calls().zCalls, 2);
}

TEST(PreparatoryDesignPoint, CondensationByVariableId) {
  const struct {
    std::vector<int> ids;
    std::vector<double> alphas;
    std::vector<int> expectedIds;
    std::vector<double> expectedAlphas;
  } rows[] = {
      {{5, 7, 5}, {0.6, 0.8, -0.0}, {5, 7}, {0.6, 0.8}},
      {{3, 3}, {0.3, -0.4}, {3}, {-0.5}},
      {{4, 4}, {0.5, -0.5}, {4}, {std::sqrt(0.5)}},  // the first of equal magnitudes decides the sign
      {{9}, {-0.25}, {9}, {-0.25}},
      {{38, 39, 38, 39, 40}, {-0.2, 0.4, 0.1, -0.4, 0.5}, {38, 39, 40}, {-std::sqrt(0.05), std::sqrt(0.32), 0.5}},
  };
  for (const auto& row : rows) {
    const condensedAlphas condensed = condenseAlphas(platform::Array<int>(row.ids), platform::Array<double>(row.alphas));
    ASSERT_EQ(condensed.ids.size(), static_cast<std::ptrdiff_t>(row.expectedIds.size()));
    double sumCondensed = 0.0;
    double sum = 0.0;
    for (int j = 1; j <= condensed.ids.size(); ++j) {
      EXPECT_EQ(condensed.ids(j), row.expectedIds[static_cast<std::size_t>(j - 1)]);
      EXPECT_NEAR(condensed.alphas(j), row.expectedAlphas[static_cast<std::size_t>(j - 1)], 1e-15);
      sumCondensed += condensed.alphas(j) * condensed.alphas(j);
    }
    for (const double alpha : row.alphas) sum += alpha * alpha;
    EXPECT_NEAR(sumCondensed, sum, 1e-15);
  }
}

TEST(PreparatoryComputation, TwoLevelsTakeTwoPassesEachAndAreWrittenToTheProjectDatabase) {
  const std::string project = testing::preparatoryProjectDatabase("preparatory");
  for (const int cores : {1, 4}) {
    PreparatoryCalculation calculation(999, {3.0, 4.0}, cores);
    calculation.data.projectDbFileName = project;
    calculation.load();
    const MacroStability plugin;
    const ComputationLogFile log;
    ASSERT_FALSE(expectingFatalError([&] { calculatePreparatory(calculation.data, 1, 102, 0, 1); }).occurred);

    // Per level: initialised before each of two passes, one count, five stochasts read at the
    // set-up of pass 1 and at each design point; the finalise procedure never.
    const macroStabilityCounters calls = plugin.calls();
    EXPECT_EQ(calls.initializeCalls, 4);
    EXPECT_EQ(calls.stochastCountCalls, 2);
    EXPECT_EQ(calls.stochastCalls, 30);
    EXPECT_EQ(calls.finalizeCalls, 0);
    EXPECT_EQ(calls.zCalls, 0) << "id 999 computes its own formula";

    const io::allData& data = calculation.data;
    ASSERT_EQ(data.nrKelvastParameters, 2);
    EXPECT_EQ(data.nrPreparatoryVariables, 5);
    for (int i = 1; i <= 2; ++i) {
      const io::kelvastParameters& entry = data.kelvastParameters(i);
      const double h = 2.0 + i;
      EXPECT_EQ(entry.waterLevel, h);
      EXPECT_NEAR(entry.beta, (h - 1.4) / sdZ, 1e-9 * entry.beta);
      ASSERT_EQ(entry.nrAlphas, 3);
      EXPECT_EQ(*entry.variableIds, platform::Array<int>(std::vector<int>{38, 39, 40}));
      EXPECT_NEAR((*entry.alphas)(1), -std::sqrt(1.01) / sdZ, 1e-9);
      EXPECT_NEAR((*entry.alphas)(2), std::sqrt(1.09) / sdZ, 1e-9);
      EXPECT_NEAR((*entry.alphas)(3), -0.5 / sdZ, 1e-9);
    }
    // Per level its line, then per pass the final evaluation and the condensed design point.
    std::vector<std::string> labels;
    for (const std::string& line : log.lines()) {
      const std::size_t equals = line.find(" = ");
      if (equals != std::string::npos) labels.push_back(platform::trim(line.substr(0, equals)));
    }
    std::vector<std::string> expected;
    for (int level = 1; level <= 2; ++level) {
      expected.push_back("Water level");
      for (int pass = 1; pass <= 2; ++pass) {
        expected.insert(expected.end(), {"Z", "BetaCondensed", "AlphaCondensed", "AlphaCondensed", "AlphaCondensed"});
      }
    }
    EXPECT_EQ(labels, expected);

    // The rows, read with SQLite itself: the levels with their betas and three alphas each.
    EXPECT_EQ(io::testing::queryText(project, "SELECT COUNT(*) FROM StabilityResults WHERE SectionId = 1 AND "
                                              "MechanismId = 102 AND LayerId = 0 AND AlternativeId = 1"),
              "2");
    EXPECT_EQ(io::testing::queryText(project, "SELECT COUNT(*) FROM StabilityAlphas"), "6");
    const double storedBeta =
        io::testing::queryReal(project, "SELECT Beta FROM StabilityResults WHERE WaterLevel = 4.0");
    EXPECT_EQ(storedBeta, data.kelvastParameters(2).beta);
    const double storedAlpha = io::testing::queryReal(
        project, "SELECT a.Alpha FROM StabilityAlphas a JOIN StabilityResults r USING (StabilityResultId) "
                 "WHERE r.WaterLevel = 3.0 AND a.VariableId = 40");
    EXPECT_EQ(storedAlpha, (*data.kelvastParameters(1).alphas)(3));
  }
}

TEST(PreparatoryComputation, IdsOtherThan999UseThePluginsLimitStateWithTheSameResult) {
  PreparatoryCalculation calculation(206, {3.0});
  calculation.data.projectDbFileName = testing::preparatoryProjectDatabase("preparatoryPlugin");
  calculation.load();
  const MacroStability plugin;
  ASSERT_FALSE(expectingFatalError([&] { calculatePreparatory(calculation.data, 1, 102, 0, 1); }).occurred);
  EXPECT_GT(plugin.calls().zCalls, 0);
  EXPECT_NEAR(calculation.data.kelvastParameters(1).beta, 1.6 / sdZ, 1e-9);
}

TEST(PreparatoryComputation, NoWaterLevelsLeaveTheStabilityResultsOfTheInput) {
  PreparatoryCalculation calculation(999, {});
  calculation.data.nrKelvastParameters = 1;
  calculation.data.kelvastParameters = platform::Array<io::kelvastParameters>(1);
  calculation.data.kelvastParameters(1).beta = 7.5;
  const MacroStability plugin;
  ASSERT_FALSE(expectingFatalError([&] { calculatePreparatory(calculation.data, 1, 102, 0, 1); }).occurred);
  EXPECT_EQ(calculation.data.kelvastParameters(1).beta, 7.5);
  EXPECT_EQ(plugin.calls().initializeCalls, 0);
}

TEST(PreparatoryComputation, AMissingPluginOrFixedExportIsNamedAndNothingIsCalled) {
  {
    // Water levels, and no preparatory library at all.
    PreparatoryCalculation calculation(999, {3.0});
    calculation.data.preparatorySubmechanism = io::preparatorySubmechanism{};
    calculation.data.preparatorySubmechanism.subMechanismId = 999;
    calculation.data.preparatorySubmechanism.dllName = "missingPreparatory.dll";
    const auto fatal = expectingFatalError([&] { calculatePreparatory(calculation.data, 1, 102, 0, 1); });
    EXPECT_EQ(fatal.message,
              "Fatal error: The preparatory computation needs its plug-in and its initialise procedure: "
              "missingPreparatory.dll");
    EXPECT_EQ(calculation.data.nrKelvastParameters, 0);
  }
  {
    // A library without the fixed exports (the mechanism stand-in): each missing one named.
    PreparatoryCalculation calculation(999, {3.0});
    testing::usePlugin(calculation.data.preparatorySubmechanism, "LinearZ", "InitializeText", "Finalize");
    calculation.load();
    const testing::TestMechanism mechanism;
    CapturedMessages messages;
    const auto fatal = expectingFatalError([&] { calculatePreparatory(calculation.data, 1, 102, 0, 1); });
    EXPECT_TRUE(fatal.occurred);
    EXPECT_EQ(messages.count("Fatal error: Error loading function _GetStochastCount."), 1);
    EXPECT_EQ(mechanism.counters().initializeCalls, 1);
    EXPECT_EQ(mechanism.counters().zCalls, 0);
  }
  {
    // The fixed exports of a loaded preparatory library, and one it lacks.
    PreparatoryCalculation calculation(999, {3.0});
    calculation.load();
    const MacroStability plugin;
    EXPECT_EQ(zFuncGetMaxWaterLevel(), 10.0);
    EXPECT_EQ(plugin.calls().maxWaterLevelCalls, 1);
    int id = 0, type = 0;
    double p1 = 0, p2 = 0, p3 = 0, p4 = 0;
    const auto fatal = expectingFatalError([&] { EXPECT_NE(zFuncGetStochast(6, id, type, p1, p2, p3, p4), 0); });
    EXPECT_EQ(fatal.message, "Fatal error: Error in GetStochast");
  }
}

TEST(PreparatoryComputation, AFailedWriteIsTheWritersOwnFatalError) {
  PreparatoryCalculation calculation(999, {3.0});
  calculation.data.projectDbFileName = "missing.project.sqlite";
  calculation.load();
  const auto fatal = expectingFatalError([&] { calculatePreparatory(calculation.data, 1, 102, 0, 1); });
  EXPECT_EQ(fatal.message.rfind("Fatal error: Error message: _WriteData", 0), 0u) << fatal.message;
  EXPECT_NEAR(calculation.data.kelvastParameters(1).beta, 1.6 / sdZ, 1e-9) << "the computed results stay";
}

TEST(PreparatoryComputation, ValueInList) {
  const std::vector<double> list = {0.96, 2.0};
  const std::vector<double> far = {1.05};
  EXPECT_TRUE(isValueInList(1.0, list));
  EXPECT_FALSE(isValueInList(1.0, far));
  EXPECT_FALSE(isValueInList(1.0, {}));
}

} // namespace
} // namespace calculation
