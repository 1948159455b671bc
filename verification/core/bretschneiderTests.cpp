// Tests of the wave growth by the Bretschneider relations: the wave height and period a wind
// raises over a fetch, against fixed values, and the refusal of a negative wind speed.

#include "verification/core/bretschneiderTests.h"

#include "feedback/feedback.h"
#include "hydraulics/bretschneider.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

#include <string>

namespace suites_core {

namespace {

constexpr double bretschneiderMargin = 1.0e-6;

// Module state: the input record the tests hand to the kernel and its two results.
struct BretschneiderState {
  hydraulics::bretschneiderInput input;
  double waveHeight = 0.0;
  double wavePeriod = 0.0;
};
BretschneiderState bretschneiderState;

void compute(double windSpeed, double depth, double fetch) {
  bretschneiderState.input = {windSpeed, depth, fetch, 1.0, 1.0};
  hydraulics::computeBretschneider(bretschneiderState.input, bretschneiderState.waveHeight,
                                   bretschneiderState.wavePeriod);
}

void check(double expectedHeight, double expectedPeriod) {
  framework::assert_comparable_double(bretschneiderState.waveHeight, expectedHeight, bretschneiderMargin,
                                      "unexpected wave height");
  framework::assert_comparable_double(bretschneiderState.wavePeriod, expectedPeriod, bretschneiderMargin,
                                      "unexpected wave period");
}

void testBretschneiderSmall() {
  compute(1.0, 5.0, 10.0);
  check(0.00246917, 0.182726);
}

// A wind speed below 1e-30 that is not negative raises no waves, without an error.
void testBretschneiderVerySmall() {
  compute(1e-31, 5.0, 10.0);
  check(0.0, 0.0);
}

// The waves are not compared; the expected-fatal-error flag stays set until the runner clears it
// at the start of the next suite.
void testBretschneiderNegativeWindSpeed() {
  feedback::setFatalErrorExpected(true);
  compute(-1.0, 5.0, 10.0);
  framework::assert_true(feedback::fatalErrorOccured(), "A negative wave height should give a fatal error");
  std::string message;
  feedback::getFatalErrorMessage(message, 255);
  framework::assert_equal_string("Fatal error: Wind speed less than zero", message,
                                 "Incorrect error message in computeWavePeriod");
}

void testBretschneiderRealistic() {
  compute(20.0, 10.0, 1000.0);
  check(0.54075, 2.51709);
}

} // namespace

void allBretschneiderTests() {
  using framework::run_test;
  run_test(testBretschneiderSmall,
           "Wave height and wave period for small input values of the bretschneider module", 1);
  run_test(testBretschneiderVerySmall,
           "Wave height and wave period for very small input values of the bretschneider module", 1);
  run_test(testBretschneiderNegativeWindSpeed,
           "Wave height and wave period for negative wind speeds of the bretschneider module", 1);
  run_test(testBretschneiderRealistic,
           "Wave height and wave period for realistic input values of the bretschneider module", 1);
}

} // namespace suites_core
