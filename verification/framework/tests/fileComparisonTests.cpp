/*
 * Checks framework::assert_files_comparable through what it leaves behind: the failed assertion
 * count, the console text and the failure rows in trialdeck.html. A test hands two texts to
 * compare, which writes them as output.txt and reference.txt and passes the framework call to run.
 * There the report is emptied, stdout is captured around the call, and the three results come back
 * as an Outcome. The count and the test name live in the shared runState(), so the count is taken
 * as a difference and the name is set before each test. The last tests call the line splitting and
 * the ignore check directly, without files.
 */
#include "verification/framework/fileComparison.h"

#include "platform/tests/testFolder.h"
#include "verification/framework/testRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using framework::runState;

// Each comparison runs in a fresh working folder, where the failure rows go to trialdeck.html;
// the console (with the TeamCity lines) is captured.
class FileComparison : public ::testing::Test {
protected:
  // The expected console texts below rely on this name: it gives the heading "Comparing files:"
  // and the name field in the TeamCity lines.
  void SetUp() override {
    runState().test_name = "Comparing files";
    runState().test_open = true;
  }

  static void write(const std::string& name, const std::string& content) { unitTesting::writeFile(name, content); }

  struct Outcome {
    int failedAssertions = 0;
    int reportRows = 0;
    std::string console;
  };

  // Compares two files written with the given contents.
  Outcome compare(const std::string& content1, const std::string& content2,
                  const std::vector<std::string>& ignore = {}, std::optional<float> margin = std::nullopt) {
    write("output.txt", content1);
    write("reference.txt", content2);
    return run([&] { framework::assert_files_comparable("output.txt", "reference.txt", "compare", ignore, margin); });
  }

  // Takes a callable so that a test can also use missing files or padded names; compare would
  // write both files first. The body has to return normally: an exception would leave the stdout
  // capture open, and GoogleTest allows just one at a time.
  template <class Body>
  Outcome run(Body body) {
    // A report of its own for each comparison (a run's report is there from its start).
    write("trialdeck.html", "");
    // The counter keeps growing over the comparisons of a test, so only its rise belongs to this
    // one: 4 before and 7 after gives 3.
    const int before = runState().failed_assertions;
    ::testing::internal::CaptureStdout();
    body();
    Outcome outcome;
    outcome.console = ::testing::internal::GetCapturedStdout();
    outcome.failedAssertions = runState().failed_assertions - before;
    std::ifstream report("trialdeck.html");
    std::stringstream all;
    all << report.rdbuf();
    const std::string html = all.str();
    // Counts rows by their opening text. The ++at steps past the start of the match just found;
    // without it find would return the same position forever.
    for (std::size_t at = 0; (at = html.find("<td>Failure: ", at)) != std::string::npos; ++at) ++outcome.reportRows;
    return outcome;
  }

  unitTesting::TestFolder folder_{"fileComparison"};
  // Has to stay below folder_: members are built in order of declaration and this one reads
  // folder_.path(). They are destroyed in reverse, so folder_ still exists while this one is torn
  // down.
  unitTesting::InFolder inFolder_{folder_.path()};
};

// Builds one line of the numbers 1 to count, with the one at position changedAt replaced.
// Positions start at 1, so 0 replaces none: items(3, 2, "9") gives "1 9 3 " and items(3, 0, "")
// gives "1 2 3 ", plus the line end.
std::string items(int count, int changedAt, const std::string& changed) {
  std::string line;
  for (int k = 1; k <= count; ++k) line += (k == changedAt ? changed : std::to_string(k)) + " ";
  return line + "\n";
}

