#include "verification/combination/generalTests.h"

#include "verification/combination/combineToDischargeWaveTests.h"
#include "verification/combination/combineToWindDirectionsTests.h"
#include "verification/core/profileAndIniFileTests.h"
#include "verification/core/reportTests.h"

namespace suites_combination {

// Calls the four registration routines directly (none is handed to the runner as a suite of its
// own), so that their 21 tests form one suite run, in this order.
void allGeneralTests() {
  suites_core::allProfileAndIniFileTests();
  suites_core::allReportTests();
  allCombineToDischargeWaveTests();
  allCombineToWindDirectionsTests();
}

} // namespace suites_combination
