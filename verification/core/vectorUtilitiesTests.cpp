// Tests of sorting with an index vector, of the four one-dimensional interpolations (linear and
// log-linear, each plain and cyclic, extrapolation included) and of the trapezium rule.
//
// The interpolation data are unsorted. Inside the data range plain and cyclic interpolation
// agree; below and above it the plain routines extend the first or last segment, the cyclic ones
// the straight line through the lowest-x and the highest-x point (in ln x for the log-linear one).

#include "verification/core/vectorUtilitiesTests.h"

#include "utilities/equalReals.h"
#include "utilities/vectorUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace suites_core {

namespace {

constexpr int sortCount = 10;
constexpr int pointCount = 13;
constexpr int gridCount = 1061;

using Interpolation = double (*)(std::span<const double>, std::span<const double>, double, int&, std::string&);

// Module state: the arrays handed to the kernel and the message text that receives its errors.
struct VectorTestState {
  std::array<double, sortCount> values{};       // sorted in place
  std::array<int, sortCount> index{};
  std::array<bool, pointCount> flags{};         // element flags of the vector comparisons
  std::array<double, pointCount> results{};     // interpolated values
  std::vector<double> gridX;                    // grid of the trapezium test
  std::vector<double> gridF;
  std::string message;                          // 128 characters
};
VectorTestState vectorState;

// The input of both sorting tests: ten values without ties.
constexpr std::array<double, sortCount> sortInput = {1, -1, -2, 3, 2, 4, 5, -5, -4, -3};

void sortAndCheck(int direction, const std::array<double, sortCount>& expectedValues,
                  const std::array<int, sortCount>& expectedIndex, std::string_view valuesMessage,
                  std::string_view indexMessage) {
  vectorState.values = sortInput;
  for (int i = 0; i < sortCount; ++i) vectorState.index[static_cast<std::size_t>(i)] = i + 1;
  utilities::sortVectorWithIndex(vectorState.values, vectorState.index, sortCount, direction);
  std::array<bool, sortCount> flags{};
  framework::assert_true(utilities::equalVectorsWithReals(sortCount, vectorState.values, expectedValues, 1.0e-6, flags),
                         valuesMessage);
  framework::assert_true(utilities::equalIntegerVectors(sortCount, expectedIndex, vectorState.index, flags),
                         indexMessage);
}

// Each step takes the first occurrence of the smallest remaining value.
void TestSortingVectorAscending() {
  sortAndCheck(1, {-5, -4, -3, -2, -1, 1, 2, 3, 4, 5}, {8, 9, 10, 3, 2, 1, 5, 4, 6, 7},
               "TestSortingVectorAscending: unexpected solution by check on equal vectors.",
               "unexpected solution by check on equal integer vectors of indices");
}

void TestSortingVectorDescending() {
  sortAndCheck(-1, {5, 4, 3, 2, 1, -1, -2, -3, -4, -5}, {7, 6, 4, 5, 1, 2, 3, 10, 9, 8},
               "TestSortingVectorDescending: unexpected solution by check on equal vectors.",
               "TestSortingVectorDescending: unexpected solution by check on equal integer vectors of indices.");
}

// Ten unsorted data points and thirteen interpolation points: 2.9, 5.34 and 8.38 are data
// points, 2.0 lies below the data and 9.0 above.
constexpr std::array<double, 10> dataX = {6.6, 3.42, 2.9, 3.41, 5.34, 7.27, 3.09, 8.38, 5.68, 3.7};
constexpr std::array<double, 10> dataY = {0.73509518924197, 0.03056941502105, 0.01817414536944, 0.0302652442594,
                                          0.2085127102891,  1.4365504530366,  0.02197707797576, 4.35900892620199,
                                          0.29294942992255, 0.04044730436007};
constexpr std::array<double, pointCount> points = {2.9, 3.4, 3.9, 4.4, 4.9, 5.34, 5.9, 6.4, 6.9, 7.4, 8.38, 2.0, 9.0};

// Interpolates at every point and compares the results with the scaled relative margin: the
// margin of an element is divided by 10^k, k its rounded decimal logarithm.
void interpolateVectorAndCheck(Interpolation routine, const std::array<double, pointCount>& expected, double margin,
                               std::string_view message) {
  for (int i = 0; i < pointCount; ++i) {
    int errorFlag = 0;
    vectorState.message.assign(128, ' ');
    vectorState.results[static_cast<std::size_t>(i)] =
        routine(dataX, dataY, points[static_cast<std::size_t>(i)], errorFlag, vectorState.message);
  }
  framework::assert_true(
      utilities::equalVectorsWithRealsScaled(pointCount, vectorState.results, expected, margin, vectorState.flags),
      message);
}

void TestlogLinearInterpolate() {
  interpolateVectorAndCheck(utilities::loglinearInterpolate,
                            {0.01817414536944, 0.03001822898834, 0.06456222194442, 0.11981920679892, 0.16912240823821,
                             0.2085127102891, 0.40487462648584, 0.64446301550786, 1.05758981755687, 1.80108146118623,
                             4.35900892620199, -0.00409221586013, 5.82704292272441},
                      1.0e-5, "TestlogLinearInterpolate: unexpected solution by check on equal vectors");
}

void TestLinearInterpolate() {
  interpolateVectorAndCheck(utilities::linearInterpolation,
                            {0.01817414536944, 0.03000623906304, 0.06094308557092, 0.11218253859807, 0.16342199162521,
                             0.2085127102891, 0.39867993758589, 0.63897654591166, 1.04917963571718, 1.77882036430823,
                             4.35900892620199, 0.00016025407635, 5.99137311842049},
                      1.0e-6, "TestLinearInterpolate: unexpected solution by check on equal vectors");
}

void TestlogLinearInterpolateCyclic() {
  interpolateVectorAndCheck(utilities::loglinearInterpolateCyclic,
                            {0.01817414536944, 0.03001822898834, 0.06456222194442, 0.11981920679892, 0.16912240823821,
                             0.2085127102891, 0.40487462648584, 0.64446301550786, 1.05758981755687, 1.80108146118623,
                             4.35900892620199, -1.50179540805365, 4.65099220298776},
                      1.0e-6, "TestLogLinearInterpolateCyclic: unexpected solution by check on equal vectors");
}

void TestLinearInterpolateCyclic() {
  interpolateVectorAndCheck(utilities::linearInterpolationCyclic,
                            {0.01817414536944, 0.03000623906304, 0.06094308557092, 0.11218253859807, 0.16342199162521,
                             0.2085127102891, 0.39867993758589, 0.63897654591166, 1.04917963571718, 1.77882036430823,
                             4.35900892620199, -0.69473676424367, 4.85012527856286},
                      1.0e-6, "TestLinearInterpolateCyclic: unexpected solution by check on equal vectors");
}

// Half the mass of the standard normal density over a grid of 1061 points from 0 to 16 whose
// steps grow geometrically.
void TesttrapeziumRule() {
  constexpr double firstStep = 0.0038602937143803733;
  constexpr double growth = 1.0021766668226224;
  vectorState.gridX.assign(gridCount, 0.0);
  vectorState.gridF.assign(gridCount, 0.0);
  vectorState.gridX[1] = firstStep;
  for (int k = 3; k <= gridCount; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    vectorState.gridX[i] = vectorState.gridX[i - 1] + firstStep * std::pow(growth, k - 2);
  }
  for (std::size_t i = 0; i < vectorState.gridX.size(); ++i) {
    vectorState.gridF[i] = std::exp(-vectorState.gridX[i] * vectorState.gridX[i] / 2.0) / 2.506628274631;
  }
  int errorFlag = 0;
  vectorState.message.assign(128, ' ');
  const double result = utilities::trapeziumRule(vectorState.gridX, vectorState.gridF, errorFlag, vectorState.message);
  framework::assert_true(utilities::equalRealsRelative(result, 0.5, 1.0e-5), "TesttrapeziumRule: unexpected solution.");
}

} // namespace

void allVectorUtilitiesTests() {
  using framework::run_test;
  run_test(TestSortingVectorAscending, "TestSortingVectorAscending from module vectorUtilitiesTests", 1);
  run_test(TestSortingVectorDescending, "TestSortingVectorDescending from module vectorUtilitiesTests", 1);
  run_test(TestlogLinearInterpolate, "TestlogLinearInterpolate from vectorUtilitiesTests", 1);
  run_test(TestLinearInterpolate, "TestLinearInterpolate from vectorUtilitiesTests", 1);
  run_test(TestlogLinearInterpolateCyclic, "TestlogLinearInterpolateCyclic from vectorUtilitiesTests", 1);
  run_test(TestLinearInterpolateCyclic, "TestLinearInterpolateCyclic from vectorUtilitiesTests", 1);
  run_test(TesttrapeziumRule, "TrapeziumRule from vectorUtilitiesTests", 1);
}

} // namespace suites_core
