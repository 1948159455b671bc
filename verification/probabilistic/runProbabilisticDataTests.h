#pragma once

namespace suites_probabilistic {

// The last entry of the probabilistic test set: runs the correlation-model suite
// allProbabilisticDataTests as a nested suite.
void runProbabilisticDataTests();

} // namespace suites_probabilistic
