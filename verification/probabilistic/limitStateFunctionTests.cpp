/*
 * Checks limit-state functions at two to four fixed points each against stored values. Each test
 * calls one function and passes its result to a shared comparison. Vector arguments come from one
 * module-level set of work arrays, so a test must refill its array before each call. The public
 * suite hands the tests to the framework, all at level 1.
 */
#include "verification/probabilistic/limitStateFunctionTests.h"

#include <array>

#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"
#include "verification/probabilistic/standardLimitStates.h"

namespace suites_probabilistic {

namespace {

// Work arrays for the vector arguments, filled by each test before each call.
struct WorkArrays {
  std::array<double, 6> x6{};
  std::array<double, 10> x10{};
  std::array<double, 25> x25{};
  std::array<double, 10> xSpheroid{};
};
WorkArrays work;

// The expected values are rounded to at most ten significant digits, so the margin cannot be much
// tighter than 1e-6.
void check(double z, double expected) {
  framework::assert_comparable_double(z, expected, 1e-6, "unexpected return value");
}

void testLinearResistanceSolicitation() {
  check(linearResistanceSolicitation(3.0, 2.0), 1.0);
  check(linearResistanceSolicitation(1.0, 3.5), -2.5);
}

// The values lie near x1 + 2 x2 + 2 x3 + x4 - 5 x5 - 5 x6, which gives -4, 270 and -40 here. The
// remaining 0.003 to 0.005 is the noise, and the margin is narrow enough to check it too.
void testNoisyLimitState() {
  work.x6 = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
  check(noisyLimitState(work.x6), -4.003038194);
  work.x6 = {120.0, 120.0, 120.0, 120.0, 50.0, 40.0};
  check(noisyLimitState(work.x6), 269.9952356);
  work.x6 = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
  check(noisyLimitState(work.x6), -40.00365393);
}

void testResistanceSolicitation1QuadraticTerm() {
  check(resistanceSolicitation1QuadraticTerm(5.0, 2.0), 1.0);
  check(resistanceSolicitation1QuadraticTerm(3.5, 2.0), -0.5);
}

// Both values fit r minus the sum of x(i)^2 / i: 0.5 - 0.04 * 2.928968 = 0.382841 and 1 - 0.01 *
// 55 = 0.45. The rising values expose terms taken in the wrong order.
void testLimitState10QuadraticTerms() {
  work.x10.fill(0.2);
  check(limitState10QuadraticTerms(0.5, work.x10), 0.38284127);
  for (int i = 1; i <= 10; ++i) work.x10[i - 1] = 0.1 * static_cast<double>(i);
  check(limitState10QuadraticTerms(1.0, work.x10), 0.45);
}

void testLimitState25QuadraticTerms() {
  work.x25.fill(0.2);
  check(limitState25QuadraticTerms(0.5, work.x25), 0.347361673);
  for (int i = 1; i <= 24; ++i) work.x25[i - 1] = 0.1 * static_cast<double>(i);
  work.x25[24] = 2.5;
  check(limitState25QuadraticTerms(1.0, work.x25), -2.25);
}

// Only the third point has unequal arguments, and its value fits 2.5 - 6 / sqrt(2) + 0.1 * (2.5 -
// 3.5)^2 = -1.642641.
void testConvexFailureDomain() {
  check(convexFailureDomain(0.0, 0.0), 2.5);
  check(convexFailureDomain(1.0, 1.0), 1.085786438);
  check(convexFailureDomain(2.5, 3.5), -1.642640687);
}

void testOblateSpheroid() {
  work.xSpheroid.fill(0.2);
  check(oblateSpheroid(0.5, work.xSpheroid), 0.232491439);
  for (int i = 1; i <= 10; ++i) work.xSpheroid[i - 1] = 0.1 * static_cast<double>(i);
  check(oblateSpheroid(1.0, work.xSpheroid), -1.187714032);
}

void testSaddleSurface() {
  check(saddleSurface(0.0, 0.0), 3.0);
  check(saddleSurface(1.0, 1.0), 2.0);
  check(saddleSurface(2.5, 3.5), -5.75);
}

// Equal arguments belong to the negative side: (3, 3) gives -0.5, just as (2, 3) does.
void testDiscontinuousLimitStateFunction() {
  check(discontinuousLimitStateFunction(3.0, 2.0), 0.5);
  check(discontinuousLimitStateFunction(5.0, 1.0), 1.5);
  check(discontinuousLimitStateFunction(3.0, 3.0), -0.5);
  check(discontinuousLimitStateFunction(2.0, 3.0), -0.5);
}

void testTwoBranches() {
  check(twoBranches(8.0, 6.0, 3.0), -1.0);
  check(twoBranches(7.0, 4.0, 5.0), -2.0);
  check(twoBranches(3.0, 2.0, 7.0), 5.0);
}

void testConcaveFailureDomain() {
  check(concaveFailureDomain(0.0, 0.0), 3.0);
  check(concaveFailureDomain(1.0, 1.0), 1.585786438);
  check(concaveFailureDomain(1.0, 2.0), 0.378679656);
}

// Each point reaches a different branch. The second fits -1 - 4 + 7 / sqrt(2) = -0.050253, the
// third -4 - 10 + 7 / sqrt(2) = -9.050253 and the fourth 3 - 20 / sqrt(2) = -11.142136.
void testSeriesSystem() {
  check(seriesSystem(0.0, 0.1), 2.930289322);
  check(seriesSystem(-1.0, 4.0), -0.050252532);
  check(seriesSystem(10.0, -4.0), -9.050252532);
  check(seriesSystem(-10.0, -10.0), -11.14213562);
}

// Here too each point reaches its own branch: 2.677 at the origin, then 2.5 + 4 + 2 = 8.5, 2.323 -
// 3 + 4 = 3.323 and 2.25 + 4 + 2 = 8.25.
void testParallelSystem() {
  check(parallelSystem(0.0, 0.0, 0.0, 0.0, 0.0), 2.677);
  check(parallelSystem(2.0, -4.0, -2.0, 4.0, 5.0), 8.5);
  check(parallelSystem(1.0, 2.0, 3.0, -4.0, 5.0), 3.323);
  check(parallelSystem(1.0, 2.0, 3.0, -4.0, -2.0), 8.25);
}

} // namespace

void allLimitStateFunctionTests() {
  using framework::run_test;
  run_test(testLinearResistanceSolicitation, "Test on correct return values for linearResistanceSolicitation", 1);
  run_test(testNoisyLimitState, "Test on correct return values for noisyLimitState", 1);
  run_test(testResistanceSolicitation1QuadraticTerm,
           "Test on correct return values for resistanceSolicitation1QuadraticTerm", 1);
  run_test(testLimitState10QuadraticTerms, "Test on correct return values for limitState10QuadraticTerms", 1);
  run_test(testLimitState25QuadraticTerms, "Test on correct return values for limitState25QuadraticTerms", 1);
  run_test(testConvexFailureDomain, "Test on correct return values for convexFailureDomain", 1);
  run_test(testOblateSpheroid, "Test on correct return values for oblateSpheroid", 1);
  run_test(testSaddleSurface, "Test on correct return values for saddleSurface", 1);
  run_test(testDiscontinuousLimitStateFunction,
           "Test on correct return values for discontinuousLimitStateFunction", 1);
  run_test(testTwoBranches, "Test on correct return values for twoBranches", 1);
  run_test(testConcaveFailureDomain, "Test on correct return values for concaveFailureDomain", 1);
  run_test(testSeriesSystem, "Test on correct return values for seriesSystemReturns", 1);
  run_test(testParallelSystem, "Test on correct return values for parallelSystem", 1);
}

} // namespace suites_probabilistic
