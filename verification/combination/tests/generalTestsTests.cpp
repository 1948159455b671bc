// The umbrella suite of the general tests run under the program's runner in a copy of the run
// layout (the settings file and the reference input report beside the working folder), and its
// report test failing on a reference that differs in one number.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/tests/testFolder.h"
#include "verification/combination/generalTests.h"
#include "verification/testSupport/tests/recordingRunner.h"

namespace {

namespace fs = std::filesystem;

// <folder>/run/work is the working folder; ../data and ../quellmark/testData beside it.
class GeneralSuite : public ::testing::Test {
protected:
  GeneralSuite() {
    fs::create_directories(work_);
    fs::create_directories(testData_);
    fs::create_directories(work_ / ".." / "data");
    for (const char* library : {"feedbackDLL.so", "winapi.so"}) {
      fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / library, work_ / library);
    }
    fs::create_symlink(fs::path(TRIALDECK_SOURCE_DIR) / "run" / "data" / "QM_UI.ini", work_ / ".." / "data" / "QM_UI.ini");
    fs::copy_file(TRIALDECK_INPUT_REFERENCE, testData_ / "Input.txt");
  }
  unitTesting::TestFolder folder_{"generalTests"};
  const fs::path work_ = folder_.path() / "run" / "work";
  const fs::path testData_ = folder_.path() / "run" / "quellmark" / "testData";
};

std::vector<std::string> expectedDescriptions() {
  std::vector<std::string> d{"Check that the properties of the profile are determined correctly",
                             "test reading of inifile", "Write input data structure to file",
                             "Write report when data structure is not filled", "Write design.txt with very small beta"};
  for (int i = 1; i <= 7; ++i) {
    d.push_back("test" + std::to_string(i) + "CombineToDischargeWave from module combineToDischargeWaveTests");
  }
  for (int i = 1; i <= 7; ++i) {
    d.push_back("test" + std::to_string(i) + "CombineWindDirections from module combineToWindDirectionsTests");
  }
  for (int i = 1; i <= 2; ++i) {
    d.push_back("test" + std::to_string(i) + "CalculateWindDirectionStochast from module combineToWindDirectionsTests");
  }
  return d;
}

TEST_F(GeneralSuite, RunsItsTwentyOneTestsInOrderWithoutAFailedAssertion) {
  unitTesting::InFolder inWork{work_};
  const auto run = suiteTesting::runSuiteRecorded(suites_combination::allGeneralTests);
  EXPECT_EQ(run.failedAssertions, 0) << run.console;
  EXPECT_EQ(run.testsFailed, 0);
  EXPECT_FALSE(run.fatalError) << run.fatalErrorMessage;
  EXPECT_EQ(run.testsRegistered, 21);
  EXPECT_EQ(run.testsRun, 21);
  EXPECT_EQ(run.started, expectedDescriptions());
  EXPECT_TRUE(fs::exists(work_ / "Input.txt"));
  EXPECT_TRUE(fs::exists(work_ / "InputEmpty.txt"));
  EXPECT_FALSE(fs::exists(work_ / "design_test.txt")) << "deleted after reading";
}

// The last value of the last grid (45.678) changed in the reference: one differing line, one
// failed assertion, one failed test.
TEST_F(GeneralSuite, ReportTestFailsOnAReferenceThatDiffersInOneValue) {
  std::string reference = unitTesting::readFile(testData_ / "Input.txt");
  const std::size_t last = reference.rfind("45.678");
  ASSERT_NE(last, std::string::npos);
  reference.replace(last, 6, "45.679");
  fs::remove(testData_ / "Input.txt");
  unitTesting::writeFile(testData_ / "Input.txt", reference);

  unitTesting::InFolder inWork{work_};
  const auto run = suiteTesting::runSuiteRecorded(suites_combination::allGeneralTests);
  EXPECT_EQ(run.failedAssertions, 1) << run.console;
  EXPECT_EQ(run.testsFailed, 1);
  EXPECT_NE(run.console.find("Report does not match expected reference file"), std::string::npos);
}

} // namespace
