/*
 * Checks the tolerance-based comparisons of doubles, quads, vectors and tables, and the bit
 * patterns written by the NaN setters. Most tests run a local table of inputs and expected answers
 * through the function concerned, so a new case is usually one more row. The pair tests fix the
 * basic rule, and the vector and table tests then add counts, per-element flags and shapes to it.
 * Several checks start their outputs at a wrong value, so that a function which writes nothing
 * fails.
 */
#include "utilities/equalReals.h"
#include "utilities/precision.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace utilities;

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// The two booleans are the expected answers of the relative and the absolute test for the same
// pair and margin. They differ where the values are small: 0 and 1e-40 are 1e-40 apart, which
// passes an absolute margin of 1e-6 but not a relative one of 1e-6 * 0.5e-40.
struct PairCase {
  double a, b, tolerance;
  bool relative, absolute;
};
} // namespace

TEST(EqualReals, PairsRelativeAndAbsolute) {
  const PairCase cases[] = {
      {0.5, 0.5, 1e-6, true, true},
      {0.5, 0.49999, 1e-6, false, false},
      {0.0, 0.0, 0.0, true, true},           // two zeros are equal even with no margin
      {0.0, 1e-40, 1e-6, false, true},       // zero is relatively equal to nothing else
      {-9.99999e-41, -1e-40, 1e-6, false, true},  // subnormals are compared relatively
      {-9.9999999e-41, -1e-40, 1e-6, true, true},
      {1.0, 1.0001, 1e-4, true, true},       // 1e-4 against 2.0001 * 1e-4 * 0.5
      {1.0, 1.0001, 1e-5, false, false},
      {1.234567, 1.23456, 1e-6, false, false},
      {0.25, 0.75, 0.5, false, true},        // a difference exactly equal to the margin passes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equalRealsRelative(c.a, c.b, c.tolerance), c.relative) << c.a << " vs " << c.b;
    // Swapping the arguments must not change the answer, which holds because the relative margin
    // is scaled by the mean of both values rather than by one of them.
    EXPECT_EQ(equalRealsRelative(c.b, c.a, c.tolerance), c.relative) << "symmetric: " << c.a << " vs " << c.b;
    EXPECT_EQ(equalRealsAbsolute(c.a, c.b, c.tolerance), c.absolute) << c.a << " vs " << c.b;
    // The doubles are widened to quad here, so both precisions have to agree on every row,
    // including those close to the margin.
    EXPECT_EQ(equalRealsRelativeQuad(c.a, c.b, c.tolerance), c.relative) << c.a << " vs " << c.b;
  }
}

// In double precision 1 + 1e-20 is just 1, so an implementation that narrowed its arguments would
// call the pair equal for both margins. The first expectation catches that; the second shows that
// the margin still works at this scale.
TEST(EqualReals, QuadPrecisionSeesDifferencesBelowDoubleResolution) {
  const __float128 one = 1;
  const __float128 tiny = static_cast<__float128>(1e-20);
  EXPECT_FALSE(equalRealsRelativeQuad(one, one + tiny, static_cast<__float128>(1e-21)));
  EXPECT_TRUE(equalRealsRelativeQuad(one, one + tiny, static_cast<__float128>(1e-19)));
}

TEST(EqualReals, NaNAndInfinityAreNeverEqualToAFiniteValue) {
  // The infinite margin is the hardest one: a difference of infinity is not greater than an
  // infinite allowance, so a plain "difference <= margin" would accept it.
  for (double tolerance : {0.0, 1e-6, 1.0, inf}) {
    EXPECT_FALSE(equalRealsRelative(notANumber, notANumber, tolerance));
    EXPECT_FALSE(equalRealsRelative(notANumber, 1.0, tolerance));
    EXPECT_FALSE(equalRealsAbsolute(notANumber, 1.0, tolerance));
    EXPECT_FALSE(equalRealsAbsolute(1.0, notANumber, tolerance));
    // The bare formula would call these equal, its right-hand side being infinite as well.
    EXPECT_FALSE(equalRealsRelative(inf, 1.0, tolerance));
    EXPECT_FALSE(equalRealsRelative(-1.0, -inf, tolerance));
    EXPECT_FALSE(equalRealsRelativeQuad(static_cast<__float128>(inf), 1, static_cast<__float128>(tolerance)));
  }
}