// Two items are compared as numbers if both are numerical and as strings if neither is; a mix is a
// difference of its own kind. A missing item counts as not numerical, so "a 1.0" against "a" is a
// mix, while "alpha" against "alpha beta" is a string difference. Quotes turn a number into a
// text, which is why '1.0' and '1.00' differ.
TEST_F(FileComparison, TableOfLinePairs) {
  struct Case {
    const char* what;
    std::string first, second;
    std::vector<std::string> ignore;
    // Without a value the default margin applies. The cases only fix its range: a relative
    // difference of about 0.0004 passes and one of about 0.01 fails.
    std::optional<float> margin;
    int failed;
    const char* details;  // the TeamCity details, "" when the comparison passes
  };
  const std::string head = "Result table\n";
  // The difference is judged relative to the mean absolute value: 0 against 1E-30 fails because
  // the difference is twice the mean, 5E-31. In single precision 1e-50 and 5e-50 would both become
  // zero and agree. For 1.7e308 and 1.0e308 a plain sum overflows to infinity, and a difference
  // divided by that would be 0 and pass, so the mean must be formed without it. 1e999 does not fit
  // a double and is therefore compared as text.
  const Case cases[] = {
      {"identical", head + "1.5 2.5\n", head + "1.5 2.5\n", {}, {}, 0, ""},
      {"trailing blanks", "a b   \n", "a b\n", {}, {}, 0, ""},
      {"within the default margin", "x 1.0000\n", "x 1.0004\n", {}, {}, 0, ""},
      {"beyond the default margin", "x 1.0\n", "x 1.01\n", {}, {}, 1, "Differences in one or more numerical items"},
      {"zero in two notations", "0, 1\n", "0.0 ,1.0E0\n", {}, {}, 0, ""},
      {"zero against a tiny value", "0\n", "1E-30\n", {}, {}, 1, "Differences in one or more numerical items"},
      {"values below the single range", "1e-50\n", "5e-50\n", {}, {}, 1, "Differences in one or more numerical items"},
      {"huge values whose sum overflows", "1.7e308\n", "1.0e308\n", {}, {}, 1,
       "Differences in one or more numerical items"},
      {"huge values within the margin", "1.7e308\n", "1.7001e308\n", {}, {}, 0, ""},
      {"fine margin passed", "1.0\n", "1.0000001\n", {}, 1e-6f, 0, ""},
      {"fine margin exceeded", "1.0\n", "1.00001\n", {}, 1e-6f, 1, "Differences in one or more numerical items"},
      {"number against text", "a 1.0\n", "a b\n", {}, {}, 1, "Corresponding items not both numerical"},
      {"missing item", "a 1.0\n", "a\n", {}, {}, 1, "Corresponding items not both numerical"},
      {"two texts", "alpha\n", "alpha beta\n", {}, {}, 1, "Differences in one or more string items"},
      {"NaN against a number", "NaN\n", "1.0\n", {}, {}, 1, "Corresponding items not both numerical"},
      {"same NaN text", "NaN\n", "NaN \n", {}, {}, 0, ""},
      {"overflowing numbers are texts", "1e999\n", "2e999\n", {}, {}, 1, "Differences in one or more string items"},
      {"quoted texts", "'a b' 1\n", "'a c' 1\n", {}, {}, 1, "Differences in one or more string items"},
      {"quoted number is a text", "'1.0'\n", "'1.00'\n", {}, {}, 1, "Differences in one or more string items"},
      {"slash ends the line", "1 2 / note\n", "1 2 / other note\n", {}, {}, 0, ""},
      {"empty item between commas", "1,,2\n", "1,2\n", {}, {}, 1, "Corresponding items not both numerical"},
      {"two warnings", "WARNING: 3 iterations\n", "WARNING: 4 iterations\n", {}, {}, 0, ""},
      {"one warning", "WARNING: 3\n", "Warning: 3\n", {}, {}, 1, "Differences in one or more string items"},
      {"elapsed time", std::string(27, ' ') + " Elapsed time  :   1.2 s\n",
       std::string(27, ' ') + " Elapsed time  :  14.8 s\n", {}, {}, 0, ""},
      {"ignored lines, in one file only", "Date: 1 May\nvalue 1\nDate: 2 May\n", "value 1\nDate: 3 June\n",
       {"Date:", "     "}, {}, 0, ""},
      {"an ignore entry of blanks skips nothing", "value 1\n", "value 2\n", {"   "}, {}, 1,
       "Differences in one or more numerical items"},
      {"empty ignore entry skips nothing", "value 1\n", "value 2\n", {""}, {}, 1,
       "Differences in one or more numerical items"},
      {"reference one line longer", "a\n", "a\nb\n", {}, {}, 1, "Error/premature end-of-file reading the files"},
      {"output one line longer", "a\nb\n", "a\n", {}, {}, 1, "Error/premature end-of-file reading the files"},
      {"difference in item 101", items(120, 101, "999"), items(120, 0, ""), {}, {}, 1,
       "Differences in one or more numerical items"},
      {"difference after column 200", std::string(210, 'x') + "1\n", std::string(210, 'x') + "2\n", {}, {}, 1,
       "Differences in one or more string items"},
      {"difference after the 20th character of an item", "abcdefghijklmnopqrstuvwxyz\n",
       "abcdefghijklmnopqrstuvwxyZ\n", {}, {}, 1, "Differences in one or more string items"},
      {"both empty", "", "", {}, {}, 0, ""},
      {"CRLF against LF", "a 1\r\nb 2\r\n", "a 1\nb 2\n", {}, {}, 0, ""},
  };
  for (const auto& c : cases) {
    const Outcome outcome = compare(c.first, c.second, c.ignore, c.margin);
    EXPECT_EQ(outcome.failedAssertions, c.failed) << c.what << "\n" << outcome.console;
    EXPECT_EQ(outcome.reportRows, c.failed > 0 ? 1 : 0) << c.what;
    if (c.failed == 0) {
      // A passing comparison prints nothing at all, so even the heading with the file names has to
      // wait until there is a failure.
      EXPECT_EQ(outcome.console, "") << c.what;
    } else {
      EXPECT_NE(outcome.console.find("##teamcity[testFailed name='Comparing files' message='compare' details='" +
                                     std::string(c.details) + "']"),
                std::string::npos)
          << c.what << "\n" << outcome.console;
    }
  }
}

