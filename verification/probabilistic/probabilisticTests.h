#pragma once
// The entries of the "PROB" test set that are not suites of a test module of their own.

namespace suites_probabilistic {

// Writes the distribution tables, then runs eleven suites of the probabilistic kernel one after
// the other: initialisation, random generator, inverse distributions, limit states, the
// method-by-limit-state matrix, Hohenbichler, combining elements, importance sampling, FORM,
// upscaling in time and over length.
void allProbabilisticTests();

// Runs the method-by-limit-state matrix with repetition, as a suite of its own.
void runRepeatedMethodLimitStateTests();

} // namespace suites_probabilistic
