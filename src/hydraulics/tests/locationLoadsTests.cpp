// The loads at one support location: the wind direction of the hydraulic data, the tables by
// result type, the wave-period choice, supports, corrections and the limits on the waves.
#include "hydraulics/locationLoads.h"
#include "hydraulicsTestSupport.h"

namespace hydraulics {
namespace {

using namespace testing;

// Two wind directions (30 and 60 degrees) in the calculation; the hydraulic data of location
// 12346 hold 30 and 90 degrees, with a water level, a wave height, wave periods of types 4 and 6
// and a wave direction over the water-level axis (load variable 1).
class LocationLoads : public ::testing::Test {
protected:
  void SetUp() override {
    setWindDirections(data, {30.0, 60.0});
    setVariables(data, 0, {{1, 1, 10}});
    shapeHydraulicData(data.allHydraulicData, {1, 2, 4, 6, 7}, 1, {12346}, {30.0, 90.0});
    const axisDefinition level{10, {0.0, 4.0}};
    setTableEverywhere(data.allHydraulicData, 1, makeTable(1, {level}, [](const tableIndices& i) { return i[0] == 1 ? 0.5 : 4.5; }));
    setTableEverywhere(data.allHydraulicData, 2, makeTable(2, {level}, [](const tableIndices& i) { return i[0] == 1 ? 0.0 : 2.0; }));
    setTableEverywhere(data.allHydraulicData, 3, makeTable(4, {level}, [](const tableIndices& i) { return i[0] == 1 ? 2.0 : 6.0; }));
    setTableEverywhere(data.allHydraulicData, 4, makeTable(6, {level}, [](const tableIndices& i) { return i[0] == 1 ? 3.0 : 7.0; }));
    setTableEverywhere(data.allHydraulicData, 5, makeTable(7, {level}, [](const tableIndices& i) { return i[0] == 1 ? 350.0 : 30.0; }));
    data.section.station1.waterLevelCorrection = 0.1;
  }

  struct Loads {
    double level = 0.0;
    double height = 0.0;
    double period = 0.0;
    double direction = 0.0;
    typeRow types{};
    bool withinRange = false;
  };

  Loads loads(double waterLevel, int typeLoad = 4, int sequence = 3456) {
    xVector x(data);
    x.load(1) = waterLevel;
    Loads result;
    getHydraulicLoadsAtLocation(typeLoad, sequence, 1, x.view(), result.level, result.height, result.period,
                                result.direction, result.types, result.withinRange);
    return result;
  }

