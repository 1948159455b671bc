#include "utilities/vectorUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace utilities;

namespace {

using Routine = double (*)(std::span<const double>, std::span<const double>, double, int&, std::string&);

// Ten unsorted points and thirteen interpolation points, two of them beyond the table.
const std::vector<double> tableX{6.6, 3.42, 2.9, 3.41, 5.34, 7.27, 3.09, 8.38, 5.68, 3.7};
const std::vector<double> tableY{0.73509518924197, 0.03056941502105, 0.01817414536944, 0.0302652442594,
                                 0.2085127102891,  1.4365504530366,  0.02197707797576, 4.35900892620199,
                                 0.29294942992255, 0.04044730436007};
const double points[13] = {2.9, 3.4, 3.9, 4.4, 4.9, 5.34, 5.9, 6.4, 6.9, 7.4, 8.38, 2.0, 9.0};

struct InterpolationCase {
  const char* name;
  Routine routine;
  double expected[13];
};

// Reference values of the system's own verification tables (given with 14 decimals).
const InterpolationCase referenceCases[] = {
    {"loglinearInterpolate", loglinearInterpolate,
     {0.01817414536944, 0.03001822898834, 0.06456222194442, 0.11981920679892, 0.16912240823821, 0.2085127102891,
      0.40487462648584, 0.64446301550786, 1.05758981755687, 1.80108146118623, 4.35900892620199, -0.00409221586013,
      5.82704292272441}},
    {"linearInterpolation", linearInterpolation,
     {0.01817414536944, 0.03000623906304, 0.06094308557092, 0.11218253859807, 0.16342199162521, 0.2085127102891,
      0.39867993758589, 0.63897654591166, 1.04917963571718, 1.77882036430823, 4.35900892620199, 0.00016025407635,
      5.99137311842049}},
    {"linearInterpolationCyclic", linearInterpolationCyclic,
     {0.01817414536944, 0.03000623906304, 0.06094308557092, 0.11218253859807, 0.16342199162521, 0.2085127102891,
      0.39867993758589, 0.63897654591166, 1.04917963571718, 1.77882036430823, 4.35900892620199, -0.69473676424367,
      4.85012527856286}},
    {"loglinearInterpolateCyclic", loglinearInterpolateCyclic,
     {0.01817414536944, 0.03001822898834, 0.06456222194442, 0.11981920679892, 0.16912240823821, 0.2085127102891,
      0.40487462648584, 0.64446301550786, 1.05758981755687, 1.80108146118623, 4.35900892620199, -1.50179540805365,
      4.65099220298776}},
};

bool isCyclic(Routine r) { return r == linearInterpolationCyclic || r == loglinearInterpolateCyclic; }

} // namespace

// Inside the table every value agrees to the 14 decimals given (margin 2e-14 absolute: the
// rounding of the last decimal plus a few ulps of arithmetic). The cyclic values beyond the table
// (points 2.0 and 9.0) are the line through (8.38, 4.35900892620199) and (2.9, 0.01817414536944):
// worked out by hand that line gives -0.6947366763001 at 2.0, while the reference table has
// -0.69473676424367, 1.3e-7 relative apart (the others up to 1.2e-7). These four are therefore
// held to a relative 2e-7, and checked against the exact line below.
TEST(VectorUtilities, InterpolationsMatchTheReferenceTable) {
  for (const auto& c : referenceCases) {
    for (int i = 0; i < 13; ++i) {
      int errorCode = -1;
      std::string message = "untouched";
      const double result = c.routine(tableX, tableY, points[i], errorCode, message);
      EXPECT_EQ(errorCode, 0) << c.name;
      EXPECT_EQ(message, "untouched") << c.name;
      const bool beyond = points[i] < 2.9 || points[i] > 8.38;
      if (isCyclic(c.routine) && beyond)
        EXPECT_NEAR(result, c.expected[i], 2e-7 * std::fabs(c.expected[i])) << c.name << " at " << points[i];
      else
        EXPECT_NEAR(result, c.expected[i], 2e-14) << c.name << " at " << points[i];
    }
  }
}

