// The assertions: what a failure prints, writes into the report and sends to TeamCity, against
// the exact lines; and the margin rule of the real comparisons.

#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <regex>

namespace {

using unitTesting::InFolder;
using unitTesting::TestFolder;

// Everything one run of an assertion left behind. Console and report hold the full text, so
// comparing them with exact strings also catches extra or missing line breaks and blanks.
struct Outcome {
  std::string console;
  std::string report;
  // Counts assertions that failed, not differing elements: two matrices that differ in two places
  // still give 1.
  int failedAssertions = 0;
};

// Runs assertions one at a time against the shared run state and hands back their output. Because
// run() puts that state back to the same starting point on each call, cases may follow one another
// in one test without affecting the next.
class AssertionLayout : public ::testing::Test {
protected:
  // Must stay declared before inFolder, which is built from its path. Members are destroyed in
  // reverse order, so inFolder goes first, while the folder object still exists.
  TestFolder folder{"assertions"};
  InFolder inFolder{folder.path()};

  // Runs `assertion` under the open row of a test named "Layout test" and returns its traces.
  Outcome run(const std::function<void()>& assertion, const std::function<void()>& setup = {}) {
    // A reference, not a copy: the assertions read and change this same state, which outlives a
    // single test. Fields left from an earlier run would change what gets written, for example a
    // nonzero failures_in_row would make a first failure look like a second one.
    auto& s = framework::runState();
    s.failed_assertions = 0;
    s.failures_in_row = 0;
    s.previous_ignore = false;
    s.previous_reason.clear();
    s.row_open = true;
    s.test_open = true;
    s.outside_row_open = false;
    s.test_name = "Layout test";
    s.report_file = "trialdeck.html";
    // Emptying the report before each run means that the text read back below comes from this
    // assertion alone.
    unitTesting::writeFile("trialdeck.html", "");
    // Comes after the resets so that setup can override them; the other way round its values would
    // be wiped. The default argument is an empty function, which tests as false and is skipped.
    if (setup) setup();
    // Capturing starts only after setup and ends with GetCapturedStdout, so the console text
    // covers the assertion and nothing around it.
    testing::internal::CaptureStdout();
    assertion();
    Outcome outcome;
    outcome.console = testing::internal::GetCapturedStdout();
    outcome.report = unitTesting::readFile("trialdeck.html");
    outcome.failedAssertions = s.failed_assertions;
    return outcome;
  }
};

// Start of the report text for a first failure in a row: the mark fills the open row, then a new
// row is opened for the explanation. Expected texts that lack it belong to second failures,
// ignored rows or assertions that write no row.
const std::string failed = "<td><span class=\"red\">Failed</span></td>\n</tr><tr>\n";
// Builds the expected service message with the test name that run() sets. Message and details are
// inserted as they are, so texts containing characters that TeamCity escapes, such as a single
// quote or a square bracket, must be passed in already escaped.
std::string teamcity(const std::string& message, const std::string& details) {
  return "##teamcity[testFailed name='Layout test' message='" + message + "' details='" + details + "']\n";
}
// Wraps text without converting it to HTML, so callers give the escaped form: the condition "x >
// 0" is expected here as "x &gt; 0", while the console and TeamCity texts keep the plain sign.
std::string indent(const std::string& text) { return "<td><span class=\"indent\">\n" + text + "\n</span></td>\n"; }

// One row of the table below. Both texts are compared whole, so an empty report means that the
// assertion must write nothing there, not that the report goes unchecked.
struct LayoutCase {
  const char* name;
  std::function<void()> assertion;
  std::string console;
  std::string report;
};

// Each table row is run through run() as the first failure of a fresh row, so the order of the
// rows does not matter.
TEST_F(AssertionLayout, EachKindOfFailurePrintsWritesAndSendsItsLines) {
  using namespace framework;
  // Only two elements differ. The expected listing has (2,1) before (1,2), since column 1 is
  // walked to its end before column 2; a walk along the rows would swap the two lines.
  platform::Matrix<double> m1(2, 2, 1.0), m2(2, 2, 1.0);
  m2(1, 2) = 2.0;
  m2(2, 1) = 3.0;
  // Trailing blanks are treated differently per channel: messages lose them while leading ones
  // stay, and for the two strings "abc  " and " abc" the console drops the trailing blanks but the
  // report keeps them. Arrays of unequal size or shape end after the console and TeamCity lines,
  // with no element listing and no report row.
  const LayoutCase cases[] = {
      {"report_failure", [] { report_failure("Something broke  "); },
       "     Error: \"Something broke\n" + teamcity("Something broke", "General failure"),
       failed + indent("Something broke") + "<td>Value should have been \"true\"</td>\n"},
      {"assert_true", [] { assert_true(false, "x > 0"); },
       "     Condition \"x > 0\" failed\n     It should have been true\n" +
           teamcity("x > 0", "Condition should have been true"),
       failed + indent("x &gt; 0") + "<td>Value should have been \"true\"</td>\n"},
      {"assert_false keeps leading blanks", [] { assert_false(true, "  lead kept   "); },
       "     Condition \"  lead kept\" failed\n     It should have been false\n" +
           teamcity("  lead kept", "Condition should have been false"),
       failed + indent("  lead kept") + "<td>Value should have been \"false\"</td>\n"},
      {"assert_equal_logical", [] { assert_equal(true, false, "flags"); },
       "     Assertion \"flags\" failed\n     The two logical values are not the same\n" +
           teamcity("flags", "Logical values are not the same"),
       failed + indent("flags") + "<td>Logical values should have been equal</td>\n"},
      {"assert_equal_string", [] { assert_equal("abc  ", " abc", "names"); },
       "     Assertion \"names\" failed\n     The two strings are not the same:\n     String 1: abc\n"
       "     String 2:  abc\n" + teamcity("names", "Strings are not the same"),
       failed + indent("names") +
           "<td>Strings should have been equal:<br>\nString 1: \nabc  \n<br>\nString 2: \n abc\n</td>\n"},
      {"assert_equal_integer", [] { assert_equal(1, -2, "count"); },
       "     Values not equal: \"count\" - assertion failed\n     Values:            1 and           -2\n" +
           teamcity("count", "Integer values are not the same"),
       failed + indent("count") + "<td>Values: \n1 -- -2</td>\n"},
      {"integer arrays", [] { assert_equal(std::vector<int>{1, 2, 3}, std::vector<int>{1, 5, 3}, "arr"); },
       "     One or more values different: \"arr\" - assertion failed\n" +
           teamcity("arr", "One or more values are different") +
           "     Index     First    Second\n         2         2         5\n Number of differences:            1\n",
       failed + "<td></td>\n<td>Values at index: \n2:2 -- 5</td>\n"},
      {"logical arrays", [] { assert_equal(std::vector<bool>{true, false}, std::vector<bool>{true, true}, "bits"); },
       "     One or more logical values different: \"bits\" - assertion failed\n" +
           teamcity("bits", "One or more logical values are different") +
           "     Index     First    Second\n         2         F         T\n Number of differences:            1\n",
       failed + "<td></td>\n<td>Values at index: \n2:    F --     T</td>\n"},
      {"string arrays",
       [] {
         // Only the second pair counts as different: "a" and "a  " differ in trailing blanks
         // alone. The value "c " is still listed with its blank, so the comparison ignores
         // trailing blanks but the element listing does not remove them.
         const std::vector<std::string> a{"a", "b"}, b{"a  ", "c "};
         assert_equal(a, b, "words");
       },
       "     One or more strings different: \"words\" - assertion failed\n" +
           teamcity("words", "One or more strings are different") +
           "    Index:         2\n        First:  b\n        Second: c \n Number of differences:            1\n",
       failed + "<td></td>\n<td>Values at index: \n2:b -- c </td>\n"},
      {"arrays of different sizes", [] { assert_equal(std::vector<int>{1, 2, 3}, std::vector<int>{1, 2, 3, 4}, "sizes"); },
       "     Arrays have different sizes: \"sizes\" - assertion failed\n" + teamcity("sizes", "Arrays have different sizes"),
       ""},
      {"assert_comparable_double", [] { assert_comparable(1.0, 2.0, 1e-6, "d"); },
       "     Values not comparable: \"d\" - assertion failed\n"
       "     Values:    1.00000000000000      and    2.00000000000000     \n" +
           teamcity("d", "One or more values differ more than the margin"),
       failed + indent("d") + "<td>Values: \n0.100000000000000E+01 --  0.200000000000000E+01</td>\n"},
      {"assert_comparable_single", [] { assert_comparable(1.0f, 2.0f, 1e-6f, "s"); },
       "     Values not comparable: \"s\" - assertion failed\n     Values:    1.000000     and    2.000000    \n" +
           teamcity("s", "One or more values differ more than the margin"),
       failed + indent("s") + "<td>Values: \n  0.1000000E+01 --   0.2000000E+01</td>\n"},
      {"matrices, walked column by column", [&] { assert_comparable(m1, m2, 1e-6, "m"); },
       "     One or more values different: \"m\" - assertion failed\n" +
           teamcity("m", "One or more values differ more than the margin") +
           "     Index          First         Second\n"
           "    2    1    0.10000E+01    0.30000E+01\n"
           "    1    2    0.10000E+01    0.20000E+01\n"
           " Number of differences:            2\n",
       failed + "<td></td>\n<td>Values at index: \n2,1:    1.00000000000     --     3.00000000000    </td>\n"
                "</tr><tr>\n<td></td>\n<td>Values at index: \n1,2:    1.00000000000     --     2.00000000000    </td>\n"},
      {"matrices of different shapes",
       [] { assert_comparable(platform::Matrix<float>(2, 3), platform::Matrix<float>(3, 2), 1e-6f, "shape"); },
       "     Arrays have different shapes: \"shape\" - assertion failed\n" +
           teamcity("shape", "Arrays have different shapes"),
       ""},
      {"assert_in_range_double", [] { assert_in_range(5.000001, 5.0, 5.0, "r"); },
       "    Value out of range: \"r\" - assertion failed\n"
       "        Value:         5.00000100000    \n"
       "        Minimum:       5.00000000000    \n"
       "        Maximum:       5.00000000000    \n" + teamcity("r", "Value out of range"),
       failed + "<td><span class=\"indent\">r</span></td>\n"
                "<td>Value:     5.00000100000     - expected range:     5.00000000000     --     5.00000000000    </td>\n"},
      {"assert_in_range_single", [] { assert_in_range(2.5f, 0.0f, 1.0f, "p"); },
       "    Value out of range: \"p\" - assertion failed\n"
       "        Value:          2.5000    \n"
       "        Minimum:        0.0000    \n"
       "        Maximum:        1.0000    \n" + teamcity("p", "Value out of range"),
       failed + "<td><span class=\"indent\">p</span></td>\n"
                "<td>Value:      2.5000     - expected range:      0.0000     --      1.0000    </td>\n"},
  };
  // EXPECT checks do not stop the loop, so one wrong layout does not hide the others; c.name tells
  // which row a message belongs to.
  for (const auto& c : cases) {
    const Outcome outcome = run(c.assertion);
    EXPECT_EQ(outcome.console, c.console) << c.name;
    EXPECT_EQ(outcome.report, c.report) << c.name;
    // Holds for the matrices with two differences as well, because an array assertion counts once
    // however many elements differ.
    EXPECT_EQ(outcome.failedAssertions, 1) << c.name;
  }
}

// Runs nine passing assertions under a single open row, so a stray line from one of them would
// show up in the shared output.
TEST_F(AssertionLayout, AssertionsThatHoldLeaveNoTrace) {
  using namespace framework;
  const Outcome outcome = run([] {
    assert_true(true, "t");
    assert_false(false, "f");
    assert_equal(true, true, "l");
    assert_equal("abc", "abc   ", "trailing blanks do not count");
    assert_equal(7, 7, "i");
    // Equal sizes and no elements to compare, so empty arrays count as equal rather than as an
    // error.
    assert_equal(std::vector<int>{}, std::vector<int>{}, "empty arrays");
    // The margin is relative: 0.001 times the mean size 1.0005 allows 0.0010005, just above the
    // difference of 0.001.
    assert_comparable(1.0, 1.001, 0.001, "within the margin");
    assert_in_range(5.0, 5.0, 5.0, "bounds included");
    assert_in_range(__float128(1), __float128(0), __float128(1), "quad");
  });
  EXPECT_EQ(outcome.console, "");
  EXPECT_EQ(outcome.report, "");
  EXPECT_EQ(outcome.failedAssertions, 0);
}

// Both assertions share one run(), so the second finds the failure count left by the first. The
// "Failed" cell therefore appears once, and the second text is preceded only by a row break.
TEST_F(AssertionLayout, SecondFailureOfATestOpensOnlyANewRow) {
  const Outcome outcome = run([] {
    framework::assert_true(false, "a");
    framework::assert_true(false, "b");
  });
  EXPECT_EQ(outcome.report, failed + indent("a") + "<td>Value should have been \"true\"</td>\n" + "</tr><tr>\n" +
                                indent("b") + "<td>Value should have been \"true\"</td>\n");
  EXPECT_EQ(outcome.failedAssertions, 2);
}

// The ignore flag and its reason go through setup because run() clears both. The orange cell takes
// the place of the "Failed" cell, and the explanation follows in the same row, with no row break
// between them.
TEST_F(AssertionLayout, FailureUnderAnIgnoredRowWritesItsIgnoredCell) {
  const Outcome outcome = run([] { framework::assert_true(false, "x"); },
                              [] {
                                framework::runState().previous_ignore = true;
                                framework::runState().previous_reason = "work-in-progress";
                              });
  EXPECT_EQ(outcome.report,
            "<td><span class=\"orange\"> <acronym title=\"work-in-progress\">Ignored</acronym> </span></td>\n" +
                indent("x") + "<td>Value should have been \"true\"</td>\n");
}

TEST_F(AssertionLayout, ListingStopsAfter49DifferencesButCountsThemAll) {
  // All 60 pairs differ, more than the 49 that are listed, and the index of an element equals its
  // number among the differences.
  std::vector<int> a(60, 0), b(60, 1);
  const Outcome outcome = run([&] { framework::assert_equal(a, b, "all differ"); });
  // Counts occurrences by searching again one character past each hit, until find returns npos.
  const auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(outcome.console, "     Index     First    Second\n"), 1u);
  // Two values in columns ten wide, the pattern matching the tail of an element line whatever its
  // index.
  EXPECT_EQ(count(outcome.console, "         0         1\n"), 49u);  // element lines
  EXPECT_EQ(count(outcome.console, " Number of differences: "), 60u);
  EXPECT_NE(outcome.console.find(" Number of differences:           60\n"), std::string::npos);
  EXPECT_EQ(count(outcome.report, "<td>Values at index: "), 49u);
  // The line break in front ties the match to a whole index. Together with the next check it fixes
  // the limit exactly: difference 49 is written, 50 is not.
  EXPECT_NE(outcome.report.find("\n49:0 -- 1</td>"), std::string::npos);
  EXPECT_EQ(outcome.report.find("\n50:0 -- 1</td>"), std::string::npos);
  // However long the listing, TeamCity hears of the failure once, in step with the single failed
  // assertion below.
  EXPECT_EQ(count(outcome.console, "##teamcity[testFailed"), 1u);
  EXPECT_EQ(outcome.failedAssertions, 1);
}