TEST_F(FileComparison, NumericDifferenceBlock) {
  // Items are numbered from 1, so the differing one is item 2. The difference is 0.01 and the mean
  // (1.0 + 1.01) / 2 = 1.005, printed with a leading zero as 0.1005E+01.
  const Outcome outcome = compare("x 1.0 2\n", "x 1.01 2\n");
  EXPECT_EQ(outcome.console, R"(Comparing files:
    File 1:output.txt
    File 2:reference.txt
    File 1: x 1.0 2
    File 2: x 1.01 2
    Difference in item     2:   0.1000E-01
    Mean absolute value       :   0.1005E+01
##teamcity[testFailed name='Comparing files' message='compare' details='Differences in one or more numerical items']
)");
}

TEST_F(FileComparison, EveryDifferingLineCountsButOnlyTheFirstIsReported) {
  const Outcome outcome = compare("a 1\nb\nsame\nc 'x'\n", "a 2\nb 5\nsame\nc 'y'\n");
  EXPECT_EQ(outcome.failedAssertions, 3);
  EXPECT_EQ(outcome.reportRows, 1);
  EXPECT_EQ(outcome.console, R"(Comparing files:
    File 1:output.txt
    File 2:reference.txt
    File 1: a 1
    File 2: a 2
    Difference in item     2:   0.1000E+01
    Mean absolute value       :   0.1500E+01
##teamcity[testFailed name='Comparing files' message='compare' details='Differences in one or more numerical items']
    File 1: b
    File 2: b 5
    Item     2 is a number in one file and not in the other
    File 1: c 'x'
    File 2: c 'y'
    Item     2 differs in the two lines
)");
}

TEST_F(FileComparison, PrematureEndNamesTheFileThatEnded) {
  // The first pair agrees; output.txt then has no second line while reference.txt does, so the
  // message names output.txt.
  const Outcome outcome = compare("a\n", "a\nb\n");
  EXPECT_EQ(outcome.console, R"(Comparing files:
    File 1:output.txt
    File 2:reference.txt
Error/end-of-file reading file output.txt
Comparison failed
##teamcity[testFailed name='Comparing files' message='compare' details='Error/premature end-of-file reading the files']
)");
}

TEST_F(FileComparison, MissingFilesAreAFailedAssertion) {
  write("present.txt", "a\n");
  // The blanks around the first name are dropped before the file is opened and shown, as the
  // expected text has plain missing.txt.
  Outcome outcome = run([] {
    framework::assert_files_comparable_default("  missing.txt  ", "present.txt", "open both");
  });
  EXPECT_EQ(outcome.failedAssertions, 1);
  EXPECT_EQ(outcome.reportRows, 1);
  EXPECT_EQ(outcome.console, R"(Comparing files:
    File 1:missing.txt
    File 2:present.txt
Input file missing.txt could not be opened
Comparison failed
##teamcity[testFailed name='Comparing files' message='open both' details='One or both files could not be opened']
)");

  // With both files missing, each gets its own message, so the first failure must not end the
  // opening step, yet only one assertion fails.
  outcome = run([] { framework::assert_files_comparable_default("gone1.txt", "gone2.txt", "neither"); });
  EXPECT_EQ(outcome.failedAssertions, 1);
  EXPECT_NE(outcome.console.find("Input file gone1.txt could not be opened\nInput file gone2.txt could not be opened\n"),
            std::string::npos);

  // A folder in place of a file is a read error, not a crash.
  fs::create_directory("folder");
  outcome = run([] { framework::assert_files_comparable_default("folder", "present.txt", "folder"); });
  EXPECT_EQ(outcome.failedAssertions, 1);
  // Only the presence of a TeamCity failure is checked: whether a folder already fails on opening
  // or first on reading depends on the platform.
  EXPECT_NE(outcome.console.find("details='"), std::string::npos);

  // Both files were closed: a later comparison of the same files opens them again.
  outcome = run([] { framework::assert_files_comparable_default("present.txt", "present.txt", "again"); });
  EXPECT_EQ(outcome.failedAssertions, 0);
}

