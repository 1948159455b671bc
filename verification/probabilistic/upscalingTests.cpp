/*
 * Checks the upscaling kernels for series of equal elements and for time blocks against three
 * kinds of reference: the analytic beta of independent elements, precomputed numbers, and the
 * OR-combination of two identical elements. Small runner functions hold the steps that several
 * tests share: they copy the input, call the kernel, print input and result, and assert. The
 * copies matter because upscaleInTime overwrites the beta and alphas it is given. The tests share
 * only constant message texts, and allUpscalingTests passes them to run_test group by group.
 */
#include "verification/probabilistic/upscalingTests.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <span>
#include <string>

#include "platform/indexedArray.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/combineElements.h"
#include "probabilistic/upscaling.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_probabilistic {

namespace {

using framework::assert_comparable_double;
using framework::assert_equal_integer;
using Vector = platform::Array<double>;

// The array assertion is called with spans. A span owns nothing, so the vector must outlive the
// call that uses the view.
std::span<const double> view(const Vector& v) { return {v.data(), static_cast<std::size_t>(v.size())}; }

// One free-form line: the label, then the values.
void show(const std::string& label, double value) { std::cout << platform::freeRecord({label, platform::freeReal(value)}) << '\n'; }
void show(const std::string& label, const Vector& values) {
  // The leading blank is added by hand here, whereas the overload for one value leaves the layout
  // of its line to freeRecord.
  std::string line = " " + label;
  for (int i = 1; i <= values.size(); ++i) line += platform::freeReal(values(i));
  std::cout << line << '\n';
}

// The beta of a series of N identical independent elements of non-exceedance probability p:
// betaFromQ(1 - p^N), its error code asserted under the 64-character message betaFromQ returned.
double analyticReference(double pN) {
  // The argument is already the power p^N, so each caller decides how to compute it: two use
  // std::pow, runLargestBlock multiplies in a loop.
  double beta = 0.0;
  int errorCode = 0;
  std::string message;
  probabilistic::betaFromQ(1.0 - pN, beta, errorCode, message);
  // substr(0, 64) also accepts a shorter or empty message, so a successful conversion needs no
  // separate path.
  assert_equal_integer(errorCode, 0, message.substr(0, 64));
  return beta;
}

// ---- integrateEqualElements -------------------------------------------------------------------

void assertIntegrated(double betaOut, double expected, double margin) {
  assert_comparable_double(betaOut, expected, margin, "The upscaled beta of integrateEqualElements() is not as expected");
}

// With rho zero the ten elements are independent, so the series formula applies: the failure
// probability grows from about 2.87e-7 to 2.87e-6, and beta falls from 5 to about 4.536.
void testIntegrateEqualElements1() {
  double betaOut = 0.0;
  probabilistic::integrateEqualElements(5.0, 0.0, 10.0, betaOut);
  const double p = probabilistic::PFromBeta(5.0);
  const double expected = analyticReference(std::pow(p, 10.0));
  assertIntegrated(betaOut, expected, 1e-5);
}
// Halfway correlation has no simple closed form to compare with here, so the reference is a stored
// number, slightly above the 4.536 of independent elements.
void testIntegrateEqualElements2() {
  double betaOut = 0.0;
  probabilistic::integrateEqualElements(5.0, 0.5, 10.0, betaOut);
  assertIntegrated(betaOut, 4.53867302110549, 1e-6);
}
void testIntegrateEqualElements3() {
  double betaOut = 0.0;
  probabilistic::integrateEqualElements(5.0, 0.999999, 10.0, betaOut);
  assertIntegrated(betaOut, 4.99831035858526, 1e-6);
}
// Differs from test 3 only in the number of elements, 1000 instead of 10. With rho just below one,
// both stored betas stay within 0.002 of the input beta 5.
void testIntegrateEqualElements4() {
  double betaOut = 0.0;
  probabilistic::integrateEqualElements(5.0, 0.999999, 1000.0, betaOut);
  assertIntegrated(betaOut, 4.99818297653481, 1e-6);
}

// ---- upscaleInTime over 10 blocks ---------------------------------------------------------------

const std::string betaRhoOne =
    "The upscaled beta  should be the same as for a single element when the rho values of all variables are equal to one";
// These texts are shared by the tests of upscaleInTime and upscaleToLargestBlock, so a change in
// wording shows up in both groups.
const std::string alphaRhoOne =
    "The upscaled alpha should be the same as for a single element when the rho values of all variables are equal to one";
const std::string betaRhoZero =
    "The upscaled beta  should agree with the one that can be derived analytically for a series of 10 identical and "
    "uncorrelated single elements";
const std::string alphaRhoZero =
    "The upscaled alpha should be the same as for a single element when the rho values of all variables are equal to zero";

// Fully correlated blocks behave as one block, so ten of them must give back the input beta and
// alphas. The alpha value is 1/sqrt(5), which gives five equal entries a vector of length one.
void testUpscaleInTime1() {
  double beta = 3.5;
  Vector alpha(5, 0.4472135954999579);
  const Vector rhoT(5, 1.0);
  // Must be taken before the kernel call, which replaces alpha by the upscaled values; a later
  // copy would compare the result with itself.
  const Vector alphaIn = alpha;
  probabilistic::upscaleInTime(10.0, beta, alpha, rhoT);
  show("Beta  for one element    : ", 3.5);
  show("Beta  for combined system: ", beta);
  show("Alpha for one element    : ", alphaIn);
  show("Alpha for combined system: ", alpha);
  assert_comparable_double(beta, 3.5, 0.001, betaRhoOne);
  framework::assert_comparable_double_array(view(alpha), view(alphaIn), 0.001, alphaRhoOne);
}

// Ten uncorrelated blocks against the analytic series (computed before the kernel call).
void upscaleUncorrelated(const Vector& alphaInput) {
  double beta = 3.5;
  Vector alpha = alphaInput;
  const Vector rhoT(5, 0.0);
  const Vector alphaIn = alpha;
  double p = 0.0;
  double q = 0.0;
  // This has to precede upscaleInTime: beta still holds the value for one block here, and
  // afterwards it holds the upscaled one.
  probabilistic::PQFromBeta(beta, p, q);
  // For beta 3.5 the failure probability of one block is about 2.33e-4; ten independent blocks
  // give about 2.32e-3, which is a beta of about 2.83.
  const double expected = analyticReference(std::pow(p, 10.0));
  probabilistic::upscaleInTime(10.0, beta, alpha, rhoT);
  show("Beta          for one element    : ", 3.5);
  show("Expected beta for combined system: ", expected);
  show("Beta          for combined system: ", beta);
  show("Alpha         for one element    : ", alphaIn);
  show("Alpha         for combined system: ", alpha);
  assert_comparable_double(beta, expected, 0.001, betaRhoZero);
  framework::assert_comparable_double_array(view(alpha), view(alphaIn), 0.001, alphaRhoZero);
}
// Tests 2 to 5 use unit vectors with one or two non-zero entries, each in a positive form and in
// one with a negative entry. The expected beta is the same for all four, since the reference does
// not depend on the alphas.
void testUpscaleInTime2() { upscaleUncorrelated(Vector{1.0, 0.0, 0.0, 0.0, 0.0}); }
void testUpscaleInTime3() { upscaleUncorrelated(Vector{0.0, 0.6, 0.0, 0.8, 0.0}); }
void testUpscaleInTime4() { upscaleUncorrelated(Vector{-1.0, 0.0, 0.0, 0.0, 0.0}); }
void testUpscaleInTime5() { upscaleUncorrelated(Vector{0.0, 0.6, 0.0, -0.8, 0.0}); }

// Here rho is just below one, so beta drops slightly, to 3.498, instead of staying at 3.5. The
// margin of 1e-6 is tight enough to see that drop, which the 0.001 of the other tests here would
// barely do.
void testUpscaleInTime6() {
  double beta = 3.5;
  Vector alpha{0.0, 0.6, 0.0, -0.8, 0.0};
  const Vector rhoT(5, 0.999999);
  const Vector alphaIn = alpha;
  probabilistic::upscaleInTime(10.0, beta, alpha, rhoT);
  assert_comparable_double(beta, 3.49805556819609, 1e-6, "The upscaled beta  should agree the precomputed value");
  framework::assert_comparable_double_array(view(alpha), view(alphaIn), 1e-6,
                                            "The upscaled alpha should be the same as for a single element");
}

// ---- Two blocks: upscaling in time against the OR-combination of two identical elements ------

void compareWithCombination(const Vector& aInput, const Vector& r, bool assertAlphas) {
  double beta = 3.5;
  Vector a = aInput;
  // Keeps the alphas of a single element: upscaleInTime overwrites a, while the combination below
  // needs the original values for both of its elements.
  const Vector c = a;
  probabilistic::upscaleInTime(2.0, beta, a, r);
  // Both elements are the same beta and the same copy of the alphas.
  const double betaElement = 3.5;
  double betaCombined = 0.0;
  // The size is fixed at two, so the alphas and rho values handed in must have two entries as
  // well.
  Vector alphaCombined(2);
  probabilistic::combineTwoElementsPartialCorrelation(betaElement, c, betaElement, c, r, betaCombined, alphaCombined,
                                                      probabilistic::combinationOr);
  show("Beta  - upscaling: ", beta);
  show("Beta  - combining: ", betaCombined);
  show("Alpha - upscaling: ", a);
  show("Alpha - combining: ", alphaCombined);
  assert_comparable_double(beta, betaCombined, 0.001,
                           "The upscaled beta should be the same as for the combined beta (comparing simple and full "
                           "methods)");
  // Beta is compared in every case. The alphas are compared only when both rho values are equal or
  // a single variable has a non-zero alpha (tests 1, 3 and 4); in tests 2, 5 and 6 they are just
  // printed.
  if (assertAlphas) {
    framework::assert_comparable_double_array(view(a), view(alphaCombined), 0.001,
                                              "The upscaled equivalent alphas should be the same as for the combined "
                                              "equivalent alphas (comparing simple and full methods)");
  }
}
void testEquivalentAlpha1() { compareWithCombination(Vector{0.6, 0.8}, Vector{0.5, 0.5}, true); }
void testEquivalentAlpha2() { compareWithCombination(Vector{0.6, 0.8}, Vector{1.0, 0.5}, false); }
// In tests 3 and 4 the second alpha is zero, so only the first rho matters: with 1 the two blocks
// act as one, with 0 they are independent and beta falls to about 3.31.
void testEquivalentAlpha3() { compareWithCombination(Vector{1.0, 0.0}, Vector{1.0, 0.0}, true); }
void testEquivalentAlpha4() { compareWithCombination(Vector{1.0, 0.0}, Vector{0.0, 1.0}, true); }
void testEquivalentAlpha5() { compareWithCombination(Vector{0.6, -0.8}, Vector{1.0, 0.5}, false); }
void testEquivalentAlpha6() { compareWithCombination(Vector{0.6, -0.8}, Vector{1.0, 0.0}, false); }

// ---- Upscaling to the largest block duration -----------------------------------------------------

struct LargestBlockCase {
  // The three vectors describe the same variables in the same order: entry i of each belongs to
  // variable i.
  Vector alpha;
  Vector durations;
  Vector rhoT;
  bool analytic;  // expected beta from ten independent blocks, else the input beta
  std::string betaMessage;
  std::string alphaMessage;
};

// Upscales one case to the longest duration found among its variables and compares beta and alphas
// with the reference. The alphas are expected back unchanged in every case, whereas the expected
// beta depends on the analytic flag.
void runLargestBlock(const LargestBlockCase& c) {
  double beta = 3.5;
  Vector alpha = c.alpha;
  Vector durations = c.durations;
  // The kernel takes input and output as separate arguments. These copies serve as the input, and
  // later as the reference for the alphas, while the originals receive the results.
  const double betaCopy = beta;
  const Vector alphaCopy = alpha;
  const Vector durationsCopy = durations;
  // Starting from minus infinity lets the first duration replace it whatever its value. For test 3
  // the loop ends with 20.
  double target = -std::numeric_limits<double>::infinity();  // a running maximum
  for (int i = 1; i <= durations.size(); ++i) target = std::max(target, durations(i));

  double expected = betaCopy;
  if (c.analytic) {
    double p = 0.0;
    double q = 0.0;
    probabilistic::PQFromBeta(3.5, p, q);
    // The ten is fixed, so the analytic flag suits only cases in which the target is ten times the
    // duration of the variables with a non-zero alpha, such as 20 against 2.
    double p10 = 1.0;  // the integer power p^10
    for (int k = 0; k < 10; ++k) p10 *= p;
    expected = analyticReference(p10);
  }
  probabilistic::upscaleToLargestBlock(betaCopy, alphaCopy, c.rhoT, durationsCopy, target, beta, alpha, durations);

  show("Beta  for one element    :          ", betaCopy);
  // Without the analytic flag the expected beta equals the input beta, which is already printed
  // above.
  if (c.analytic) show("Expected beta for combined system:  ", expected);
  show("Beta  for combined system:          ", beta);
  show("Alpha for one element    :          ", alphaCopy);
  show("Alpha for combined system:          ", alpha);
  show("Block duration for one element    : ", durationsCopy);
  show("Block duration for combined system: ", durations);
  assert_comparable_double(beta, expected, 0.001, c.betaMessage);
  framework::assert_comparable_double_array(view(alpha), view(alphaCopy), 0.001, c.alphaMessage);
}

void testUpscaleToLargestBlock1() {
  Vector alpha{1.0, 2.0, 3.0, 4.0, 5.0};
  double length = 0.0;
  // The sum of squares must be complete before any entry is divided, because the second loop
  // overwrites the array. The squares add up to 55, so the entries run from about 0.135 to 0.674.
  for (int i = 1; i <= 5; ++i) length += alpha(i) * alpha(i);
  length = std::sqrt(length);
  for (int i = 1; i <= 5; ++i) alpha(i) = alpha(i) / length;
  // The durations differ, but every rho is one: going from the shorter blocks to 0.9 adds no
  // independent blocks, so beta must stay 3.5.
  runLargestBlock({alpha, Vector(5, 1.0), Vector{0.1, 0.3, 0.5, 0.7, 0.9}, false,
                   "The upscaled beta should be the same as for a single element when the block durations are equal",
                   "The upscaled alpha should be the same as for a single element when the block durations are equal"});
}
void testUpscaleToLargestBlock2() {
  runLargestBlock({Vector(5, 0.4472135954999579), Vector{1.0, 2.0, 3.0, 4.0, 5.0}, Vector(5, 1.0), false, betaRhoOne,
                   alphaRhoOne});
}
// The two variables with a non-zero alpha have duration 2: the target 20 makes ten blocks of them.
void testUpscaleToLargestBlock3() {
  runLargestBlock({Vector{0.0, 0.6, 0.0, 0.8, 0.0}, Vector{20.0, 2.0, 1.0, 2.0, 10.0}, Vector(5, 0.0), true,
                   "The upscaled beta should agree with the one that can be derived analytically for a series of 10 "
                   "identical and uncorrelated single elements",
                   alphaRhoZero});
}

} // namespace

