#pragma once
// Tests that the function QFromBeta agrees with the q of PQFromBeta.

namespace suites_probabilistic {

// The suite: registers the 3 tests of this module.
void allQFromBetaTests();

} // namespace suites_probabilistic
