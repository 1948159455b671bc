// Table files are read and written in a folder of their own under the build tree, holding a copy
// of the logging library, which reports the faults of a missing or malformed table.

#include "utilities/tableFileUtilities.h"

#include "feedback/feedback.h"
#include "feedback/feedback_parameters.h"
#include "platform/fileUnits.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace utilities;

namespace {

std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using unitTesting::writeFile;

platform::Matrix<double> matrixOf(std::ptrdiff_t rows, std::ptrdiff_t columns, std::initializer_list<double> byRow) {
  platform::Matrix<double> m(rows, columns);
  auto value = byRow.begin();
  for (std::ptrdiff_t i = 1; i <= rows; ++i)
    for (std::ptrdiff_t j = 1; j <= columns; ++j) m(i, j) = *value++;
  return m;
}

// A working folder for one test, with the logging library at hand and fatal errors returning
// (as in the tests' expected-fatal-error mode), so that a fault can be seen and checked.
class TableFiles : public testing::Test {
protected:
  void SetUp() override {
    fs::copy_file(fs::path(TRIALDECK_BIN_DIR) / "feedbackDLL.so", folder_ / "feedbackDLL.so");
    feedback::setFatalErrorAction(feedback::fatalErrorActionReturn);
    feedback::setFatalErrorExpected(true);
    feedback::resetFatalErrorOccured();
  }
  void TearDown() override {
    feedback::setFatalErrorExpected(false);
    feedback::setFatalErrorAction(0);
  }

  unitTesting::TestFolder folder_{std::string("tableFiles-") +
                                  testing::UnitTest::GetInstance()->current_test_info()->name()};
  unitTesting::InFolder inFolder_{folder_.path()};
};

} // namespace

TEST_F(TableFiles, ReadsOneRowPerLine) {
  struct Case {
    const char* content;
    int columns;
    std::ptrdiff_t rows, expectedColumns;
    std::vector<double> byRow;
  };
  const Case cases[] = {
      {"1 2\n3,4\n  5   6e0\n", 2, 3, 2, {1, 2, 3, 4, 5, 6}},
      {"0.5 -1.0D+03 2.5E-3\n7, 8 ,9\n", 3, 2, 3, {0.5, -1000, 0.0025, 7, 8, 9}},
      {"1 2\r\n3 4", 2, 2, 2, {1, 2, 3, 4}},  // Windows line ends, no end after the last line
      {"1\n2\n3\n", -1, 3, 0, {}},            // negative: no columns (no values read), rows as lines
      {"", 2, 0, 2, {}},
      {"\n\n", 0, 2, 0, {}},                  // blank lines count
  };
  for (const auto& c : cases) {
    writeFile("table.txt", c.content);
    platform::Matrix<double> table(5, 5, -1.0);
    ASSERT_TRUE(readTableFromFile("table.txt   ", c.columns, table)) << c.content;
    EXPECT_FALSE(feedback::fatalErrorOccured());
    ASSERT_EQ(table.rows(), c.rows) << c.content;
    ASSERT_EQ(table.columns(), c.expectedColumns) << c.content;
    std::size_t k = 0;
    for (std::ptrdiff_t i = 1; i <= table.rows(); ++i)
      for (std::ptrdiff_t j = 1; j <= table.columns(); ++j)
        EXPECT_EQ(table(i, j), c.byRow[k++]) << c.content << " (" << i << ", " << j << ")";
    EXPECT_FALSE(platform::isFileOpen("table.txt"));
  }
}