// Numbering restarts at 1 in each of the four groups, so a label is unique only together with the
// text after its number.
void allUpscalingTests() {
  using framework::run_test;
  run_test(testIntegrateEqualElements1, "upscalingTests:  1 Test of integrateEqualElements", 1);
  run_test(testIntegrateEqualElements2, "upscalingTests:  2 Test of integrateEqualElements", 1);
  run_test(testIntegrateEqualElements3, "upscalingTests:  3 Test of integrateEqualElements", 1);
  run_test(testIntegrateEqualElements4, "upscalingTests:  4 Test of integrateEqualElements", 1);
  run_test(testUpscaleInTime1, "upscalingTests:  1 Upscaling failure probabilities in time", 1);
  run_test(testUpscaleInTime2, "upscalingTests:  2 Upscaling failure probabilities in time", 1);
  run_test(testUpscaleInTime3, "upscalingTests:  3 Upscaling failure probabilities in time", 1);
  run_test(testUpscaleInTime4, "upscalingTests:  4 Upscaling failure probabilities in time", 1);
  run_test(testUpscaleInTime5, "upscalingTests:  5 Upscaling failure probabilities in time", 1);
  run_test(testUpscaleInTime6, "upscalingTests:  6 Upscaling failure probabilities in time", 1);
  run_test(testEquivalentAlpha1, "upscalingTests:  1 Consistency of the equivalent alpha", 1);
  run_test(testEquivalentAlpha2, "upscalingTests:  2 Consistency of the equivalent alpha", 1);
  run_test(testEquivalentAlpha3, "upscalingTests:  3 Consistency of the equivalent alpha", 1);
  run_test(testEquivalentAlpha4, "upscalingTests:  4 Consistency of the equivalent alpha", 1);
  run_test(testEquivalentAlpha5, "upscalingTests:  5 Consistency of the equivalent alpha", 1);
  run_test(testEquivalentAlpha6, "upscalingTests:  6 Consistency of the equivalent alpha", 1);
  run_test(testUpscaleToLargestBlock1, "upscalingTests:  1 Upscaling failure probabilities to largest block duration", 1);
  run_test(testUpscaleToLargestBlock2, "upscalingTests:  2 Upscaling failure probabilities to largest block duration", 1);
  run_test(testUpscaleToLargestBlock3, "upscalingTests:  3 Upscaling failure probabilities to largest block duration", 1);
}

} // namespace suites_probabilistic
