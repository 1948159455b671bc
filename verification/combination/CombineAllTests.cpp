#include "verification/combination/CombineAllTests.h"

namespace suites_combination {

void allCombineAllTests() {
  // The suite's tests are added with the suite.
}

} // namespace suites_combination
