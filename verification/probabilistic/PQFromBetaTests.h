#pragma once
// Tests of PQFromBeta at fixed betas, and of PQFromBetaQuad over beta in [-40, 40] against the
// normal distribution from the error function (values, monotony, derivatives), with tables of
// the betas that betaFromQQuad and the reference solver recover.

namespace suites_probabilistic {

// The suite: registers the 4 tests of this module.
void allPQFromBetaTests();

} // namespace suites_probabilistic
