#pragma once
// Tests of the wave steepness and the wave period, with their error reporting.

namespace suites_core {

// Suite entry: registers the module's tests.
void allWaveParametersTests();

} // namespace suites_core
