#pragma once

namespace suites_probabilistic {

// Suite entry: registers the suite's tests (none yet: they are added with the suite).
void allBetaFromQTests();

} // namespace suites_probabilistic
