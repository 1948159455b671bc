// The built-in hydraulic limit states: each considered value against its computed one, their log
// lines, and the set-up check that keeps an evaluation from reading past the x-vector.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/hydraulicLimitStates.h"
#include "calculation/limitStateContext.h"
#include "calculation/submechanismComputation.h"
#include "calculation/tests/calculationTestSupport.h"

namespace calculation {
namespace {

using testing::ComputationLogFile;
using testing::expectingFatalError;
using testing::LimitStateCalculation;

// The calculation of LimitStateCalculation with 30 strength variables, of which the submechanism
// links the considered values 26 to 29, and load variables 1 to 3 (their values pass the
// statistics unchanged): nVar = 33. Loads: level 1, wave height 2, period
// of type 3 equal to 4 (as a peak period, load type 4: 4 x 1.08).
class HydraulicLimitStates : public ::testing::Test {
protected:
  HydraulicLimitStates() : c({1}) {
    hydraulics::testing::setVariables(c.data, 30, {{1, 1, 10}, {2}, {3}});
    c.link(1, {26, 27, 28, 29});  // the considered values the functions read
  }

  // Sets the context up for submechanism `id` with this model, load type and wave-conditions model.
  bool setUp(int id, int model, int typeLoad, int waveConditionsModel = 11) {
    io::submechanism& entry = c.data.submechanisms(1);
    entry.subMechanismId = id;
    entry.name = "built-in";
    entry.model = model;
    entry.hydraulicLoadType = typeLoad;
    entry.wavePeriodSequence = 3456;
    c.data.currentSubmechanismId = id;
    c.data.currentSubmechanismModel = model;
    c.data.mechanismModel = waveConditionsModel;
    return setLimitStateContext(c.data, 1);
  }

  double evaluate(probabilistic::ZFunction f, std::vector<double>& x, int logging = probabilistic::loggingOrdinary) {
    double z = -99.0;
    errorCode = -1;
    f(probabilistic::RealVector(x.data(), static_cast<std::ptrdiff_t>(x.size())), z, logging, errorCode, message);
    return z;
  }

  std::vector<double> vector() const { return std::vector<double>(33, 0.0); }

  void TearDown() override { clearLimitStateContext(); }

