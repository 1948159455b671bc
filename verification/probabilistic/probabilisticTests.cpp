#include "verification/probabilistic/probabilisticTests.h"

#include "verification/framework/testRun.h"
#include "verification/probabilistic/HohenbichlerTests.h"
#include "verification/probabilistic/combineElementsTests.h"
#include "verification/probabilistic/distributionTables.h"
#include "verification/probabilistic/initProbabilisticTests.h"
#include "verification/probabilistic/inverseDistributionTests.h"
#include "verification/probabilistic/limitStateFunctionTests.h"
#include "verification/probabilistic/methodLimitStateTests.h"
#include "verification/probabilistic/performFORMTests.h"
#include "verification/probabilistic/performImportanceSamplingTests.h"
#include "verification/probabilistic/randomGeneratorTests.h"
#include "verification/probabilistic/upscaleLengthTests.h"
#include "verification/probabilistic/upscalingTests.h"

namespace suites_probabilistic {

// The tables are written at every run of this suite, outside any test, so also when the run
// only lists the tests or runs one selected test. Each nested run_tests starts its suite with the
// fatal-error flags reset; the tests of all suites are numbered in one sequence, in this order.
void allProbabilisticTests() {
  using framework::run_tests;
  writeDistributionTables();
  run_tests(allInitProbabilisticTests);
  run_tests(allRandomGeneratorTests);
  run_tests(allInverseDistributionTests);
  run_tests(allLimitStateFunctionTests);
  run_tests(allMethodLimitStateTests);
  run_tests(allHohenbichlerTests);
  run_tests(allCombineElementsTests);
  run_tests(allPerformImportanceSamplingTests);
  run_tests(allPerformFORMTests);
  run_tests(allUpscalingTests);
  run_tests(allUpscaleLengthTests);
}

// The matrix with five runs per case, as an entry of its own so that the main program hands it to
// run_tests like any suite (it runs before allProbabilisticTests).
void runRepeatedMethodLimitStateTests() { framework::run_tests(allMethodLimitStateTestsRepeated); }

} // namespace suites_probabilistic
