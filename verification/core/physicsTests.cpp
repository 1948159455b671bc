#include "verification/core/physicsTests.h"

namespace suites_core {

void allPhysicsTests() {
  // The suite's tests are added with the suite.
}

} // namespace suites_core
