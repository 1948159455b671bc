#include "verification/probabilistic/PFromBetaTests.h"

namespace suites_probabilistic {

void allPFromBetaTests() {
  // The suite's tests are added with the suite.
}

} // namespace suites_probabilistic
