#pragma once
// Tests of the bookkeeping of the probabilistic data: variables set through setTestStochast keep
// their parameters, initDeterministicValue copies the value of every deterministic variable into
// the x-vector, and initPointerToStochast lists the stochastic variables.

namespace suites_probabilistic {

// The suite: registers the 3 tests of this module.
void allInitProbabilisticTests();

} // namespace suites_probabilistic
