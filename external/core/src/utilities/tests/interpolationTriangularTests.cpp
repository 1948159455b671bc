#include "utilities/interpolationTriangular.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace utilities;

namespace {
struct Point {
  double x, y, z;
};

double onPlane(const Point& p1, const Point& p2, const Point& p3, double x, double y, int& errorCode,
               std::string& message) {
  return triangularInterpolation(p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, p3.x, p3.y, p3.z, x, y, errorCode, message);
}
} // namespace

TEST(InterpolationTriangular, ValuesOnThePlaneThroughThreePoints) {
  struct Case {
    Point p1, p2, p3;
    double x, y, expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, {6, 0, 0}, {3, 4, 1}, 3, 2, 0.5},
      {{100000, 400000, 3}, {160000, 400000, 3}, {130000, 440000, 4}, 130000, 420000, 3.5},
      {{100000, 400000, 3}, {160000, 400000, 3}, {130000, 440000, 4}, 130000, 440000, 4.0},  // a corner
      {{130000, 400000, 3}, {100000, 440000, 4}, {160000, 440000, 4}, 130000, 420000, 3.5},
      {{100000, 400000, 3}, {160000, 400000, 4}, {100000, 460000, 5}, 130000, 430000, 4.5},
      {{100000, 400000, -3}, {160000, 400000, -4}, {100000, 460000, -5}, 115000, 415000, -3.75},
      {{100000, 400000, 3}, {160000, 400000, 4}, {100000, 460000, 5}, 160000, 460000, 6.0},  // outside
      {{100000, 400000, 3}, {160000, 400000, 4}, {100000, 430000, 5}, 160000, 430000, 6.0},
      // z = 1 + x + 2 y, inside and far outside the triangle
      {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, 0.25, 0.25, 1.75},
      {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, -3, 10, 18},
  };
  for (const auto& c : cases) {
    int errorCode = -1;
    std::string message = "untouched";
    // Coordinates of 1e5 with heights of a few units: the coefficients are quotients of products
    // of up to 1e11, and the value is a sum of terms larger than itself, so the last few digits
    // may go (6.0000000000000036 for case 8): a relative margin of 1e-13.
    EXPECT_NEAR(onPlane(c.p1, c.p2, c.p3, c.x, c.y, errorCode, message), c.expected, 1e-13 * std::fabs(c.expected))
        << c.x << ", " << c.y;
    EXPECT_EQ(errorCode, 0);
    EXPECT_EQ(message, "untouched");
  }
}

TEST(InterpolationTriangular, DegenerateTrianglesGiveNaN) {
  const std::string same = "triangularInterpolation: two input locations are exactly the same. That's not allowed";
  const std::string line = "triangularInterpolation: the three input locations are on a line. That's not allowed";
  struct Case {
    Point p1, p2, p3;
    std::string message;
  };
  const Case cases[] = {
      {{0, 0, 1}, {0.005, 0.009, 2}, {5, 1, 3}, same},   // 1 and 2 within 0.01
      {{0, 0, 1}, {5, 1, 2}, {0.01, -0.01, 3}, same},    // 1 and 3, exactly 0.01 apart
      {{5, 1, 1}, {0, 0, 2}, {0, 0, 3}, same},           // 2 and 3
      {{0, 0, 1}, {0.004, 50, 2}, {-0.005, 900, 3}, line},  // x within 0.01, y far apart
      {{0, 7, 1}, {40, 7.005, 2}, {-30, 6.995, 3}, line},   // y within 0.01
      {{0, 0, 1}, {1, 1, 2}, {2, 2, 3}, line},              // slopes and intercepts agree
      {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, line},              // every check fails: the last message stays
  };
  for (const auto& c : cases) {
    int errorCode = 0;
    std::string message;
    EXPECT_TRUE(std::isnan(onPlane(c.p1, c.p2, c.p3, 1, 1, errorCode, message)));
    EXPECT_EQ(errorCode, 1);
    EXPECT_EQ(message, c.message);
  }
}

TEST(InterpolationTriangular, NearlyCollinearPointsAreRejectedBeforeDividingByZero) {
  // Slopes 1 and 1.000001 and intercepts within 0.01: on a line by the margin, although the
  // auxiliary determinant is not exactly 0.
  int errorCode = 0;
  std::string message;
  EXPECT_TRUE(std::isnan(onPlane({0, 0, 1}, {1, 1, 2}, {2, 2.000001, 3}, 1, 1, errorCode, message)));
  EXPECT_EQ(errorCode, 1);
}

TEST(InterpolationTriangular, WeightedValuesAndDirections) {
  struct Case {
    double a, b, w;
    int mode;
    double expected;
  };
  const Case cases[] = {
      {2.0, 4.0, 0.25, weightedValues, 3.5},
      {2.0, 4.0, 1.5, weightedValues, 1.0},    // not limited: extrapolates
      {2.0, 4.0, -1.0, weightedValues, 6.0},
      {350.0, 10.0, 0.5, weightedDirections, 0.0},
      {10.0, 350.0, 0.25, weightedDirections, 355.0},
      {10.0, 350.0, 0.75, weightedDirections, 5.0},
      {10.0, 50.0, 0.25, weightedDirections, 40.0},
      {50.0, 10.0, 0.25, weightedDirections, 20.0},  // w stays the weight of a when b < a
      {10.0, 50.0, 1.5, weightedDirections, 10.0},   // a weight of 1.5 counts as 1
      {10.0, 50.0, -0.5, weightedDirections, 50.0},
      {0.0, 360.0, 0.5, weightedDirections, 0.0},
      {90.0, 270.0, 0.5, weightedDirections, 180.0},  // exactly 180 apart: no wrap
      {2.0, 4.0, 0.5, 2, 0.0},                        // unknown mode
      {2.0, 4.0, 0.5, -1, 0.0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(weightedInterpolation(c.a, c.b, c.w, c.mode), c.expected, 1e-12)
        << c.a << ", " << c.b << ", w " << c.w << ", mode " << c.mode;
}
