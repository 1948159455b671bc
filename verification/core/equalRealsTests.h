#pragma once
// Tests of the comparison of reals, vectors and tables and of the not-a-number setters.

namespace suites_core {

// Suite entry: registers the module's tests.
void allEqualRealsTests();

} // namespace suites_core
