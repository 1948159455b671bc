// Interpolation in the hydraulic result tables: index and weight on an axis, the corner block,
// its collapse, the evaluation of a table at the x-vector (a hand-made 3-D table), the faults of a
// table, and the neighbouring wind directions.
#include <cmath>
#include <random>

#include "hydraulics/hydraulicInterpolation.h"
#include "hydraulics/locationLoads.h"
#include "hydraulicsTestSupport.h"

namespace hydraulics {
namespace {

using namespace testing;

TEST(HydraulicInterpolation, IndexAndWeightOnAnAxisExtrapolatesOutsideIt) {
  const std::vector<double> axis{0.0, 1.0, 5.0, 10.0};
  struct Case {
    double value;
    int index;
    double weight;
  };
  // Below the first point the weight exceeds 1, above the last it is negative; a value on a grid
  // point i >= 2 gives index i - 1 and weight 0.
  for (const Case& c : {Case{-1.0, 1, 2.0}, Case{0.0, 1, 1.0}, Case{3.0, 2, 0.5}, Case{5.0, 2, 0.0},
                        Case{10.0, 3, 0.0}, Case{20.0, 3, -2.0}}) {
    int index = 0;
    double weight = 0.0;
    getIndexAndWeight(axis, c.value, index, weight);
    EXPECT_EQ(index, c.index) << c.value;
    EXPECT_DOUBLE_EQ(weight, c.weight) << c.value;
  }
  for (const std::vector<double>& short_ : {std::vector<double>{}, std::vector<double>{4.0}}) {
    int index = 0;
    double weight = 0.0;
    getIndexAndWeight(short_, 7.0, index, weight);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(weight, 1.0);
  }
}

TEST(HydraulicInterpolation, CornerBlockCollapsesDimensionByDimension) {
  struct Case {
    blockWeights weights;
    double expected;
  };
  // One corner 1, the rest 0: the result is the product of the weights of that corner.
  for (const Case& c : {Case{{0.9, 1.0, 1.0, 1.0, 1.0}, 0.9}, Case{{0.5, 0.5, 1.0, 1.0, 1.0}, 0.25},
                        Case{{0.5, 0.5, 0.5, 0.5, 0.5}, 0.03125}}) {
    dataBlock block;
    block(1, 1, 1, 1, 1) = 1.0;
    double result = 0.0;
    interpolateDataBlock(block, c.weights, linearMode, result);
    EXPECT_NEAR(result, c.expected, 1e-15);
  }
  // Corners that a weight of 1 excludes play no part.
  std::mt19937 generator(7);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  dataBlock block;
  for (double& v : block.values) v = uniform(generator);
  block(1, 1, 1, 1, 1) = 1.0;
  block(2, 1, 1, 1, 1) = 0.0;
  block(1, 2, 1, 1, 1) = 0.0;
  block(2, 2, 1, 1, 1) = 0.0;
  double result = 0.0;
  interpolateDataBlock(block, {0.5, 0.5, 1.0, 1.0, 1.0}, linearMode, result);
  EXPECT_NEAR(result, 0.25, 1e-15);
}

TEST(HydraulicInterpolation, DirectionBlockInterpolatesAlongTheShorterArc) {
  dataBlock block;
  block.values.fill(350.0);
  for (int a2 = 1; a2 <= 2; ++a2)
    for (int a3 = 1; a3 <= 2; ++a3)
      for (int a4 = 1; a4 <= 2; ++a4)
        for (int a5 = 1; a5 <= 2; ++a5) block(2, a2, a3, a4, a5) = 10.0;
  double result = -1.0;
  interpolateDataBlock(block, {0.5, 1.0, 1.0, 1.0, 1.0}, directionMode, result);
  EXPECT_NEAR(std::fmod(result, 360.0), 0.0, 1e-12) << "not 180";
  // In direction mode a weight outside [0, 1] is clipped: no extrapolation beyond a corner.
  block.values.fill(350.0);
  block(2, 1, 1, 1, 1) = 10.0;
  interpolateDataBlock(block, {-0.5, 1.0, 1.0, 1.0, 1.0}, directionMode, result);
  EXPECT_NEAR(result, 10.0, 1e-12);
}

TEST(HydraulicInterpolation, ExtractedBlockHoldsTheCornersAndRepeatsDimensionsOfOneValue) {
  const auto code = [](const tableIndices& i) { return i[0] + 10.0 * i[1] + 100.0 * i[2] + 1000.0 * i[3] + 10000.0 * i[4]; };
  const std::vector<double> five{1, 2, 3, 4, 5};
  io::resultTable table = makeTable(2, {{1, five}, {2, five}, {3, five}, {4, five}, {5, five}}, code);
  dataBlock block;
  extractDataBlock(table, {1, 1, 1, 1, 1}, block);
  EXPECT_EQ(block(1, 1, 1, 1, 1), 11111.0);
  EXPECT_EQ(block(2, 1, 1, 1, 1), 11112.0);
  EXPECT_EQ(block(1, 2, 1, 1, 1), 11121.0);
  EXPECT_EQ(block(1, 1, 2, 1, 1), 11211.0);
  EXPECT_EQ(block(1, 1, 1, 2, 1), 12111.0);
  EXPECT_EQ(block(1, 1, 1, 1, 2), 21111.0);
  EXPECT_EQ(block(2, 2, 2, 2, 2), 22222.0);
  extractDataBlock(table, {1, 1, 1, 1, 2}, block);
  EXPECT_EQ(block(1, 1, 1, 1, 1), 21111.0);
  EXPECT_EQ(block(1, 1, 1, 1, 2), 31111.0);

  table = makeTable(2, {{1, five}, {2, five}}, [](const tableIndices& i) { return i[0] + 10.0 * i[1]; });
  extractDataBlock(table, {1, 4, 1, 1, 1}, block);
  EXPECT_EQ(block(1, 1, 1, 1, 1), 41.0);
  EXPECT_EQ(block(2, 1, 1, 1, 1), 42.0);
  EXPECT_EQ(block(1, 2, 1, 1, 1), 51.0);
  EXPECT_EQ(block(2, 2, 1, 1, 1), 52.0);
  EXPECT_EQ(block(2, 2, 2, 2, 2), 52.0) << "dimensions of extent 1 repeat their value";
}

TEST(HydraulicInterpolation, NeighbouringWindDirectionsAreFoundCyclically) {
  const std::vector<double> regular{0, 45, 90, 135, 180, 225, 270, 315};
  const std::vector<double> irregular{0, 55, 90, 115, 180, 190, 270, 338};
  struct Case {
    const std::vector<double>* directions;
    double angle;
    std::array<int, 2> indices;
    std::array<double, 2> neighbours;
    std::array<double, 2> weights;
  };
  for (const Case& c : {Case{&regular, 90.0, {3, 4}, {90.0, 135.0}, {1.0, 0.0}},
                        Case{&regular, 360.0, {8, 1}, {315.0, 0.0}, {0.0, 1.0}},
                        Case{&regular, 0.0, {1, 2}, {0.0, 45.0}, {1.0, 0.0}},
                        Case{&regular, 330.0, {8, 1}, {315.0, 0.0}, {2.0 / 3.0, 1.0 / 3.0}},
                        Case{&irregular, 200.0, {6, 7}, {190.0, 270.0}, {0.875, 0.125}}}) {
    std::array<double, 2> neighbours{};
    std::array<int, 2> indices{};
    std::array<double, 2> weights{};
    int windError = -1;
    NearestWinddirections(8, *c.directions, c.angle, neighbours, indices, weights, windError);
    EXPECT_EQ(windError, 0) << c.angle;
    EXPECT_EQ(indices, c.indices) << c.angle;
    EXPECT_EQ(neighbours, c.neighbours) << c.angle;
    EXPECT_NEAR(weights[0], c.weights[0], 1e-15) << c.angle;
    EXPECT_NEAR(weights[1], c.weights[1], 1e-15) << c.angle;
  }
  // A gap above 90 degrees is reported; none is found in an empty list.
  std::array<double, 2> neighbours{};
  std::array<int, 2> indices{};
  std::array<double, 2> weights{};
  int windError = 0;
  NearestWinddirections(3, std::vector<double>{0, 90, 270}, 180.0, neighbours, indices, weights, windError);
  EXPECT_EQ(windError, 1);
  EXPECT_EQ(indices, (std::array<int, 2>{2, 3}));
  NearestWinddirections(4, std::vector<double>{0, 90, 180, 270}, 180.0, neighbours, indices, weights, windError);
  EXPECT_EQ(windError, 0);
  NearestWinddirections(0, std::vector<double>{}, 180.0, neighbours, indices, weights, windError);
  EXPECT_EQ(indices, (std::array<int, 2>{0, 0}));
  EXPECT_EQ(windError, 0);
}

// A section with one support location (12346) and one wind direction (30 degrees), whose wave
// height is the table g = x^2 + y * z + 1 at the grid points of three axes: water level x
// (input variable 10) at 0, 1, 3; wind speed y (input variable 9) at 10, 20; a third quantity z
// (input variable 12) at 0, 2. Load variables 1, 2 and 3 feed the three axes.
class ThreeDimensionalTable : public ::testing::Test {
protected:
  void SetUp() override {
    setWindDirections(data, {30.0});
    setVariables(data, 0, {{1, 1, 10}, {2, 6, 9}, {3, 1, 12}});
    shapeHydraulicData(data.allHydraulicData, {2}, 1, {12346}, {30.0});
    setTableEverywhere(data.allHydraulicData, 1, table());
  }

