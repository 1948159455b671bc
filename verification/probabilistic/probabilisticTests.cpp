#include "verification/probabilistic/probabilisticTests.h"

#include "verification/framework/testRun.h"
#include "verification/probabilistic/distributionTables.h"
#include "verification/probabilistic/inverseDistributionTests.h"
#include "verification/probabilistic/limitStateFunctionTests.h"

// The suites of the FORM, sampling, combination and upscaling tests join the test set as their
// modules arrive; until then their place in the order below stays empty.
#if __has_include("verification/probabilistic/initProbabilisticTests.h")
#include "verification/probabilistic/initProbabilisticTests.h"
#define TRIALDECK_HAS_INIT_PROBABILISTIC_TESTS 1
#endif
#if __has_include("verification/probabilistic/randomGeneratorTests.h")
#include "verification/probabilistic/randomGeneratorTests.h"
#define TRIALDECK_HAS_RANDOM_GENERATOR_TESTS 1
#endif
#if __has_include("verification/probabilistic/methodLimitStateTests.h")
#include "verification/probabilistic/methodLimitStateTests.h"
#define TRIALDECK_HAS_METHOD_LIMIT_STATE_TESTS 1
#endif
#if __has_include("verification/probabilistic/HohenbichlerTests.h")
#include "verification/probabilistic/HohenbichlerTests.h"
#define TRIALDECK_HAS_HOHENBICHLER_TESTS 1
#endif
#if __has_include("verification/probabilistic/combineElementsTests.h")
#include "verification/probabilistic/combineElementsTests.h"
#define TRIALDECK_HAS_COMBINE_ELEMENTS_TESTS 1
#endif
#if __has_include("verification/probabilistic/performImportanceSamplingTests.h")
#include "verification/probabilistic/performImportanceSamplingTests.h"
#define TRIALDECK_HAS_IMPORTANCE_SAMPLING_TESTS 1
#endif
#if __has_include("verification/probabilistic/performFORMTests.h")
#include "verification/probabilistic/performFORMTests.h"
#define TRIALDECK_HAS_FORM_TESTS 1
#endif
#if __has_include("verification/probabilistic/upscalingTests.h")
#include "verification/probabilistic/upscalingTests.h"
#define TRIALDECK_HAS_UPSCALING_TESTS 1
#endif
#if __has_include("verification/probabilistic/upscaleLengthTests.h")
#include "verification/probabilistic/upscaleLengthTests.h"
#define TRIALDECK_HAS_UPSCALE_LENGTH_TESTS 1
#endif

namespace suites_probabilistic {

// The tables are written at every run of this suite, outside any test, so also when the run
// only lists the tests or runs one selected test. Each nested run_tests starts its suite with the
// fatal-error flags reset; the tests of all suites are numbered in one sequence, in this order:
//   initialisation, random generator, inverse distributions, limit states, method-by-limit-state
//   matrix, Hohenbichler, combining elements, importance sampling, FORM, upscaling in time,
//   upscaling over length.
void allProbabilisticTests() {
  using framework::run_tests;
  writeDistributionTables();
#ifdef TRIALDECK_HAS_INIT_PROBABILISTIC_TESTS
  run_tests(allInitProbabilisticTests);
#endif
#ifdef TRIALDECK_HAS_RANDOM_GENERATOR_TESTS
  run_tests(allRandomGeneratorTests);
#endif
  run_tests(allInverseDistributionTests);
  run_tests(allLimitStateFunctionTests);
#ifdef TRIALDECK_HAS_METHOD_LIMIT_STATE_TESTS
  run_tests(allMethodLimitStateTests);
#endif
#ifdef TRIALDECK_HAS_HOHENBICHLER_TESTS
  run_tests(allHohenbichlerTests);
#endif
#ifdef TRIALDECK_HAS_COMBINE_ELEMENTS_TESTS
  run_tests(allCombineElementsTests);
#endif
#ifdef TRIALDECK_HAS_IMPORTANCE_SAMPLING_TESTS
  run_tests(allPerformImportanceSamplingTests);
#endif
#ifdef TRIALDECK_HAS_FORM_TESTS
  run_tests(allPerformFORMTests);
#endif
#ifdef TRIALDECK_HAS_UPSCALING_TESTS
  run_tests(allUpscalingTests);
#endif
#ifdef TRIALDECK_HAS_UPSCALE_LENGTH_TESTS
  run_tests(allUpscaleLengthTests);
#endif
}

// The matrix with five runs per case, as an entry of its own so that the main program hands it to
// run_tests like any suite (it runs before allProbabilisticTests).
void runRepeatedMethodLimitStateTests() {
#ifdef TRIALDECK_HAS_METHOD_LIMIT_STATE_TESTS
  framework::run_tests(allMethodLimitStateTestsRepeated);
#endif
}

} // namespace suites_probabilistic
