/*
 * Checks the range test for parameters, its Dutch and English messages, the list that collects
 * such messages and the number formatting they use. A failing check raises a count and appends a
 * message to a report, or adds an entry to a list, while a passing one changes nothing. The
 * message language is one setting for the whole process, so the fixture saves and restores it and
 * the tests set it before they check messages. The numbers inside the messages follow the cutting
 * rules tested at the end.
 */
#include "utilities/rangeCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using utilities::checkParameterRange;
using utilities::Real2String;

// Restores the process-wide language after each test.
class RangeCheck : public ::testing::Test {
protected:
  void SetUp() override { saved_ = utilities::getLanguage(); }
  void TearDown() override { utilities::setLanguage(saved_); }
  std::string saved_;
};

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

TEST_F(RangeCheck, MessagesInBothLanguages) {
  struct Case {
    const char* language;
    double value, lower, upper;
    int count;
    const char* report;
  };
  // Bounds belong to the range and no margin is applied, so -1 passes in [-1, 1] while -1e-300
  // fails in [0, 1]. Reversed bounds give a single message about the range, even when the value
  // lies outside as well. A NaN bound is reported as a value out of range, not as an invalid
  // range.
  const Case cases[] = {
      {"UK", 0, -1, 1, 0, ""},
      {"UK", -1, -1, 1, 0, ""},
      {"UK", 1, -1, 1, 0, ""},
      {"UK", 1, 1, 1, 0, ""},
      {"UK", -2, -1, 1, 1, ";Parameter X= -2.00000 is out of it's range [-1.00000, 1.00000]"},
      {"UK", 2, -1, 1, 1, ";Parameter X= 2.00000 is out of it's range [-1.00000, 1.00000]"},
      {"UK", 0.99, 1, 1, 1, ";Parameter X= 0.99000 is out of it's range [1.00000, 1.00000]"},
      {"UK", 0.99, -1, -1, 1, ";Parameter X= 0.99000 is out of it's range [-1.00000, -1.00000]"},
      {"UK", 0, 1, -1, 1, ";Invalid range for parameter X: Lower bound 1.00000 is greater than upper bound -1.00000"},
      {"UK", 0.99999999999999989, 1, 0.9999999999999998, 1,
       ";Invalid range for parameter X: Lower bound 1.00000 is greater than upper bound 0.99999"},
      {"NL", 2, -1, 1, 1, ";Parameter X= 2.00000 is buiten zijn bereik [-1.00000, 1.00000]"},
      {"NL", 0, 1, -1, 1, ";Ongeldige range voor parameter X: Ondergrens 1.00000 is groter dan boven grens -1.00000"},
      {"NL", 0, 0, 0, 0, ""},
      {"UK", 0, -0.5, 0, 0, ""},
      {"UK", -1e-300, 0, 1, 1, ";Parameter X= -1.00000E-300 is out of it's range [0.00000, 1.00000]"},
      // Not-a-number can never be shown to lie within the range.
      {"UK", nan, -1, 1, 1, ";Parameter X= NaN is out of it's range [-1.00000, 1.00000]"},
      {"UK", 0, nan, 1, 1, ";Parameter X= 0.00000 is out of it's range [NaN, 1.00000]"},
      {"NL", 0, -1, nan, 1, ";Parameter X= 0.00000 is buiten zijn bereik [-1.00000, NaN]"},
      {"UK", inf, -1, 1, 1, ";Parameter X= Infinity is out of it's range [-1.00000, 1.00000]"},
      {"UK", 1e300, -inf, inf, 0, ""},
  };
  for (const auto& c : cases) {
    utilities::setLanguage(c.language);
    int count = 0;
    // The report starts as a blank text of fixed length. A passing check must keep all 132 blanks,
    // whereas a failing one drops them before appending its message.
    std::string report(132, ' ');
    checkParameterRange(c.value, "X", c.lower, c.upper, count, report);
    EXPECT_EQ(count, c.count) << c.language << " " << c.value << " in [" << c.lower << ", " << c.upper << "]";
    if (c.count == 0) {
      EXPECT_EQ(report, std::string(132, ' ')) << "a passing check leaves the report as it was";
    } else {
      EXPECT_EQ(report, c.report);
    }
  }
}

TEST_F(RangeCheck, ReportsAccumulateAndAreCutToTheirLength) {
  utilities::setLanguage("UK");
  int count = 3;
  std::string report = "earlier   ";
  // The trailing blanks of the report and the blanks around the name are removed before they are
  // joined. The count goes on from 3 to 5 rather than starting again.
  checkParameterRange(2, "  Alpha  ", -1, 1, count, report);
  checkParameterRange(5, "B", 0, 1, count, report);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(report,
            "earlier;Parameter Alpha= 2.00000 is out of it's range [-1.00000, 1.00000]"
            ";Parameter B= 5.00000 is out of it's range [0.00000, 1.00000]");

  std::string shortReport;
  // The last argument limits the whole report, here to 20 characters, which cuts the value in the
  // middle of its digits.
  checkParameterRange(2, "X", -1, 1, count, shortReport, 20);
  EXPECT_EQ(shortReport, ";Parameter X= 2.0000");

  // The message itself is cut to 132 characters.
  std::string longReport;
  checkParameterRange(2, std::string(200, 'n'), -1, 1, count, longReport);
  // The leading semicolon is not part of the 132: "Parameter " takes 10 characters and leaves 122
  // for the name, so the report is 133 long.
  EXPECT_EQ(longReport, ";Parameter " + std::string(122, 'n'));
}

