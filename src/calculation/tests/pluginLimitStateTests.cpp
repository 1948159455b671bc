// The plug-in limit state: what the plug-in receives, what a final evaluation keeps and logs, how
// a failing plug-in is handed back, and the design point of a linear plug-in on one and on four
// threads.
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/limitStateContext.h"
#include "calculation/pluginLimitState.h"
#include "calculation/submechanismComputation.h"
#include "calculation/tests/calculationTestSupport.h"
#include "probabilistic/betaConversions.h"

namespace calculation {
namespace {

using testing::CapturedMessages;
using testing::ComputationLogFile;
using testing::expectingFatalError;
using testing::LimitStateCalculation;

struct DesignPoint {
  double beta = 0.0;
  std::vector<double> alphas, x;
};

DesignPoint computeSubmechanism(io::allData& data, int k, probabilistic::ZFunction zFunction = zFuncPlugin) {
  const int nVar = data.nrStrengthVariables + data.nrLoadVariables;
  DesignPoint point;
  point.alphas.assign(static_cast<std::size_t>(nVar), -7.0);
  point.x.assign(static_cast<std::size_t>(nVar), -7.0);
  calculateSubmechanism(data, zFunction, point.beta, probabilistic::RealVector(point.alphas.data(), nVar),
                        probabilistic::RealVector(point.x.data(), nVar), k);
  return point;
}

// z = a0 + a1 X1 + a2 X2 = 5 + X1 - 2 X2 with X1 ~ N(3, 1), X2 ~ N(2, 0.5): mean(z) = 5 + 3 - 4 = 4,
// sd(z) = sqrt(1 + 1) = sqrt(2), so beta = 4 / sqrt(2) and alpha_i = a_i sd_i / sd(z) = +-1 / sqrt(2).
void linearCase(LimitStateCalculation& c) {
  c.normal(41, 3.0, 1.0);
  c.normal(42, 2.0, 0.5);
  c.deterministic(50, 5.0);
  c.deterministic(51, 1.0);
  c.deterministic(52, -2.0);
  c.link(1, {41, 42, 50, 51, 52});
}

TEST(PluginLimitState, LinearPluginBetaIsExactOnOneAndFourThreads) {
  probabilistic::testing::FixedTeams fixed;  // the loops shared out, however busy the machine
  const double expectedBeta = 4.0 / std::sqrt(2.0);
  const double expectedAlpha1 = 1.0 / std::sqrt(2.0);
  const double expectedAlpha2 = -1.0 / std::sqrt(2.0);
  struct Method {
    int id;
    double margin;  // FORM on a linear limit state is exact to its convergence; sampling to its spread
  };
  for (const Method method : {Method{probabilistic::methodFORM, 1e-6}, Method{probabilistic::methodDirectionalSampling, 0.05}}) {
    SCOPED_TRACE(method.id);
    std::vector<DesignPoint> points;
    for (const int cores : {1, 4}) {
      LimitStateCalculation c({101});
      linearCase(c);
      c.plugin(1, "LinearZ");
      io::submechanism& entry = c.data.submechanisms(1);
      entry.maxCores = cores;
      entry.numerics.method = method.id;
      entry.numerics.dsStartMethod = 1234;  // a fixed seed
      entry.numerics.dsMinNumberOfIterations = 10000;
      entry.numerics.dsMaxNumberOfIterations = 10000;
      entry.numerics.dsVarCoefficient = 0.01;
      entry.numerics.dSIterationMethod = 1;
      const auto outcome = expectingFatalError([&] { points.push_back(computeSubmechanism(c.data, 1)); });
      EXPECT_FALSE(outcome.occurred) << outcome.message;
    }
    const DesignPoint& one = points[0];
    const DesignPoint& four = points[1];
    EXPECT_NEAR(one.beta, expectedBeta, method.margin);
    EXPECT_NEAR(one.alphas[41 - 1], expectedAlpha1, method.margin);
    EXPECT_NEAR(one.alphas[42 - 1], expectedAlpha2, method.margin);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(one.beta), std::bit_cast<std::uint64_t>(four.beta));
    for (std::size_t i = 0; i < one.alphas.size(); ++i) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(one.alphas[i]), std::bit_cast<std::uint64_t>(four.alphas[i])) << i + 1;
    }
  }
}