TEST(VectorUtilities, CyclicRoutinesExtendTheLineThroughBothEnds) {
  const double yLargest = 4.35900892620199, ySmallest = 0.01817414536944;
  for (double xx : {2.0, 9.0, 8.38, 1.0e3}) {
    int errorCode = -1;
    std::string message;
    const double linear = linearInterpolationCyclic(tableX, tableY, xx, errorCode, message);
    EXPECT_NEAR(linear, linearInterpolationTwoPoints(8.38, 2.9, yLargest, ySmallest, xx), 1e-14 * (1 + std::fabs(linear)));
    const double logLinear = loglinearInterpolateCyclic(tableX, tableY, xx, errorCode, message);
    EXPECT_NEAR(logLinear,
                linearInterpolationTwoPoints(std::log(8.38), std::log(2.9), yLargest, ySmallest, std::log(xx)),
                1e-14 * (1 + std::fabs(logLinear)));
  }
}

TEST(VectorUtilities, TablePointsReturnTheirOwnValue) {
  for (Routine r : {linearInterpolation, loglinearInterpolate, linearInterpolationCyclic, loglinearInterpolateCyclic,
                    logValueInterpolate}) {
    for (std::size_t i = 0; i < tableX.size(); ++i) {
      int errorCode = -1;
      std::string message;
      EXPECT_NEAR(r(tableX, tableY, tableX[i], errorCode, message), tableY[i], 4e-16 * tableY[i]) << tableX[i];
      EXPECT_EQ(errorCode, 0);
    }
  }
}

TEST(VectorUtilities, PlainRoutinesExtendTheEndSegments) {
  // Beyond the largest x: the line through the two largest points; below: the two smallest.
  const std::vector<double> x{3.0, 1.0, 4.0, 2.0}, y{30.0, 10.0, 80.0, 20.0};
  int errorCode = -1;
  std::string message;
  EXPECT_DOUBLE_EQ(linearInterpolation(x, y, 5.0, errorCode, message), 130.0);
  EXPECT_DOUBLE_EQ(linearInterpolation(x, y, 0.0, errorCode, message), 0.0);
  EXPECT_DOUBLE_EQ(linearInterpolation(x, y, 3.5, errorCode, message), 55.0);
  EXPECT_DOUBLE_EQ(linearInterpolationCyclic(x, y, 3.5, errorCode, message), 55.0);
  EXPECT_DOUBLE_EQ(linearInterpolationCyclic(x, y, 5.0, errorCode, message), 103.33333333333333);  // 10 + 70 * 4 / 3
  EXPECT_DOUBLE_EQ(linearInterpolationCyclic(x, y, 0.0, errorCode, message), -13.333333333333332);
  // Log-linear: y linear in ln x is reproduced exactly, inside and beyond the table.
  const std::vector<double> lx{10.0, 1.0, 100.0}, ly{1.0, 0.0, 2.0};
  EXPECT_NEAR(loglinearInterpolate(lx, ly, 1000.0, errorCode, message), 3.0, 1e-15);
  EXPECT_NEAR(loglinearInterpolate(lx, ly, 0.1, errorCode, message), -1.0, 1e-15);
  EXPECT_NEAR(loglinearInterpolate(lx, ly, std::sqrt(10.0), errorCode, message), 0.5, 1e-15);
  EXPECT_EQ(errorCode, 0);
}

TEST(VectorUtilities, OnePointAnswersItsValueEverywhere) {
  const std::vector<double> x{2.5}, y{7.0}, longerY{7.0, 8.0};
  for (Routine r : {linearInterpolation, loglinearInterpolate, linearInterpolationCyclic, loglinearInterpolateCyclic,
                    logValueInterpolate}) {
    for (double xx : {-1.0, 0.0, 2.5, 100.0}) {
      int errorCode = -1;
      std::string message = "untouched";
      EXPECT_EQ(r(x, y, xx, errorCode, message), 7.0);
      EXPECT_EQ(errorCode, 0);
      EXPECT_EQ(message, "untouched");
      EXPECT_EQ(r(x, longerY, xx, errorCode, message), 7.0) << "nothing else is examined";
    }
  }
}

