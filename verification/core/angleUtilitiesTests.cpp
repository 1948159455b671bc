// Tests of the angle between two directions: fixed cases, symmetry, and two sweeps over all
// 361 x 361 whole-degree pairs, one against an independently written twin of the rule and one
// against the range [0, 180].

#include "verification/core/angleUtilitiesTests.h"

#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "utilities/angleUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace suites_core {

namespace {

constexpr double angleMargin = 1.0e-7;

// Module state: the failure message of the sweeps (256 characters) and the message text that
// receives the kernel's error text (128 characters).
struct AngleTestState {
  std::string failure;
  std::string message;
};
AngleTestState angleState;

double angle(double direction1, double direction2) {
  int errorFlag = 0;
  angleState.message.assign(128, ' ');
  return utilities::angleBetween2Directions(direction1, direction2, errorFlag, angleState.message);
}

// A direction brought once into [0, 360): below 0 plus 360, at 360 or above minus 360.
double folded(double direction) {
  if (direction < 0.0) return direction + 360.0;
  if (direction >= 360.0) return direction - 360.0;
  return direction;
}

// The failure text of a sweep: the text, then both folded directions in F7.2.
std::string sweepMessage(std::string_view text, double direction1, double direction2) {
  return platform::padTo(std::string(text) + platform::formatF(folded(direction1), 7, 2) + " and " +
                             platform::formatF(folded(direction2), 7, 2) + " degrees",
                         256);
}

void testAngleUtilities1() {
  framework::assert_comparable_double(20.0, angle(350.0, 10.0), angleMargin,
                                      "Computed and Expected Angle between two directions do not agree");
}

// 360 and 0 are the same direction: the angle is 0, not 360.
void testAngleUtilities2() {
  framework::assert_comparable_double(0.0, angle(360.0, 0.0), angleMargin,
                                      "Computed and Expected Angle between two directions do not agree");
}

void testAngleUtilities3() {
  framework::assert_comparable_double(angle(350.0, 10.0), angle(10.0, 350.0), angleMargin,
                                      "Computed angle between two directions is sensitive for the order");
}

// The twin: both directions folded, the larger minus the smaller, and the rest to 360 when that
// exceeds 180. The first disagreement is asserted and ends the test.
void testAngleUtilities4() {
  for (int i = 0; i <= 360; ++i) {
    for (int j = 0; j <= 360; ++j) {
      const double direction1 = i;
      const double direction2 = j;
      const double computed = angle(direction1, direction2);
      const double first = folded(direction1);
      const double second = folded(direction2);
      double twin = std::max(first, second) - std::min(first, second);
      if (twin > 180.0) twin = 360.0 - twin;
      if (!(std::abs(computed - twin) <= angleMargin)) {
        angleState.failure = sweepMessage("Computed angle does not agree with expected angle for the directions ",
                                          direction1, direction2);
        framework::assert_comparable_double(twin, computed, angleMargin, platform::trimRight(angleState.failure));
        return;
      }
    }
  }
}

// Every angle lies in [0, 180]; the first one outside is asserted and ends the test.
void testAngleUtilities5() {
  for (int i = 0; i <= 360; ++i) {
    for (int j = 0; j <= 360; ++j) {
      const double direction1 = i;
      const double direction2 = j;
      const double result = angle(direction1, direction2);
      if (!(result >= 0.0 && result <= 180.0)) {
        angleState.failure = sweepMessage("Computed angle out of range for the directions ", direction1, direction2);
        framework::assert_in_range_double(result, 0.0, 180.0, platform::trimRight(angleState.failure));
        return;
      }
    }
  }
}

} // namespace

void allAngleUtilitiesTests() {
  using framework::run_test;
  run_test(testAngleUtilities1, "testAngleUtilities 1: Standard test of function angleBetween2Directions()", 1);
  run_test(testAngleUtilities2, "testAngleUtilities 2: Robustness test of function angleBetween2Directions()", 1);
  run_test(testAngleUtilities3, "testAngleUtilities 3: Symmetry test of function angleBetween2Directions()", 1);
  run_test(testAngleUtilities4, "testAngleUtilities 4: Exhaustive twin test of function angleBetween2Directions()", 1);
  run_test(testAngleUtilities5, "testAngleUtilities 5: Test on range 0-180 for the function angleBetween2Directions()",
           1);
}

} // namespace suites_core
