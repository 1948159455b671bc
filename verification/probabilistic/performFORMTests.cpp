/*
 * These tests check the start point that initializeFORM puts in u before a FORM run. Each test
 * fills a ProbabilisticData through initFORMTestData, then sets startMethod, passes a quadratic
 * z-function and a list of variable numbers, and compares the returned u with known values before
 * releasing the arrays. The output arrays live in one module-level state, with an array of its own
 * for each test. Elements of u follow positions in the index list, whereas x and startVector are
 * addressed by variable number.
 */
#include "verification/probabilistic/performFORMTests.h"

#include <array>
#include <climits>
#include <span>
#include <string>

#include "probabilistic/form.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"
#include "verification/probabilistic/simpleZFunctions.h"

namespace suites_probabilistic {

namespace {

using framework::assert_comparable_double;
using framework::assert_comparable_double_array;
using probabilistic::ProbabilisticData;
using probabilistic::RealVector;

constexpr double formMargin = 1e-6;  // relative, every assertion of the module
// Lists of 1-based variable numbers. Position and number differ: in fiveIndices position 2 is
// variable 4 and position 5 is variable 9, so u(5) belongs to x(9).
constexpr std::array<int, 3> threeIndices = {1, 4, 5};
constexpr std::array<int, 5> fiveIndices = {1, 4, 5, 6, 9};

// Module arrays: each test's output, and the expected arrays.
struct FormTestState {
  // Twice as long as the three variables in use, so that writes past the third element can be
  // seen.
  std::array<double, 6> uArrayLengths{};
  std::array<double, 3> uSimple{};
  std::array<double, 3> zeros{};  // never written
  std::array<double, 3> expectedStartVector{};
  std::array<double, 5> uRaySearch{};
  std::array<double, 5> uSphereSearch{};
  int lastCount = 0;  // count of the last call of initFORMTestData
};
FormTestState formState;

// z is 0.5 at the origin, zero on the sphere with radius sqrt(0.5), about 0.7071, and negative
// outside it. The two functions below have the same shape and differ in the variables they read.
void zSixSquares(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  finishZEvaluation(logging, ierr, message);
  z = 0.5 - (x(1) * x(1) + x(2) * x(2) + x(3) * x(3) + x(4) * x(4) + x(5) * x(5) + x(6) * x(6));
}
// The squares are taken off 0.5 one by one.
void zFiveSquares(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  finishZEvaluation(logging, ierr, message);
  z = 0.5 - x(1) * x(1) - x(4) * x(4) - x(5) * x(5) - x(6) * x(6) - x(9) * x(9);
}
// Reads just the variables of threeIndices, so the five elements that initFORMTestData gives x for
// that list are enough.
void zThreeSquares(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  finishZEvaluation(logging, ierr, message);
  z = 0.5 - (x(1) * x(1) + x(4) * x(4) + x(5) * x(5));
}

template <std::size_t N>
RealVector arrayView(std::array<double, N>& a) {
  // The view refers to the array's own storage, so what initializeFORM writes through it shows up
  // in the array. The view counts from 1 and the array from 0: u(1) is a[0].
  return RealVector(a.data(), static_cast<std::ptrdiff_t>(N));
}
template <std::size_t N>
probabilistic::IndexVector indexView(const std::array<int, N>& a) {
  return probabilistic::IndexVector(a.data(), static_cast<std::ptrdiff_t>(N));
}

// Start methods 1, 2, 3, 4, 5, 7, 8, 9 with three listed variables and a six-element output:
// elements 4 to 6 must keep their -999.
void testFORMArrayLengths() {
  ProbabilisticData data;
  platform::Array<double> x;
  // This call resets the whole data record, so maxThreads and startMethod have to be set after it.
  initFORMTestData(data, x, threeIndices.data(), 3);
  data.maxThreads = 4;
  data.startMethod = 1;
  // Filled once, before the loop: an element overwritten by one start method stays changed and
  // also fails the checks of the methods after it.
  formState.uArrayLengths.fill(-999.0);
  const std::array<double, 3> expected = {-999.0, -999.0, -999.0};
  for (int startMethod : {1, 2, 3, 4, 5, 7, 8, 9}) {
    data.startMethod = startMethod;
    if (startMethod == 5) {
      // The ones replace 1 to 10 from method 5 onwards and stay in place for methods 7, 8 and 9.
      for (int i = 1; i <= data.startVector.size(); ++i) data.startVector(i) = 1.0;
    }
    probabilistic::initializeFORM(data, zThreeSquares, arrayView(formState.uArrayLengths), 3, x,
                                  indexView(threeIndices));
    // Offset 3 skips u(1) to u(3), whose values differ by method and are not checked here.
    assert_comparable_double_array(std::span<const double>(formState.uArrayLengths).subspan(3), expected, formMargin,
                                   "Expected three times -999");
  }
  releaseFORMTestData(data, x);
}

void testFORMSimpleInitialization() {
  ProbabilisticData data;
  platform::Array<double> x;
  initFORMTestData(data, x, threeIndices.data(), 3);
  // startVector(i) equals i, so the variables 1, 4 and 5 give (1, 4, 5). Reading by position
  // instead would give (1, 2, 3) and fail.
  formState.expectedStartVector = {1.0, 4.0, 5.0};
  const std::array<double, 3> ones = {1.0, 1.0, 1.0};

  data.startMethod = 1;
  probabilistic::initializeFORM(data, zSixSquares, arrayView(formState.uSimple), 3, x, indexView(threeIndices));
  assert_comparable_double_array(formState.uSimple, formState.zeros, formMargin, "Expected three zeroes");

  data.startMethod = 2;
  probabilistic::initializeFORM(data, zSixSquares, arrayView(formState.uSimple), 3, x, indexView(threeIndices));
  assert_comparable_double_array(formState.uSimple, ones, formMargin, "Expected three ones");

  // The given start vector is indexed by variable: startVector(index(k)).
  data.startMethod = 3;
  probabilistic::initializeFORM(data, zSixSquares, arrayView(formState.uSimple), 3, x, indexView(threeIndices));
  assert_comparable_double_array(formState.uSimple, formState.expectedStartVector, formMargin, "Expected (1,4,5)");
  releaseFORMTestData(data, x);
}

void testFORMRaySearch() {
  ProbabilisticData data;
  platform::Array<double> x;
  initFORMTestData(data, x, fiveIndices.data(), 5);
  data.startMethod = 4;
  // Variable 4 stands second in fiveIndices, so this zero concerns u(2). The other listed
  // variables start from the unequal values 1, 5, 6 and 9, yet their four results must be equal.
  data.startVector(4) = 0.0;  // (1, 2, 3, 0, 5, 6, 7, 8, 9, 10)
  probabilistic::initializeFORM(data, zFiveSquares, arrayView(formState.uRaySearch), 5, x, indexView(fiveIndices));
  const auto& u = formState.uRaySearch;
  assert_comparable_double(u[0], u[2], formMargin, "Expected u(1) and u(3) to be equal");
  assert_comparable_double(u[0], u[3], formMargin, "Expected u(1) and u(4) to be equal");
  assert_comparable_double(u[0], u[4], formMargin, "Expected u(1) and u(5) to be equal");
  assert_comparable_double(u[1], 0.0, formMargin, "Expected u(2) to be zero");
  releaseFORMTestData(data, x);
}

void testFORMSphereSearch() {
  ProbabilisticData data;
  platform::Array<double> x;
  initFORMTestData(data, x, fiveIndices.data(), 5);
  data.startMethod = 5;
  // Same variables, start vector and z-function as in the ray search test, but here the expected
  // point lies on a single axis, that of variable 9.
  data.startVector(4) = 0.0;
  probabilistic::initializeFORM(data, zFiveSquares, arrayView(formState.uSphereSearch), 5, x, indexView(fiveIndices));
  for (int k = 1; k <= 4; ++k) {
    assert_comparable_double(formState.uSphereSearch[k - 1], 0.0, formMargin, "Expected u(1-4) to be zero");
  }
  assert_comparable_double(formState.uSphereSearch[4], 0.376308904503191, formMargin, "Expected u(5) to be 0.3763");
  releaseFORMTestData(data, x);
}

// Every component non-negative and the squares summing to 1; no test calls it.
[[maybe_unused]] void checkUnitSphereVector(std::span<const double> v) {
  // An empty vector passes the sign check but fails the second one, as its sum is 0 and not 1. A
  // NaN component fails the sign check.
  bool nonNegative = true;
  double sumOfSquares = 0.0;
  for (double c : v) {
    nonNegative = nonNegative && c >= 0.0;
    sumOfSquares += c * c;
  }
  framework::assert_true(nonNegative, "Components should be non-negative");
  assert_comparable_double(sumOfSquares, 1.0, formMargin, "Non-scaled vector should lie on unit sphere");
}

} // namespace

void initFORMTestData(ProbabilisticData& data, platform::Array<double>& x, const int* index, int nIndex) {
  // Drops every earlier setting, so a test can choose its start method only after this call.
  data = ProbabilisticData{};
  int maxIndex = INT_MIN;  // no listed variable: no elements below
  for (int k = 0; k < nIndex; ++k) maxIndex = index[k] > maxIndex ? index[k] : maxIndex;
  // Sized by the largest variable number, not by the count, because x is addressed by number: {1,
  // 4, 5} gives 5 elements and {1, 4, 5, 6, 9} gives 9. With nIndex below 1 the list is not read
  // and INT_MIN is not used as a size.
  const int size = nIndex < 1 ? 0 : maxIndex;
  // Fixed at ten elements whatever the list, so a listed variable above 10 has no start value.
  data.startVector = platform::Array<double>(10);
  for (int i = 1; i <= 10; ++i) data.startVector(i) = static_cast<double>(i);
  data.distributionType = platform::Array<int>(size, 0);
  data.parameters = platform::Matrix<double>(size, 4, 0.0);
  // One table per listed variable, so this array goes by count where the parameters go by variable
  // number.
  data.distributionTables = platform::Array<platform::Matrix<double>>(nIndex < 1 ? 0 : nIndex);
  x = platform::Array<double>(size);
  formState.lastCount = nIndex;
}

// Empties just the arrays; scalar settings such as startMethod keep their values until the next
// initFORMTestData.
void releaseFORMTestData(ProbabilisticData& data, platform::Array<double>& x) {
  data.startVector = {};
  data.distributionType = {};
  data.parameters = {};
  data.distributionTables = {};
  x = {};
}

void allPerformFORMTests() {
  using framework::run_test;
  // The order of the tests is free, since each one builds its own data and uses output arrays that
  // the others leave alone.
  run_test(testFORMArrayLengths,
           "Test FORM: check that differing array lengths are correctly handled (module performFORMTests)", 1);
  run_test(testFORMSimpleInitialization, "Test FORM: simple initialization methods (module performFORMTests)", 1);
  run_test(testFORMRaySearch, "Test FORM: the ray search method (module performFORMTests)", 1);
  run_test(testFORMSphereSearch, "Test FORM: the sphere search method (module performFORMTests)", 1);
}

} // namespace suites_probabilistic
