// The local hydraulic load per location: load types, the combination of two support locations,
// the model uncertainties, the wind set-up, wave growth, the period conversions and the positions
// of the x-vector with a fixed meaning.
#include <cmath>

#include "hydraulics/bretschneider.h"
#include "hydraulics/hydraulicLoads.h"
#include "hydraulicsTestSupport.h"

namespace hydraulics {
namespace {

using namespace testing;

// A section between locations 11 and 12 (relative position 0 unless a test sets it), wind
// directions 0 and 90, closing situations 1 and 2, strength variables to 24, load variable 1 on the
// water-level axis, a stochastic wind speed 2 (axis 9) and the model uncertainties 200 to 202.
// Every table is constant unless a test sets another: location 11 has level 1, wave height 2,
// period (type 3) 4 and direction 350; location 12 level 3, wave height 4, period 6, direction 10.
class HydraulicLoads : public ::testing::Test {
protected:
  void SetUp() override {
    setWindDirections(data, {0.0, 90.0});
    io::testing::setClosingSituations(data, {1, 2});
    setVariables(data, 24, {{1, 1, 10}, {2, 6, 9}, {200}, {201}, {202}});
    for (int id : {200, 201, 202}) data.loadVariables(id).isStochast = false;
    tables({1, 2, 3, 7}, {{1.0, 2.0, 4.0, 350.0}, {3.0, 4.0, 6.0, 10.0}});
  }

  // Constant tables with these result types, one row of values per location.
  void tables(const std::vector<int>& types, const std::vector<std::vector<double>>& values) {
    std::vector<int> locations;
    for (std::size_t l = 0; l < values.size(); ++l) locations.push_back(11 + static_cast<int>(l));
    shapeHydraulicData(data.allHydraulicData, types, 2, locations, {0.0, 90.0});
    for (std::size_t r = 0; r < types.size(); ++r)
      for (int c = 1; c <= 2; ++c)
        for (std::size_t l = 0; l < values.size(); ++l)
          for (int w = 1; w <= 2; ++w)
            data.allHydraulicData.results(static_cast<int>(r + 1), c, static_cast<int>(l + 1), w).resultTable =
                constantTable(types[r], values[l][r]);
  }

  struct Loads {
    double level = 0.0;
    double height = 0.0;
    double period = 0.0;
    double direction = 0.0;
    bool withinRange = false;
  };

  Loads loads(int typeLoad, xVector& x, double callerDirection = -1.0) {
    Loads result;
    result.direction = callerDirection;
    calculateHydraulicLoadPerLocation(typeLoad, 3456, x.view(), result.level, result.height, result.period,
                                      result.direction, result.withinRange);
    return result;
  }
  Loads loads(int typeLoad, double callerDirection = -1.0) {
    xVector x = vector();
    return loads(typeLoad, x, callerDirection);
  }

  // An x-vector with the model uncertainties at the neutral values that the statistics give them
  // when they are not stochastic (0, 1, 1).
  xVector vector() {
    xVector x(data);
    if (data.nrLoadVariables >= 202) x.load(201) = x.load(202) = 1.0;
    return x;
  }

