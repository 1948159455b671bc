#include "verification/core/dataStructureTests.h"

#include "verification/core/duneProfileDataBlockTests.h"
#include "verification/core/functionPointerTests.h"
#include "verification/core/hydraulicDataTests.h"
#include "verification/core/lookupTests.h"
#include "verification/core/overtoppingDataBlockTests.h"
#include "verification/core/stabilityDataBlockTests.h"

namespace suites_core {

// The suite registers no test of its own: it calls the modules' registration routines in this
// order, so that all their tests count as tests of this one suite.
void allDataStructureTests() {
  allHydraulicDataTests();
  allLookupTests();
  allFunctionPointerTests();
  allDuneProfileDataBlockTests();
  allStabilityDataBlockTests();
  allOvertoppingDataBlockTests();
}

} // namespace suites_core
