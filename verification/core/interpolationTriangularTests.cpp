// Tests of the interpolation on the plane through three points: at a point inside the triangle,
// at a corner (test 3), outside the triangle (tests 7 and 8, the plane is extended), with
// negative heights (test 6), and with coordinates of the order of 100000 and heights of a few
// units (tests 2 to 8).

#include "verification/core/interpolationTriangularTests.h"

#include "utilities/interpolationTriangular.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

#include <string>

namespace suites_core {

namespace {

// One corner of the triangle: position x, y in the plane and height z, which is the quantity
// interpolated.
struct TrianglePoint {
  double x;
  double y;
  double z;
};

// Module state: the message text that receives the kernel's error text (128 characters).
struct TriangularTestState {
  std::string message;
};
// Shared by all tests of the module; each call of the helper below overwrites it.
TriangularTestState triangularState;

// Runs one interpolation at (x, y) and compares the height found with the expected one.
void interpolateTriangleAndCheck(TrianglePoint p1, TrianglePoint p2, TrianglePoint p3, double x, double y,
                                 double expected) {
  int errorFlag = 0;
  // Refilled with blanks before every call, so no text from an earlier test remains and the tests
  // do not depend on their order.
  triangularState.message.assign(128, ' ');
  const double result = utilities::triangularInterpolation(p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, p3.x, p3.y, p3.z, x,
                                                           y, errorFlag, triangularState.message);
  // The margin stays 1.0e-6 even where the coordinates are of the order of 100000.
  framework::assert_comparable_double(result, expected, 1.0e-6,
                                      "unexpected return value for the triangular interpolation");
}

// The plane is z = y / 4, so y = 2 gives 0.5 whatever x is.
void testTriangularInterpolation1() { interpolateTriangleAndCheck({0, 0, 0}, {6, 0, 0}, {3, 4, 1}, 3, 2, 0.5); }
// Height rises from 3 to 4 over 40000 in y; halfway, at 420000, it is 3.5.
void testTriangularInterpolation2() {
  interpolateTriangleAndCheck({100000, 400000, 3}, {160000, 400000, 3}, {130000, 440000, 4}, 130000, 420000, 3.5);
}
// Same triangle as test 2, asked at its third corner, so that corner's own height must come back.
void testTriangularInterpolation3() {
  interpolateTriangleAndCheck({100000, 400000, 3}, {160000, 400000, 3}, {130000, 440000, 4}, 130000, 440000, 4.0);
}
// The same plane as in test 2 from a triangle standing on its point, with the corners given
// clockwise instead of counterclockwise.
void testTriangularInterpolation4() {
  interpolateTriangleAndCheck({130000, 400000, 3}, {100000, 440000, 4}, {160000, 440000, 4}, 130000, 420000, 3.5);
}
// Height gains 1 over 60000 in x and 2 over 60000 in y: 3 + 0.5 + 1 = 4.5. The point is the middle
// of the edge between the second and third corner, so (4 + 5) / 2 gives the same.
void testTriangularInterpolation5() {
  interpolateTriangleAndCheck({100000, 400000, 3}, {160000, 400000, 4}, {100000, 460000, 5}, 130000, 430000, 4.5);
}
// The plane of test 5 with its sign reversed, at a quarter of each side: -3 - 0.25 - 0.5 = -3.75.
void testTriangularInterpolation6() {
  interpolateTriangleAndCheck({100000, 400000, -3}, {160000, 400000, -4}, {100000, 460000, -5}, 115000, 415000, -3.75);
}
// The plane of test 5 at the corner that would complete the square: 3 + 1 + 2 = 6, higher than any
// of the three corners.
void testTriangularInterpolation7() {
  interpolateTriangleAndCheck({100000, 400000, 3}, {160000, 400000, 4}, {100000, 460000, 5}, 160000, 460000, 6.0);
}
// The third corner lies at only 30000 in y, so the slope in y is twice that of test 7 and the full
// rise of 2 is reached at 430000: 3 + 1 + 2 = 6.
void testTriangularInterpolation8() {
  interpolateTriangleAndCheck({100000, 400000, 3}, {160000, 400000, 4}, {100000, 430000, 5}, 160000, 430000, 6.0);
}

} // namespace

void allInterpolationTriangularTests() {
  using framework::run_test;
  run_test(testTriangularInterpolation1, "testTriangularInterpolation1 from module interpolationTriangularTests", 1);
  run_test(testTriangularInterpolation2, "testTriangularInterpolation2 from module interpolationTriangularTests", 1);
  run_test(testTriangularInterpolation3, "testTriangularInterpolation3 from module interpolationTriangularTests", 1);
  run_test(testTriangularInterpolation4, "testTriangularInterpolation4 from module interpolationTriangularTests", 1);
  run_test(testTriangularInterpolation5, "testTriangularInterpolation5 from module interpolationTriangularTests", 1);
  run_test(testTriangularInterpolation6, "testTriangularInterpolation6 from module interpolationTriangularTests", 1);
  run_test(testTriangularInterpolation7, "testTriangularInterpolation7 from module interpolationTriangularTests", 1);
  run_test(testTriangularInterpolation8, "testTriangularInterpolation8 from module interpolationTriangularTests", 1);
}

} // namespace suites_core