// Two values agree when the margin times the mean of their absolute values is at least their
// difference. For 1.0 and 1.001 a margin of 0.0009 allows 0.00090045, less than 0.001, so they
// disagree. Comparisons with NaN are false, which makes a NaN value or margin fail; infinities
// need care because the allowance becomes infinite too.
TEST(MarginRule, AgreementOfTwoValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double a, b, margin;
    bool agree;
  } cases[] = {
      {1.0, 1.001, 0.001, true},    // allowed 0.0010005, actual 0.001
      {1.0, 1.001, 0.0009, false},
      {0.0, -0.0, 0.0, true},       // zeros agree for every margin
      {2.0, 2.0, 0.0, true},
      {2.0, 2.0, -0.1, false},      // a negative margin fails all but zeros
      {0.0, 0.0, -0.1, true},
      {nan, nan, 1.0, false},
      {1.0, 1.0, nan, false},
      {inf, inf, 1.0, false},       // their difference is NaN
      {inf, 1.0, 0.5, false},       // a non-finite value never agrees with a finite one
      {1.0, -inf, 2.0, false},
      {inf, -inf, 1.0, false},      // the rule alone: inf >= inf
      {nan, 1.0, 2.0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(framework::values_agree(c.a, c.b, c.margin), c.agree) << c.a << " " << c.b << " " << c.margin;
    // The same table serves single precision, as the conversion keeps NaN, infinities and signs.
    // The closest case survives rounding: the difference becomes about 0.00100005, still under the
    // allowed 0.0010005.
    EXPECT_EQ(framework::values_agree(float(c.a), float(c.b), float(c.margin)), c.agree)
        << "single " << c.a << " " << c.b << " " << c.margin;
  }
}