TEST(VectorUtilities, BadTablesGiveTheirMessageAndZero) {
  struct Case {
    Routine routine;
    std::vector<double> x, y;
    double xx;
    const char* message;
  };
  const Case cases[] = {
      {linearInterpolation, {}, {}, 1.0, "linearInterpolation: no data points"},
      {linearInterpolation, {}, {1.0}, 1.0, "linearInterpolation: x- and y-vectors should have the same length!"},
      {linearInterpolation, {1.0, 2.0}, {1.0, 2.0, 3.0}, 1.0,
       "linearInterpolation: x- and y-vectors should have the same length!"},
      {linearInterpolation, {1.0}, {}, 1.0, "linearInterpolation: x- and y-vectors should have the same length!"},
      {linearInterpolationCyclic, {}, {}, 1.0, "linearInterpolationCyclic: no data points"},
      {linearInterpolationCyclic, {1.0, 2.0}, {1.0}, 1.0,
       "linearInterpolationCyclic: x- and y-vectors should have the same length!"},
      {loglinearInterpolate, {}, {}, 1.0, "loglinearInterpolation: no data points"},
      {loglinearInterpolate, {1.0, 2.0}, {1.0}, 1.0,
       "loglinearInterpolation: x- and y-vectors should have the same length!"},
      {loglinearInterpolate, {1.0, -2.0}, {1.0, 2.0}, 1.0,
       "The vector X in function loglinearInterpolate contains non-positive values!"},
      {loglinearInterpolate, {1.0, 2.0}, {1.0, 2.0}, 0.0,
       "Argument xx in function loglinearInterpolate has non-positive value!"},
      {loglinearInterpolate, {1.0, -2.0}, {1.0}, -1.0,  // every check fails: the last message stays
       "Argument xx in function loglinearInterpolate has non-positive value!"},
      {loglinearInterpolateCyclic, {}, {}, 1.0, "loglinearInterpolationCyclic: no data points"},
      {loglinearInterpolateCyclic, {1.0, 2.0}, {1.0}, 1.0,
       "loglinearInterpolationCyclic: x- and y-vectors should have the same length!"},
      {loglinearInterpolateCyclic, {-1.0, 2.0}, {1.0, 2.0}, 1.0,
       "The vector X in function loglinearInterpolateCyclic contains non-positive values!"},
      {loglinearInterpolateCyclic, {1.0, 2.0}, {1.0, 2.0}, -3.0,
       "Argument xx in function loglinearInterpolateCyclic has non-positive value!"},
      {logValueInterpolate, {}, {}, 1.0, "logValueInterpolate: no data points"},
      {logValueInterpolate, {1.0, 2.0}, {1.0}, 1.0,
       "loglinearInterpolation: x- and y-vectors should have the same length!"},
      {logValueInterpolate, {1.0, 2.0}, {1.0, 2.0}, 0.0,
       "Argument xx in function loglinearInterpolate has non-positive value!"},
      {logValueInterpolate, {1.0, 2.0, 3.0}, {1.0, 0.0, 2.0}, 1.5,
       "logValueInterpolate: the values at the interpolation points should be positive!"},
  };
  for (const auto& c : cases) {
    int errorCode = 0;
    std::string message;
    EXPECT_EQ(c.routine(c.x, c.y, c.xx, errorCode, message), 0.0) << c.message;
    EXPECT_EQ(errorCode, 1) << c.message;
    EXPECT_EQ(message, c.message);
  }
}

TEST(VectorUtilities, LogLinearAcceptsAZeroXThatDoesNotBracket) {
  // An x of exactly 0 passes the check; it only matters when it is a bracketing point.
  const std::vector<double> x{0.0, 1.0, 10.0}, y{5.0, 1.0, 2.0};
  int errorCode = -1;
  std::string message;
  EXPECT_NEAR(loglinearInterpolate(x, y, std::sqrt(10.0), errorCode, message), 1.5, 1e-15);
  EXPECT_EQ(errorCode, 0);
}

