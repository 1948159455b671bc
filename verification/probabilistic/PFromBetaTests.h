#pragma once
// Tests that the function PFromBeta agrees with the p of PQFromBeta.

namespace suites_probabilistic {

// The suite: registers the 3 tests of this module.
void allPFromBetaTests();

} // namespace suites_probabilistic