// The loads reach the plug-in in its load record; z = h + 10 Hs shows both in one number.
TEST(PluginLimitState, TheLoadRecordCarriesTheLocalLoadsAndTheModel) {
  LimitStateCalculation c({101});
  c.plugin(1, "LinearZ");
  c.data.submechanisms(1).hydraulicLoadType = 4;
  c.data.submechanisms(1).wavePeriodSequence = 4356;
  c.data.currentSubmechanismModel = 42;
  c.data.currentWindDirection = 2;
  ASSERT_TRUE(setLimitStateContext(c.data, 1));
  const testing::TestMechanism plugin;
  std::vector<double> x(LimitStateCalculation::nStrength + 1, 0.0);
  x[56 - 1] = 1.0;   // aH
  x[57 - 1] = 10.0;  // aS
  double z = 0.0;
  int errorCode = -1;
  std::string message;
  zFuncPlugin(probabilistic::RealVector(x.data(), static_cast<std::ptrdiff_t>(x.size())), z, 1, errorCode, message);
  EXPECT_EQ(errorCode, 0);
  EXPECT_EQ(z, 1.0 + 10.0 * 2.0);
  const auto load = plugin.lastLoad();
  EXPECT_EQ(load.header.waterLevel, 1.0);
  EXPECT_EQ(load.header.waveHeight, 2.0);
  EXPECT_DOUBLE_EQ(load.header.wavePeriod, 4.0 * 1.08) << "the period of type 3 brought to the peak period";
  EXPECT_EQ(load.header.waveDirection, 350.0);
  EXPECT_EQ(load.header.model, 42);
  EXPECT_EQ(load.header.reserved, 0);
  EXPECT_EQ(load.blockSize, QM_DATA_BLOCK_SIZE);
  EXPECT_EQ(load.n, static_cast<int32_t>(x.size()));
  clearLimitStateContext();
}

