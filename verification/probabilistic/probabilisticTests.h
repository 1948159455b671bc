#pragma once

namespace suites_probabilistic {

// Suite entry: registers the suite's tests (none yet: they are added with the suite).
void runRepeatedMethodLimitStateTests();
// Suite entry: registers the suite's tests (none yet: they are added with the suite).
void allProbabilisticTests();

} // namespace suites_probabilistic