TEST(VectorUtilities, LogValueInterpolatesTheLogarithmOfTheValues) {
  // ln y linear in x: y = exp(x) is reproduced, also beyond the table; a non-positive value
  // away from the bracketing points does not matter.
  const std::vector<double> x{3.0, 1.0, 2.0, 4.0}, y{std::exp(3.0), std::exp(1.0), std::exp(2.0), -1.0};
  for (double xx : {1.0, 1.5, 2.75, 0.5}) {
    int errorCode = -1;
    std::string message;
    EXPECT_NEAR(logValueInterpolate(x, y, xx, errorCode, message), std::exp(xx), 1e-14 * std::exp(xx)) << xx;
    EXPECT_EQ(errorCode, 0);
  }
}

TEST(VectorUtilities, DirectionsAreInterpolatedThroughSineAndCosine) {
  struct Case {
    double d1, d2, expected;
  };
  const Case cases[] = {
      {330.0, 10.0, 350.0},  // through north, not 170
      {10.0, 330.0, 350.0},
      {0.0, 90.0, 45.0},     // one case per quadrant of the result
      {90.0, 180.0, 135.0},
      {180.0, 270.0, 225.0},
      {270.0, 360.0, 315.0},
      {180.0, 180.0, 180.0},
      {270.0, 270.0, 270.0},
      {90.0, 90.0, 90.0},
      {0.0, 0.0, 0.0},
  };
  const std::vector<double> x{0.0, 1.0};
  for (const auto& c : cases) {
    const std::vector<double> d{c.d1, c.d2};
    int errorCode = -1;
    std::string message;
    const double result = linearInterpolationDirection(x, d, 0.5, errorCode, message);
    EXPECT_NEAR(result, c.expected, 1e-9) << c.d1 << " and " << c.d2;
    EXPECT_EQ(errorCode, 0);
  }
  // The result always lies in [0, 360).
  const std::vector<double> d{300.0, 20.0, 200.0, 100.0}, dx{0.0, 1.0, 2.0, 3.0};
  for (double xx = -2.0; xx <= 5.0; xx += 0.01) {
    int errorCode = -1;
    std::string message;
    const double result = linearInterpolationDirection(dx, d, xx, errorCode, message);
    EXPECT_GE(result, 0.0) << xx;
    EXPECT_LT(result, 360.0) << xx;
  }
}

TEST(VectorUtilities, DirectionFailuresGiveNaN) {
  int errorCode = 0;
  std::string message;
  const std::vector<double> none, x{1.0, 2.0}, oneDirection{10.0}, three{10.0, 20.0, 30.0};
  EXPECT_TRUE(std::isnan(linearInterpolationDirection(none, none, 1.0, errorCode, message)));
  EXPECT_EQ(errorCode, 1);
  EXPECT_EQ(message, "linearInterpolation: no data points");
  errorCode = 0;
  EXPECT_TRUE(std::isnan(linearInterpolationDirection(x, oneDirection, 1.0, errorCode, message)));
  EXPECT_EQ(errorCode, 1);
  EXPECT_EQ(message, "linearInterpolation: x- and y-vectors should have the same length!");
  // More directions than x: the first n are used.
  EXPECT_NEAR(linearInterpolationDirection(x, three, 1.5, errorCode, message), 15.0, 1e-9);
  EXPECT_EQ(errorCode, 0);
}

