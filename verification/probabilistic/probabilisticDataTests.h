#pragma once
// Tests of the kernel's correlation models: calculateCorrelatedU gives the standard-normal value u2
// of a second variable from the value u1 of a first one. The registered tests check the Quenlow
// model (id 5); tests of the models 2, 3 and 4 are kept but not registered.

namespace suites_probabilistic {

// The suite: registers the 5 tests of the Quenlow model.
void allProbabilisticDataTests();

} // namespace suites_probabilistic
