#include "verification/probabilistic/runProbabilisticDataTests.h"

namespace suites_probabilistic {

void runProbabilisticDataTests() {
  // The suite's tests are added with the suite.
}

} // namespace suites_probabilistic
