// Tests of Real2String: 8 digits give 7 decimals, cut rather than rounded; a value in exponent
// form keeps its exponent after the cut decimals; the text is left-adjusted, and a text too
// short for the number holds the left end of the right-aligned field of 26 characters ("-1" in
// 4 characters: the two blanks before the sign, the sign and the first digit).

#include "verification/core/real2StringTests.h"

#include "utilities/rangeCheck.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

#include <string>

namespace suites_core {

namespace {

// Module state: a short and a long text, each keeping its declared length.
struct Real2StringTestState {
  std::string shortText = std::string(4, ' ');
  std::string longText = std::string(32, ' ');
};
Real2StringTestState real2StringState;

void testReal2String() {
  utilities::Real2String(-1.23456789E+101, real2StringState.shortText, 8);
  framework::assert_equal_string(real2StringState.shortText, "-1", "print to short string");
  utilities::Real2String(-1.23456789E+101, real2StringState.longText, 8);
  framework::assert_equal_string(real2StringState.longText, "-1.2345678E+101", "print to long string");
  utilities::Real2String(3.141592653589793, real2StringState.longText, 8);
  framework::assert_equal_string(real2StringState.longText, "3.1415926", "print pi to long string");
}

} // namespace

void allReal2StringTests() { framework::run_test(testReal2String, "Test Real2String", 1); }

} // namespace suites_core
