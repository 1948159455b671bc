#include "verification/core/dataStructureTests.h"

namespace suites_core {

void allDataStructureTests() {
  // The suite's tests are added with the suite.
}

} // namespace suites_core