  static io::resultTable table() {
    const std::vector<double> x{0.0, 1.0, 3.0}, y{10.0, 20.0}, z{0.0, 2.0};
    return makeTable(2, {{10, x}, {9, y}, {12, z}}, [&](const tableIndices& i) {
      const double xi = x[static_cast<std::size_t>(i[0] - 1)];
      return xi * xi + y[static_cast<std::size_t>(i[1] - 1)] * z[static_cast<std::size_t>(i[2] - 1)] + 1.0;
    });
  }

  // The wave height at (level, wind speed, third) and whether it stayed inside the table; `types`
  // holds the type row.
  std::pair<double, bool> waveHeightAt(double level, double windSpeed, double third) {
    xVector x(data);
    x.load(1) = level;
    x.load(2) = windSpeed;
    x.load(3) = third;
    double h = 0.0, height = 0.0, period = 0.0, direction = 0.0;
    bool withinRange = false;
    getHydraulicLoadsAtLocation(3, 3456, 1, x.view(), h, height, period, direction, types, withinRange);
    return {height, withinRange};
  }

  typeRow types{};
  io::allData data;
  RunningCalculation running{data};
};

TEST_F(ThreeDimensionalTable, CornersAndInnerPointsFollowTheGridValues) {
  // Corners: the table values themselves.
  EXPECT_EQ(waveHeightAt(0.0, 10.0, 0.0), std::make_pair(1.0, true));
  EXPECT_EQ(waveHeightAt(3.0, 20.0, 2.0), std::make_pair(50.0, true));
  // Middle of the first cell: x^2 halfway between 0 and 1, y z = 15: 0.5 + 15 + 1.
  EXPECT_NEAR(waveHeightAt(0.5, 15.0, 1.0).first, 16.5, 1e-12);
  // x = 2 lies in the cell from 1 to 3: x^2 is halfway between 1 and 9 (5, not 4); y z = 15.
  EXPECT_NEAR(waveHeightAt(2.0, 15.0, 1.0).first, 21.0, 1e-12);
  // Weights 0.5, 0.75, 0.75: x^2 5, y z = 12.5 * 0.5.
  EXPECT_NEAR(waveHeightAt(2.0, 12.5, 0.5).first, 12.25, 1e-12);
  EXPECT_EQ(types, (typeRow{0, 2, 0, 0})) << "only a wave height delivered";
}

TEST_F(ThreeDimensionalTable, PointsOutsideTheAxesExtrapolateTheEndCells) {
  // x = 4: weight -0.5 on 1 and 1.5 on 9 gives 13; y z = 25 * 3 extrapolates exactly.
  auto [above, aboveInRange] = waveHeightAt(4.0, 25.0, 3.0);
  EXPECT_NEAR(above, 89.0, 1e-12);
  EXPECT_FALSE(aboveInRange);
  // x = -1: weight 2 on 0 and -1 on 1 gives -1; y z = 5 * 3.
  auto [below, belowInRange] = waveHeightAt(-1.0, 5.0, 3.0);
  EXPECT_NEAR(below, 15.0, 1e-12);
  EXPECT_FALSE(belowInRange);
  // A wave height that comes out negative (13 + 25 * -1 + 1) becomes 0.
  EXPECT_EQ(waveHeightAt(4.0, 25.0, -1.0).first, 0.0);
}

TEST_F(ThreeDimensionalTable, VariablesBoundToOneAxisFeedItTheirProduct) {
  setVariables(data, 0, {{1, 1, 10}, {2, 6, 9}, {3, 1, 12}, {4, 1, 9}});
  xVector x(data);
  x.load(1) = 2.0;
  x.load(2) = 3.0;
  x.load(3) = 1.0;
  x.load(4) = 5.0;  // wind speed 3 * 5 = 15
  double h = 0.0, height = 0.0, period = 0.0, direction = 0.0;
  typeRow types{};
  bool withinRange = false;
  getHydraulicLoadsAtLocation(3, 3456, 1, x.view(), h, height, period, direction, types, withinRange);
  EXPECT_NEAR(height, 21.0, 1e-12);
}

TEST_F(ThreeDimensionalTable, TablesThatCannotBeEvaluatedAreFatalErrorsNamingLocationAndAxis) {
  struct Case {
    std::function<void(io::resultTable&)> spoil;
    std::string message;
  };
  const std::string where = "result variable 2 at location 12346";
  for (const Case& c : std::vector<Case>{
           {[](io::resultTable& t) { t = io::resultTable{}; t.variableId = 2; },
            "Fatal error: Hydraulic result table without values: " + where},
           {[](io::resultTable& t) { t.axes(2).values = platform::Array<double>{10.0, 20.0, 30.0}; },
            "Fatal error: Hydraulic result table whose axis 2 (input variable 9) does not match its values: " + where},
           {[](io::resultTable& t) { t.axes(1).values = platform::Array<double>{0.0, 1.0, 1.0}; },
            "Fatal error: Hydraulic result table whose axis 1 (input variable 10) is not ascending: " + where +
                "; point 3 = 1 after point 2 = 1"},
           {[](io::resultTable& t) { t.values(3, 1, 1, 1, 1) = std::nan(""); },
            "Fatal error: Hydraulic result table with a missing value around the point: " + where}}) {
    io::resultTable spoilt = table();
    c.spoil(spoilt);
    setTableEverywhere(data.allHydraulicData, 1, spoilt);
    std::pair<double, bool> result;
    const FatalOutcome outcome = expectingFatalError([&] { result = waveHeightAt(2.0, 15.0, 1.0); });
    EXPECT_TRUE(outcome.occurred) << c.message;
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(result, std::make_pair(0.0, false)) << "no value from a faulty table";
  }
}

// Support stations: the water level from support variables, lake supports or lake-station tables.
class SupportLevels : public ::testing::Test {
protected:
  void SetUp() override {
    setWindDirections(data, {355.0});
    data.section.station1.xCoordinate = 1.0;
    data.section.station1.yCoordinate = 1.0;
    data.section.station1.waterLevelCorrection = 0.25;
  }

