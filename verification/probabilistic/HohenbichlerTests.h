#pragma once
// Tests of Hohenbichler's conditional probability: the probability that an element V fails given
// that a correlated element U fails, for correlations 0, 0.5, 0.998, 1 and -1. Also a generator of
// a large table of conditional probabilities over the correlation, which no suite runs.

namespace suites_probabilistic {

// The suite: registers the 7 tests of this module.
void allHohenbichlerTests();

// Writes "Test_RhoLimit.tek" in the working folder: five blocks (beta -3, 0, 3, 6, 9) of 100001
// rows (rho 0 to 1 in steps of 1e-5), each with three failure probabilities of U and the
// conditional probabilities that Hohenbichler gives for them (1,500,015 calls).
void writeRhoLimitTable();

} // namespace suites_probabilistic