TEST(MarginRule, HugeValuesWhoseSumOverflows) {
  // Values as fractions of the largest finite value of each precision: |a| + |b| overflows.
  struct Case {
    double a, b, margin;
    bool agree;
  } cases[] = {
      {1.0, 0.6, 1e-6, false},      // the rule alone: inf >= 0.4 * max
      {0.9, -0.9, 1.0, false},      // opposite signs, allowed half the size of the difference
      {0.9, -0.9, 2.0, true},       // as for 0.9 and -0.9 themselves
      {1.0, 0.9999999, 1e-6, true},
  };
  for (const auto& c : cases) {
    // Scaling happens here, not in the table, because each precision has its own maximum. No
    // fraction exceeds 1 in size, so the values themselves stay finite and only sums or
    // differences of them overflow.
    const double maxDouble = std::numeric_limits<double>::max();
    const float maxFloat = std::numeric_limits<float>::max();
    EXPECT_EQ(framework::values_agree(c.a * maxDouble, c.b * maxDouble, c.margin), c.agree)
        << c.a << " " << c.b << " " << c.margin;
    EXPECT_EQ(framework::values_agree(float(c.a) * maxFloat, float(c.b) * maxFloat, float(c.margin)), c.agree)
        << "single " << c.a << " " << c.b << " " << c.margin;
  }
}

} // namespace

