// Tests of the range check of input parameters: the range is closed (both bounds inside), a
// range whose lower bound lies above its upper bound is one error whatever the value (which is
// then not examined), and every violation appends ";" and its message to the report. Numbers in
// the messages have 6 significant digits.
//
// The suite first sets the process-wide message language to "UK" and does not set it back: every
// suite that runs after it in the same process gets English range-check messages.

#include "verification/core/rangeCheckTests.h"

#include "utilities/rangeCheck.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

#include <optional>
#include <string>

namespace suites_core {

namespace {

constexpr std::size_t reportLength = 132;

// Module state: the report that the kernel extends (132 characters).
struct RangeCheckTestState {
  std::string report;
};
RangeCheckTestState rangeCheckState;

// Checks the value against [lower, upper] with a blank report and a count of 0, then asserts the
// count and, when given, the report.
void checkRange(std::string_view routine, double value, double lower, double upper, int expectedCount,
                std::optional<std::string_view> expectedReport = std::nullopt,
                std::string_view reportWord = "error") {
  rangeCheckState.report.assign(reportLength, ' ');
  int errorCount = 0;
  utilities::checkParameterRange(value, "X", lower, upper, errorCount, rangeCheckState.report, reportLength);
  framework::assert_true(errorCount == expectedCount,
                         std::string(routine) + ": unexpected error status on exit of checkParameterRange().");
  if (expectedReport) {
    framework::assert_equal_string(rangeCheckState.report, *expectedReport,
                                   std::string(routine) + ": " + std::string(reportWord) +
                                       " report from checkParameterRange() is not as expected.");
  }
}

void testRangeCheckGeneral1() { checkRange("testRangeCheckGeneral1", 0.0, -1.0, 1.0, 0, ""); }
void testRangeCheckGeneral2() {
  checkRange("testRangeCheckGeneral2", -2.0, -1.0, 1.0, 1,
             ";Parameter X= -2.00000 is out of it's range [-1.00000, 1.00000]");
}
void testRangeCheckGeneral3() {
  checkRange("testRangeCheckGeneral3", 2.0, -1.0, 1.0, 1,
             ";Parameter X= 2.00000 is out of it's range [-1.00000, 1.00000]");
}
void testRangeCheckGeneral4() { checkRange("testRangeCheckGeneral4", -1.0, -1.0, 1.0, 0); }
void testRangeCheckGeneral5() { checkRange("testRangeCheckGeneral5", 1.0, -1.0, 1.0, 0); }
void testRangeCheckCoincidingBounds1() { checkRange("testRangeCheckCoincidingBounds1", 1.0, 1.0, 1.0, 0); }
void testRangeCheckCoincidingBounds2() { checkRange("testRangeCheckCoincidingBounds2", 0.99, 1.0, 1.0, 1); }
void testRangeCheckCoincidingBounds3() { checkRange("testRangeCheckCoincidingBounds3", 0.99, -1.0, -1.0, 1); }
void testRangeCheckWrongBounds1() {
  checkRange("testRangeCheckWrongBounds1", 0.0, 1.0, -1.0, 1,
             ";Invalid range for parameter X: Lower bound 1.00000 is greater than upper bound -1.00000", "Error");
}
// Lower above upper by two units in the last place is a wrong range too.
void testRangeCheckWrongBounds2() { checkRange("testRangeCheckWrongBounds2", 0.0, 1.0, 0.9999999999999998, 1); }

} // namespace

void allRangeCheckTests() {
  using framework::run_test;
  utilities::setLanguage("UK");
  run_test(testRangeCheckGeneral1, "TestRangeCheck 01: General test of range check, with value within range", 1);
  run_test(testRangeCheckGeneral2,
           "TestRangeCheck 02: General test of range check, with value less than lower bound of range", 1);
  run_test(testRangeCheckGeneral3,
           "TestRangeCheck 03: General test of range check, with value greater than upper bound of range", 1);
  run_test(testRangeCheckGeneral4,
           "TestRangeCheck 04: General test of range check, with value equal to lower bound of range", 1);
  run_test(testRangeCheckGeneral5,
           "TestRangeCheck 05: General test of range check, with value equal to upper bound of range", 1);
  run_test(testRangeCheckCoincidingBounds1,
           "TestRangeCheck 06: Test with coinciding lower and upper bound of the range", 1);
  run_test(testRangeCheckCoincidingBounds2,
           "TestRangeCheck 07: Test with coinciding lower and upper bound of the range", 1);
  run_test(testRangeCheckCoincidingBounds3,
           "TestRangeCheck 08: Test with coinciding lower and upper bound of the range", 1);
  run_test(testRangeCheckWrongBounds1, "TestRangeCheck 09: Test with wrong prescription of the bounds of the range",
           1);
  run_test(testRangeCheckWrongBounds2, "TestRangeCheck 10: Test with wrong prescription of the bounds of the range",
           1);
}

} // namespace suites_core
