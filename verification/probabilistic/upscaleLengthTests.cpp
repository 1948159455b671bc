/*
 * Checks how beta changes when one cross section is extended to a whole section, through two
 * kernels: upscaleLengthBetaOnly, which gives a beta alone, and upscaleLength, which also gives
 * alphas. Each test fills a case struct and hands it to runBetaOnly or runDesignPoint, which calls
 * the kernel and compares the outcome with stored values or with the series of
 * analyticUpscaledBeta. The tests share constants only, so none depends on what an earlier one
 * left behind.
 */
#include "verification/probabilistic/upscaleLengthTests.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/indexedArray.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/upscaling.h"
#include "utilities/vectorUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_probabilistic {

namespace {

using framework::assert_comparable_double;
using Vector = platform::Array<double>;

// The stored betas and the deltaL values below hold for this beta and section length only;
// changing either constant means renewing them.
constexpr double crossSectionBeta = 5.0;
constexpr double sectionLength = 250.0;

// ---- upscaleLengthBetaOnly ------------------------------------------------------------------------

struct BetaOnlyCase {
  double b;
  double rho;
  double correlationLength;
  double deltaL;
  std::optional<double> expected;  // absent: the series reference
  double margin;
};

void runBetaOnly(const BetaOnlyCase& c) {
  double betaOut = 0.0;
  probabilistic::upscaleLengthBetaOnly(crossSectionBeta, sectionLength, c.b, c.rho, c.correlationLength, c.deltaL,
                                       betaOut);
  double expected = 0.0;
  if (c.expected) {
    expected = *c.expected;
  } else {
    // The series asserts its own error code, so a failed conversion shows up as an assertion of
    // its own, apart from the comparison below.
    analyticUpscaledBeta(crossSectionBeta, sectionLength, c.b, c.rho, c.correlationLength, expected);
  }
  assert_comparable_double(betaOut, expected, c.margin, "The upscaled beta is not as expected");
}

// deltaL of tests 1 to 8 is correlationLength*sqrt(pi)/(beta*sqrt(1 - rho)) for the test's values;
// test 9 passes the section length.
void testUpscaleLength1() { runBetaOnly({250.0, 0.8, 125.0, 99.08318244015028, 5.0, 1e-6}); }
// Tests 1 to 4 vary only b, from the full section length of 250 down to 0: the expected beta falls
// from 5 to about 4.752.
void testUpscaleLength2() { runBetaOnly({200.0, 0.8, 125.0, 99.08318244015028, 4.91884586039415, 1e-6}); }
void testUpscaleLength3() { runBetaOnly({50.0, 0.8, 125.0, 99.08318244015028, 4.78213393820823, 1e-6}); }
void testUpscaleLength4() { runBetaOnly({0.0, 0.8, 125.0, 99.08318244015028, 4.75204243141812, 1e-6}); }
// Tests 5 and 6 lie on either side of the switch between integration (rho above 0.001) and the
// branch for uncorrelated cross sections.
void testUpscaleLength5() { runBetaOnly({0.0, 0.00100001, 125.0, 44.33351879827798, 4.61539110017523, 1e-6}); }
// The expected betas of tests 5 and 6 differ by about 0.006, far more than the margin, so moving
// the switch makes one of them fail.
void testUpscaleLength6() { runBetaOnly({0.0, 0.00099999, 125.0, 44.33351835449901, 4.62158580512824, 1e-6}); }
// Same input as test 6, now against the series, which gives about 4.615 instead of 4.622; a margin
// of 1e-6 would reject that difference.
void testUpscaleLength7() { runBetaOnly({0.0, 0.00099999, 125.0, 44.33351835449901, std::nullopt, 0.07}); }
void testUpscaleLength8() { runBetaOnly({0.0, 0.8, 25.0, 19.816636488030056, std::nullopt, 1e-6}); }
// With sqrt(1 - rho) = 0.01 the deltaL formula would give about 4431, far beyond the section
// length of 250.
void testUpscaleLength9() { runBetaOnly({0.0, 0.9999, 125.0, 250.0, std::nullopt, 1e-6}); }

// ---- upscaleLength ------------------------------------------------------------------------------

struct DesignPointCase {
  Vector alpha;
  Vector rhoX;
  Vector correlationLengths;
  std::optional<double> b;  // absent: left out of the call
  double expectedBeta;
  std::optional<Vector> expectedAlphas;  // absent: the input alphas
};

void runDesignPoint(const DesignPointCase& c) {
  double betaOut = 0.0;
  Vector alphaOut(5);
  // A b of 0.0 is passed as a value, an absent b as a null pointer. Tests 10 and 11 differ only in
  // this and expect about 4.813 and 4.910.
  probabilistic::upscaleLength(crossSectionBeta, c.alpha, c.rhoX, c.correlationLengths, sectionLength, betaOut,
                               alphaOut, c.b ? &*c.b : nullptr);
  const Vector expectedAlphas = c.expectedAlphas ? *c.expectedAlphas : c.alpha;
  assert_comparable_double(betaOut, c.expectedBeta, 1e-6, "The upscaled beta is not as expected");
  // Entries count from 1, and the size is fixed: a case needs five entries in each of its vectors.
  for (int i = 1; i <= 5; ++i) {
    const std::string message =
        "An unexpected value is found for design point entry alpha(" + std::to_string(i) + ") after upscaling";
    assert_comparable_double(alphaOut(i), expectedAlphas(i), 1e-6, message);
  }
}

// A unit vector (0.36 + 0.64 = 1) with one negative entry, so that a lost sign would be noticed.
const Vector alphaMixed{0.0, 0.6, 0.0, -0.8, 0.0};

// The closing {} leaves expectedAlphas empty, so the input alphas are expected back.
void testUpscaleLength10() { runDesignPoint({alphaMixed, Vector(5, 0.8), Vector(5, 200.0), 0.0, 4.81302677168403, {}}); }
// Without a breach length the kernel takes the equivalent length for it.
void testUpscaleLength11() {
  runDesignPoint({alphaMixed, Vector(5, 0.8), Vector(5, 200.0), std::nullopt, 4.9095681721113, {}});
}
// Only the variables with a zero alpha are fully correlated: the length effect stays.
void testUpscaleLength12() {
  runDesignPoint({alphaMixed, Vector{1.0, 0.0, 1.0, 0.0, 1.0}, Vector(5, 200.0), 0.0, 4.70044366021095, {}});
}
// Every variable with a non-zero alpha is fully correlated: no length effect.
void testUpscaleLength13() {
  runDesignPoint({alphaMixed, Vector{0.0, 1.0, 0.0, 1.0, 0.0}, Vector(5, 200.0), 0.0, 5.0, {}});
}
void testUpscaleLength14() { runDesignPoint({alphaMixed, Vector(5, 0.8), Vector(5, 10.0), 0.0, 4.34244615225866, {}}); }
void testUpscaleLength15() {
  // The squares add up to 30, so the first entry becomes 1/sqrt(30) = 0.1826. Upscaling is
  // expected to enlarge entries 1 and 2 (rho 0.8 and 0) and to shrink entries 3 and 5 (rho 1).
  const Vector alpha(utilities::normaliseVector(std::vector<double>{1.0, -2.0, 4.0, 0.0, -3.0}));
  runDesignPoint({alpha, Vector{0.8, 0.0, 1.0, 0.5, 1.0}, Vector{100.0, 200.0, 50.0, 150.0, 300.0}, 0.0,
                  4.82829393656885,
                  Vector{0.223563475550472, -0.46591673732466, 0.684895771938726, 0.0, -0.513671828954045}});
}

} // namespace

