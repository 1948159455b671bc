// The section-combination suite as the "ALL" set runs it: its report, test database 300 and four
// tests that are work in progress.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/tests/testFolder.h"
#include "verification/combination/sectionCombinationTests.h"
#include "verification/framework/testRun.h"
#include "verification/testSupport/tests/recordingRunner.h"

namespace {

namespace fs = std::filesystem;

// A working folder two levels below a fresh temporary folder, with the test-utilities library
// beside it and drive x: holding the root of the reference databases. The drive is mapped through
// the environment, which the library (with a platform of its own) reads as well.
class SectionCombinationSuite : public ::testing::Test {
protected:
  SectionCombinationSuite() {
    for (const char* file : {"Quellmark.IO.TestUtils.Native.so", "feedbackDLL.so"}) {
      fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / file, work_ / file);
    }
    fs::create_directories(folder_.path() / "x" / "databases");
    if (const char* drive = std::getenv("TRIALDECK_DRIVE_X")) previousDrive_ = drive;
    ::setenv("TRIALDECK_DRIVE_X", (folder_.path() / "x").c_str(), 1);
  }
  ~SectionCombinationSuite() override {
    if (previousDrive_) ::setenv("TRIALDECK_DRIVE_X", previousDrive_->c_str(), 1);
    else ::unsetenv("TRIALDECK_DRIVE_X");
  }

  // The suite at run level 1, as the "ALL" set runs it; the work-in-progress count it left.
  suiteTesting::RecordedRun runSuite() {
    return suiteTesting::runSuiteRecorded([this] {
      framework::set_run_level(1);
      suites_combination::allSectionCombinationTests();
      workInProgress_ = framework::runState().tests_work_in_progress;
    });
  }

  unitTesting::TestFolder folder_{"sectionCombination"};
  const fs::path work_ = folder_.path() / "run" / "work";
  const bool madeWork_ = fs::create_directories(work_);
  unitTesting::InFolder inFolder_{work_};
  int workInProgress_ = 0;
  std::optional<std::string> previousDrive_;
};

TEST_F(SectionCombinationSuite, RegistersFourTestsInProgressAndLeavesAOneLineReport) {
  unitTesting::writeFile("ringcomputation_integration_report.txt", "an earlier run's report\nof two lines\n");
  const auto run = runSuite();
  EXPECT_FALSE(run.fatalError) << run.fatalErrorMessage;
  EXPECT_EQ(run.testsRegistered, 4);
  EXPECT_EQ(workInProgress_, 4);
  EXPECT_EQ(run.failedAssertions, 0) << run.console;
  EXPECT_EQ(unitTesting::readFile("ringcomputation_integration_report.txt"), "Ring computation report\n");
  EXPECT_TRUE(fs::exists(folder_.path() / "bin" / "project300.sqlite"));
  for (const char* name : {"Test combination of some stability sections", "Test combination of some piping sections",
                           "Test combination of some stability and piping sections",
                           "Test combination of stability and piping sections in different sessions"}) {
    EXPECT_NE(run.console.find(name), std::string::npos) << name;
  }
}

// A report that cannot be opened is one console line; nothing is written on its unit, and the
// suite goes on.
TEST_F(SectionCombinationSuite, AReportThatCannotBeOpenedIsAConsoleLineAndTheSuiteGoesOn) {
  fs::create_directories("ringcomputation_integration_report.txt");
  const auto run = runSuite();
  EXPECT_FALSE(run.fatalError) << run.fatalErrorMessage;
  EXPECT_NE(run.console.find("Error occurred opening the report file - ringcomputation_integration_report.txt"),
            std::string::npos)
      << run.console;
  EXPECT_EQ(run.testsRegistered, 4);
  EXPECT_EQ(workInProgress_, 4);
  EXPECT_EQ(run.failedAssertions, 0);
  EXPECT_TRUE(fs::is_directory("ringcomputation_integration_report.txt"));
}

// A database the library cannot create (a folder stands where its hydraulic file goes): the suite
// fails its one assertion and still registers its tests.
TEST_F(SectionCombinationSuite, ADatabaseThatIsNotCreatedIsOneFailedAssertion) {
  fs::create_directories(folder_.path() / "x" / "databases" / "Hydraulic Databases" / "HLCDGeneral.sqlite");
  ::testing::internal::CaptureStderr();
  const auto run = runSuite();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.failedAssertions, 1) << run.console;
  EXPECT_NE(run.console.find("Create database for unit test"), std::string::npos) << run.console;
  EXPECT_EQ(run.testsRegistered, 4);
  EXPECT_EQ(workInProgress_, 4);
}

} // namespace
