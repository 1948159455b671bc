#include "verification/probabilistic/PQFromBetaTests.h"

namespace suites_probabilistic {

void allPQFromBetaTests() {
  // The suite's tests are added with the suite.
}

} // namespace suites_probabilistic
