#pragma once
// Tests of the thirteen standard limit states at fixed points.

namespace suites_probabilistic {

// The suite: registers the 13 tests of this module.
void allLimitStateFunctionTests();

} // namespace suites_probabilistic
