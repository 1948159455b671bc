#pragma once
// Tests of the angle between two directions.

namespace suites_core {

// Suite entry: registers the module's tests.
void allAngleUtilitiesTests();

} // namespace suites_core