  LimitStateCalculation c;
  int errorCode = -1;
  std::string message;
};

TEST_F(HydraulicLimitStates, ConsideredValuesAgainstComputedOnes) {
  struct Case {
    const char* what;
    probabilistic::ZFunction f;
    int id, model, typeLoad, waveModel;
    std::vector<std::pair<int, double>> x;  // positions set
    double z;
  };
  const std::vector<Case> cases = {
      {"water level equal to the local one: z = 0", zFuncWaterLevel, 1, 0, 1, 11, {{26, 1.0}}, 0.0},
      {"water level above it", zFuncWaterLevel, 6, 0, 4, 11, {{26, 3.5}}, 2.5},
      {"difference, model 3: x(27) - x(33)", zFuncDifference, 2, 3, 0, 11, {{27, 5.0}, {33, 2.0}, {32, 9.0}}, 3.0},
      {"slow stochast, model 3: x(27) - x(32) x(33)", zFuncSlowStochast, 33, 3, 0, 11,
       {{27, 5.0}, {32, 2.0}, {33, 1.5}}, 2.0},
      {"wave height, model 11", zFuncWaveConditions, 11, 0, 0, 11, {{28, 3.0}, {29, 9.0}}, 1.0},
      {"significant period, model 13", zFuncWaveConditions, 13, 0, 0, 13, {{29, 5.0}}, 5.0 - 4.0},
      {"peak period, model 14: load type 4", zFuncWaveConditions, 14, 0, 0, 14, {{29, 5.0}}, 5.0 - 4.0 * 1.08},
      {"spectral period, model 16: load type 6", zFuncWaveConditions, 16, 0, 0, 16, {{29, 5.0}},
       5.0 - 4.0 * 1.08 / 1.1},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    ASSERT_TRUE(setUp(t.id, t.model, t.typeLoad, t.waveModel));
    ASSERT_TRUE(checkHydraulicLimitState(t.f, limitState()));
    std::vector<double> x = vector();
    for (const auto& [position, value] : t.x) x[static_cast<std::size_t>(position - 1)] = value;
    EXPECT_DOUBLE_EQ(evaluate(t.f, x), t.z);
    EXPECT_EQ(errorCode, 0);
  }
}

TEST_F(HydraulicLimitStates, FinalEvaluationsWriteTheirLines) {
  const auto line = [](const std::string& label, const std::string& value) {
    return std::string(40 - label.size(), ' ') + label + " = " + value;
  };
  const std::string separator(85, '=');
  struct Case {
    const char* what;
    probabilistic::ZFunction f;
    int id, model, typeLoad, waveModel;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"water level, load type 1", zFuncWaterLevel, 1, 0, 1, 11,
       {separator, line("Considered water level", "     1.00000"), line("Computed local water level", "     1.00000")}},
      {"water level, load type 4", zFuncWaterLevel, 1, 0, 4, 11,
       {separator, line("Considered water level", "     1.00000"), line("Computed local water level", "     1.00000"),
        line("Computed wave height", "     2.00000"), line("Computed wave period", "     4.32000")}},
      {"difference: no lines", zFuncDifference, 2, 3, 0, 11, {}},
      {"peak period", zFuncWaveConditions, 14, 0, 0, 14,
       {separator, line("Submechanism", "built-in"), line("Considered peak wave period (Tp)", "     5.00000"),
        line("Computed peak wave period (Tp)", "     4.32000")}},
      {"slow stochast", zFuncSlowStochast, 33, 3, 0, 11,
       {separator, line("Considered value slow stochast", "     0.00000"),
        line("Computed value slow stochast", "     0.00000")}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    ASSERT_TRUE(setUp(t.id, t.model, t.typeLoad, t.waveModel));
    std::vector<double> x = vector();
    x[26 - 1] = 1.0;
    x[29 - 1] = 5.0;
    ComputationLogFile log;
    evaluate(t.f, x);
    EXPECT_TRUE(log.lines().empty());
    evaluate(t.f, x, probabilistic::loggingFinalEvaluation);
    EXPECT_EQ(log.lines(), t.log);
  }
}

// A wave-conditions model outside the table: refused at set-up; an evaluation that is made anyway
// gives z NaN and an error, never a number.
TEST_F(HydraulicLimitStates, UnknownWaveConditionsModelGivesNoNumber) {
  ASSERT_TRUE(setUp(12, 0, 0, 12));
  EXPECT_EQ(expectingFatalError([&] { EXPECT_FALSE(checkHydraulicLimitState(zFuncWaveConditions, limitState())); })
                .message,
            "Fatal error: Unknown model for wave conditions: 12");
  std::vector<double> x = vector();
  double z = 0.0;
  const auto outcome = expectingFatalError([&] { z = evaluate(zFuncWaveConditions, x); });
  EXPECT_EQ(outcome.message, "Fatal error: Unknown model for wave conditions: 12");
  EXPECT_TRUE(std::isnan(z));
  EXPECT_EQ(errorCode, 1);
  EXPECT_EQ(message, "Unknown model for wave conditions: 12");
}

// The fixed positions a function reads are checked against the x-vector before any evaluation:
// the computation is then not made (beta NaN, nothing logged).
TEST_F(HydraulicLimitStates, FixedPositionsOutsideTheVectorOrNotSetUpStopTheComputationAtSetUp) {
  struct Case {
    const char* what;
    probabilistic::ZFunction f;
    int id, model, typeLoad, waveModel, nStrength;
    const char* fatal;
    bool linked = true;   // the submechanism links the considered values the vector holds
    int absentLoad = 0;   // a load variable that the configuration does not hold
  };
  const std::vector<Case> cases = {
      {"x(26) beyond 20 strength and 3 load variables", zFuncWaterLevel, 1, 0, 1, 11, 20,
       "Fatal error: Variable 26 needed by submechanism 1 is not defined"},
      {"x(nS + model) beyond the load variables", zFuncDifference, 2, 5, 0, 11, 30,
       "Fatal error: Variable 35 needed by submechanism 2 is not defined"},
      {"x(nS + model) for the slow stochast", zFuncSlowStochast, 33, 4, 0, 11, 30,
       "Fatal error: Variable 34 needed by submechanism 33 is not defined"},
      {"x(29) for a period", zFuncWaveConditions, 14, 0, 0, 14, 25,
       "Fatal error: Variable 29 needed by submechanism 14 is not defined"},
      {"an unknown load type", zFuncWaterLevel, 6, 0, 2, 11, 30, "Fatal error: Unknown enumeration 2"},
      // Places that the computation does not set up, which the functions would read as 0.
      {"x(26) of a strength variable that no link gives the submechanism", zFuncWaterLevel, 1, 0, 1, 11, 30,
       "Fatal error: Strength variable 26 needed by submechanism 1 is not one of its variables: no row of "
       "SubMechanismVariables links it to the submechanism, and it would be read as 0",
       false},
      {"x(nS + model) of a load variable the configuration does not hold", zFuncDifference, 2, 2, 0, 11, 30,
       "Fatal error: Load variable 2 needed by submechanism 2 is no load variable of the configuration database: it "
       "would be read as 0",
       true, 2},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    hydraulics::testing::setVariables(c.data, t.nStrength, {{1, 1, 10}, {2}, {3}});
    std::vector<int> considered;  // those the vector holds
    for (int id = 26; t.linked && id <= std::min(29, t.nStrength); ++id) considered.push_back(id);
    c.link(1, considered);
    if (t.absentLoad != 0) c.data.loadVariables(t.absentLoad).id = 0;
    io::submechanism& entry = c.data.submechanisms(1);
    entry.subMechanismId = t.id;
    entry.model = t.model;
    entry.hydraulicLoadType = t.typeLoad;
    c.data.currentSubmechanismId = t.id;
    c.data.mechanismModel = t.waveModel;
    const int nVar = t.nStrength + 3;
    std::vector<double> alphas(static_cast<std::size_t>(nVar), 0.0), x(static_cast<std::size_t>(nVar), 0.0);
    double beta = 0.0;
    ComputationLogFile log;
    const auto outcome = expectingFatalError([&] {
      calculateSubmechanism(c.data, t.f, beta, probabilistic::RealVector(alphas.data(), nVar),
                            probabilistic::RealVector(x.data(), nVar), 1);
    });
    EXPECT_EQ(outcome.message, t.fatal);
    EXPECT_TRUE(std::isnan(beta));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(limitState().data, nullptr) << "the context is cleared";
  }
}

} // namespace
} // namespace calculation
