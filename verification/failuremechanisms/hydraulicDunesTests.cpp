#include "verification/failuremechanisms/hydraulicDunesTests.h"

namespace suites_failuremechanisms {

void allHydraulicDunesTests() {
  // The suite's tests are added with the suite.
}

} // namespace suites_failuremechanisms
