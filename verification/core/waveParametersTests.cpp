// Tests of the wave steepness s = 2 pi H / (g T^2) and of its inverse, the wave period: their
// error reporting for negative and zero input (an error flag and a message, never a stop), fixed
// cases, and the round trip period -> steepness -> period.

#include "verification/core/waveParametersTests.h"

#include "utilities/waveParameters.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

#include <string>

namespace suites_core {

namespace {

// Has to stay above the rounding of the expected constants: 4.002207 has six decimals, so it can
// be off by up to 5e-7.
constexpr double waveMargin = 1.0e-6;

// Module state: the message texts that receive the kernel's error text, 255 characters in the
// error tests and 128 in the standard tests.
struct WaveTestState {
  // Used only by checkError, which compares it with the expected text.
  std::string errorMessage;
  // Filled by steepness and period but never compared, so those tests judge the returned number
  // alone.
  std::string message;
};
// Shared by all tests here. Each helper refills the text it uses before calling the kernel, so no
// test depends on what an earlier one left behind.
WaveTestState waveState;

using WaveRoutine = double (*)(double, double, int&, std::string&);

// The routine must set its error flag and give exactly the expected text.
void checkError(WaveRoutine routine, double waveHeight, double second, std::string_view flagMessage,
                std::string_view expectedText, std::string_view textMessage) {
  // Starts at zero, so a nonzero value afterwards can only come from the routine.
  int errorFlag = 0;
  // Blanking the text first keeps a message from an earlier error test from satisfying the
  // comparison below.
  waveState.errorMessage.assign(255, ' ');
  // The returned number is dropped: for rejected input only the flag and the text are checked.
  routine(waveHeight, second, errorFlag, waveState.errorMessage);
  framework::assert_true(errorFlag != 0, flagMessage);
  framework::assert_equal_string(waveState.errorMessage, expectedText, textMessage);
}

// Forward calculation for valid input. The error flag is not passed on, so a rejected input would
// show up only as a wrong number in the caller's comparison.
double steepness(double waveHeight, double wavePeriod) {
  int errorFlag = 0;
  waveState.message.assign(128, ' ');
  return utilities::computeWaveSteepness(waveHeight, wavePeriod, errorFlag, waveState.message);
}

// Inverse of steepness for the same wave height, T = sqrt(2 pi H / (g s)); its error flag is
// dropped in the same way.
double period(double waveHeight, double waveSteepness) {
  int errorFlag = 0;
  waveState.message.assign(128, ' ');
  return utilities::computeWavePeriod(waveHeight, waveSteepness, errorFlag, waveState.message);
}

void testWaveSteepnessNegativeHeight() {
  // The period 4.0 is valid, so only the height can raise the error.
  checkError(utilities::computeWaveSteepness, -1.0, 4.0, "A negative wave height should give a fatal error",
             "Wave height less than zero", "Incorrect error message in computeWaveSteepness");
}
void testWaveSteepnessNegativePeriod() {
  checkError(utilities::computeWaveSteepness, 1.0, -4.0, "A negative wave wave period should give a fatal error",
             "Wave period less than or equal to zero", "Incorrect error message in computeWaveSteepness");
}
// Zero belongs to the rejected range because the period is squared in the denominator; the text is
// the same as for a negative period.
void testWaveSteepnessZeroPeriod() {
  checkError(utilities::computeWaveSteepness, 1.0, 0.0, "A zero wave period should give a fatal error",
             "Wave period less than or equal to zero", "Incorrect error message in computeWaveSteepness");
}
void testWavePeriodNegativeHeight() {
  checkError(utilities::computeWavePeriod, -1.0, 0.04, "A negative wave height should give a fatal error",
             "Wave height less than zero", "Incorrect error message in computeWavePeriod");
}
void testWavePeriodNegativeSteepness() {
  checkError(utilities::computeWavePeriod, 1.0, -0.04, "A negative wave steepness should give a fatal error",
             "Wave steepness less than or equal to zero", "Incorrect error message in computeWavePeriod");
}
// The steepness is the divisor in the inverse, so zero is refused just like a negative value.
void testWavePeriodZeroSteepness() {
  checkError(utilities::computeWavePeriod, 1.0, 0.0, "A zero wave steepness should give a fatal error",
             "Wave steepness less than or equal to zero", "Incorrect error message in computeWavePeriod");
}

// 2 pi / (g 4^2) gives 0.04004416 with g = 9.80665. Rounding g to 9.81 would give about 0.04003,
// which is outside the margin.
void testComputeWaveSteepness1() {
  framework::assert_comparable_double(0.04004416, steepness(1.0, 4.0), waveMargin,
                                      "Computed and expected wave steepness do not agree");
}
void testComputeWaveSteepness2() {
  framework::assert_comparable_double(0.04004416, steepness(4.0, 8.0), waveMargin,
                                      "Computed and expected wave steepness do not agree");
}
// Four times the height at twice the period is the same steepness.
void testComputeWaveSteepness3() {
  // Compares two computed values, so a wrong g would cancel out here; the two tests with fixed
  // values pin the constant.
  const double first = steepness(1.0, 4.0);
  const double second = steepness(4.0, 8.0);
  framework::assert_comparable_double(first, second, waveMargin, "Expected wave steepness do not agree");
}
// sqrt(2 pi / (9.80665 * 0.04)) = sqrt(16.0177) = 4.002207.
void testComputeWavePeriod1() {
  framework::assert_comparable_double(4.002207, period(1.0, 0.04), waveMargin,
                                      "Computed and expected wave period do not agree");
}
// The period grows with the square root of the height.
void testComputeWavePeriod2() {
  framework::assert_comparable_double(8.004415, period(4.0, 0.04), waveMargin,
                                      "Computed and expected wave period do not agree");
}

// Checks that the two routines are each other's inverse, for a positive height and period. An
// error common to both, such as the same wrong g, would pass unnoticed.
void roundTrip(double waveHeight, double wavePeriod) {
  const double s = steepness(waveHeight, wavePeriod);
  // Takes the unrounded steepness, so the original period must come back within the margin.
  const double t2 = period(waveHeight, s);
  framework::assert_comparable_double(wavePeriod, t2, waveMargin, "Computed and expected wave period do not agree");
  // Starts from the recovered period rather than the given one, which closes the loop in the other
  // direction too.
  const double s2 = steepness(waveHeight, t2);
  framework::assert_comparable_double(s, s2, waveMargin, "Computed wave steepnesses do not agree");
}

void testComputingWaveParameters1() { roundTrip(1.0, 4.0); }
void testComputingWaveParameters2() { roundTrip(4.0, 8.0); }

} // namespace

// The tests are local to this source, so a new one takes part only when it is added to this list.
void allWaveParametersTests() {
  using framework::run_test;
  run_test(testWaveSteepnessNegativeHeight, "test function computeWaveSteepness with negative wave height", 1);
  run_test(testWaveSteepnessNegativePeriod, "test function computeWaveSteepness with negative wave period", 1);
  run_test(testWaveSteepnessZeroPeriod, "test function computeWaveSteepness with zero wave period", 1);
  run_test(testComputeWaveSteepness1,
           "testComputeWaveSteepness 1: first standard test of function computeWaveSteepness", 1);
  run_test(testComputeWaveSteepness2,
           "testComputeWaveSteepness 2: second standard test of function computeWaveSteepness", 1);
  run_test(testComputeWaveSteepness3,
           "testComputeWaveSteepness 3: third standard test of function computeWaveSteepness", 1);
  run_test(testWavePeriodNegativeHeight, "test function computeWavePeriod with negative wave height", 1);
  run_test(testWavePeriodNegativeSteepness, "test function computeWavePeriod with negative wave steepness", 1);
  run_test(testWavePeriodZeroSteepness, "test function computeWavePeriod with zero wave steepness", 1);
  run_test(testComputeWavePeriod1, "testComputeWavePeriod 1: first standard test of function computeWavePeriod", 1);
  run_test(testComputeWavePeriod2, "testComputeWavePeriod 2: second standard test of function computeWavePeriod", 1);
  run_test(testComputingWaveParameters1,
           "test computing wave parameters: first test for computing wave parameters", 1);
  run_test(testComputingWaveParameters2,
           "test computing wave parameters: second test for computing wave parameters", 1);
}

} // namespace suites_core
