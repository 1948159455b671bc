#include "verification/core/dataStructureTests.h"

#include "verification/core/duneProfileDataBlockTests.h"
#include "verification/core/functionPointerTests.h"
#include "verification/core/overtoppingDataBlockTests.h"
#include "verification/core/stabilityDataBlockTests.h"

namespace suites_core {

void allDataStructureTests() {
  // The hydraulic-data and lookup tests register here, before the function-pointer test.
  allFunctionPointerTests();
  allDuneProfileDataBlockTests();
  allStabilityDataBlockTests();
  allOvertoppingDataBlockTests();
}

} // namespace suites_core
