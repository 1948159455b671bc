#include "verification/probabilistic/betaFromQTests.h"

namespace suites_probabilistic {

void allBetaFromQTests() {
  // The suite's tests are added with the suite.
}

} // namespace suites_probabilistic