namespace {

// Goes through run() twice, once with calls that succeed and once with calls that fail. Files made
// here remain between the two, since run() empties only the report.
TEST_F(AssertionLayout, FileToolsCountTheirFailuresAsFailedAssertions) {
  using framework::file_exists;
  // Given some content so that the later check can tell emptying the file from leaving it alone.
  unitTesting::writeFile("full.txt", "some text\n");
  // A folder under the requested name is what makes both file tools fail in the second run.
  std::filesystem::create_directories("a folder");

  // Removing a file that does not exist is no failure, and make_empty_file accepts both an
  // existing file and a new name.
  Outcome outcome = run([] {
    framework::remove_file("never there.txt  ");
    framework::make_empty_file("full.txt");
    framework::make_empty_file("new.txt");
  });
  EXPECT_EQ(outcome.console, "");
  EXPECT_EQ(outcome.failedAssertions, 0);
  EXPECT_FALSE(file_exists("never there.txt"));
  EXPECT_TRUE(file_exists("full.txt"));
  EXPECT_EQ(unitTesting::readFile("full.txt"), "");
  EXPECT_TRUE(file_exists("new.txt"));

  // The name is passed with trailing blanks, yet the expected messages show it without them.
  outcome = run([] {
    framework::remove_file("a folder  ");
    framework::make_empty_file("a folder");
  });
  EXPECT_EQ(outcome.console,
            "    Could not open file for removal: a folder\n"
            "##teamcity[testFailed name='Layout test' message='Could not open file for removal: a folder' "
            "details='File operation failed']\n"
            "    Failed to create empty file: a folder\n"
            "##teamcity[testFailed name='Layout test' message='Failed to create empty file: a folder' "
            "details='File operation failed']\n");
  EXPECT_EQ(outcome.failedAssertions, 2);
  EXPECT_FALSE(file_exists("a folder"));  // a folder is no file
  // Checks that the failed removal left the folder in place; std::filesystem::remove, for one,
  // would delete an empty folder.
  EXPECT_TRUE(std::filesystem::is_directory("a folder"));
}

// The runner decides from the failure count whether a test failed; the row must say so too, also
// when the failing assertion writes no failure row.
TEST_F(AssertionLayout, ATestWhoseFailureWritesNoRowIsMarkedFailed) {
  // Prepares the state by hand instead of using run(), which would present a row and a test as
  // already open. Here run_test has to open them itself.
  auto& s = framework::runState();
  s.mode = 0;
  s.run_level = 3;
  s.test_number = 0;
  s.last_test_started = 0;
  s.row_open = false;
  s.test_open = false;
  s.failures_in_row = 0;
  s.previous_ignore = false;
  s.tests_failed = 0;
  unitTesting::writeFile("trialdeck.html", "");
  testing::internal::CaptureStdout();
  framework::run_test(
      [] {
        // Three elements against four: this mismatch is reported on the console and to TeamCity
        // but writes no report row, so the "Failed" cell expected below cannot come from the
        // assertion.
        const int three[] = {1, 2, 3}, four[] = {1, 2, 3, 4};
        framework::assert_equal_integer_array(three, four, "sizes");
      },
      "Sizes differ", 1);
  // A passing test right after the failing one shows that the failure does not carry over: its row
  // has no "Failed" cell and the count of failed tests stays at 1.
  framework::run_test([] {}, "Passes", 1);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(s.tests_failed, 1);
  // Fixes the order of the lines, with the failure between the start and finish messages of its
  // own test. Searching instead of comparing the whole text leaves room for other console output
  // around them.
  EXPECT_NE(console.find("##teamcity[testStarted name='Sizes differ']\n"
                         "     Arrays have different sizes: \"sizes\" - assertion failed\n"
                         "##teamcity[testFailed name='Sizes differ' message='sizes' details='Arrays have different "
                         "sizes']\n##teamcity[testFinished name='Sizes differ']\n"),
            std::string::npos)
      << console;
  // Processor times vary from run to run, so each timing comment is replaced by a fixed one before
  // the exact comparison. The dot does not match a line break, which keeps the greedy pattern from
  // swallowing everything between the two rows' comments.
  const std::string report = std::regex_replace(unitTesting::readFile("trialdeck.html"),
                                                std::regex(" <!--  cpu time: .* -->\n"), " <!-- timing -->\n");
  EXPECT_EQ(report,
            "<tr>\n<td><b>\nSizes differ\n</b></td>\n <!-- timing -->\n<td><span class=\"red\">Failed</span></td>\n"
            "</tr>\n<tr>\n<td><b>\nPasses\n</b></td>\n <!-- timing -->\n");
}

} // namespace
