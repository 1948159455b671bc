// The umbrella suite of the general tests run under the program's runner in a copy of the run
// layout (the settings file and the reference input report beside the working folder), and its
// report test failing on a reference that differs in one number.

#include <gtest/gtest.h>

#include <algorithm>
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

// The tests of this suite on the list of test set QM's expected failures (whose expected values the
// kernel's combination no longer gives, each with its reason there), in the order they run.
std::vector<std::string> listedAsExpectedFailures() {
  std::ifstream list(fs::path(TRIALDECK_SOURCE_DIR) / "verification" / "expected-failures" / "QM.txt");
  std::vector<std::string> names;
  for (std::string line; std::getline(list, line);) {
    const std::string marker = "test: ";
    if (line.rfind(marker, 0) == 0) names.push_back(line.substr(marker.size()));
  }
  std::vector<std::string> listed;
  for (const std::string& test : expectedDescriptions())
    if (std::find(names.begin(), names.end(), test) != names.end()) listed.push_back(test);
  return listed;
}

// The tests whose failure the runner reported, in order.
std::vector<std::string> failedTests(const std::string& console) {
  std::vector<std::string> names;
  const std::string marker = "##teamcity[testFailed name='";
  for (std::size_t at = console.find(marker); at != std::string::npos; at = console.find(marker, at + 1)) {
    const std::size_t begin = at + marker.size();
    const std::string name = console.substr(begin, console.find('\'', begin) - begin);
    if (names.empty() || names.back() != name) names.push_back(name);
  }
  return names;
}

// Every test runs, in order, and those that fail are the ones listed as expected failures.
TEST_F(GeneralSuite, RunsItsTwentyOneTestsInOrderFailingOnlyThoseListed) {
  unitTesting::InFolder inWork{work_};
  const auto run = suiteTesting::runSuiteRecorded(suites_combination::allGeneralTests);
  const std::vector<std::string> listed = listedAsExpectedFailures();
  EXPECT_EQ(failedTests(run.console), listed) << run.console;
  EXPECT_EQ(run.testsFailed, static_cast<int>(listed.size()));
  EXPECT_FALSE(run.fatalError) << run.fatalErrorMessage;
  EXPECT_EQ(run.testsRegistered, 21);
  EXPECT_EQ(run.testsRun, 21);
  EXPECT_EQ(run.started, expectedDescriptions());
  EXPECT_TRUE(fs::exists(work_ / "Input.txt"));
  EXPECT_TRUE(fs::exists(work_ / "InputEmpty.txt"));
  EXPECT_FALSE(fs::exists(work_ / "design_test.txt")) << "deleted after reading";
}

// The last value of the last grid (45.678) changed in the reference: one differing line, one
// failed assertion and one failed test more than the run on the reference as it is.
TEST_F(GeneralSuite, ReportTestFailsOnAReferenceThatDiffersInOneValue) {
  suiteTesting::RecordedRun before;
  {
    unitTesting::InFolder inWork{work_};
    before = suiteTesting::runSuiteRecorded(suites_combination::allGeneralTests);
  }
  std::string reference = unitTesting::readFile(testData_ / "Input.txt");
  const std::size_t last = reference.rfind("45.678");
  ASSERT_NE(last, std::string::npos);
  reference.replace(last, 6, "45.679");
  fs::remove(testData_ / "Input.txt");
  unitTesting::writeFile(testData_ / "Input.txt", reference);

  unitTesting::InFolder inWork{work_};
  const auto run = suiteTesting::runSuiteRecorded(suites_combination::allGeneralTests);
  EXPECT_EQ(run.failedAssertions, before.failedAssertions + 1) << run.console;
  EXPECT_EQ(run.testsFailed, before.testsFailed + 1);
  const std::vector<std::string> failed = failedTests(run.console);
  EXPECT_NE(std::find(failed.begin(), failed.end(), "Write input data structure to file"), failed.end());
  EXPECT_NE(run.console.find("Report does not match expected reference file"), std::string::npos);
}

} // namespace
