#pragma once
// Tests of the interpolation on the plane through three points.

namespace suites_core {

// Suite entry: registers the module's tests.
void allInterpolationTriangularTests();

} // namespace suites_core