TEST(VectorUtilities, NormaliseVector) {
  const std::vector<double> v{1.0, -2.0, 4.0, 0.0, -3.0};
  const auto n = normaliseVector(v);
  ASSERT_EQ(n.size(), v.size());
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(n[i], v[i] / std::sqrt(30.0), 1e-16);

  const auto zero = normaliseVector(std::vector<double>(4, 0.0));
  EXPECT_EQ(zero, std::vector<double>(4, 0.5));
  EXPECT_TRUE(normaliseVector(std::vector<double>{}).empty());

  const platform::Array<double> alpha({0.0, 3.0, 4.0}, 0);  // indexed from 0
  const auto unit = normaliseVector(alpha);
  EXPECT_EQ(unit.lower(), 0);
  EXPECT_EQ(unit(1), 0.6);
  EXPECT_EQ(unit(2), 0.8);
}

TEST(VectorUtilities, LinearInterpolationTwoPoints) {
  EXPECT_DOUBLE_EQ(linearInterpolationTwoPoints(1.0, 3.0, 10.0, 20.0, 2.0), 15.0);
  EXPECT_DOUBLE_EQ(linearInterpolationTwoPoints(1.0, 3.0, 10.0, 20.0, 5.0), 30.0);
  EXPECT_DOUBLE_EQ(linearInterpolationTwoPoints(3.0, 1.0, 20.0, 10.0, 0.0), 5.0);
}

