#include "verification/failuremechanisms/hydraulicLoadsTests.h"

namespace suites_failuremechanisms {

void allHydraulicLoadsTests() {
  // The suite's tests are added with the suite.
}

} // namespace suites_failuremechanisms