// Only the final evaluation (logging switch 0) keeps the local water level and the wave angle and
// writes the log: the loads of the load type, the plug-in's results under the labels of its id.
// The plug-in gives z = value 1 = h + 10 Hs (1 with the water level only, 21 with waves) and
// value 2 = 0; waves come from 350 degrees, 30 degrees off the normal of 20.
TEST(PluginLimitState, FinalEvaluationKeepsTheLocalWaterLevelAndLogsByLoadTypeAndId) {
  const std::string separator(85, '=');
  // A labelled line of the log: the label right-aligned in 40 characters (or its first 40).
  const auto line = [](const std::string& label, const std::string& value) {
    const std::string field = label.size() >= 40 ? label.substr(0, 40) : std::string(40 - label.size(), ' ') + label;
    return field + " = " + value;
  };
  struct Case {
    int id;
    int typeLoad;
    double level;  // the local water level kept (none without loads)
    double angle;  // the expected waveAngleToNormal (normal 20)
    std::vector<std::string> log;
  };
  const std::string submechanism = line("Submechanism", "plug-in submechanism");
  const std::vector<Case> cases = {
      {201, 0, 0.0, 0.0, {separator, submechanism}},
      {406, 1, 1.0, 0.0,
       {separator, submechanism, line("Local water level", "     1.00000"),
        line("Prescribed Pf that closing of structure fails", "   1.00000E+00"), line("Z", "   1.00000E+00")}},
      {102, 3, 1.0, 30.0,
       {separator, submechanism, line("Local water level", "     1.00000"), line("Wave height (Hs)", "     2.00000"),
        line("2% wave runup", "    21.00000"), line("Calculated overtopping discharge", "   0.00000E+00")}},
      {405, 6, 1.0, 30.0,
       {separator, submechanism, line("Local water level", "     1.00000"), line("Wave height (Hs)", "     2.00000"),
        line("Wave period (Tm-1,0)", "     3.92727"), line("Wave direction (phi)", "   350.00000"),
        line("Critical Discharge", "   2.10000E+01"), line("Inflow Discharge", "   0.00000E+00"),
        line("Z", "   2.10000E+01")}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.id);
    LimitStateCalculation c({t.id});
    c.plugin(1, "LinearZ");
    c.data.submechanisms(1).name = "plug-in submechanism";
    c.data.submechanisms(1).hydraulicLoadType = t.typeLoad;
    c.data.submechanisms(1).wavePeriodSequence = 6345;
    c.data.section.normal = 20.0;
    c.data.currentWindDirection = 2;
    c.data.currentClosingSituation = 2;
    c.data.waveAngleToNormal = -1.0;
    ASSERT_TRUE(setLimitStateContext(c.data, 1));
    std::vector<double> x(LimitStateCalculation::nStrength + 1, 0.0);
    x[56 - 1] = 1.0;   // aH
    x[57 - 1] = 10.0;  // aS
    const probabilistic::RealVector view(x.data(), static_cast<std::ptrdiff_t>(x.size()));
    double z = 0.0;
    int errorCode = 0;
    std::string message;
    ComputationLogFile log;
    zFuncPlugin(view, z, probabilistic::loggingOrdinary, errorCode, message);
    EXPECT_TRUE(log.lines().empty()) << "an ordinary evaluation writes nothing";
    EXPECT_EQ(c.data.waveAngleToNormal, -1.0);
    zFuncPlugin(view, z, probabilistic::loggingFinalEvaluation, errorCode, message);
    EXPECT_EQ(log.lines(), t.log);
    EXPECT_EQ(c.data.waveAngleToNormal, t.angle);
    const io::evaluationResult& kept = c.data.evaluationResults(2, 1, 2);
    EXPECT_EQ(kept.localWaterLevel, t.level);
    EXPECT_EQ(kept.windDirection, 2);
    EXPECT_EQ(kept.submechanismIndex, 1);
    EXPECT_EQ(kept.closingSituation, 2);
    clearLimitStateContext();
  }
}

TEST(PluginLimitState, APluginFailureIsHandedBackWithItsMessageAndTheStackIsBack) {
  LimitStateCalculation c({101});
  c.plugin(1, "FailingZ");
  ASSERT_TRUE(setLimitStateContext(c.data, 1));
  std::vector<double> x(LimitStateCalculation::nStrength + 1, 0.0);
  double z = 3.5;
  int errorCode = 0;
  std::string message;
  CapturedMessages messages;
  zFuncPlugin(probabilistic::RealVector(x.data(), static_cast<std::ptrdiff_t>(x.size())), z, 0, errorCode, message);
  feedback::feedbackPrintStack();
  EXPECT_EQ(errorCode, 1);
  EXPECT_EQ(message, "test mechanism: requested failure");
  EXPECT_TRUE(std::isnan(z)) << "z is what the plug-in left: none, so no number (never the caller's 3.5)";
  EXPECT_EQ(messages.count("Routine stack: empty"), 1);
  clearLimitStateContext();

  // Without a computation set up, or without a plug-in z-function, nothing is called.
  for (const bool withContext : {false, true}) {
    if (withContext) {
      c.data.submechanisms(1).zFunction = nullptr;
      ASSERT_TRUE(setLimitStateContext(c.data, 1));
    }
    errorCode = 0;
    zFuncPlugin(probabilistic::RealVector(x.data(), static_cast<std::ptrdiff_t>(x.size())), z, 0, errorCode, message);
    EXPECT_EQ(errorCode, 1);
    EXPECT_TRUE(std::isnan(z));
    EXPECT_EQ(message, "zFuncPlugin: no plug-in z-function is set up for this computation");
    clearLimitStateContext();
  }
}

} // namespace
} // namespace calculation
