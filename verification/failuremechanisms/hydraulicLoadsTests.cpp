#include "verification/failuremechanisms/hydraulicLoadsTests.h"

#include "verification/failuremechanisms/forelandTests.h"
#include "verification/framework/testRun.h"

namespace suites_failuremechanisms {

void allHydraulicLoadsTests() { framework::run_tests(allForelandTests); }

} // namespace suites_failuremechanisms
