#include "verification/testSupport/listDirectedInput.h"

#include "platform/fileUnits.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One record of the design-table input (four ids, a beta, x and y) read from the file's text; the
// status of each read in turn until the first that does not succeed.
struct Row {
  int section = -1, mechanism = -1, layer = -1, alternative = -1;
  double beta = -1.0;
  int x = -1, y = -1;
};

class ListDirectedInput : public ::testing::Test {
protected:
  // Opens the text as a file on unit 50.
  void open(const std::string& text) {
    unitTesting::writeFile(folder_ / "input.txt", text);
    ASSERT_EQ(platform::openUnit(unit_, (folder_ / "input.txt").string(), platform::FileMode::Read), platform::ioOk);
  }
  int read(Row& row) {
    return testSupport::readListDirected(unit_, row.section, row.mechanism, row.layer, row.alternative, row.beta,
                                         row.x, row.y);
  }
  void TearDown() override { platform::closeUnit(unit_); }

  unitTesting::TestFolder folder_{"listDirectedInput"};
  const int unit_ = 50;
};

TEST_F(ListDirectedInput, ReadsRecordsOverBlanksCommasAndLines) {
  open("1 101 1 1 3.71902 1000 2000\n"
       "2, 102 ,1,1, 2.5e0, -5,6 and a comment\n"
       "3 103\n"
       "\n"
       "1 1 4.0D0 7 8 9 10 the rest of this line is never read\n"
       "4 1 1 1 1.5 0 0\n");
  Row row;
  ASSERT_EQ(read(row), platform::ioOk);
  EXPECT_EQ(row.section, 1);
  EXPECT_EQ(row.beta, 3.71902);
  EXPECT_EQ(row.y, 2000);
  ASSERT_EQ(read(row), platform::ioOk);
  EXPECT_EQ(row.mechanism, 102);
  EXPECT_EQ(row.beta, 2.5);
  EXPECT_EQ(row.x, -5);
  EXPECT_EQ(row.y, 6);
  // Continued over a line and a blank line; "9 10 ..." after the last value is left.
  ASSERT_EQ(read(row), platform::ioOk);
  EXPECT_EQ(row.section, 3);
  EXPECT_EQ(row.mechanism, 103);
  EXPECT_EQ(row.layer, 1);
  EXPECT_EQ(row.alternative, 1);
  EXPECT_EQ(row.beta, 4.0);
  EXPECT_EQ(row.x, 7);
  EXPECT_EQ(row.y, 8);
  ASSERT_EQ(read(row), platform::ioOk);
  EXPECT_EQ(row.section, 4);
  EXPECT_EQ(read(row), platform::ioEndOfFile);
}

TEST_F(ListDirectedInput, ARecordThatCannotBeCompletedHasAStatus) {
  const struct {
    const char* text;
    int status;
  } cases[] = {
      {"1 101 1 1 3.7 5\n", platform::ioEndOfFile},         // the file ends inside the record
      {"1 101 1 1 beta 5 6\n", testSupport::unreadableValue},  // a value of another type
      {"1 101 1.5 1 3.7 5 6\n", testSupport::unreadableValue}, // a real for an integer
      {"1 101 1 1 3.7 / 6\n", testSupport::unreadableValue},   // a slash ends it too early
      {"1 101 1,,1 3.7 5 6\n", testSupport::unreadableValue},  // an empty value
      {"", platform::ioEndOfFile},
  };
  for (const auto& c : cases) {
    open(c.text);
    Row row;
    EXPECT_EQ(read(row), c.status) << c.text;
    platform::closeUnit(unit_);
  }
}

TEST_F(ListDirectedInput, SkipsLinesUntilTheFileEnds) {
  open("title\n2\ncolumns\n");
  EXPECT_EQ(testSupport::skipLines(unit_, 1), platform::ioOk);
  int scheme = 0;
  EXPECT_EQ(testSupport::readListDirected(unit_, scheme), platform::ioOk);
  EXPECT_EQ(scheme, 2);
  EXPECT_EQ(testSupport::skipLines(unit_, 2), platform::ioEndOfFile);
}

} // namespace