TEST_F(TableFiles, MissingOrMalformedTablesAreFatalErrorsAndLeaveNoTable) {
  fs::create_directory("folder.txt");
  struct Case {
    const char* name;
    const char* content;  // null: no file is written
    const char* message;
  };
  const Case cases[] = {
      // These end in the system's text of the error, in parentheses.
      {"missing.txt", nullptr, "Fatal error: Impossible to read table file: missing.txt ("},
      {"folder.txt", nullptr, "Fatal error: Impossible to read table file: folder.txt (not a regular file)"},
      {"/dev/zero", nullptr, "Fatal error: Impossible to read table file: /dev/zero (not a regular file)"},
      {"\\\\server\\share\\t.txt", nullptr,
       "Fatal error: Impossible to read table file: \\\\server\\share\\t.txt (network paths such as "
       "\\\\server\\share are not supported)"},
      {"short.txt", "1 2\n\n3   4\n",
       "Fatal error: Table file short.txt does not hold 3 lines of 2 numbers: it ends after 4 numbers"},
      {"word.txt", "1 2\n3 x\n",
       "Fatal error: Table file word.txt does not hold 2 lines of 2 numbers: item 2 of line 2 is not a number"},
      {"slash.txt", "1 2\n3 / 4\n",
       "Fatal error: Table file slash.txt does not hold 2 lines of 2 numbers: item 2 of line 2 is not a number"},
      {"comma.txt", "1,,2\n3 4\n",
       "Fatal error: Table file comma.txt does not hold 2 lines of 2 numbers: item 2 of line 1 is not a number"},
      {"long.txt", "1 2 3\n4 5 6\n",
       "Fatal error: Table file long.txt holds more than 2 lines of 2 numbers (from item 2 of line 2 on)"},
      // Blank lines ask for rows the file cannot fill: refused before the table is made.
      {"blank.txt", "\n\n\n\n\n\n",
       "Fatal error: Table file blank.txt does not hold 6 lines of 2 numbers: it has 6 characters"},
  };
  for (const auto& c : cases) {
    if (c.content != nullptr) writeFile(c.name, c.content);
    feedback::resetFatalErrorOccured();
    platform::Matrix<double> table(2, 2, 9.0);
    EXPECT_FALSE(readTableFromFile(c.name, 2, table)) << c.name;
    EXPECT_TRUE(feedback::fatalErrorOccured()) << c.name;
    const std::string expected = c.message;
    if (expected.back() == '(')
      EXPECT_EQ(feedback::getFatalErrorMessage().substr(0, expected.size()), expected);
    else
      EXPECT_EQ(feedback::getFatalErrorMessage(), expected);
    EXPECT_EQ(table.rows(), 0) << "no partial table is left behind";
    EXPECT_FALSE(platform::isFileOpen(c.name));
  }
}

// Sizes that a file cannot hold are refused before anything is allocated: a huge column count,
// and a large file of blank lines.
TEST_F(TableFiles, ATableTheFileCannotFillIsNeverAllocated) {
  writeFile("two.txt", "1 2\n");
  platform::Matrix<double> table(2, 2, 9.0);
  EXPECT_FALSE(readTableFromFile("two.txt", std::numeric_limits<int>::max(), table));
  EXPECT_EQ(feedback::getFatalErrorMessage(),
            "Fatal error: Table file two.txt does not hold 1 lines of 2147483647 numbers: it has 4 characters");
  EXPECT_EQ(table.rows(), 0);

  // Two million blank lines with a million columns: a table of 16 TB.
  writeFile("blank.txt", std::string(2'000'000, '\n'));
  feedback::resetFatalErrorOccured();
  EXPECT_FALSE(readTableFromFile("blank.txt", 1'000'000, table));
  EXPECT_EQ(feedback::getFatalErrorMessage(), "Fatal error: Table file blank.txt does not hold 2000000 lines of "
                                              "1000000 numbers: it has 2000000 characters");
  EXPECT_EQ(table.rows(), 0);

  // As many numbers as the file can hold at most: one digit and one separator each.
  writeFile("dense.txt", "1,2\n3 4");
  feedback::resetFatalErrorOccured();
  EXPECT_TRUE(readTableFromFile("dense.txt", 2, table));
  EXPECT_FALSE(feedback::fatalErrorOccured());
  EXPECT_EQ(table, matrixOf(2, 2, {1, 2, 3, 4}));
}

