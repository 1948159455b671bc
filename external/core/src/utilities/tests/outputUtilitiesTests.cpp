/*
 * Writes lines, rules and labelled values to a file or to the screen and compares the resulting
 * text exactly. The fixture opens a temporary file on a free unit before each of its tests, and
 * the test reads it back through written() once all writing is done. The error test needs the
 * program folder as working folder, since the logging library is loaded from there.
 */
#include "utilities/outputUtilities.h"

#include "platform/fileUnits.h"
#include "utilities/generalUtilities.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Lines written to a file opened on a free unit, read back whole.
class OutputUtilities : public ::testing::Test {
protected:
  void SetUp() override {
    // The process number in the name keeps test programs that run at the same time from sharing a
    // file.
    path_ = (fs::temp_directory_path() / ("outputUtilities-" + std::to_string(::getpid()) + ".txt")).string();
    ASSERT_TRUE(utilities::getFreeLuNumber(unit_));
    ASSERT_EQ(platform::openUnit(unit_, path_, platform::FileMode::Replace), platform::ioOk);
  }
  void TearDown() override { platform::closeUnit(unit_, true); }
  // Closes the unit before reading, so that buffered lines have reached the file. Nothing can be
  // written to the unit afterwards, so a test calls this last.
  std::string written() {
    platform::closeUnit(unit_);
    std::ifstream in(path_);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  int unit_ = 0;
  std::string path_;
};

TEST_F(OutputUtilities, LinesRulesAndLabelsAreWrittenTrimmed) {
  utilities::writeLine(unit_, "  first line   ");
  utilities::writeLine(unit_, "     ");
  utilities::writeCharacterLine(unit_, "-", 12);
  // Only the first character of the text is repeated, giving "===".
  utilities::writeCharacterLine(unit_, "=x", 3);
  utilities::writeCharacterLine(unit_, "-", 0);
  utilities::writeCharacterLine(unit_, " ", 5);
  utilities::writeLabelAndValue(unit_, "(A, F7.1)", "Swell height   [m] : ", 1.25);
  utilities::writeLabelAndValue(unit_, "(a,f7.3)", "Factor: ", -0.0004);
  utilities::writeLabelAndValue(unit_, "(A, F7.0)", "Count: ", 42);
  // 123456.0 takes eight characters and the field has seven, so the field is filled with asterisks
  // instead of a shortened number.
  utilities::writeLabelAndValue(unit_, "(A, F7.1)", "Too wide: ", 123456.0);
  // The label and the value field make 125 characters. The cut at 120 leaves two blanks of the
  // field, which trimming then removes.
  utilities::writeLabelAndValue(unit_, "(A, F7.1)", std::string(118, 'L'), 1.0);
  EXPECT_EQ(written(),
            "  first line\n"
            "\n"
            "------------\n"
            "===\n"
            "\n"
            "\n"
            "Swell height   [m] :     1.2\n"  // 1.25 is a tie: to the even digit
            "Factor:  -0.000\n"
            "Count:     42.\n"
            "Too wide: *******\n" +
                std::string(118, 'L') + "\n");  // cut to 120 characters, then trimmed
}

TEST_F(OutputUtilities, LongRuleIsWrittenWhole) {
  // A rule is not subject to the 120-character cut of labelled values.
  utilities::writeCharacterLine(unit_, "-", 142);
  EXPECT_EQ(written(), std::string(142, '-') + "\n");
}

TEST(OutputUtilitiesScreen, UnitBelowOneIsTheScreen) {
  ::testing::internal::CaptureStdout();
  utilities::writeLine(0, "to the screen   ");
  utilities::writeLine(-5, "");
  utilities::writeCharacterLine(0, "*", 3);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to the screen\n\n***\n");
}

TEST(OutputUtilitiesText, IntegerToStringIsFiveCharactersWide) {
  // The sign takes one of the five positions, so -9999 still fits while -10000 becomes asterisks.
  const struct {
    int value;
    const char* expected;
  } cases[] = {{42, "   42"}, {0, "    0"}, {99999, "99999"}, {100000, "*****"},
               {-9999, "-9999"}, {-10000, "*****"}, {-7, "   -7"}};
  for (const auto& c : cases) EXPECT_EQ(utilities::integerToString(c.value), c.expected) << c.value;
}

// Bad layouts and units that are not open are reported through the logging binding, whose
// library lies in the program folder of the stand-ins.
TEST(OutputUtilitiesErrors, BadLayoutAndClosedUnitAreReported) {
  const fs::path previous = fs::current_path();
  fs::current_path(TRIALDECK_BIN_DIR);
  ::testing::internal::CaptureStdout();
  // The layout is rejected because of its I5 part, yet the label is still written, without the
  // value.
  utilities::writeLabelAndValue(0, "(A, I5)", "Label: ", 1.0);
  utilities::writeLine(98, "lost line");
  const std::string out = ::testing::internal::GetCapturedStdout();
  // The working folder belongs to the whole process, so it is put back before the results are
  // examined.
  fs::current_path(previous);
  EXPECT_NE(out.find("Error: Unknown layout for a label and a value: (A, I5)"), std::string::npos) << out;
  EXPECT_NE(out.find("Label:\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Error: Cannot write a line to unit 98"), std::string::npos) << out;
}

} // namespace
