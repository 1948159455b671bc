#include "verification/combination/sectionCombinationTests.h"

namespace suites_combination {

void allSectionCombinationTests() {
  // The suite's tests are added with the suite.
}

} // namespace suites_combination
