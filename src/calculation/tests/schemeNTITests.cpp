// The calculation scheme "NTI": how many time steps it computes and where in the wave, its result
// where the steps' design points and their combination have closed forms, the nesting of the
// design points it logs, and what leaves no result.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/calculationSchemes.h"
#include "calculation/tests/schemeTestSupport.h"
#include "probabilistic/betaConversions.h"

namespace calculation {
namespace {

using probabilistic::QFromBeta;
using probabilistic::testing::indexFromQ;
using testing::CapturedMessages;
using testing::expectingFatalError;
using testing::LoggedDesignPoints;
using testing::nesting;
using testing::SchemeCalculation;

constexpr int discharge = 7;  // the input variable of the wave's two load variables

// The scheme calculation (submechanism 101, z = 5 + X41, beta 3) under "NTI", with a wave: load
// variable 3 is a duration variable (type 3) whose partner is load variable 2, both on input
// variable 7; Ts is load variable 3's time scale, Tw load variable 2's, and the calculation period
// is Tw, so that the upscaling to it changes nothing. The peak durations of load variable 3 are all
// 0, so that the hydraulic statistics give it the value 1 - ntiTimeFraction, and a table over input
// variable 7 sees load variable 2 times (1 - ntiTimeFraction). Wind direction 1 alone is used, with
// probability 1: each step's point is the mechanism's.
class WaveCalculation : public SchemeCalculation {
public:
  WaveCalculation(const std::string& step, const std::string& wave)
      : SchemeCalculation({101}, {{1, 1, 10}, {2, 1, discharge}, {3, 3, discharge}}) {
    data.calculationScheme = io::schemeNTI;
    data.loadVariables(2).timeScale = wave;
    data.loadVariables(3).timeScale = step;
    data.referencePeriodText = wave;
    platform::Matrix<double> peakDurations(2, 2, 0.0);  // values (row 1) 0 and 100000, durations 0
    peakDurations(1, 2) = 100000.0;
    for (int w = 1; w <= 2; ++w) data.loadVariableData(w, 3).peakDurationTable = peakDurations;
    data.windDirections(1).probability = 1.0;
    data.windDirections(2).probability = 0.0;
    data.windWaves(2).isUsed = false;
  }

  static constexpr int nVar = nStrength + 3;

  // X41 with a block duration of its own, 1, and no correlation in time: the steps of a longer
  // wave are independent.
  void independentSteps() { data.variables(41).timeScale = "1"; }