void analyticUpscaledBeta(double beta, double L, double b, double rho, double correlationLength, double& betaOut) {
  const double p = probabilistic::PFromBeta(beta);
  const double q = probabilistic::QFromBeta(beta);
  // With b at or beyond L, f is zero: the first term then ends the loop, the sum stays zero and
  // beta comes back unchanged.
  const double f = std::max(L - b, 0.0) / 4.442882938158366 / correlationLength;  // pi*sqrt(2)
  double c = 1.0;
  double sum = 0.0;
  for (int i = 1; i <= 1001; ++i) {
    const double t = 1.0 + (i - 1) * rho;
    // Builds (-f)^i / i! from the previous coefficient, so no power or factorial can overflow. In
    // test 4, f is about 0.450 and the first two coefficients are -0.450 and 0.101.
    c = -c * f / i;
    const double term = c * std::sqrt(1.0 - rho) * std::exp(-i * beta * beta / (2.0 * t)) / std::sqrt(t);
    sum = sum + term;
    // When rho is close to 1 the exponential hardly shrinks with i; the factorial in c is then
    // what brings the terms down to this limit.
    if (std::abs(term) < 1e-30) break;
  }
  const double pf = std::max(1.0 - p * (1.0 + sum), q);  // never more reliable than the cross section
  int errorCode = 0;
  std::string message;
  probabilistic::betaFromQ(pf, betaOut, errorCode, message);
  framework::assert_equal_integer(errorCode, 0, message.substr(0, 64));
}

void allUpscaleLengthTests() {
  using framework::run_test;
  // Single-digit numbers get a leading blank in the labels, which keeps them as wide as 10 to 15.
  const std::string prefix = "upscaleLengthTests: ";
  const std::string text = " Test length effect in upscaling from cross section to section";
  run_test(testUpscaleLength1, prefix + " 1" + text, 1);
  run_test(testUpscaleLength2, prefix + " 2" + text, 1);
  run_test(testUpscaleLength3, prefix + " 3" + text, 1);
  run_test(testUpscaleLength4, prefix + " 4" + text, 1);
  run_test(testUpscaleLength5, prefix + " 5" + text, 1);
  run_test(testUpscaleLength6, prefix + " 6" + text, 1);
  run_test(testUpscaleLength7, prefix + " 7" + text, 1);
  run_test(testUpscaleLength8, prefix + " 8" + text, 1);
  run_test(testUpscaleLength9, prefix + " 9" + text, 1);
  run_test(testUpscaleLength10, prefix + "10" + text, 1);
  run_test(testUpscaleLength11, prefix + "11" + text, 1);
  run_test(testUpscaleLength12, prefix + "12" + text, 1);
  run_test(testUpscaleLength13, prefix + "13" + text, 1);
  run_test(testUpscaleLength14, prefix + "14" + text, 1);
  run_test(testUpscaleLength15, prefix + "15" + text, 1);
}

} // namespace suites_probabilistic