TEST(VectorUtilities, SortWithIndex) {
  struct Case {
    std::vector<double> values;
    int n, direction;
    std::vector<double> sorted;
    std::vector<int> index;
  };
  const Case cases[] = {
      {{1, -1, -2, 3, 2, 4, 5, -5, -4, -3}, 10, 1, {-5, -4, -3, -2, -1, 1, 2, 3, 4, 5}, {8, 9, 10, 3, 2, 1, 5, 4, 6, 7}},
      {{1, -1, -2, 3, 2, 4, 5, -5, -4, -3}, 10, -1, {5, 4, 3, 2, 1, -1, -2, -3, -4, -5}, {7, 6, 4, 5, 1, 2, 3, 10, 9, 8}},
      {{1, -1, -2, 3, 2, 4, 5, -5, -4, -3}, 10, 0, {-5, -4, -3, -2, -1, 1, 2, 3, 4, 5}, {8, 9, 10, 3, 2, 1, 5, 4, 6, 7}},
      // Equal values: the earlier remaining one is taken first, then the swaps decide.
      {{2, 1, 2, 1}, 4, -1, {2, 2, 1, 1}, {1, 3, 2, 4}},
      {{2, 1, 2, 1}, 4, 1, {1, 1, 2, 2}, {2, 4, 3, 1}},
      // Only the first n take part.
      {{3, 2, 1}, 2, 1, {2, 3, 1}, {2, 1, 3}},
      {{3, 2, 1}, 1, 1, {3, 2, 1}, {1, 2, 3}},
      {{3, 2, 1}, 0, 1, {3, 2, 1}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    auto values = c.values;
    std::vector<int> index(values.size());
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = static_cast<int>(i + 1);
    sortVectorWithIndex(values, index, c.n, c.direction);
    EXPECT_EQ(values, c.sorted) << "n = " << c.n << ", direction " << c.direction;
    EXPECT_EQ(index, c.index) << "n = " << c.n << ", direction " << c.direction;
  }
}

TEST(VectorUtilities, StepSizes) {
  const std::vector<double> x{0.0, 1.0, 3.0, 6.0};
  const double expected[] = {0.5, 1.5, 2.5, 1.5};
  for (int i = 1; i <= 4; ++i) {
    int errorCode = -1;
    std::string message = "untouched";
    EXPECT_EQ(stepSize(i, x, errorCode, message), expected[i - 1]) << i;
    EXPECT_EQ(errorCode, 0);
    EXPECT_EQ(message, "untouched");
  }
  for (int i : {0, 5, -12}) {
    int errorCode = 0;
    std::string message;
    EXPECT_TRUE(std::isnan(stepSize(i, x, errorCode, message)));
    EXPECT_EQ(errorCode, 1);
    EXPECT_EQ(message, "The index i in the function stepSize isn't an element of the vector x" + std::to_string(i));
  }
  int errorCode = -1;
  std::string message;
  EXPECT_EQ(stepSize(1, std::vector<double>{4.0}, errorCode, message), 0.0) << "a single point spans no interval";
  EXPECT_EQ(errorCode, 0);
}

TEST(VectorUtilities, TrapeziumRule) {
  // The standard normal density from 0 to 16 on 1061 geometrically growing steps.
  std::vector<double> x(1061), f(1061);
  x[0] = 0.0;
  x[1] = 0.0038602937143803733;
  for (std::size_t k = 2; k < x.size(); ++k)
    x[k] = x[k - 1] + 0.0038602937143803733 * std::pow(1.0021766668226224, static_cast<double>(k - 1));
  for (std::size_t k = 0; k < x.size(); ++k) f[k] = std::exp(-x[k] * x[k] / 2.0) / 2.506628274631;
  EXPECT_NEAR(x.back(), 16.0, 1e-9);
  int errorCode = -1;
  std::string message;
  EXPECT_NEAR(trapeziumRule(x, f, errorCode, message), 0.5, 0.5e-5);
  EXPECT_EQ(errorCode, 0);

  // A constant integrates exactly over uneven steps; no points give 0.
  EXPECT_EQ(trapeziumRule(std::vector<double>{0.0, 1.0, 3.0}, std::vector<double>{2.0, 2.0, 2.0}, errorCode, message), 6.0);
  EXPECT_EQ(trapeziumRule(std::vector<double>{}, std::vector<double>{}, errorCode, message), 0.0);
  EXPECT_EQ(errorCode, 0);

  EXPECT_EQ(trapeziumRule(std::vector<double>{0.0, 1.0}, std::vector<double>{1.0}, errorCode, message), 0.0);
  EXPECT_EQ(errorCode, 1);
  EXPECT_EQ(message, "The two vector in the function trapezium rule aren't of the same size0");
}

TEST(VectorUtilities, IntegrationWithExponent) {
  std::vector<double> x(2001), one(2001), identity(2001);
  for (std::size_t k = 0; k < x.size(); ++k) {
    x[k] = 0.01 * static_cast<double>(k);
    one[k] = 1.0;
    identity[k] = x[k];
  }
  int errorCode = -1;
  std::string message;
  // f = 1: every trapezium overestimates the convex exp(-x) and is cut to its exact integral, so
  // the sum telescopes to 1 - exp(-20).
  EXPECT_NEAR(intgrateWithExponentComponent(x, one, errorCode, message), 1.0 - std::exp(-20.0), 1e-14);
  EXPECT_EQ(errorCode, 0);
  // f = exp(-x) (at most 1, as for probabilities): the integral of exp(-2x) from 0 to 20 is 0.5 to
  // 1e-17; trapeziums of width h = 0.01 add h^2 / 12 * (g'(20) - g'(0)) = h^2 / 6 (g = exp(-2x)),
  // the next term of the error being about 1e-10.
  std::vector<double> decaying(x.size());
  for (std::size_t k = 0; k < x.size(); ++k) decaying[k] = std::exp(-x[k]);
  EXPECT_NEAR(intgrateWithExponentComponent(x, decaying, errorCode, message), 0.5 + 1e-4 / 6.0, 1e-9);
  // f = x exceeds 1 beyond x = 1, where every term is cut to the integral of exp(-x): the sum is
  // the integral of x exp(-x) up to 1 plus that of exp(-x) from 1 on, 1 - 1/e - exp(-20).
  EXPECT_NEAR(intgrateWithExponentComponent(x, identity, errorCode, message), 1.0 - std::exp(-1.0) - std::exp(-20.0),
              3e-5);
  EXPECT_EQ(intgrateWithExponentComponent(std::vector<double>{1.0}, std::vector<double>{1.0}, errorCode, message), 0.0);

  EXPECT_EQ(intgrateWithExponentComponent(x, std::vector<double>{1.0}, errorCode, message), 0.0);
  EXPECT_EQ(errorCode, 1);
  EXPECT_EQ(message, "The two vector in the function intgrateWithExponentComponent aren't of the same size0");
}
