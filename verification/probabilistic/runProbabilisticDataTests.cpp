/*
 * Hands the suite function itself, uncalled, to the runner's run_tests, which takes over from
 * there.
 */
#include "verification/probabilistic/runProbabilisticDataTests.h"

#include "verification/framework/testRun.h"
#include "verification/probabilistic/probabilisticDataTests.h"

namespace suites_probabilistic {

void runProbabilisticDataTests() { framework::run_tests(allProbabilisticDataTests); }

} // namespace suites_probabilistic
