#include "verification/probabilistic/QFromBetaTests.h"

namespace suites_probabilistic {

void allQFromBetaTests() {
  // The suite's tests are added with the suite.
}

} // namespace suites_probabilistic
