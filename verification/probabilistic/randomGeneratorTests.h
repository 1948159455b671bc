#pragma once
// Tests of the kernel's random generator (the universal generator of Marsaglia and Zaman): the
// state that initRandomGenerator builds from two seeds, the first value drawn from it, and the
// 100,000th value of a longer sequence, which is also written to "trekking.txt".

namespace suites_probabilistic {

// The suite: registers the 3 tests of this module.
void allRandomGeneratorTests();

} // namespace suites_probabilistic
