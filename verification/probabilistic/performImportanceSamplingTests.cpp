/*
 * Runs importance sampling on a linear limit state whose reliability index is known exactly, and
 * compares the two within a wide margin. The test sets up two standard normal variables and one
 * constant, fills the constant into x, samples, prints the results and then asserts on beta. The
 * computed beta is kept in a module-level state.
 */
#include "verification/probabilistic/performImportanceSamplingTests.h"

#include <iostream>
#include <string>

#include "platform/indexedArray.h"
#include "platform/textFormat.h"
#include "probabilistic/importanceSampling.h"
#include "probabilistic/probabilisticData.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"
#include "verification/probabilistic/simpleZFunctions.h"

namespace suites_probabilistic {

namespace {

// The mean of z is 4 and its standard deviation sqrt(1 + 1), about 1.41421, so beta is 4 /
// 1.41421, about 2.82843.
constexpr double knownBeta = 2.82842712474619;  // 2*sqrt(2): z = 4 - u1 - u2
// Accepts roughly 2.55 to 3.11.
constexpr double samplingMargin = 0.1;          // relative

struct ImportanceSamplingState {
  double beta = 0.0;  // the computed beta
};
ImportanceSamplingState samplingState;

// Importance sampling with the initialised settings, its seed 0 included: the generator is seeded
// from the clock, so the samples differ from run to run and beta varies within the margin.
void testPerformImportanceSampling() {
  platform::Array<double> alpha(2);
  // Three elements against two in alpha: x also holds the constant x3, which is not sampled.
  platform::Array<double> x(3);
  const platform::Array<int> index{1, 2};
  const int nStochastic = 2;

  probabilistic::ProbabilisticData data;
  probabilistic::initProbabilisticData(data, 3);
  probabilistic::setStochasticParameter(data, 1, 2, 0.0, 1.0, 0.0, 0.0);
  probabilistic::setStochasticParameter(data, 2, 2, 0.0, 1.0, 0.0, 0.0);
  // Type 0 is deterministic and type 2 above is normal, so x3 is the fixed value 4.
  probabilistic::setStochasticParameter(data, 3, 0, 4.0, 0.0, 0.0, 0.0);
  // Has to follow the parameter settings. Variable 3 is absent from index, so its value must be in
  // x before the sampling starts.
  probabilistic::initDeterministicValue(data, x);

  bool converged = false;  // not read
  probabilistic::performImportanceSampling(data, simpleZFunction, nStochastic, index, x, alpha, samplingState.beta,
                                           converged);

  // Printed ahead of the assertion, so the numbers are in the output when it fails too. Alpha is
  // shown but not checked.
  std::cout << platform::freeRecord({std::string("Beta computed"), platform::freeReal(samplingState.beta)}) << '\n';
  std::cout << platform::freeRecord({std::string("Beta known"), platform::freeReal(knownBeta)}) << '\n';
  std::cout << platform::freeRecord({std::string("Alpha: "), platform::freeReal(alpha(1)), platform::freeReal(alpha(2))})
            << '\n';

  framework::assert_comparable_double(samplingState.beta, knownBeta, samplingMargin,
                                      "The computed beta deviates from the analytically computed value");
  probabilistic::deallocateProbabilisticData(data);
}

} // namespace

void allPerformImportanceSamplingTests() {
  framework::run_test(testPerformImportanceSampling,
                      "Test importance sampling routine (module performImportanceSamplingTests)", 1);
}

} // namespace suites_probabilistic
