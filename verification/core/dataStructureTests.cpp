#include "verification/core/dataStructureTests.h"

#include "verification/core/hydraulicDataTests.h"
#include "verification/core/lookupTests.h"

namespace suites_core {

// The suite registers no test of its own: it calls the modules' registration routines in this
// order, so that all their tests count as tests of this one suite.
void allDataStructureTests() {
  allHydraulicDataTests();
  allLookupTests();
  // Next, with the plug-in platform: allFunctionPointerTests, then allDuneProfileDataBlockTests,
  // allStabilityDataBlockTests and allOvertoppingDataBlockTests.
}

} // namespace suites_core
