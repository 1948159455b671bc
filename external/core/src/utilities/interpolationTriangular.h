#pragma once
// The value at a point on the plane through three points, and the weighting of two values or of
// two directions. Failures are reported through an error code (0 success, 1 failure) and a
// message text, filled only on failure; nothing is logged, nothing stops the program, and no
// state is kept.

#include <string>

namespace utilities {

// The value at (x, y) on the plane through (x1, y1, z1), (x2, y2, z2) and (x3, y3, z3), also
// outside the triangle. Two locations within 0.01 of each other, or three on a line: error, NaN.
double triangularInterpolation(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
                               double z3, double x, double y, int& errorCode, std::string& message);

// Modes of weightedInterpolation.
constexpr int weightedValues = 0;      // w * a + (1 - w) * b, w not limited
constexpr int weightedDirections = 1;  // directions in degrees along the shorter arc, w limited to [0, 1]

// The weighted value of a and b, w being the weight of a; any other mode gives 0.
double weightedInterpolation(double a, double b, double w, int mode);

} // namespace utilities
