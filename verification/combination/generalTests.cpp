#include "verification/combination/generalTests.h"

namespace suites_combination {

void allGeneralTests() {
  // The suite's tests are added with the suite.
}

} // namespace suites_combination