  io::allData data;
  RunningCalculation running{data};
};

TEST_F(LocationLoads, TablesDeliverEachLoadWithItsType) {
  const Loads atTwo = loads(2.0);
  EXPECT_DOUBLE_EQ(atTwo.level, 2.5 + 0.1) << "plus the station's correction";
  EXPECT_DOUBLE_EQ(atTwo.height, 1.0);
  EXPECT_DOUBLE_EQ(atTwo.period, 4.0) << "type 4 first under 3456";
  EXPECT_NEAR(atTwo.direction, 10.0, 1e-12) << "directions along the shorter arc";
  EXPECT_EQ(atTwo.types, (typeRow{1, 2, 4, 7}));
  EXPECT_TRUE(atTwo.withinRange);

  const Loads type6 = loads(2.0, 6, 6345);
  EXPECT_DOUBLE_EQ(type6.period, 5.0);
  EXPECT_EQ(type6.types[typeRowPeriod], 6);

  const Loads beyond = loads(6.0);
  EXPECT_DOUBLE_EQ(beyond.height, 3.0) << "extrapolated";
  EXPECT_FALSE(beyond.withinRange);
}

TEST_F(LocationLoads, ANegativePeriodRemovesTheWavesAndANegativeHeightIsZero) {
  // At level -2 the period of type 4 extrapolates to 0 and the height to -1.
  Loads low = loads(-2.0);
  EXPECT_EQ(low.period, 0.0);
  EXPECT_EQ(low.height, 0.0);
  low = loads(-3.0);  // period -1: height and period 0
  EXPECT_EQ(low.period, 0.0);
  EXPECT_EQ(low.height, 0.0);
}

TEST_F(LocationLoads, TheWindDirectionIsFoundWithinTheMarginOfTheAngleList) {
  // 30.05 is 30 of the list (within the single-precision 0.1 that built it).
  data.windDirections(1).angle = 30.05;
  EXPECT_DOUBLE_EQ(loads(2.0).height, 1.0);
  // 60 degrees is not in the data: a warning and the level alone.
  data.currentWindDirection = 2;
  const Loads missing = loads(2.0);
  EXPECT_EQ(missing.level, 0.0) << "no table, no supports: 0, returned before the correction";
  EXPECT_EQ(missing.height, 0.0);
  EXPECT_EQ(missing.period, 0.0);
  EXPECT_EQ(missing.direction, 60.0);
  EXPECT_EQ(missing.types, (typeRow{0, 0, 0, 0}));
}

TEST_F(LocationLoads, ASupportLevelFeedsTheWaterLevelAxis) {
  setVariables(data, 0, {{1, 1, 10}, {5}});
  data.section.station1.waterLevelVariableIds = platform::Array<int>{5, 0, 0};
  shapeHydraulicData(data.allHydraulicData, {2}, 1, {12346}, {30.0, 90.0});
  setTableEverywhere(data.allHydraulicData, 1,
                     makeTable(2, {{10, {0.0, 4.0}}}, [](const tableIndices& i) { return i[0] == 1 ? 0.0 : 2.0; }));
  xVector x(data);
  x.load(1) = 99.0;  // passed over: the axis takes the support level
  x.load(5) = 1.9;
  Loads result;
  getHydraulicLoadsAtLocation(4, 3456, 1, x.view(), result.level, result.height, result.period, result.direction,
                              result.types, result.withinRange);
  EXPECT_DOUBLE_EQ(result.level, 2.0) << "the correction once";
  EXPECT_DOUBLE_EQ(result.height, 1.0) << "at the support level 2.0";
  // Load type 1 with supports: the level only.
  getHydraulicLoadsAtLocation(1, 3456, 1, x.view(), result.level, result.height, result.period, result.direction,
                              result.types, result.withinRange);
  EXPECT_DOUBLE_EQ(result.level, 2.0);
  EXPECT_EQ(result.height, 0.0);
  EXPECT_EQ(result.direction, 30.0);
}

TEST_F(LocationLoads, ResultsTheDataCannotDeliverAreFatalErrors) {
  data.allHydraulicData.results(2, 1, 1, 1).resultTable.variableId = 8;
  Loads result;
  FatalOutcome outcome = expectingFatalError([&] { result = loads(2.0); });
  EXPECT_EQ(outcome.message, "Fatal error: Unknown type of hydrodynamic data: 8");
  EXPECT_EQ(result.height, 0.0) << "the value is not used";

  data.currentClosingSituation = 2;  // the results hold one closing situation
  outcome = expectingFatalError([&] { result = loads(2.0); });
  EXPECT_EQ(outcome.message, "Fatal error: No hydraulic results for the current closing situation at location: 12346");
  EXPECT_EQ(result.level, 0.0);
  EXPECT_EQ(result.period, 0.0);
}

// The hydraulic data hold at most five result variables; a sixth (data built past the reading's own
// check) is the fatal error, never silently left out, and the first five deliver the loads.
TEST_F(LocationLoads, MoreThanFiveResultVariablesIsAFatalError) {
  const Loads five = loads(2.0);
  io::hydraulicData& hydraulic = data.allHydraulicData;
  io::hydraulicData six = hydraulic;
  shapeHydraulicData(six, {1, 2, 4, 6, 7, 1}, 1, {12346}, {30.0, 90.0});
  for (int r = 1; r <= 5; ++r) setTableEverywhere(six, r, hydraulic.results(r, 1, 1, 1).resultTable);
  setTableEverywhere(six, 6, makeTable(1, {{10, {0.0, 4.0}}}, [](const tableIndices&) { return 99.0; }));
  hydraulic = six;
  Loads result;
  const FatalOutcome outcome = expectingFatalError([&] { result = loads(2.0); });
  EXPECT_EQ(outcome.message, "Fatal error: Maximum number of result variables in the hydraulic data exceeded: 5");
  EXPECT_EQ(result.level, five.level) << "the sixth, a water level of 99, is not used";
  EXPECT_EQ(result.height, five.height);
  EXPECT_EQ(result.period, five.period);
}

TEST_F(LocationLoads, WithoutARunningCalculationNothingIsRead) {
  io::setCalculationRecordPointer(nullptr);
  Loads result;
  const FatalOutcome outcome = expectingFatalError([&] { result = loads(2.0); });
  EXPECT_EQ(outcome.message, "Fatal error: No running calculation for the hydraulic loads");
  EXPECT_FALSE(result.withinRange);
  io::setCalculationRecordPointer(&data);
  data.currentWindDirection = 3;
  const FatalOutcome outside = expectingFatalError([&] { result = loads(2.0); });
  EXPECT_EQ(outside.message, "Fatal error: Current wind direction outside the wind directions of the calculation: 3");
}

} // namespace
} // namespace hydraulics