// A margin that is negative or not finite would make equal numbers differ, or any numbers agree;
// it is refused before the files are read.
TEST_F(FileComparison, AMarginThatIsNoFiniteNumberOfZeroOrMoreIsRefused) {
  // NaN needs a case of its own: it compares false with every number, so a plain test for margin <
  // 0 would let it through.
  const struct {
    float margin;
    const char* shown;
  } cases[] = {
      {-0.001f, "-1.0000000E-03"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) {
    // The two numbers are equal, so a failure can come only from the margin.
    const Outcome outcome = compare("x 1.0\n", "x 1.00\n", {}, c.margin);
    EXPECT_EQ(outcome.failedAssertions, 1) << c.shown;
    EXPECT_EQ(outcome.reportRows, 1) << c.shown;
    EXPECT_EQ(outcome.console, "Comparing files:\n    File 1:output.txt\n    File 2:reference.txt\nMargin " +
                                   std::string(c.shown) +
                                   " refused: it must be a finite number of zero or more\nComparison failed\n"
                                   "##teamcity[testFailed name='Comparing files' message='compare' details='The "
                                   "margin must be a finite number of zero or more']\n");
  }
  // A margin of zero asks for equal numbers, whatever their notation.
  EXPECT_EQ(compare("x 1.0\n", "x 1.00\n", {}, 0.0f).failedAssertions, 0);
  // The same pair passes in the table above with a margin of 1e-6; with zero, a difference of 1e-7
  // is enough to fail.
  EXPECT_EQ(compare("x 1.0\n", "x 1.0000001\n", {}, 0.0f).failedAssertions, 1);
}

// Blanks, tabs and commas separate items. Blanks around a comma belong to it, but two commas in a
// row, or one at the start, enclose an empty item. Quoted items keep their quotes, doubled ones
// included, and may hold separators and slashes; an unclosed quote runs to the end of the line.
// Outside quotes a slash ends the line, even without a blank before it: "1 2/3 4" gives just 1 and
// 2.
TEST(FileComparisonItems, SplittingRules) {
  const struct {
    const char* line;
    std::vector<std::string> items;
  } cases[] = {
      {"  1.0  2,3 , 4  ", {"1.0", "2", "3", "4"}},
      {"a,,b", {"a", "", "b"}},
      {",a", {"", "a"}},
      {"'a b', \"c,d\" e", {"'a b'", "\"c,d\"", "e"}},
      {"'it''s' x", {"'it''s'", "x"}},
      {"1 2/3 4", {"1", "2"}},
      {"'a/b' / c", {"'a/b'"}},
      {"'open quote", {"'open quote"}},
      {"", {}},
      {"   ", {}},
      {"\t1\t2", {"1", "2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(framework::split_line_items(c.line), c.items) << c.line;
}

// One matching entry is enough, found anywhere in the line and with case respected. Blank entries
// have to be ruled out explicitly: std::string::find reports an empty text at position 0 of every
// line, so each line would be ignored.
TEST(FileComparisonItems, IgnoreTexts) {
  EXPECT_TRUE(framework::line_has_ignored_text("Executable version : 16.1.1", {"Date   ", "version"}));
  EXPECT_FALSE(framework::line_has_ignored_text("Executable version", {"Date", "Version"}));
  EXPECT_FALSE(framework::line_has_ignored_text("any line", {"   ", ""}));
  EXPECT_FALSE(framework::line_has_ignored_text("any line", {}));
}

} // namespace