TEST(EqualReals, InVectorComparesSmallestWithLargest) {
  struct Case {
    std::vector<double> values;
    // The count is passed apart from the vector and may be smaller or larger than its size. In {2,
    // 1, 2} a count of 1 sees only the 2, while a count of 2 compares 1 with 2 and fails.
    int n;
    double tolerance;
    bool expected;
  };
  const Case cases[] = {
      {{-0.5, -0.5, -0.5}, 3, 1e-6, true},
      {{-9.9999999e-41, -1e-40, -1e-40}, 3, 1e-6, true},
      {{-9.9999999e-41, -1e-40, 0.0}, 3, 1e-6, false},  // the largest is 0
      {{2.0, 1.0, 2.0}, 1, 1e-6, true},                 // only the first n count
      {{2.0, 1.0, 2.0}, 2, 1e-6, false},
      {{}, 0, 1e-6, true},                              // largest double against its negative
      {{}, 0, 0.0, false},
      {{1.0, notANumber, 1.0}, 3, 1e-6, false},
      {{notANumber, notANumber}, 2, 1e-6, false},
      {{1.0, 1.0}, 3, 1e-6, false},                     // fewer values than n
  };
  for (const auto& c : cases)
    EXPECT_EQ(equalRealsInVector(c.n, c.values, c.tolerance), c.expected)
        << "n = " << c.n << ", tolerance " << c.tolerance;
}

TEST(EqualReals, VectorsGiveOneFlagPerElement) {
  struct Case {
    std::vector<double> a, b;
    bool result;
    std::vector<bool> flags;
  };
  const Case cases[] = {
      {{0.4, 0.5, 0.6}, {0.4, 0.5, 0.6}, true, {true, true, true}},
      {{0.0, 0.0, 0.5}, {0.0, 0.0, 0.5}, true, {true, true, true}},
      {{0.0, 0.0, 0.0}, {0.0, 0.0, 1e-40}, false, {true, true, false}},
      {{0.6, 0.4, 0.5}, {0.4, 0.5, 0.6}, false, {false, false, false}},
      {{1.0, notANumber, 1.0}, {1.0, notANumber, 1.0}, false, {true, false, true}},
  };
  for (const auto& c : cases) {
    // Each flag starts as the opposite of what is expected, so an element that the function skips
    // shows up as a failure. A mismatch must therefore not end the loop over the elements early.
    bool flags[3] = {!c.flags[0], !c.flags[1], !c.flags[2]};
    EXPECT_EQ(equalVectorsWithReals(3, c.a, c.b, 1e-6, flags), c.result);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(flags[i], c.flags[i]) << "element " << i + 1;
  }
}

// The vectors differ in both elements, so a true result can only come from the count. One flag
// starts false and the other true, because overwriting both with the same constant would otherwise
// go unnoticed.
TEST(EqualReals, CountBelowOneIsEqualAndLeavesFlagsAlone) {
  bool flags[2] = {false, true};
  const std::vector<double> a{1.0, 2.0}, b{3.0, 4.0};
  const std::vector<int> ia{1, 2}, ib{3, 4};
  for (int n : {0, -1}) {
    EXPECT_TRUE(equalVectorsWithReals(n, a, b, 1e-6, flags));
    EXPECT_TRUE(equalVectorsWithRealsScaled(n, a, b, 1e-6, flags));
    EXPECT_TRUE(equalIntegerVectors(n, ia, ib, flags));
  }
  EXPECT_FALSE(flags[0]);
  EXPECT_TRUE(flags[1]);
}

TEST(EqualReals, CountBeyondTheVectorsIsNotEqual) {
  bool flags[3] = {};
  const std::vector<double> a{1.0, 2.0};
  const std::vector<int> ia{1, 2};
  // The same vector is passed twice, so nothing but the count of 3 against a size of 2 can make
  // the answer false.
  EXPECT_FALSE(equalVectorsWithReals(3, a, a, 1e-6, flags));
  EXPECT_FALSE(equalVectorsWithRealsScaled(3, a, a, 1e-6, flags));
  EXPECT_FALSE(equalIntegerVectors(3, ia, ia, flags));
}

TEST(EqualReals, IntegerVectorsCompareExactly) {
  const std::vector<int> a{8, 9, 10, 3}, b{8, 9, 11, 3};
  bool flags[4] = {};
  EXPECT_FALSE(equalIntegerVectors(4, a, b, flags));
  EXPECT_TRUE(flags[0] && flags[1] && !flags[2] && flags[3]);
  // Only the third elements differ (10 and 11), so limiting the count to 2 turns the result into
  // true.
  EXPECT_TRUE(equalIntegerVectors(2, a, b, flags));
}

