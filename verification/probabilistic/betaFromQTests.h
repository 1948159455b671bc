#pragma once
// Tests of the kernel's conversion betaFromQ from an exceedance probability to beta: fixed values,
// probabilities outside [0, 1] and NaN, tiny probabilities, round trips through PQFromBeta, and
// the range q in [1e-10, 0.499] against the reference solver betaFromPQmin.

namespace suites_probabilistic {

// The suite: registers the 14 tests of this module.
void allBetaFromQTests();

} // namespace suites_probabilistic
