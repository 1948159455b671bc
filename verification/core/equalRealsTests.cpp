// Tests of the comparison utilities on which every numeric test and many kernel decisions rest:
// relative and absolute equality of two reals, of all reals of a vector, of two vectors element
// by element and of two tables, and the not-a-number setters of the three precisions.
//
// The relative test is |a - b| <= (|a| + |b|) * margin / 2: two zeros are equal, zero equals
// nothing else however small, and subnormal numbers are compared relatively too. The absolute
// test is |a - b| <= margin: with margin 1e-6 every number below 1e-6 in size equals zero.

#include "verification/core/equalRealsTests.h"

#include "platform/indexedArray.h"
#include "utilities/equalReals.h"
#include "utilities/precision.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <quadmath.h>

namespace suites_core {

namespace {

constexpr double equalRealsMargin = 1.0e-6;

// Element flags returned by the vector tests, one set of three per test.
struct EqualRealsState {
  std::array<bool, 3> flags{};
};
EqualRealsState equalRealsState;

// Asserts the expected logical result, with assert_true or assert_false as the result should be.
void assertExpected(bool result, bool expected, std::string_view message) {
  if (expected) {
    framework::assert_true(result, message);
  } else {
    framework::assert_false(result, message);
  }
}

void pairRelative(double a, double b, bool expected) {
  assertExpected(utilities::equalRealsRelative(a, b, equalRealsMargin), expected,
                 "unexpected solution by comparing booleans");
}

void pairAbsolute(double a, double b, bool expected) {
  assertExpected(utilities::equalRealsAbsolute(a, b, equalRealsMargin), expected,
                 "unexpected solution by comparing booleans");
}

void TestEqualRealsRelative1() { pairRelative(0.5, 0.5, true); }
void TestEqualRealsRelative2() { pairRelative(0.5, 0.49999, false); }
void TestEqualRealsRelative3() { pairRelative(0.0, 0.0, true); }
void TestEqualRealsRelative4() { pairRelative(0.0, 1.0e-40, false); }
void TestEqualRealsRelative5() { pairRelative(0.0, -1.0e-40, false); }
void TestEqualRealsRelative6() { pairRelative(-9.99999e-41, -1.0e-40, false); }
void TestEqualRealsRelative7() { pairRelative(-9.9999999e-41, -1.0e-40, true); }

void TestEqualRealsAbsolute1() { pairAbsolute(0.5, 0.5, true); }
void TestEqualRealsAbsolute2() { pairAbsolute(0.5, 0.49999, false); }
void TestEqualRealsAbsolute3() { pairAbsolute(0.0, 0.0, true); }
void TestEqualRealsAbsolute4() { pairAbsolute(0.0, 1.0e-40, true); }
void TestEqualRealsAbsolute5() { pairAbsolute(0.0, -1.0e-40, true); }
void TestEqualRealsAbsolute6() { pairAbsolute(-9.99999e-41, -1.0e-40, true); }
void TestEqualRealsAbsolute7() { pairAbsolute(0.1234567, 0.123456, true); }
void TestEqualRealsAbsolute8() { pairAbsolute(1.234567, 1.23456, false); }

// Equality of a vector is decided on its smallest and largest value only.
void inVector(std::array<double, 3> values, bool expected) {
  assertExpected(utilities::equalRealsInVector(3, values, equalRealsMargin), expected,
                 "unexpected solution by check on equal reals in a vector");
}

void TestEqualRealsInVector1() { inVector({-0.5, -0.5, -0.5}, true); }
void TestEqualRealsInVector2() { inVector({-9.9999999e-41, -1.0e-40, -1.0e-40}, true); }
void TestEqualRealsInVector3() { inVector({-9.9999999e-41, -1.0e-40, 0.0}, false); }

void vectors(std::array<double, 3> a, std::array<double, 3> b, bool expected, std::array<bool, 3> expectedFlags) {
  equalRealsState.flags.fill(false);
  const bool result = utilities::equalVectorsWithReals(3, a, b, equalRealsMargin, equalRealsState.flags);
  assertExpected(result, expected, "unexpected solution by check on equal vectors");
  assertExpected(equalRealsState.flags[0], expectedFlags[0], "unexpected solution for first elements");
  assertExpected(equalRealsState.flags[1], expectedFlags[1], "unexpected solution for second elements");
  assertExpected(equalRealsState.flags[2], expectedFlags[2], "unexpected solution for third elements");
}

void TestEqualVectorsWithReals1() { vectors({0.4, 0.5, 0.6}, {0.4, 0.5, 0.6}, true, {true, true, true}); }
void TestEqualVectorsWithReals2() { vectors({0.0, 0.0, 0.5}, {0.0, 0.0, 0.5}, true, {true, true, true}); }
void TestEqualVectorsWithReals3() { vectors({0.0, 0.0, 0.0}, {0.0, 0.0, 1.0e-40}, false, {true, true, false}); }
void TestEqualVectorsWithReals4() { vectors({0.6, 0.4, 0.5}, {0.4, 0.5, 0.6}, false, {false, false, false}); }

// A table of `rows` rows from its values listed column by column.
platform::Matrix<double> table(std::ptrdiff_t rows, std::ptrdiff_t columns, std::initializer_list<double> values) {
  platform::Matrix<double> result(rows, columns);
  auto value = values.begin();
  for (std::ptrdiff_t j = 1; j <= columns; ++j) {
    for (std::ptrdiff_t i = 1; i <= rows; ++i) result(i, j) = *value++;
  }
  return result;
}

void tables(const platform::Matrix<double>& first, const platform::Matrix<double>& second, bool expected) {
  assertExpected(utilities::equalTablesWithReals(first, second, equalRealsMargin), expected,
                 "unexpected solution by check on equal tables");
}

// Tables of different shape are unequal before any element is compared: rows differ in test 1,
// columns in test 2.
void testEqualTablesWithReals1() { tables(table(2, 2, {3, 4, 5, 6}), table(2, 1, {3, 4}), false); }
void testEqualTablesWithReals2() { tables(table(2, 2, {3, 4, 5, 6}), table(1, 2, {3, 4}), false); }
void testEqualTablesWithReals3() {
  tables(table(3, 2, {3, 4, 5, 6, 7, 8}), table(3, 2, {3, 4, 5, 6, 7.1, 8}), false);
}
void testEqualTablesWithReals4() {
  tables(table(3, 2, {3, 4, 5, 6, 7, 8}), table(3, 2, {3, 4, 5, 6, 7, 8}), true);
}

// Each setter's value must be a NaN by the platform's own test of its precision.
void testSetToNaN() {
  float single = 0.0f;
  double real = 0.0;
  __float128 quad = 0;
  utilities::setToNaNSingle(single);
  utilities::setToNaNDouble(real);
  utilities::setToNaNQuad(quad);
  framework::assert_true(std::isnan(single), "set NaN for single precision failed");
  framework::assert_true(std::isnan(real), "set NaN for double precision failed");
  framework::assert_true(isnanq(quad) != 0, "set NaN for quad precision failed");
}

} // namespace

void allEqualRealsTests() {
  using framework::run_test;
  run_test(TestEqualRealsRelative1, "TestEqualRealsRelative1 from module equalRealsTests", 1);
  run_test(TestEqualRealsRelative2, "TestEqualRealsRelative2 from module equalRealsTests", 1);
  run_test(TestEqualRealsRelative3, "TestEqualRealsRelative3 from module equalRealsTests", 1);
  run_test(TestEqualRealsRelative4, "TestEqualRealsRelative4 from module equalRealsTests", 1);
  run_test(TestEqualRealsRelative5, "TestEqualRealsRelative5 from module equalRealsTests", 1);
  run_test(TestEqualRealsRelative6, "TestEqualRealsRelative6 from module equalRealsTests", 1);
  run_test(TestEqualRealsRelative7, "TestEqualRealsRelative7 from module equalRealsTests", 1);
  run_test(TestEqualRealsAbsolute1, "TestEqualRealsAbsolute1 from module equalRealsTests", 1);
  run_test(TestEqualRealsAbsolute2, "TestEqualRealsAbsolute2 from module equalRealsTests", 1);
  run_test(TestEqualRealsAbsolute3, "TestEqualRealsAbsolute3 from module equalRealsTests", 1);
  run_test(TestEqualRealsAbsolute4, "TestEqualRealsAbsolute4 from module equalRealsTests", 1);
  run_test(TestEqualRealsAbsolute5, "TestEqualRealsAbsolute5 from module equalRealsTests", 1);
  run_test(TestEqualRealsAbsolute6, "TestEqualRealsAbsolute6 from module equalRealsTests", 1);
  run_test(TestEqualRealsAbsolute7, "TestEqualRealsAbsolute7 from module equalRealsTests", 1);
  run_test(TestEqualRealsAbsolute8, "TestEqualRealsAbsolute8 from module equalRealsTests", 1);
  run_test(TestEqualRealsInVector1, "TestEqualRealsInVector1 from module equalRealsTests", 1);
  run_test(TestEqualRealsInVector2, "TestEqualRealsInVector2 from module equalRealsTests", 1);
  run_test(TestEqualRealsInVector3, "TestEqualRealsInVector3 from module equalRealsTests", 1);
  run_test(TestEqualVectorsWithReals1, "TestEqualVectorsWithReals1 from module equalRealsTests", 1);
  run_test(TestEqualVectorsWithReals2, "TestEqualVectorsWithReals2 from module equalRealsTests", 1);
  run_test(TestEqualVectorsWithReals3, "TestEqualVectorsWithReals3 from module equalRealsTests", 1);
  run_test(TestEqualVectorsWithReals4, "TestEqualVectorsWithReals4 from module equalRealsTests", 1);
  run_test(testEqualTablesWithReals1, "testEqualTablesWithReals1 from module equalRealsTests", 1);
  run_test(testEqualTablesWithReals2, "testEqualTablesWithReals2 from module equalRealsTests", 1);
  run_test(testEqualTablesWithReals3, "testEqualTablesWithReals3 from module equalRealsTests", 1);
  run_test(testEqualTablesWithReals4, "testEqualTablesWithReals4 from module equalRealsTests", 1);
  run_test(testSetToNaN, "testSetToNaN from module precision", 1);
}

} // namespace suites_core