TEST(EqualReals, ScaledTestActsLikeAnAbsoluteMarginOfTheOrderOfTheValue) {
  // The margin 1e-6 of element i is divided by 10^k, k = nint(log10|a(i)|): for a value of about
  // 1000 the allowed difference is then about 1e-6, not 1e-3.
  struct Case {
    double a, b;
    bool expected;
  };
  // For a = 5 the margin becomes 1e-7 and the allowed difference about 5e-7, so the actual 7.5e-7
  // fails. For a = 0.2 the margin becomes 1e-5 and the allowed difference about 2e-6, so 1.5e-6
  // passes. Rounding the logarithm to a whole number causes these jumps.
  const Case cases[] = {
      {1000.0, 1000.0 + 0.9e-6, true},
      {1000.0, 1000.0 + 1.5e-6, false},  // the plain relative test would accept 1e-3
      {0.001, 0.001 + 0.9e-6, true},     // and here would reject anything above 1e-9
      {0.001, 0.001 + 1.5e-6, false},
      {0.0, 1e-40, false},               // a(i) = 0: the margin is kept, zero equals only zero
      {0.0, 0.0, true},
      {5.0, 5.0 * (1 + 1.5e-7), false},  // log10 5 = 0.7 rounds to 1: margin 1e-7
      {0.2, 0.2 + 1.5e-6, true},         // log10 0.2 = -0.7 rounds to -1: margin 1e-5
      {inf, 1.0, false},
      {notANumber, notANumber, false},
  };
  for (const auto& c : cases) {
    bool flag = !c.expected;
    const double a[] = {c.a}, b[] = {c.b};
    EXPECT_EQ(equalVectorsWithRealsScaled(1, a, b, 1e-6, std::span<bool>(&flag, 1)), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(flag, c.expected);
  }
}

TEST(EqualReals, TablesOfDifferentShapeAreUnequal) {
  auto table = [](int rows, int columns, std::vector<double> byColumn) {
    platform::Matrix<double> m(rows, columns);
    // This replaces the whole storage of the matrix, so the list must hold exactly rows * columns
    // values.
    m.values() = std::move(byColumn);
    return m;
  };
  const auto t22 = table(2, 2, {3, 4, 5, 6});
  EXPECT_FALSE(equalTablesWithReals(t22, table(2, 1, {3, 4}), 1e-6));
  EXPECT_FALSE(equalTablesWithReals(t22, table(1, 2, {3, 4}), 1e-6));
  // Both tables hold six ones, so only the shape can tell them apart; comparing the stored values
  // alone would call them equal.
  EXPECT_FALSE(equalTablesWithReals(table(3, 2, {1, 1, 1, 1, 1, 1}), table(2, 3, {1, 1, 1, 1, 1, 1}), 1e-6));
  const auto t32 = table(3, 2, {3, 4, 5, 6, 7, 8});
  EXPECT_FALSE(equalTablesWithReals(t32, table(3, 2, {3, 4, 5, 6, 7.1, 8}), 1e-6));
  EXPECT_TRUE(equalTablesWithReals(t32, table(3, 2, {3, 4, 5, 6, 7, 8}), 1e-6));
  EXPECT_TRUE(equalTablesWithReals(table(0, 2, {}), table(0, 2, {}), 1e-6));
  // Without any elements the shapes still count: 0 by 2 equals 0 by 2, but not 0 by 3.
  EXPECT_FALSE(equalTablesWithReals(table(0, 2, {}), table(0, 3, {}), 1e-6));
  EXPECT_FALSE(equalTablesWithReals(table(1, 1, {notANumber}), table(1, 1, {notANumber}), 1e-6));
}

TEST(Precision, SettersWriteTheFixedNaNPatterns) {
  float single = 1.0f;
  double dbl = 1.0;
  __float128 quad = 1;
  setToNaNSingle(single);
  setToNaNDouble(dbl);
  setToNaNQuad(quad);
  EXPECT_TRUE(std::isnan(single));
  EXPECT_TRUE(std::isnan(dbl));
  EXPECT_TRUE(quad != quad) << "a NaN is unequal to itself";
  // Any NaN would satisfy the checks above, so the exact bits are compared as well: sign bit set,
  // exponent all ones and only the top fraction bit set.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(single), 0xFFC00000u);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(dbl), 0xFFF8000000000000u);
  std::uint64_t halves[2] = {1, 1};
  // The quad is copied into two 64-bit halves that start at 1, so the zero expected in the first
  // half must really come from the copy. The order of the halves, low one first, is that of a
  // little-endian machine.
  std::memcpy(halves, &quad, sizeof quad);
  EXPECT_EQ(halves[0], 0u);
  EXPECT_EQ(halves[1], 0xFFFF800000000000u);
}
