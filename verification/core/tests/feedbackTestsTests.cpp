// Unit tests of the two helpers of the logging tests: the reference-log name built from the
// test-data folder, and the question whether a file is open anywhere in the process, which is
// how the screen-only test tells that the logging library opened no log.

#include "verification/core/feedbackTests.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Restores the program's own folder after each test.
class ReferenceName : public ::testing::Test {
protected:
  void TearDown() override { suites_core::setFeedbackTestDataDir("core_test/feedback/testData/"); }
};

TEST_F(ReferenceName, FolderWithoutTrailingBlanksFollowedDirectlyByTheLogName) {
  struct Case {
    const char* folder;
    const char* expected;
  };
  const Case cases[] = {
      {"core_test/feedback/testData/", "core_test/feedback/testData/fbtestDebugging.log"},
      {"../feedback/testData/", "../feedback/testData/fbtestDebugging.log"},
      {"noSeparator", "noSeparatorfbtestDebugging.log"},          // used as given
      {"folder/   ", "folder/fbtestDebugging.log"},                // trailing blanks dropped
  };
  for (const auto& c : cases) {
    suites_core::setFeedbackTestDataDir(c.folder);
    EXPECT_EQ(suites_core::feedbackReferenceFileName("fbtestDebugging.log"), c.expected) << c.folder;
  }
}

// 52 characters of folder and 29 of name make 81: the name is cut at 80.
TEST_F(ReferenceName, CutAtEightyCharacters) {
  const std::string folder = std::string(51, 'd') + "/";
  suites_core::setFeedbackTestDataDir(folder);
  const std::string name = suites_core::feedbackReferenceFileName("fbtestFatalErrorDebugging.log");
  EXPECT_EQ(name.size(), 80u);
  EXPECT_EQ(name, folder + "fbtestFatalErrorDebugging.lo");
}

// A folder longer than 128 characters is cut by the setter before the name is appended.
TEST_F(ReferenceName, FolderCutAt128Characters) {
  suites_core::setFeedbackTestDataDir(std::string(200, 'x'));
  EXPECT_EQ(suites_core::feedbackReferenceFileName("a.log"), std::string(80, 'x'));
}

TEST(FileOpenInProcess, SeesAFileOpenedOutsideTheProgramsUnitsAndOnlyWhileOpen) {
  const unitTesting::TestFolder folder("core");
  const unitTesting::InFolder inFolder(folder.path());

  EXPECT_EQ(suites_core::isFileOpenInProcess("open.log"), false);  // does not exist yet
  std::FILE* file = std::fopen("open.log", "w");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(suites_core::isFileOpenInProcess("open.log"), true);
  EXPECT_EQ(suites_core::isFileOpenInProcess("./sub/../open.log"), true);  // same file, another spelling
  EXPECT_EQ(suites_core::isFileOpenInProcess("other.log"), false);
  std::fclose(file);
  EXPECT_EQ(suites_core::isFileOpenInProcess("open.log"), false);
}

} // namespace
