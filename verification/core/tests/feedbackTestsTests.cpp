// Unit tests of the two helpers of the logging tests: the reference-log name built from the
// test-data folder, and the question whether a file is open anywhere in the process, which is
// how the screen-only test tells that the logging library opened no log; and the suite resumed
// after a test, as the program resumes after a run that died in it.

#include "verification/core/feedbackTests.h"

#include "platform/tests/processOfItsOwn.h"
#include "platform/tests/testFolder.h"
#include "verification/testSupport/tests/recordingRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

// The logging library keeps its state for the life of the process, so each resumed suite runs in a
// process of its own, where the library has seen none of the tests before the one it resumes at:
// every test from there on passes against its reference log, as in a run without a death. (Test 5
// leaves "Routine 1" on the stack, test 6 its context texts, and each test after it more context.)
TEST(FeedbackSuite, ResumedAfterAnyTestEachLaterTestFindsTheLoggingAsTheTestsBeforeItLeaveIt) {
  const char* resumed = std::getenv("TRIALDECK_FEEDBACK_RESUMED_AFTER");
  const unitTesting::TestFolder folder("feedbackResumed");
  if (resumed == nullptr) {
    for (const int after : {0, 4, 5, 6, 8, 9}) {
      SCOPED_TRACE("resumed after test " + std::to_string(after));
      unitTesting::runTestInProcessOfItsOwn("TRIALDECK_FEEDBACK_RESUMED_AFTER=" + std::to_string(after),
                                            folder / "child.txt");
    }
    return;
  }
  const unitTesting::InFolder inFolder(folder.path());
  std::filesystem::create_symlink(std::filesystem::path(TRIALDECK_BIN_DIR) / "feedbackDLL.so", "feedbackDLL.so");
  // The reference logs are found through the program's own relative folder, as in a prepared run:
  // a checkout's absolute path can be long enough for the reference name to be cut at 80 characters.
  std::filesystem::create_symlink(std::filesystem::path(TRIALDECK_SOURCE_DIR) / "run/work/core_test", "core_test");
  suites_core::setFeedbackTestDataDir("core_test/feedback/testData/");
  const int after = std::atoi(resumed);
  const auto run = suiteTesting::runSuiteRecorded(suites_core::allFeedbackTests, {after});
  EXPECT_EQ(run.testsRun, 11 - after);
  EXPECT_EQ(run.failedAssertions, 0) << run.console;  // (its fatal errors are those the tests expect)
}

} // namespace

