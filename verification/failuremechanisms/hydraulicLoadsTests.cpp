// Tests of the building blocks with which the hydraulic results are interpolated: the collapse of
// a corner block in up to five dimensions, the lower grid index and weight of a value on an axis,
// the corner block cut out of a result table, and the two wind directions around a direction.
// After its own tests the suite runs the foreland suite.

#include "verification/failuremechanisms/hydraulicLoadsTests.h"

#include "hydraulics/hydraulicInterpolation.h"
#include "io/hydraulicData.h"
#include "verification/failuremechanisms/forelandTests.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

#include <array>
#include <random>
#include <vector>

namespace suites_failuremechanisms {

namespace {

constexpr double hydraulicLoadsMargin = 1.0e-6;

// Module state: the corner block of the running interpolation test.
struct InterpolationState {
  hydraulics::dataBlock block;
};
InterpolationState hydraulicLoadsState;

// The block all 0.0 but its first corner, 1.0.
void setUnitCorner() {
  hydraulicLoadsState.block.values.fill(0.0);
  hydraulicLoadsState.block(1, 1, 1, 1, 1) = 1.0;
}

// Every corner a uniform random number in [0, 1); a fixed seed keeps a failure reproducible.
void setRandomCorners() {
  static std::mt19937 generator(20240101u);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (double& value : hydraulicLoadsState.block.values) value = uniform(generator);
}

// Collapses the module's block (which the routine overwrites) and checks the result.
void checkInterpolation(const hydraulics::blockWeights& weights, double expected, std::string_view message) {
  double result = 0.0;
  hydraulics::interpolateDataBlock(hydraulicLoadsState.block, weights, hydraulics::linearMode, result);
  framework::assert_comparable_double(result, expected, hydraulicLoadsMargin, message);
}

constexpr std::string_view independent = "Interpolation result should be independent of other dimensions";

// A weight of 1.0 takes the lower corner alone, so the corners beyond the first `dimensions`
// dimensions (one or two) never count, whatever they hold: the unit corner gives `expected`, and
// so do random corners once those within the first dimensions are the unit corner's again.
void checkFirstDimensionsAlone(int dimensions, const hydraulics::blockWeights& weights, double expected,
                               std::string_view message) {
  setUnitCorner();
  checkInterpolation(weights, expected, message);
  setRandomCorners();
  for (int i2 = 1; i2 <= (dimensions == 2 ? 2 : 1); ++i2) {
    for (int i1 = 1; i1 <= 2; ++i1) hydraulicLoadsState.block(i1, i2, 1, 1, 1) = i1 == 1 && i2 == 1 ? 1.0 : 0.0;
  }
  checkInterpolation(weights, expected, independent);
}

void testInterpolationOneDimension() {
  checkFirstDimensionsAlone(1, {0.9, 1.0, 1.0, 1.0, 1.0}, 0.9, "Interpolation result should be equal to 0.9");
}

void testInterpolationTwoDimensions() {
  checkFirstDimensionsAlone(2, {0.5, 0.5, 1.0, 1.0, 1.0}, 0.25, "Interpolation result should be equal to 0.25");
}

// Half of each dimension: the first corner keeps 0.5^5 of its value.
void testInterpolationFiveDimensions() {
  setUnitCorner();
  checkInterpolation({0.5, 0.5, 0.5, 0.5, 0.5}, 0.03125, "Interpolation result should be equal to 0.25");
}

// Values inside, on and outside the axis (0, 1, 5, 10): outside it the weight leaves [0, 1], so
// that the table is extrapolated.
void testIndexAndWeight() {
  const std::vector<double> axis{0.0, 1.0, 5.0, 10.0};
  struct Case {
    double value;
    int index;
    double weight;
  };
  const Case cases[] = {{-1.0, 1, 2.0}, {0.0, 1, 1.0}, {3.0, 2, 0.5}, {5.0, 2, 0.0}, {10.0, 3, 0.0}, {20.0, 3, -2.0}};
  for (const Case& c : cases) {
    int index = 0;
    double weight = 0.0;
    hydraulics::getIndexAndWeight(axis, c.value, index, weight);
    framework::assert_equal_integer(index, c.index, "Computed index should match the expected index");
    framework::assert_comparable_double(weight, c.weight, hydraulicLoadsMargin,
                                        "Computed weight should match the expected weight");
  }
}

// The corner block around the given lower indices of the table.
hydraulics::dataBlock extract(const io::resultTable& table, const hydraulics::blockIndices& indices) {
  hydraulics::dataBlock block;
  hydraulics::extractDataBlock(table, indices, block);
  return block;
}

// Each value of the table spells its own indices, i1 + 10 i2 + 100 i3 + 1000 i4 + 10000 i5, so a
// corner shows where it came from. A dimension of extent 1 still gives a full block.
void testExtractDataBlock() {
  io::resultTable table;
  table.values.assign({5, 5, 5, 5, 5});
  for (int i5 = 1; i5 <= 5; ++i5)
    for (int i4 = 1; i4 <= 5; ++i4)
      for (int i3 = 1; i3 <= 5; ++i3)
        for (int i2 = 1; i2 <= 5; ++i2)
          for (int i1 = 1; i1 <= 5; ++i1) table.values(i1, i2, i3, i4, i5) = i1 + 10 * i2 + 100 * i3 + 1000 * i4 + 10000 * i5;

  constexpr std::string_view correct = "Correct value in extracted data block";
  hydraulics::dataBlock block = extract(table, {1, 1, 1, 1, 1});
  framework::assert_comparable_double(block(1, 1, 1, 1, 1), 11111.0, hydraulicLoadsMargin, correct);
  framework::assert_comparable_double(block(2, 1, 1, 1, 1), 11112.0, hydraulicLoadsMargin, correct);
  framework::assert_comparable_double(block(1, 2, 1, 1, 1), 11121.0, hydraulicLoadsMargin, correct);
  framework::assert_comparable_double(block(1, 1, 2, 1, 1), 11211.0, hydraulicLoadsMargin, correct);
  framework::assert_comparable_double(block(1, 1, 1, 2, 1), 12111.0, hydraulicLoadsMargin, correct);
  framework::assert_comparable_double(block(1, 1, 1, 1, 2), 21111.0, hydraulicLoadsMargin, correct);

  block = extract(table, {1, 1, 1, 1, 2});
  framework::assert_comparable_double(block(1, 1, 1, 1, 1), 21111.0, hydraulicLoadsMargin, correct);
  framework::assert_comparable_double(block(1, 1, 1, 1, 2), 31111.0, hydraulicLoadsMargin, correct);

  table.values.clear();
  table.values.assign({5, 5, 1, 1, 1});
  for (int i2 = 1; i2 <= 5; ++i2)
    for (int i1 = 1; i1 <= 5; ++i1) table.values(i1, i2, 1, 1, 1) = i1 + 10 * i2;
  block = extract(table, {1, 1, 1, 1, 1});
  framework::assert_comparable_double(block(1, 1, 1, 1, 1), 11.0, hydraulicLoadsMargin, correct);
  framework::assert_comparable_double(block(1, 2, 1, 1, 1), 21.0, hydraulicLoadsMargin, correct);

  constexpr std::string_view incorrect = "Incorrect value in extracted data block";
  block = extract(table, {1, 4, 1, 1, 1});
  framework::assert_comparable_double(block(1, 1, 1, 1, 1), 41.0, hydraulicLoadsMargin, incorrect);
  framework::assert_comparable_double(block(2, 1, 1, 1, 1), 42.0, hydraulicLoadsMargin, incorrect);
  framework::assert_comparable_double(block(1, 2, 1, 1, 1), 51.0, hydraulicLoadsMargin, incorrect);
  framework::assert_comparable_double(block(2, 2, 1, 1, 1), 52.0, hydraulicLoadsMargin, incorrect);

  table = io::resultTable{};
}

const std::vector<double> everyFortyFive{0.0, 45.0, 90.0, 135.0, 180.0, 225.0, 270.0, 315.0};

// The two directions around the angle, their positions and weights.
void checkNearestWinddirections(const std::vector<double>& directions, double angle, std::array<int, 2> indices,
                                std::array<double, 2> found, std::array<double, 2> weights) {
  std::array<double, 2> twoDirections{};
  std::array<int, 2> twoIndices{};
  std::array<double, 2> twoWeights{};
  int windError = -1;
  hydraulics::NearestWinddirections(static_cast<int>(directions.size()), directions, angle, twoDirections, twoIndices,
                                    twoWeights, windError);
  framework::assert_equal_integer(windError, 0, "Incorrect value of the wind error value");
  for (std::size_t k = 0; k < 2; ++k) {
    framework::assert_equal_integer(twoIndices[k], indices[k], "Incorrect value of the angle index");
  }
  for (std::size_t k = 0; k < 2; ++k) {
    framework::assert_comparable_double(twoDirections[k], found[k], hydraulicLoadsMargin,
                                        "Incorrect value of the angle value");
  }
  for (std::size_t k = 0; k < 2; ++k) {
    framework::assert_comparable_double(twoWeights[k], weights[k], hydraulicLoadsMargin,
                                        "Incorrect value of the angle weight");
  }
}

// An angle equal to a listed direction takes it as the lower one, with the whole weight.
void testNearestWinddirectionsAvailable1() {
  checkNearestWinddirections(everyFortyFive, 90.0, {3, 4}, {90.0, 135.0}, {1.0, 0.0});
}
// 360 is north again: between the last direction and the first, all weight on the first.
void testNearestWinddirectionsAvailable2() {
  checkNearestWinddirections(everyFortyFive, 360.0, {8, 1}, {315.0, 0.0}, {0.0, 1.0});
}
void testNearestWinddirectionsAvailable3() {
  checkNearestWinddirections(everyFortyFive, 0.0, {1, 2}, {0.0, 45.0}, {1.0, 0.0});
}
// Between the last direction and north.
void testNearestWinddirectionsNotAvailable1() {
  checkNearestWinddirections(everyFortyFive, 330.0, {8, 1}, {315.0, 0.0}, {0.66666667, 0.33333333});
}
// Unevenly spread directions; the gap around the angle is 80 degrees, within the 90 allowed.
void testNearestWinddirectionsNotAvailable2() {
  checkNearestWinddirections({0.0, 55.0, 90.0, 115.0, 180.0, 190.0, 270.0, 338.0}, 200.0, {6, 7}, {190.0, 270.0},
                             {0.875, 0.125});
}

} // namespace

void allHydraulicLoadsTests() {
  using framework::run_test;
  run_test(testInterpolationOneDimension, "Interpolation in one dimension", 1);
  run_test(testInterpolationTwoDimensions, "Interpolation in two dimensions", 1);
  run_test(testInterpolationFiveDimensions, "Interpolation in five dimensions", 1);
  run_test(testIndexAndWeight, "Verify index and weight for interpolation", 1);
  run_test(testExtractDataBlock, "Verify extracted data block", 1);
  run_test(testNearestWinddirectionsAvailable1, "NearestWinddirections test1 with current wind direction is available",
           1);
  run_test(testNearestWinddirectionsAvailable2, "NearestWinddirections test2 with current wind direction is available",
           1);
  run_test(testNearestWinddirectionsAvailable3, "NearestWinddirections test3 with current wind direction is available",
           1);
  run_test(testNearestWinddirectionsNotAvailable1,
           "NearestWinddirections test1 without current wind direction available", 1);
  run_test(testNearestWinddirectionsNotAvailable2,
           "NearestWinddirections test2 without current wind direction available", 1);
  framework::run_tests(allForelandTests);
}

} // namespace suites_failuremechanisms