  // z = a0 + X41 + aH h with h = Q (1 - ntiTimeFraction) / 1000, X41 ~ N(-2, 1), Q (load variable
  // 2) ~ N(4000, 1000): the water level (load type 1) from a table linear in input variable 7
  // (0 at 0, 10 at 10000).
  void loadFromTheWave(double a0, double aH) {
    for (int w = 1; w <= 2; ++w) {
      data.loadVariableData(w, 2).parameter1 = 4000.0;
      data.loadVariableData(w, 2).parameter2 = 1000.0;
    }
    hydraulics::testing::setTableEverywhere(
        data.allHydraulicData, 1,
        hydraulics::testing::makeTable(1, {{discharge, {0.0, 10000.0}}},
                                       [](const io::testing::tableIndices& i) { return i[0] == 1 ? 0.0 : 10.0; }));
    data.submechanisms(1).hydraulicLoadType = 1;
    deterministic(50, a0);
    deterministic(56, aH);
    link(1, {41, 50, 51, 56});
  }
};

// The beta of z = a0 + X41 + aH (1 - fraction) Q / 1000 of loadFromTheWave: mean over standard
// deviation.
double waveStepBeta(double a0, double aH, double fraction) {
  const double s = aH * (1.0 - fraction);
  return (a0 - 2.0 + 4.0 * s) / std::sqrt(1.0 + s * s);
}

// The betas of the points "Combined over wind directions", one per computed time step.
std::vector<double> stepBetas(const LoggedDesignPoints& log) {
  std::vector<double> betas;
  for (const auto& point : log.points()) {
    if (point.kind == 3) betas.push_back(point.beta);
  }
  return betas;
}

// ---- Steps and results -----------------------------------------------------------------------------

// Steps of equal design points: with X41 independent between the steps, the wave fails when any of
// its K steps fails, 1 - (1 - Q(3))^K; with X41 the same in every step (its block outlasts the
// wave), the wave is one step. The last step sits at (K - 1 + 0.5) Ts / Tw; afterwards every
// block duration is Tw: the work array starts at 0 (not at what the record held) and the wave
// raises every element to at least Tw.
TEST(SchemeNTI, EqualStepsCombineToTheWaveInClosedForm) {
  const double q = QFromBeta(3.0);
  struct Case {
    const char* what;
    std::string step, wave;
    bool independent;
    bool durationVariable;
    int steps;
    double lastFraction;
    double beta;
  };
  const std::vector<Case> cases{
      {"Tw / Ts = 2.5: three steps", "1", "2.5", true, true, 3, 1.0, indexFromQ(1.0 - std::pow(1.0 - q, 3))},
      {"Tw / Ts = 2.4999: two steps", "1", "2.4999", true, true, 2, 1.5 / 2.4999,
       indexFromQ(1.0 - std::pow(1.0 - q, 2))},
      {"time scales with unit words", "2 hours", "6.0 hours", true, true, 3, 2.5 * 2.0 / 6.0,
       indexFromQ(1.0 - std::pow(1.0 - q, 3))},
      {"X41 the same in every step", "1", "3", false, true, 3, 2.5 / 3.0, 3.0},
      {"no duration variable: one step of the shortest time scale", "1", "2.5", true, false, 1, 0.0, 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaveCalculation calculation(c.step, c.wave);
    io::allData& data = calculation.data;
    if (c.independent) calculation.independentSteps();
    if (!c.durationVariable) data.loadVariables(3).isStochast = false;
    data.referencePeriods = platform::Array3<double>(3, 3, WaveCalculation::nVar + 1, 999.0);  // a previous run's
    LoggedDesignPoints log;
    const auto fatal = expectingFatalError([&] { calculateMechanismByScheme(data); });
    EXPECT_FALSE(fatal.occurred) << fatal.message;

    EXPECT_NEAR(data.beta, c.beta, 1e-9);
    ASSERT_EQ(data.alpha.size(), WaveCalculation::nVar);
    EXPECT_NEAR(data.alpha(41), 1.0, 1e-9);
    EXPECT_EQ(stepBetas(log).size(), static_cast<std::size_t>(c.steps));
    EXPECT_EQ(data.currentInterval, c.steps);
    EXPECT_DOUBLE_EQ(data.ntiTimeFraction, c.lastFraction);
    EXPECT_EQ(data.currentEvaluation, 1);

    const double tw = std::stod(c.wave);  // Tw = Ts = the least time scale without a duration variable
    const auto& durations = data.referencePeriods;
    ASSERT_EQ(durations.extent(1), 2);
    ASSERT_EQ(durations.extent(2), 2);
    ASSERT_EQ(durations.extent(3), WaveCalculation::nVar);
    for (int cs = 1; cs <= 2; ++cs)
      for (int w = 1; w <= 2; ++w)
        for (int v = 1; v <= WaveCalculation::nVar; ++v) EXPECT_EQ(durations(cs, w, v), tw) << cs << w << v;
  }
}

// A load that falls during the wave: each step's point is the closed form at its position in the
// wave; the steps stop after the first whose beta exceeds that of a hundredth of step 1's failure
// probability. z = 8 + X41 - h: positions 0, 0.3, 0.5 (of 0, 0.3, 0.5, 0.7, 0.9), betas 1.41,
// 2.62, 3.58 against the stop beta 3.16. The wave fails at least as often as its likeliest step
// and at most as often as all three together.
TEST(SchemeNTI, StepsFollowTheWaveAndStopOnceTheFailureProbabilityHasDropped) {
  WaveCalculation calculation("1", "5");
  calculation.loadFromTheWave(8.0, -1.0);
  LoggedDesignPoints log;
  const auto fatal = expectingFatalError([&] { calculateMechanismByScheme(calculation.data); });
  EXPECT_FALSE(fatal.occurred) << fatal.message;

  const std::vector<double> fractions{0.0, 0.3, 0.5};
  const std::vector<double> betas = stepBetas(log);
  ASSERT_EQ(betas.size(), fractions.size());
  double sum = 0.0;
  for (std::size_t k = 0; k < betas.size(); ++k) {
    EXPECT_NEAR(betas[k], waveStepBeta(8.0, -1.0, fractions[k]), 1e-9) << "step " << k + 1;
    sum += QFromBeta(betas[k]);
  }
  EXPECT_GT(betas[2], indexFromQ(QFromBeta(betas[0]) / 100.0));
  EXPECT_LT(betas[1], indexFromQ(QFromBeta(betas[0]) / 100.0));
  EXPECT_LE(calculation.data.beta, betas[0] + 1e-9);
  EXPECT_GE(calculation.data.beta, indexFromQ(sum) - 1e-9);
  EXPECT_EQ(calculation.data.currentInterval, 3);
  EXPECT_DOUBLE_EQ(calculation.data.ntiTimeFraction, 0.5);

  // Each step's four rows carry its period number.
  for (int k = 1; k <= 3; ++k) {
    int rows = 0;
    for (const std::string& line : log.logLines()) {
      rows += line.find("Period number") != std::string::npos && line.ends_with(" " + std::to_string(k)) ? 1 : 0;
    }
    EXPECT_EQ(rows, 4) << "step " << k;
  }
  int noWarning = 0;
  for (const std::string& line : log.logLines()) noWarning += line.find("WARNING: Correction") != std::string::npos;
  EXPECT_EQ(noWarning, 0);
}

// A load that rises during the wave: z = -1 + X41 + h. Every step after the first would fail more
// often; each takes the step before's point, with the warning in the computation log and through
// the logging binding, and none stops the loop. The wave is then three times step 1's point, the
// same variables in every step: step 1's point.
TEST(SchemeNTI, AFailureProbabilityThatRisesTakesTheStepBefore) {
  WaveCalculation calculation("1", "3");
  calculation.loadFromTheWave(-1.0, 1.0);
  CapturedMessages messages;
  LoggedDesignPoints log;
  const auto fatal = expectingFatalError([&] { calculateMechanismByScheme(calculation.data); });
  EXPECT_FALSE(fatal.occurred) << fatal.message;

  const std::vector<double> fractions{0.0, 0.5, 2.5 / 3.0};
  const std::vector<double> betas = stepBetas(log);
  ASSERT_EQ(betas.size(), fractions.size());
  for (std::size_t k = 0; k < betas.size(); ++k) {
    EXPECT_NEAR(betas[k], waveStepBeta(-1.0, 1.0, fractions[k]), 1e-9) << "step " << k + 1;
  }
  EXPECT_NEAR(calculation.data.beta, waveStepBeta(-1.0, 1.0, 0.0), 1e-9);
  EXPECT_NEAR(calculation.data.alpha(41), 1.0 / std::sqrt(2.0), 1e-9);

  const std::string warning =
      "WARNING: Correction made for increasing failure probability in wave of slow stochastic variable";
  int logged = 0;
  for (const std::string& line : log.logLines()) logged += line == warning;
  EXPECT_EQ(logged, 2);
  int reported = 0;
  for (const std::string& line : messages.lines()) reported += line.find(warning) != std::string::npos;
  EXPECT_EQ(reported, 2);
}

// ---- The design-point log ------------------------------------------------------------------------

// (level, kind) of every logged point, by the scheme's log table for L = 1: per step and used wind
// direction the mechanism at L+5 (L+10 with closing scenarios; its submechanism one level down and
// the closing scenarios' points between), "Upscaled to dike section given wind direction" at L+4,
// "Dike section and wind direction" at L+3; per step "Combined over wind directions" at L+2; then
// "Combined to discharge wave" at L+1 and the final result at L.
TEST(SchemeNTI, DesignPointNestingFollowsTheLogTable) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<SchemeCalculation>()> make;
    std::vector<nesting> expected;
  };
  const auto plain = [](const std::function<void(SchemeCalculation&)>& shape) {
    return [shape] {
      auto c = std::make_unique<SchemeCalculation>();
      c->data.calculationScheme = io::schemeNTI;
      shape(*c);
      return std::unique_ptr<SchemeCalculation>(std::move(c));
    };
  };
  const std::vector<nesting> step{{7, 7}, {6, 0}, {5, 2}, {4, 2}, {3, 3}};
  std::vector<nesting> threeSteps;
  for (int k = 1; k <= 3; ++k) threeSteps.insert(threeSteps.end(), step.begin(), step.end());
  threeSteps.insert(threeSteps.end(), {{2, 6}, {1, 4}});