  // The level of station 1 and whether it came from supports.
  std::pair<double, bool> level(xVector& x) {
    double h = -7.0;
    bool fromSupports = false;
    interpolateHydraulicDatabase(1, 1, x.view(), data.nrStrengthVariables, h, fromSupports);
    return {h, fromSupports};
  }

  io::allData data;
  RunningCalculation running{data};
};

TEST_F(SupportLevels, SupportVariablesGiveOneValueOrThePlaneThroughThree) {
  setVariables(data, 2, {{4}, {5}, {6}});
  for (int id : {4, 5, 6}) {
    data.loadVariables(id).supportX = id == 5 ? 2.0 : 0.0;
    data.loadVariables(id).supportY = id == 6 ? 2.0 : 0.0;
  }
  xVector x(data);
  x.load(4) = 1.0;
  x.load(5) = 3.0;  // slope 1 in x
  x.load(6) = 5.0;  // slope 2 in y
  data.section.station1.waterLevelVariableIds = platform::Array<int>{4, 0, 0};
  EXPECT_EQ(level(x), std::make_pair(1.25, true));
  data.section.station1.waterLevelVariableIds = platform::Array<int>{4, 4, 4};
  EXPECT_EQ(level(x), std::make_pair(1.25, true)) << "three equal ids: the single value";
  data.section.station1.waterLevelVariableIds = platform::Array<int>{4, 5, 6};
  const auto [plane, fromSupports] = level(x);
  EXPECT_NEAR(plane, 1.0 + 1.0 + 2.0 + 0.25, 1e-12);
  EXPECT_TRUE(fromSupports);
  data.section.station1.waterLevelVariableIds = platform::Array<int>{0, 0, 0};
  EXPECT_EQ(level(x), std::make_pair(-7.0, false)) << "no supports: the level stays";
}

TEST_F(SupportLevels, LakeSupportsAreInterpolatedOverWindDirections) {
  setVariables(data, 0, {{1}});
  // Lake directions 0 .. 330 in steps of 30; the table of direction d holds 100 + d.
  std::vector<double> angles;
  for (int d = 0; d < 360; d += 30) angles.push_back(d);
  io::hydraulicData& lake = data.implicHydraulicDataStation1;
  shapeHydraulicData(lake, {1}, 1, {701, 702, 703}, angles);
  for (int s = 1; s <= 3; ++s)
    for (int w = 1; w <= 12; ++w) lake.results(1, 1, s, w).resultTable = constantTable(1, 100.0 * s + angles[w - 1]);
  data.section.station1.implicLocationIds = platform::Array<int>{701, 0, 0};
  xVector x(data);
  // 355 degrees lies between 330 and 0 (= 360), weight 25/30 on 0.
  const auto [h, fromSupports] = level(x);
  EXPECT_NEAR(h, 5.0 / 30.0 * 430.0 + 25.0 / 30.0 * 100.0 + 0.25, 1e-12);
  EXPECT_TRUE(fromSupports);
}

TEST_F(SupportLevels, LakeStationTablesInterpolateLogLinearlyInProbabilityThenInWindSpeed) {
  setVariables(data, 0, {{1, 13}, {2, 14}});
  data.section.station1.implicPerformanceLevelSupports = platform::Array<int>{9, 9, 9};
  // Water levels 1 and 2 at pf 1e-2 and 1e-4 for wind speed 10, at 1e-3 and 1e-5 for wind speed 20.
  data.nImplicWaterLevels = 2;
  data.implicWaterLevels = platform::Array<double>{1.0, 2.0};
  data.nImplicWindspeeds = 2;
  data.implicWindspeeds = platform::Array<double>{10.0, 20.0};
  data.maxImplicWindDirectionId = 1;
  data.implicTable.assign({3, 1, 2, 2});
  data.implicTable(1, 1, 1, 1).pf = 1e-2;
  data.implicTable(1, 1, 1, 2).pf = 1e-4;
  data.implicTable(1, 1, 2, 1).pf = 1e-3;
  data.implicTable(1, 1, 2, 2).pf = 1e-5;
  xVector x(data);
  x.load(1) = probabilistic::testing::indexFromQ(1e-3);  // q = 1e-3
  x.load(2) = 15.0;
  // Wind speed 10: 1e-3 lies halfway (in ln pf) between 1e-2 and 1e-4, level 1.5; wind speed 20:
  // level 1. Halfway in wind speed: 1.25; plus the correction.
  EXPECT_NEAR(level(x).first, 1.25 + 0.25, 1e-9);

  // Without the two variables the level cannot be formed.
  setVariables(data, 0, {{1, 13}});
  xVector without(data);
  std::pair<double, bool> result;
  const FatalOutcome outcome = expectingFatalError([&] { result = level(without); });
  EXPECT_EQ(outcome.message,
            "Fatal error: Lake-station water level needs a stochastic load variable of type 13 and one of type 14");
  EXPECT_EQ(result, std::make_pair(-7.0 + 0.25, true)) << "level not set; the correction is still added";
}

} // namespace
} // namespace hydraulics
