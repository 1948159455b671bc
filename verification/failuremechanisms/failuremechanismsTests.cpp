#include "verification/failuremechanisms/failuremechanismsTests.h"

namespace suites_failuremechanisms {

void allFailureMechanismTests() {
  // The suite's tests are added with the suite.
}

} // namespace suites_failuremechanisms
