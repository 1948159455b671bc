// Block durations from the variables' time scales, and the duration lines of scheme "FBC".
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/blockDurations.h"
#include "calculation/tests/schemeTestSupport.h"
#include "hydraulics/tests/hydraulicsTestSupport.h"

namespace calculation {
namespace {

using testing::CapturedMessages;
using testing::expectingFatalError;

// Checks block durations on small in-memory records, without running a calculation.
// setBlockDurations turns the variables' time scale texts into hours in referencePeriods, for the
// current closing situation and wind direction; updateDurationsFromDurationLines then replaces
// some of them with values from the duration lines at the design point. The second step works on
// what the first one left, so the tests call setBlockDurations first, and again before each
// further case to restore the starting durations.
constexpr double period = 1000.0;
// No time scale in these tests gives a negative duration, so a cell still at -1 was not written.
constexpr double untouched = -1.0;

// Two wind directions and two closing situations, strength variables 1 .. nS and load variables
// 1 .. nL, every duration at `untouched`; closing situation 2 and wind direction 1 are current.
io::allData durationRecord(int nS, int nL) {
  io::allData data;
  hydraulics::testing::setWindDirections(data, {0.0, 90.0});
  io::testing::setClosingSituations(data, {1, 2});
  std::vector<hydraulics::testing::loadDefinition> loads;
  for (int k = 1; k <= nL; ++k) loads.push_back({k, 1, 0, false});
  hydraulics::testing::setVariables(data, nS, loads);
  // Must agree with `period`, which the tests expect wherever a variable takes the calculation
  // period.
  data.referencePeriodText = "1000 hours";
  // Indexed by closing situation, wind direction and variable. Load variable k sits at nS + k,
  // after the strength variables.
  data.referencePeriods = platform::Array3<double>(2, 2, nS + nL, untouched);
  data.currentClosingSituation = 2;
  data.currentWindDirection = 1;
  return data;
}

void timeScale(io::variable& variable, bool stochastic, const std::string& text) {
  variable.isStochast = stochastic;
  variable.timeScale = text;
}

TEST(BlockDurations, FromTheTimeScalesIntoTheCurrentSlice) {
  io::allData data = durationRecord(3, 5);
  timeScale(data.variables(1), false, "12");          // not stochastic: P
  timeScale(data.variables(2), true, "Constant   ");  // trailing blanks do not count
  timeScale(data.variables(3), true, "12 hours");
  timeScale(data.loadVariables(1), true, "Constant");
  timeScale(data.loadVariables(2), false, "6");       // made deterministic by the reading
  // This flag is what separates load variable 2 from 3: both are not stochastic with text "6", but
  // 2 keeps its 6 hours while 3 takes the period.
  data.loadVariables(2).stochastAvailable = false;
  timeScale(data.loadVariables(3), false, "6");       // deterministic in the configuration: P
  timeScale(data.loadVariables(4), true, "730.5,days");
  timeScale(data.loadVariables(5), false, "Constant");
  data.loadVariables(5).stochastAvailable = false;
  setBlockDurations(data);
  // Strength variables 1 to 3 come first, then load variables 1 to 5.
  EXPECT_EQ(blockDurationsOf(data, 2, 1), (std::vector<double>{period, period, 12.0, period, 6.0, period, 730.5, period}));
  for (int c = 1; c <= 2; ++c) {
    for (int w = 1; w <= 2; ++w) {
      // Slice (2, 1) is the current one; the other three must still hold -1 for all eight
      // variables.
      if (c != 2 || w != 1) {
        EXPECT_EQ(blockDurationsOf(data, c, w), std::vector<double>(8, untouched)) << c << w;
      }
    }
  }
}

TEST(BlockDurations, TextsWithoutANumberAreFatalAndGiveNaN) {
  io::allData data = durationRecord(2, 2);
  timeScale(data.variables(1), false, "");
  timeScale(data.variables(2), true, "hours");
  timeScale(data.loadVariables(1), true, "Constant");
  timeScale(data.loadVariables(2), true, "24");
  data.referencePeriodText = "one year";
  CapturedMessages messages;
  const auto fatal = expectingFatalError([&] { setBlockDurations(data); });
  EXPECT_TRUE(fatal.occurred);
  // P is read once however many variables take it.
  EXPECT_EQ(messages.count("Fatal error: The calculation period is not a number: one year"), 1);
  EXPECT_EQ(messages.count("Fatal error: Time scale is not a number: hours"), 1);
  const std::vector<double> d = blockDurationsOf(data, 2, 1);
  // NaN compares unequal even to itself, so these entries need isnan. Strength variable 1 and load
  // variable 1 get theirs from the unreadable period, strength variable 2 from its own text.
  EXPECT_TRUE(std::isnan(d[0]) && std::isnan(d[1]) && std::isnan(d[2]));
  EXPECT_EQ(d[3], 24.0);
}

TEST(BlockDurations, ARecordWithoutTheSliceIsFatal) {
  io::allData data = durationRecord(1, 1);
  // The record has closing situations 1 and 2 only.
  data.currentClosingSituation = 3;
  const auto fatal = expectingFatalError([&] { setBlockDurations(data); });
  EXPECT_EQ(fatal.message, "Fatal error: No block durations for closing situation 3 and wind direction 1");
}

// ---- Duration lines ------------------------------------------------------------------------------

// Strength variable 1, load variable 1 (the wind direction, deterministic) and stochastic normal
// load variables 2 .. 4 (mean 10, standard deviation 2, time scales 12, 24 and 48), load variable 5
// deterministic: the running calculation. With the design point beta 2 and alpha -0.6 of every
// stochastic load variable, each is at u = 1.2, the value v = 12.4.
class DurationLines : public ::testing::Test {
protected:
  DurationLines() : data(durationRecord(1, 5)), running(data) {
    const char* scales[] = {"12", "24", "48"};
    for (int k = 2; k <= 4; ++k) {
      timeScale(data.loadVariables(k), true, scales[k - 2]);
      load(k).distributionType = 2;
      load(k).parameter1 = 10.0;
      load(k).parameter2 = 2.0;
    }
    // "Constant" gives this variable the full period of 1000, so a duration it takes over from
    // another variable shows.
    timeScale(data.loadVariables(5), false, "Constant");
    setBlockDurations(data);
  }

