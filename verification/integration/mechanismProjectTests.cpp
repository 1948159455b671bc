#include "verification/integration/mechanismProjectTests.h"

namespace suites_integration {

void allMechanismProjectTests() {
  // The suite's tests are added with the suite.
}

} // namespace suites_integration
