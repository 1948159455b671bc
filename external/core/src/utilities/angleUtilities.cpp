#include "utilities/angleUtilities.h"

#include "utilities/precision.h"

#include <cmath>

namespace utilities {

namespace {
// Written so that a NaN direction is out of range too.
bool validDirection(double d) { return d >= 0.0 && d <= 360.0; }
} // namespace

// 1. Check both directions; when both are out of range the message of the second one stays.
// 2. d = direction1 - direction2, r = d - floor(d / 360) * 360 in [0, 360); r > 180 becomes 360 - r.
double angleBetween2Directions(double direction1, double direction2, int& errorFlag, std::string& message) {
  errorFlag = 0;
  if (!validDirection(direction1)) {
    errorFlag = 1;
    message = "Direction in the first argument of function angleBetween2Directions() is not within [0, 360]";
  }
  if (!validDirection(direction2)) {
    errorFlag = 1;
    message = "Direction in the second argument of function angleBetween2Directions() is not within [0, 360]";
  }
  if (errorFlag != 0) {
    double nan = 0.0;
    setToNaNDouble(nan);
    return nan;
  }
  const double d = direction1 - direction2;
  double r = d - std::floor(d / 360.0) * 360.0;
  if (r > 180.0) r = 360.0 - r;
  return r;
}

} // namespace utilities