  io::allData data;
  RunningCalculation running{data};
};

TEST_F(HydraulicLoads, LoadTypesNoneAndWaterLevelOnly) {
  data.currentWindDirection = 2;
  const Loads none = loads(0);
  EXPECT_EQ(none.level, 0.0);
  EXPECT_EQ(none.height, 0.0);
  EXPECT_EQ(none.period, 0.0);
  EXPECT_EQ(none.direction, 90.0);
  EXPECT_TRUE(none.withinRange);

  // Level of location 11 (relative position 0), plus load variable 200 and the set-up.
  data.windWaves(2).setupHeight = 0.25;
  xVector x = vector();
  x.load(200) = 0.5;
  const Loads levelOnly = loads(1, x, 123.0);
  EXPECT_DOUBLE_EQ(levelOnly.level, 1.75);
  EXPECT_EQ(levelOnly.height, 0.0);
  EXPECT_EQ(levelOnly.period, 0.0);
  EXPECT_EQ(levelOnly.direction, 123.0) << "as the caller passed it";
}

TEST_F(HydraulicLoads, TwoLocationsAreWeightedByTheRelativePosition) {
  struct Case {
    double relativePosition;
    Loads expected;
  };
  for (const Case& c : {Case{0.0, {1.0, 2.0, 4.0, 350.0, true}}, Case{100.0, {3.0, 4.0, 6.0, 10.0, true}},
                        Case{50.0, {2.0, 3.0, 5.0, 0.0, true}}}) {
    data.section.relativePosition = c.relativePosition;
    const Loads result = loads(3);
    EXPECT_DOUBLE_EQ(result.level, c.expected.level) << c.relativePosition;
    EXPECT_DOUBLE_EQ(result.height, c.expected.height) << c.relativePosition;
    EXPECT_DOUBLE_EQ(result.period, c.expected.period) << c.relativePosition;
    EXPECT_NEAR(std::fmod(result.direction, 360.0), c.expected.direction, 1e-12)
        << c.relativePosition << ": directions along the shorter arc";
  }
  // One location: the relative position plays no part.
  tables({1, 2, 3, 7}, {{1.0, 2.0, 4.0, 350.0}});
  data.section.relativePosition = 50.0;
  EXPECT_EQ(loads(3).level, 1.0);
}

TEST_F(HydraulicLoads, PeriodsAreConvertedToTheKindAskedFor) {
  // Type 6 data and load type 6 give the same period back; type 4 data and load type 3 the period
  // divided by 1.08.
  tables({1, 2, 6, 7}, {{1.0, 2.0, 5.5, 350.0}});
  EXPECT_NEAR(loads(6).period, 5.5, 1e-12);
  tables({1, 2, 4, 7}, {{1.0, 2.0, 5.4, 350.0}});
  EXPECT_NEAR(loads(3).period, 5.0, 1e-12);
  EXPECT_NEAR(loads(5).period, 5.4, 1e-12);
  // Load type 2 runs the wave steps and is refused.
  Loads result;
  const FatalOutcome outcome = expectingFatalError([&] { result = loads(2); });
  EXPECT_EQ(outcome.message, "Fatal error: Impossible case in calculateHydraulicLoadPerLocation! typeLoad = 2");
}

TEST_F(HydraulicLoads, ModelUncertaintiesAndReductionOfTheWaves) {
  tables({1, 2, 3, 7}, {{1.0, 2.0, 4.0, 350.0}});
  data.windWaves(1).waveReductionFactor = 0.5;
  for (int id : {201, 202}) data.loadVariables(id).isStochast = true;
  shapeModelFactors(data.allHydraulicData);
  (*data.allHydraulicData.uncertaintyModelFactor)(1, 1, 3) = {11, 1, 1.1, 0.2};
  xVector x = vector();
  x.load(201) = 0.81;
  x.load(202) = 0.5;
  x.strength(24) = 15.0;
  const Loads result = loads(3, x);
  EXPECT_DOUBLE_EQ(result.height, 2.0 * 0.5 * 0.81);
  EXPECT_DOUBLE_EQ(result.period, 4.0 * 0.9 * 1.2);
  EXPECT_DOUBLE_EQ(result.direction, 5.0) << "plus strength variable 24";
  EXPECT_DOUBLE_EQ(x.load(202), 1.2) << "the model variable used goes back to the caller";
  EXPECT_EQ(x.load(201), 0.81);
}

TEST_F(HydraulicLoads, FixedPositionsTheCalculationLacksReadAsNeutral) {
  // Load variables up to 2 and strength variables up to 10: positions 20 and 24 are load
  // variables or lie outside, positions nS + 200 .. 202 outside the vector.
  setVariables(data, 10, {{1, 1, 10}, {2, 6, 9}});
  tables({1, 2, 3, 7}, {{1.0, 2.0, 4.0, 350.0}});
  xVector x = vector();
  x.load(2) = 7.0;  // position 12, not a strength variable
  x.values.push_back(99.0);  // a position past the calculation's variables is never read
  Loads result;
  calculateHydraulicLoadPerLocation(3, 3456, RealVector(x.values.data(), 12), result.level, result.height,
                                    result.period, result.direction, result.withinRange);
  EXPECT_EQ(result.level, 1.0);
  EXPECT_EQ(result.height, 2.0);
  EXPECT_EQ(result.period, 4.0);
  EXPECT_EQ(result.direction, 350.0);
  EXPECT_EQ(x.values.back(), 99.0);
}

TEST_F(HydraulicLoads, WithinRangeOnlyWhenEveryLocationStaysInsideItsTables) {
  // Location 11's wave height over the water-level axis 0 .. 2; location 12's over 0 .. 10.
  tables({1, 2, 3, 7}, {{1.0, 2.0, 4.0, 350.0}, {3.0, 4.0, 6.0, 10.0}});
  const auto heightOver = [](double top) {
    return makeTable(2, {{10, {0.0, top}}}, [](const tableIndices& i) { return i[0] == 1 ? 1.0 : 2.0; });
  };
  for (int c = 1; c <= 2; ++c)
    for (int w = 1; w <= 2; ++w) {
      data.allHydraulicData.results(2, c, 1, w).resultTable = heightOver(2.0);
      data.allHydraulicData.results(2, c, 2, w).resultTable = heightOver(10.0);
    }
  xVector x = vector();
  x.load(1) = 5.0;  // outside at location 11 only
  EXPECT_FALSE(loads(3, x).withinRange) << "not only the last location counts";
  x.load(1) = 1.0;
  EXPECT_TRUE(loads(3, x).withinRange);
}

TEST_F(HydraulicLoads, WavesGrowFromTheWindWhereTheDataHoldNone) {
  tables({1}, {{2.0}});
  data.fetches(1).nrFetchAreas = 1;
  data.fetches(1).fetchAreas = platform::Array<io::fetchArea>{{1500.0, -1.0}};
  xVector x = vector();
  x.load(2) = 20.0;       // wind speed
  x.strength(20) = -0.5;  // fetch bottom -1.5: depth 3.5
  double height = 0.0, period = 0.0;
  bretschneiderInput input;
  input.windSpeed = 20.0;
  input.waterDepth = 3.5;
  input.fetchLength = 1500.0;
  input.waveHeightFactor = 1.0;
  input.wavePeriodFactor = 1.0;
  computeBretschneider(input, height, period);
  const Loads grown = loads(4, x);
  EXPECT_GT(height, 0.0);
  EXPECT_DOUBLE_EQ(grown.height, height);
  EXPECT_DOUBLE_EQ(grown.period, 1.08 * period);
  EXPECT_EQ(grown.direction, 0.0) << "the wind direction";

  // A dry fetch: no waves.
  x.strength(20) = 5.0;
  const Loads dry = loads(4, x);
  EXPECT_EQ(dry.height, 0.0);
  EXPECT_EQ(dry.period, 0.0);

  // A second wind speed, or none.
  setVariables(data, 24, {{1, 1, 10}, {2, 6, 9}, {3, 6}});
  xVector two = vector();
  FatalOutcome outcome = expectingFatalError([&] { loads(4, two); });
  EXPECT_EQ(outcome.message, "Fatal error: More than one active wind stochast is not allowed");
  setVariables(data, 24, {{1, 1, 10}});
  xVector none = vector();
  outcome = expectingFatalError([&] { loads(4, none); });
  EXPECT_EQ(outcome.message, "Fatal error: Unknown windvelocityID for Bretschneider");
}

TEST_F(HydraulicLoads, SeicheAddsToTheLevelAfterTheFirstClosingSituation) {
  setVariables(data, 24, {{1, 1, 10}, {2, 6, 9}, {5, 5}, {11, 11}});
  tables({1}, {{2.0}});
  data.section.station1.seiches = platform::Matrix<double>(1, 2);
  (*data.section.station1.seiches)(1, 1) = 0.0;
  (*data.section.station1.seiches)(1, 2) = 0.4;
  xVector x = vector();
  x.load(11) = 0.5;
  EXPECT_EQ(loads(1, x).level, 2.0);
  data.currentClosingSituation = 2;
  EXPECT_DOUBLE_EQ(loads(1, x).level, 2.2);
}

TEST_F(HydraulicLoads, InconsistentOrTooManyLocationsAreFatalErrors) {
  tables({1, 2, 3, 7}, {{1.0, 2.0, 4.0, 350.0}, {3.0, 4.0, 6.0, 10.0}});
  data.allHydraulicData.results(3, 1, 2, 1).resultTable = constantTable(4, 6.0);
  FatalOutcome outcome = expectingFatalError([&] { loads(3); });
  EXPECT_EQ(outcome.message, "Fatal error: Type of wave data inconsistent for hydraulic stations");

  tables({1, 2, 3, 7}, {{1.0, 2.0, 4.0, 350.0}, {3.0, 4.0, 6.0, 10.0}, {5.0, 6.0, 8.0, 20.0}});
  Loads result;
  outcome = expectingFatalError([&] { result = loads(1, 77.0); });
  EXPECT_EQ(outcome.message, "Fatal error: Too many support locations in interpolateBetweenLocations: 3");
  EXPECT_EQ(result.level, 0.0) << "the caller's level, plus what step 5 adds";
  EXPECT_EQ(result.direction, 77.0);
}

} // namespace
} // namespace hydraulics
