#include "utilities/interpolationTriangular.h"

#include "utilities/equalReals.h"
#include "utilities/precision.h"

#include <algorithm>
#include <cmath>

namespace utilities {

namespace {
constexpr double locationMargin = 0.01;  // absolute, in the units of the coordinates

void fail(int& errorCode, std::string& message, const char* text) {
  errorCode = 1;
  message = text;
}

constexpr const char* sameLocations =
    "triangularInterpolation: two input locations are exactly the same. That's not allowed";
constexpr const char* onALine = "triangularInterpolation: the three input locations are on a line. That's not allowed";
constexpr const char* zeroDeterminant =
    "triangularInterpolation: auxiliary parameter is equal to zero. That's not allowed";
} // namespace

// Checks, each with the absolute margin 0.01; a later failing check replaces the message of an
// earlier one:
// 1. two of the three locations coincide (in x and in y);
// 2. the three x agree, or the three y agree;
// only when these pass:
// 3. the slopes s1 = (y1 - y2) / (x1 - x2) and s2 = (y3 - y2) / (x3 - x2) agree, and so do the
//    intercepts c1 = y1 - x1 s1 and c2 = y3 - s1 x3 (point 3 with the first slope);
// 4. D = -(y3 - y2) x1 - (y1 - y3) x2 + (y1 - y2) x3 is zero (relative test with 0).
// 5. Then z = A x + B y + C with
//    A = (-(y3 - y2) z1 - (y1 - y3) z2 + (y1 - y2) z3) / D,
//    B = ((z2 - z3) x1 - (z1 - z3) x2 + (z1 - z2) x3) / D,
//    C = ((y2 z3 - y3 z2) x1 - (z3 y1 - y3 z1) x2 + (z2 y1 - y2 z1) x3) / D,
//    each in the order of operations written here.
double triangularInterpolation(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
                               double z3, double x, double y, int& errorCode, std::string& message) {
  const auto near = [](double a, double b) { return equalRealsAbsolute(a, b, locationMargin); };
  errorCode = 0;
  if (near(x1, x2) && near(y1, y2)) fail(errorCode, message, sameLocations);
  if (near(x1, x3) && near(y1, y3)) fail(errorCode, message, sameLocations);
  if (near(x2, x3) && near(y2, y3)) fail(errorCode, message, sameLocations);
  if (near(x1, x2) && near(x1, x3)) fail(errorCode, message, onALine);
  if (near(y1, y2) && near(y1, y3)) fail(errorCode, message, onALine);

  double d = 0.0;
  if (errorCode == 0) {
    const double s1 = (y1 - y2) / (x1 - x2);
    const double c1 = y1 - x1 * s1;
    const double s2 = (y3 - y2) / (x3 - x2);
    const double c2 = y3 - s1 * x3;
    if (near(s1, s2) && near(c1, c2)) fail(errorCode, message, onALine);
  }
  if (errorCode == 0) {
    d = -(y3 - y2) * x1 - (y1 - y3) * x2 + (y1 - y2) * x3;
    if (equalRealsRelative(d, 0.0, locationMargin)) fail(errorCode, message, zeroDeterminant);
  }
  if (errorCode != 0) {
    double nan = 0.0;
    setToNaNDouble(nan);
    return nan;
  }
  const double a = (-(y3 - y2) * z1 - (y1 - y3) * z2 + (y1 - y2) * z3) / d;
  const double b = ((z2 - z3) * x1 - (z1 - z3) * x2 + (z1 - z2) * x3) / d;
  const double c = ((y2 * z3 - y3 * z2) * x1 - (z3 * y1 - y3 * z1) * x2 + (z2 * y1 - y2 * z1) * x3) / d;
  return a * x + b * y + c;
}

// Mode 1: w limited to [0, 1]; lo and hi the smaller and larger of a and b, and w turned into
// 1 - w when b < a, so that it stays the weight of a. d = (1 - w) (hi - lo), plus w * 360 when
// hi - lo > 180 (the shorter arc, through 360); r = lo + d, returned as r - floor(r / 360) * 360.
double weightedInterpolation(double a, double b, double w, int mode) {
  if (mode == weightedValues) return w * a + (1.0 - w) * b;
  if (mode != weightedDirections) return 0.0;
  double weight = std::min(std::max(w, 0.0), 1.0);
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  if (b < a) weight = 1.0 - weight;
  double d = (1.0 - weight) * (hi - lo);
  if (hi - lo > 180.0) d = d + weight * 360.0;
  const double r = lo + d;
  return r - std::floor(r / 360.0) * 360.0;
}

} // namespace utilities
