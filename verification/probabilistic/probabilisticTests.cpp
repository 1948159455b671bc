#include "verification/probabilistic/probabilisticTests.h"

namespace suites_probabilistic {

void runRepeatedMethodLimitStateTests() {
  // The suite's tests are added with the suite.
}

void allProbabilisticTests() {
  // The suite's tests are added with the suite.
}

} // namespace suites_probabilistic