TEST_F(RangeCheck, LanguageAcceptsOnlyNlAndUkInAnyCase) {
  const struct {
    const char* given;
    const char* before;
    const char* after;
  } cases[] = {
      {"uk", "NL", "UK"}, {"nl   ", "UK", "NL"}, {"EN", "UK", "UK"}, {"  ", "NL", "NL"},
      {"", "UK", "UK"},   {"Uk", "NL", "UK"},    {"NLX", "UK", "UK"}, {" NL", "UK", "UK"},
  };
  for (const auto& c : cases) {
    // Setting a known language first shows what a refused text leaves behind: the earlier choice
    // stays. Trailing blanks are accepted, but a leading blank or an extra letter is not.
    utilities::setLanguage(c.before);
    utilities::setLanguage(c.given);
    EXPECT_EQ(utilities::getLanguage(), c.after) << "'" << c.given << "'";
  }
}

TEST_F(RangeCheck, ListCollectsEntriesUpToItsCapacity) {
  utilities::setLanguage("UK");
  utilities::messageList list;
  utilities::initMessageList(list);
  utilities::checkParameterRangeList(0.5, "X", 0, 1, list);
  EXPECT_EQ(list.nrOtherMessages, 0);
  utilities::checkParameterRangeList(2, "X", -1, 1, list);
  ASSERT_EQ(list.nrOtherMessages, 1);
  EXPECT_EQ(list.entries(1).code, 1);
  EXPECT_EQ(list.entries(1).severity, 1);
  EXPECT_EQ(list.entries(1).text, ";Parameter X= 2.00000 is out of it's range [-1.00000, 1.00000]");
  // The next entry still has the values given by initMessageList, code 0 and severity -1, which
  // mark it as unused.
  EXPECT_EQ(list.entries(2).code, 0);
  EXPECT_EQ(list.entries(2).severity, -1);

  utilities::messageEntry severe{7, 2, "severe"};
  // Fills entries 2 to 60 with 59 messages of severity 2. The next loop adds 40 range messages of
  // severity 1, so with the first one there are 41 of those and the list holds exactly 100.
  for (int i = 2; i <= 60; ++i) utilities::addMessage(list, severe);
  for (int i = 61; i <= 100; ++i) utilities::checkParameterRangeList(2, "X", -1, 1, list);
  EXPECT_EQ(list.overflow, 0);
  EXPECT_EQ(list.nrOtherMessages + list.nrSeverity2Messages, 100);
  // The 101st message does not fit: it only sets overflow to -1, while both counts and the last
  // entry stay as they were.
  utilities::addMessage(list, severe);
  EXPECT_EQ(list.overflow, -1);
  EXPECT_EQ(list.nrOtherMessages, 41);
  EXPECT_EQ(list.nrSeverity2Messages, 59);
  EXPECT_EQ(list.entries(100).text, ";Parameter X= 2.00000 is out of it's range [-1.00000, 1.00000]");

  utilities::initMessageList(list);
  EXPECT_EQ(list.nrOtherMessages + list.nrSeverity2Messages + list.overflow, 0);
  // Initialising again must clear the entries themselves and not just the counts, so the last one
  // is inspected too.
  EXPECT_EQ(list.entries(100).code, 0);
  EXPECT_EQ(list.entries(100).text, "");
}

TEST(Real2String, DigitsAreCutFromTheGeneralForm) {
  // A zero before the point counts as one of the digits, so 0.9999996 with 6 digits gives
  // "0.99999". Asking for 0 digits gives the same as 1, and asking for 20 gives no more than the
  // 16 digits that the general form holds. A length that is too short can lose the exponent, as
  // "-1" for -1.23456789e101 shows.
  const struct {
    double value;
    int digits;
    std::size_t length;
    const char* expected;
  } cases[] = {
      {-1.23456789e101, 8, 32, "-1.2345678E+101"},
      {-1.23456789e101, 8, 4, "-1"},
      {3.141592653589793, 8, 32, "3.1415926"},
      {2, 6, 30, "2.00000"},
      {-1, 6, 30, "-1.00000"},
      {2, 0, 30, "2."},
      {2, 1, 30, "2."},
      {3.141592653589793, 20, 30, "3.141592653589793"},
      {3.141592653589793, 16, 30, "3.141592653589793"},
      {0.9999996, 6, 30, "0.99999"},          // cut, not rounded
      {0.1, 6, 30, "0.10000"},
      {0.09, 6, 30, "8.99999E-002"},           // 0.09 is 8.99999999999999967e-2 in binary
      {1e15, 6, 30, "1000000000000000."},       // fixed up to 10^16: no digits after the point
      {1e16, 6, 30, "1.00000E+016"},
      {0, 6, 30, "0.00000"},
      {-0.5, 3, 30, "-0.50"},
      {1e-300, 4, 30, "1.000E-300"},
      {1.5, 6, 5, "1"},                       // the start of the right-aligned field
      {std::numeric_limits<double>::quiet_NaN(), 6, 30, "NaN"},
      {-std::numeric_limits<double>::infinity(), 6, 4, "-Inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Real2String(c.value, c.digits, c.length), c.expected)
        << c.value << " with " << c.digits << " digits in " << c.length;
  }
}

TEST(Real2String, FixedLengthTextKeepsItsLength) {
  // This form takes the length from the text it is given and pads the result with blanks to that
  // length. The '#' filling would reveal any position left unwritten.
  std::string shortText(4, '#');
  Real2String(-1.23456789e101, shortText, 8);
  EXPECT_EQ(shortText, "-1  ");
  std::string longText(32, '#');
  Real2String(3.141592653589793, longText, 8);
  EXPECT_EQ(longText, "3.1415926" + std::string(23, ' '));
}

} // namespace
