#include "verification/core/coreTests.h"

#include "verification/core/angleUtilitiesTests.h"
#include "verification/core/equalRealsTests.h"
#include "verification/core/interpolationTriangularTests.h"
#include "verification/core/rangeCheckTests.h"
#include "verification/core/real2StringTests.h"
#include "verification/core/vectorUtilitiesTests.h"
#include "verification/core/waveParametersTests.h"
#include "verification/framework/testRun.h"

namespace suites_core {

// The range-check suite leaves the process-wide message language at "UK"; the suites after it
// do not depend on the language.
void allCoreTests() {
  using framework::run_tests;
  run_tests(allEqualRealsTests);
  run_tests(allVectorUtilitiesTests);
  run_tests(allInterpolationTriangularTests);
  run_tests(allAngleUtilitiesTests);
  run_tests(allWaveParametersTests);
  run_tests(allRangeCheckTests);
  run_tests(allReal2StringTests);
  run_tests(allFileVersionTests);
}

} // namespace suites_core