  io::loadVariableData& load(int k) { return data.loadVariableData(1, k); }
  // The one strength variable occupies position 1, hence 1 + k.
  double duration(int k) { return data.referencePeriods(2, 1, 1 + k); }

  // The alphas follow the variable numbering: strength variable 1, then load variables 1 to 5.
  void update(double beta = 2.0, double alpha = -0.6) {
    updateDurationsFromDurationLines(data, beta, platform::Array<double>{0.0, 0.0, alpha, alpha, alpha, 0.0});
  }

  // u = -beta * alpha = -2 * -0.6 = 1.2, and v = 10 + 2 * 1.2 = 12.4.
  static constexpr double v = 12.4;
  // Must be declared before `running`, which is constructed from it: members are initialised in
  // declaration order and destroyed in reverse.
  io::allData data;
  hydraulics::testing::RunningCalculation running;
};

TEST_F(DurationLines, OfTheThreeTypesBoundedByTheSmallestTimeScaleAndThePeriod) {
  struct Case {
    const char* what;
    int type;
    std::vector<double> coefficients;
    std::vector<double> values, durations;
    double expected;
  };
  // Coefficients run from the cubic term down to the constant: 0.5 * 12.4^2 + 12.4 + 3 = 92.28.
  // With 1 for the cubic term, 12.4^3 is about 1907 and is cut to the period of 1000; the constant
  // 1 is raised to 12. The linear table gives 10 + 0.62 * 40 = 34.8, the log-linear one 10 *
  // 100^0.62, about 173.8.
  const std::vector<Case> cases{
      {"polynomial", 1, {0.0, 0.5, 1.0, 3.0}, {}, {}, (0.5 * v + 1.0) * v + 3.0},
      {"polynomial above the period", 1, {1.0, 0.0, 0.0, 0.0}, {}, {}, period},
      {"polynomial below the smallest time scale", 1, {0.0, 0.0, 0.0, 1.0}, {}, {}, 12.0},
      {"linear table", 2, {}, {0.0, 20.0}, {10.0, 50.0}, 10.0 + v / 20.0 * 40.0},
      {"log-linear table", 3, {}, {0.0, 20.0}, {10.0, 1000.0}, 10.0 * std::pow(100.0, v / 20.0)},
  };
  for (const Case& c : cases) {
    setBlockDurations(data);
    load(2).durationLineType = c.type;
    if (!c.coefficients.empty()) load(2).durationLineCoefficients = platform::Array<double>(c.coefficients);
    // Row 1 holds the load values, row 2 the durations; the polynomial cases get a table without
    // columns.
    load(2).durationLineTable = platform::Matrix<double>(2, static_cast<std::ptrdiff_t>(c.values.size()));
    for (std::size_t j = 0; j < c.values.size(); ++j) {
      load(2).durationLineTable(1, static_cast<std::ptrdiff_t>(j) + 1) = c.values[j];
      load(2).durationLineTable(2, static_cast<std::ptrdiff_t>(j) + 1) = c.durations[j];
    }
    update();
    EXPECT_NEAR(duration(2), c.expected, 1e-9 * c.expected) << c.what;
    EXPECT_EQ(duration(3), 24.0) << c.what << ": type 0 keeps the time scale";
  }
}

TEST_F(DurationLines, ABetaOf39999OrMoreTakesTheDesignPointWithoutTheMinusSign) {
  load(2).durationLineType = 1;
  load(2).durationLineCoefficients = platform::Array<double>{0.0, 0.0, 1.0, 0.0};  // d = v
  // With the minus sign u would be -1.2 and v 7.6, which the lower bound would turn into 12
  // instead of 12.4.
  update(40.0, 0.03);  // x = +40 * 0.03 = 1.2
  EXPECT_NEAR(duration(2), v, 1e-9);
  setBlockDurations(data);
  update(39.0, 0.03);  // x = -39 * 0.03: v = 7.66, below the smallest time scale
  EXPECT_EQ(duration(2), 12.0);
}

TEST_F(DurationLines, ASharedDurationAndCorrelatedPairs) {
  load(2).durationLineType = 1;
  // d = 10 * v = 124, between the bounds of 12 and 1000, so neither hides the result.
  load(2).durationLineCoefficients = platform::Array<double>{0.0, 0.0, 10.0, 0.0};
  load(2).riseTargetVariable = 5;  // shares its duration with load variable 5
  update();
  EXPECT_NEAR(duration(5), 10.0 * v, 1e-9);

  // Load variable 4 completely correlated with 3: weighted by the other's absolute alpha.
  setBlockDurations(data);
  load(4).correlationParameter.modelId = 1;
  // Names load variable 3 as the partner; modelId 1 makes the link count.
  load(4).correlationParameter.reservedId = 3;
  updateDurationsFromDurationLines(data, 2.0, platform::Array<double>{0.0, 0.0, 0.0, -0.8, 0.6, 0.0});
  // Each duration counts with the absolute alpha at its own position: -0.8 belongs to load
  // variable 3 (24 hours), 0.6 to load variable 4 (48 hours). That gives 48 / 1.4, about 34.29,
  // for both.
  const double weighted = (0.8 * 24.0 + 0.6 * 48.0) / 1.4;
  EXPECT_NEAR(duration(3), weighted, 1e-12);
  EXPECT_NEAR(duration(4), weighted, 1e-12);

  // Both alphas 0: the partner's duration for both.
  setBlockDurations(data);
  // With both alphas 0 the weights sum to 0 and no weighted mean exists, so load variable 4 takes
  // the 24 hours of its partner 3.
  updateDurationsFromDurationLines(data, 2.0, platform::Array<double>(6, 0.0));
  EXPECT_EQ(duration(3), 24.0);
  EXPECT_EQ(duration(4), 24.0);
}

TEST_F(DurationLines, BadLinesAreFatalAndKeepTheDuration) {
  struct Case {
    const char* what;
    int type;
    double secondDuration;
    int partner;
    std::string message;
  };
  const std::vector<Case> cases{
      {"unknown type", 7, 1.0, 0, "Fatal error: Unknown duration line type: 7"},
      {"log-linear duration 0", 3, 0.0, 0, "Fatal error: Duration line of load variable 2 has a duration of 0 or less"},
      {"no such partner", 0, 1.0, 9, "Fatal error: Load variable 2 names load variable 9, which does not exist"},
  };
  for (const Case& c : cases) {
    setBlockDurations(data);
    load(2).durationLineType = c.type;
    load(2).durationLineTable = platform::Matrix<double>(2, 2, 1.0);
    // A duration of 0 has no logarithm, which the log-linear interpolation needs.
    load(2).durationLineTable(2, 2) = c.secondDuration;
    // Set in every case because `data` carries over from one to the next; modelId 0 means no
    // partner.
    load(2).correlationParameter.modelId = c.partner == 0 ? 0 : 1;
    load(2).correlationParameter.reservedId = c.partner;
    const auto fatal = expectingFatalError([&] { update(); });
    EXPECT_EQ(fatal.message, c.message) << c.what;
    // 12 is the time scale that setBlockDurations restored, so the refused line or partner changed
    // nothing.
    EXPECT_EQ(duration(2), 12.0) << c.what;
  }
}

} // namespace
} // namespace calculation
