#pragma once
// Tests of sorting with an index vector, the one-dimensional interpolations and the trapezium rule.

namespace suites_core {

// Suite entry: registers the module's tests.
void allVectorUtilitiesTests();

} // namespace suites_core