  const std::vector<Case> cases{
      {"one wind direction, one step: 4K + 2 points and the submechanism's",
       plain([](SchemeCalculation& c) { c.data.windWaves(2).isUsed = false; }),
       {{7, 7}, {6, 0}, {5, 2}, {4, 2}, {3, 3}, {2, 6}, {1, 4}}},
      {"both wind directions", plain([](SchemeCalculation&) {}),
       {{7, 7}, {6, 0}, {5, 2}, {4, 2}, {7, 7}, {6, 0}, {5, 2}, {4, 2}, {3, 3}, {2, 6}, {1, 4}}},
      {"two closing scenarios", plain([](SchemeCalculation& c) {
         c.data.windWaves(2).isUsed = false;
         c.scenarios(1, {{{1, 0.5}}, {{2, 0.5}}});
       }),
       {{12, 7}, {11, 0}, {12, 7}, {11, 0},
        {10, 8}, {9, 9}, {8, 10}, {10, 8}, {9, 9}, {8, 10}, {7, 6}, {7, 6}, {6, 11},
        {5, 2}, {4, 2}, {3, 3}, {2, 6}, {1, 4}}},
      {"design criteria: one step of a wave of three, the closing scenarios not combined",
       [] {
         auto c = std::make_unique<WaveCalculation>("1", "3");
         c->data.designSettings.designMethod = 5;
         c->scenarios(1, {{{1, 0.5}}, {{2, 0.5}}});
         return std::unique_ptr<SchemeCalculation>(std::move(c));
       },
       {{12, 7}, {11, 0}, {12, 7}, {11, 0}, {5, 2}, {4, 2}, {3, 3}, {2, 6}, {1, 4}}},
      {"a wave of five steps that stops after three",
       [] {
         auto c = std::make_unique<WaveCalculation>("1", "5");
         c->loadFromTheWave(8.0, -1.0);
         return std::unique_ptr<SchemeCalculation>(std::move(c));
       },
       threeSteps},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<SchemeCalculation> calculation = c.make();
    LoggedDesignPoints log;
    const auto fatal = expectingFatalError([&] { calculateMechanismByScheme(calculation->data); });
    EXPECT_FALSE(fatal.occurred) << c.what << ": " << fatal.message;
    EXPECT_EQ(log.nestings(), c.expected) << c.what;
    EXPECT_EQ(calculation->data.currentEvaluation, 1) << c.what;
  }
}

// ---- Time scales and no result -------------------------------------------------------------------

// A second duration variable whose pair of time scales differs: the fatal error, and the first
// pair stays (three steps, not five).
TEST(SchemeNTI, ASecondWaveOfOtherTimeScalesKeepsTheFirst) {
  SchemeCalculation calculation({101}, {{1, 1, 10}, {2, 1, 7}, {3, 3, 7}, {4, 1, 8}, {5, 3, 8}});
  io::allData& data = calculation.data;
  data.calculationScheme = io::schemeNTI;
  const char* timeScales[] = {"Constant", "3", "1", "5", "1"};
  for (int k = 1; k <= 5; ++k) {
    data.loadVariables(k).timeScale = timeScales[k - 1];
    data.loadVariables(k).isStochast = true;
    for (int w = 1; w <= 2; ++w) data.loadVariableData(w, k).peakDurationTable = platform::Matrix<double>(2, 2, 0.0);
  }
  data.referencePeriodText = "5";
  LoggedDesignPoints log;
  const auto fatal = expectingFatalError([&] { calculateMechanismByScheme(data); });
  EXPECT_EQ(fatal.message, "Fatal error: Incompatable timescales for stochasts:");
  EXPECT_EQ(data.currentInterval, 3);
  EXPECT_FALSE(std::isnan(data.beta));
}

TEST(SchemeNTI, WhatLeavesNoResult) {
  struct Case {
    const char* what;
    std::function<void(WaveCalculation&)> shape;
    std::string message;
  };
  const auto wave = [](const char* step, const char* wave) {
    return [step, wave](WaveCalculation& c) {
      c.data.loadVariables(3).timeScale = step;
      c.data.loadVariables(2).timeScale = wave;
    };
  };
  const std::vector<Case> cases{
      {"Tw / Ts below 0.5", wave("2", "0.9"),
       "Wave duration Tw = 0.900000 is less than half the step duration Ts = 2.00000: no time step"},
      {"a step of no duration", wave("0", "3"),
       "Wave duration Tw = 3.00000 over step duration Ts = 0.00000 gives too many time steps"},
      {"a duration variable without a partner", [](WaveCalculation& c) { c.data.loadVariables(2).inputVariable = 8; },
       "Load variable 3 of type 3 has no stochastic partner of another type with input variable 7"},
      {"a partner that is not stochastic", [](WaveCalculation& c) { c.data.loadVariables(2).isStochast = false; },
       "Load variable 3 of type 3 has no stochastic partner of another type with input variable 7"},
      {"\"Constant\" on the duration variable", wave("Constant", "3"),
       "Time scale of load variable 3 is not a number: Constant"},
      {"\"Constant\" on its partner", wave("1", "Constant"), "Time scale of load variable 2 is not a number: Constant"},
      {"no duration variable, a calculation period that is no number",
       [](WaveCalculation& c) {
         c.data.loadVariables(3).isStochast = false;
         c.data.referencePeriodText = "one year";
       },
       "The calculation period is not a number: one year"},
      {"no wind direction used", [](WaveCalculation& c) { c.data.windWaves(1).isUsed = false; },
       "No wind direction is used in this calculation"},
      {"a mechanism without a design point",
       [](WaveCalculation& c) {
         c.data.submechanisms(1).subMechanismId = 12;
         c.data.submechanisms(1).libraryHandle = nullptr;
       },
       "Submechanism not implemented yet 12"},
  };
  for (const Case& c : cases) {
    WaveCalculation calculation("1", "3");
    c.shape(calculation);
    testing::expectNoResult(calculation.data, WaveCalculation::nVar, c.message, c.what);
  }
}

} // namespace
} // namespace calculation
