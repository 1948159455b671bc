// Uncertainty variables, model uncertainties of the waves, the choice among wave periods and the
// seiche term.
#include <cmath>

#include "hydraulics/loadUncertainties.h"
#include "hydraulicsTestSupport.h"

namespace hydraulics {
namespace {

using namespace testing;

class LoadUncertainties : public ::testing::Test {
protected:
  void SetUp() override { setWindDirections(data, {0.0}); }

  void uncertainty(int id, int variable, int type) {
    data.loadVariableData(1, id).uncertainty.variableId = variable;
    data.loadVariableData(1, id).uncertainty.uncertaintyType = type;
  }

  io::allData data;
  RunningCalculation running{data};
};

TEST_F(LoadUncertainties, UncertaintyVariablesActOnTheirLoadVariables) {
  // Loads 1 to 4 with uncertainty variable 9 (value -3) by types 1 to 4; load 5 with the
  // non-stochastic 10; load 6 (type 9 itself) and load 7 (type 3) never receive one.
  setVariables(data, 1, {{1}, {2}, {3}, {4}, {5}, {6, 9}, {7, 3}, {9, 9}, {10, 9, 0, false}});
  for (int id = 1; id <= 4; ++id) uncertainty(id, 9, id);
  uncertainty(5, 10, 1);
  uncertainty(6, 9, 1);
  uncertainty(7, 9, 1);
  xVector x(data);
  for (int id : {1, 2, 3, 4, 5, 6, 7}) x.load(id) = 2.0;
  x.load(9) = -3.0;
  x.load(10) = 100.0;
  std::vector<double> out(x.values.size(), -1.0);
  applyUncertainties(x.view(), RealVector(out.data(), static_cast<std::ptrdiff_t>(out.size())));
  const auto loadOut = [&](int id) { return out[static_cast<std::size_t>(id)]; };  // nStrength 1
  EXPECT_EQ(loadOut(1), -1.0) << "added: may go below 0";
  EXPECT_EQ(loadOut(2), -6.0);
  EXPECT_EQ(loadOut(3), 0.0) << "added, floored";
  EXPECT_EQ(loadOut(4), 0.0);
  EXPECT_EQ(loadOut(5), 2.0) << "the uncertainty variable is not stochastic";
  EXPECT_EQ(loadOut(6), 2.0);
  EXPECT_EQ(loadOut(7), 2.0);
  EXPECT_EQ(loadOut(9), -3.0);
  EXPECT_EQ(x.load(1), 2.0) << "the input is not changed";
}

TEST_F(LoadUncertainties, AnUncertaintyChangedEarlierPassesItsChangedValueOn) {
  // 1 acts on 2 (added), 2 acts on 3 (multiplied): 3 sees 2's new value. In place.
  setVariables(data, 0, {{1, 9}, {2}, {3}, {4}});
  uncertainty(2, 1, uncertaintyAdded);
  uncertainty(3, 2, uncertaintyMultiplied);
  uncertainty(4, 1, 7);
  xVector x(data);
  x.load(1) = 1.0;
  x.load(2) = 2.0;
  x.load(3) = 5.0;
  x.load(4) = 8.0;
  const FatalOutcome outcome = expectingFatalError([&] { applyUncertainties(x.view(), x.view()); });
  EXPECT_EQ(x.load(2), 3.0);
  EXPECT_EQ(x.load(3), 15.0);
  EXPECT_EQ(outcome.message, "Fatal error: Unknown uncertainty type: 7");
  EXPECT_EQ(x.load(4), 8.0);
}

TEST_F(LoadUncertainties, WaveModelUncertainties) {
  setVariables(data, 0, {{201}, {202}});
  shapeHydraulicData(data.allHydraulicData, {3, 4}, 1, {11, 12}, {0.0});
  shapeModelFactors(data.allHydraulicData);
  auto& factors = *data.allHydraulicData.uncertaintyModelFactor;
  factors(1, 1, 3) = {11, 1, 1.0, 0.1};  // location 1, wave-period type 3
  factors(1, 2, 4) = {12, 1, 1.2, 0.3};  // location 2, type 4
  data.section.relativePosition = 75.0;  // weight 0.25 on location 1
  const std::array<typeRow, 2> rows{typeRow{1, 2, 3, 7}, typeRow{1, 2, 4, 7}};

  xVector x(data);
  x.load(201) = 0.64;
  x.load(202) = 2.0;
  double height = 2.0, period = 5.0;
  applyWaveModelUncertainty(x.view(), height, period, rows);
  // Mean 0.25 * 1.0 + 0.75 * 1.2 = 1.15, sd 0.25 * 0.1 + 0.75 * 0.3 = 0.25: factor 1.65.
  EXPECT_DOUBLE_EQ(height, 1.28);
  EXPECT_DOUBLE_EQ(x.load(202), 1.65) << "rewritten in the x-vector";
  EXPECT_DOUBLE_EQ(period, 5.0 * 0.8 * 1.65);

  // A negative factor: wave height 0 and, with 201 stochastic, period 0.
  x.load(201) = -0.5;
  x.load(202) = 2.0;
  height = 2.0;
  period = 5.0;
  applyWaveModelUncertainty(x.view(), height, period, rows);
  EXPECT_EQ(height, 0.0);
  EXPECT_EQ(period, 0.0);

  // Not stochastic: only the wave height is scaled; a negative model variable gives period 0.
  data.loadVariables(201).isStochast = false;
  x.load(201) = 0.5;
  x.load(202) = -10.0;
  height = 2.0;
  period = 5.0;
  applyWaveModelUncertainty(x.view(), height, period, rows);
  EXPECT_EQ(height, 1.0);
  EXPECT_EQ(period, 0.0);
}

// A wave period without a model factor (waves from wind growth have no wave-period type, 0; a type
// whose entry the reading never filled) keeps its value: the factor is neutral, mean 1 and
// deviation 0, never 0, which would leave a wave with a height and no period.
TEST_F(LoadUncertainties, AMissingWavePeriodFactorIsNeutral) {
  setVariables(data, 0, {{201}, {202}});
  shapeHydraulicData(data.allHydraulicData, {3, 4}, 1, {11, 12}, {0.0});
  shapeModelFactors(data.allHydraulicData);
  auto& factors = *data.allHydraulicData.uncertaintyModelFactor;
  factors(1, 1, 3) = {11, 1, 1.2, 0.1};
  factors(1, 1, 4) = {};  // never filled
  factors(1, 2, 4) = {};
  data.section.relativePosition = 75.0;  // weight 0.25 on location 1
  struct Case {
    typeRow first, second;
    double factor;  // of the wave period, at x(202) = 2
  } cases[] = {
      {typeRow{1, 0, 0, 0}, typeRow{1, 0, 0, 0}, 1.0},                            // wind growth
      {typeRow{1, 2, 4, 7}, typeRow{1, 2, 4, 7}, 1.0},                            // not filled
      {typeRow{1, 2, 3, 7}, typeRow{1, 2, 4, 7}, 0.25 * (1.2 + 0.2) + 0.75 * 1.0},  // one of two
  };
  for (const Case& c : cases) {
    xVector x(data);
    x.load(201) = 1.0;
    x.load(202) = 2.0;
    double height = 2.0, period = 5.0;
    const std::array<typeRow, 2> rows{c.first, c.second};
    applyWaveModelUncertainty(x.view(), height, period, rows);
    EXPECT_DOUBLE_EQ(x.load(202), c.factor);
    EXPECT_DOUBLE_EQ(period, 5.0 * c.factor);
    EXPECT_EQ(height, 2.0);
  }
}

TEST_F(LoadUncertainties, TheFirstWavePeriodOfTheSequenceThatTheDataHoldIsChosen) {
  const auto chosen = [&](const std::vector<int>& resultIds, int sequence, int candidate) {
    shapeHydraulicData(data.allHydraulicData, resultIds, 1, {11}, {0.0});
    int type = 0;
    double value = 0.0;
    selectWavePeriod(sequence, candidate, 7.5, type, value);
    EXPECT_EQ(value, type == candidate ? 7.5 : 0.0);
    return type == candidate;
  };
  // Types 4 and 6: 3456 takes 4, 6345 takes 6.
  EXPECT_TRUE(chosen({1, 4, 6}, 3456, 4));
  EXPECT_FALSE(chosen({1, 4, 6}, 3456, 6));
  EXPECT_TRUE(chosen({1, 4, 6}, 6345, 6));
  EXPECT_FALSE(chosen({1, 4, 6}, 6345, 4));
  EXPECT_TRUE(chosen({4, 5}, 5346, 5));
  EXPECT_FALSE(chosen({4, 5}, 5346, 4));
  // A single wave period is taken under every sequence, also one that is unknown, unexamined.
  for (int sequence : {3456, 4356, 5346, 6345, 1234}) EXPECT_TRUE(chosen({1, 5}, sequence, 5));
  // Not a wave period: always used.
  EXPECT_TRUE(chosen({3, 4}, 3456, 2));
  // An unknown sequence that has to be examined.
  bool taken = false;
  const FatalOutcome outcome = expectingFatalError([&] { taken = chosen({3, 4}, 9999, 4); });
  EXPECT_EQ(outcome.message, "Fatal error: Unknown sequence of using the wave periods: 9999");
  EXPECT_TRUE(taken);
}

TEST_F(LoadUncertainties, SeicheTermFromTheStationTable) {
  setVariables(data, 0, {{3, 11}, {4, 5}, {6, 11}});
  data.section.station1.seiches = platform::Matrix<double>(2, 2);
  (*data.section.station1.seiches)(1, 1) = 0.0;  // level 0: seiche 0.1
  (*data.section.station1.seiches)(1, 2) = 0.1;
  (*data.section.station1.seiches)(2, 1) = 4.0;  // level 4: seiche 0.5
  (*data.section.station1.seiches)(2, 2) = 0.5;
  xVector x(data);
  x.load(3) = 10.0;
  x.load(4) = 2.0;
  x.load(6) = 2.0;  // the factor of the highest id counts
  data.currentClosingSituation = 1;
  EXPECT_EQ(seicheTerm(x.view(), 1), 0.0) << "no seiche in the first closing situation";
  data.currentClosingSituation = 2;
  EXPECT_NEAR(seicheTerm(x.view(), 1), 0.3 * 2.0, 1e-15);
  EXPECT_EQ(seicheTerm(x.view(), 3), 0.0);
  // The second station has no table: the interpolation's error.
  double term = -1.0;
  const FatalOutcome outcome = expectingFatalError([&] { term = seicheTerm(x.view(), 2); });
  EXPECT_EQ(outcome.message, "Fatal error: linearInterpolation: no data points");
  EXPECT_EQ(term, 0.0);
  // Without a seiche water level there is no term.
  data.loadVariables(4).isStochast = false;
  EXPECT_EQ(seicheTerm(x.view(), 1), 0.0);
}

} // namespace
} // namespace hydraulics
