#include "verification/integration/runProjectTests.h"

namespace suites_integration {

void allRunProjectTests() {
  // The suite's tests are added with the suite.
}

} // namespace suites_integration
