/*
 * Chains four physics suites behind one entry routine and holds no tests or state of its own.
 */
#include "verification/core/physicsTests.h"

#include "verification/core/breakwaterTests.h"
#include "verification/core/bretschneiderTests.h"
#include "verification/core/rollerModelTests.h"
#include "verification/core/wavereductionTests.h"
#include "verification/framework/testRun.h"

namespace suites_core {

void allPhysicsTests() {
  framework::run_tests(allBretschneiderTests);
  framework::run_tests(allWavereductionTests);
  framework::run_tests(allBreakwaterTests);
  // The file cases in this suite look in ..\physics\Testdata unless setPhysicsTestDataDir has run
  // before this call.
  framework::run_tests(allRollerModelTests);
}

} // namespace suites_core