TEST_F(TableFiles, WritesOneRowPerLineInFixedFields) {
  const auto matrix = matrixOf(2, 3, {1.0, -2.5, 1234.5678901, 0.0, 1.0e7, -0.0000004});
  int status = -1;
  std::string message = "untouched";
  writeMatrixToFile("matrix.txt  ", matrix, status, message);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(message, "untouched");
  EXPECT_EQ(contentOf("matrix.txt"), "    1.000000   -2.500000 1234.567890\n"
                                     "    0.000000************   -0.000000\n");
  EXPECT_FALSE(platform::isFileOpen("matrix.txt"));

  // An existing file is replaced; a matrix without rows leaves it empty.
  writeMatrixToFile("matrix.txt", platform::Matrix<double>(0, 3), status, message);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(contentOf("matrix.txt"), "");
}

TEST_F(TableFiles, WrittenMatrixReadsBackToSixDecimals) {
  const auto matrix = matrixOf(3, 2, {0.1234564, -7.0, 3.0, 2.0e-7, -999.9999994, 42.0});
  int status = -1;
  std::string message;
  writeMatrixToFile("roundTrip.txt", matrix, status, message);
  ASSERT_EQ(status, 0);
  platform::Matrix<double> table;
  ASSERT_TRUE(readTableFromFile("roundTrip.txt", 2, table));
  ASSERT_EQ(table.rows(), 3);
  for (std::ptrdiff_t i = 1; i <= 3; ++i)
    for (std::ptrdiff_t j = 1; j <= 2; ++j) EXPECT_NEAR(table(i, j), matrix(i, j), 0.5e-6) << i << ", " << j;
}

TEST_F(TableFiles, FailedOpenGivesStatusAndMessage) {
  int status = 0;
  std::string message;
  writeMatrixToFile("no-such-folder/matrix.txt", matrixOf(1, 1, {1.0}), status, message);
  EXPECT_NE(status, 0);
  EXPECT_EQ(message, "Impossible to open file: no-such-folder/matrix.txt");
  EXPECT_FALSE(fs::exists("no-such-folder"));
}

TEST_F(TableFiles, DeleteFileIfExists) {
  writeFile("old.txt", "1 2\n");
  EXPECT_TRUE(deleteFileIfExists("old.txt  "));
  EXPECT_FALSE(fs::exists("old.txt"));
  EXPECT_TRUE(deleteFileIfExists("old.txt")) << "nothing to delete";
  fs::create_directory("aFolder");
  EXPECT_TRUE(deleteFileIfExists("aFolder")) << "a folder is no file";
  EXPECT_TRUE(fs::exists("aFolder"));
  EXPECT_FALSE(feedback::fatalErrorOccured());
}

TEST_F(TableFiles, FileThatCannotBeDeletedIsAFatalError) {
  if (geteuid() == 0) GTEST_SKIP() << "the super-user may delete a file in a write-protected folder";
  fs::create_directory("locked");
  writeFile("locked/kept.txt", "1\n");
  fs::permissions("locked", fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_FALSE(deleteFileIfExists("locked/kept.txt"));
  fs::permissions("locked", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(feedback::fatalErrorOccured());
  EXPECT_EQ(feedback::getFatalErrorMessage(), "Fatal error: Impossible to delete file: locked/kept.txt");
  EXPECT_TRUE(fs::exists("locked/kept.txt"));
}

TEST_F(TableFiles, FileThatCannotBeOpenedForDeletionIsAFatalError) {
  // With every unit from 11 to 99 taken the file cannot be opened to be deleted.
  writeFile("kept.txt", "1\n");
  for (int u = 11; u <= 99; ++u)
    ASSERT_EQ(platform::openUnit(u, "unit" + std::to_string(u) + ".txt", platform::FileMode::Replace), platform::ioOk);
  const bool deleted = deleteFileIfExists("kept.txt");
  for (int u = 11; u <= 99; ++u) platform::closeUnit(u, true);
  EXPECT_FALSE(deleted);
  EXPECT_TRUE(feedback::fatalErrorOccured());
  EXPECT_EQ(feedback::getFatalErrorMessage(), "Fatal error: Impossible to delete file: kept.txt");
  EXPECT_TRUE(fs::exists("kept.txt"));
}
