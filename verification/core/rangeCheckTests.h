#pragma once
// Tests of the range check of input parameters (in English: the suite sets the process-wide message language to "UK" and leaves it so).

namespace suites_core {

// Suite entry: registers the module's tests.
void allRangeCheckTests();

} // namespace suites_core
