// The test databases as the suites get them: each number created through the test-utilities
// library, every selection a suite reads from it read by the kernel's reading, and the integrity
// check of the input/output library finding nothing to warn about in it.

#include "verification/testSupport/ioTestUtils.h"

#include "feedback/feedback.h"
#include "io/allInputData.h"
#include "io/databaseOperations.h"
#include "io/readAllData.h"
#include "native/testutils/tests/suiteSelections.h"
#include "platform/tests/testFolder.h"
#include "probabilistic/tests/probabilisticTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The "Warning: " lines of an integrity report.
std::string warnings(const std::string& report) {
  std::ifstream in(report);
  std::string found;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Warning: ", 0) == 0) found += line + "\n";
  }
  return found;
}

// A working folder two levels below a fresh temporary folder, so that the program folder
// "..\..\bin\" of the created project databases lies inside it, with the three libraries at hand.
class SuiteSelections : public ::testing::Test {
protected:
  SuiteSelections() {
    for (const char* file : {"Quellmark.IO.TestUtils.Native.so", "Quellmark.IO.Native.so", "feedbackDLL.so"}) {
      fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / file, work_ / file);
    }
    feedback::setFatalErrorAction(feedback::fatalErrorActionReturn);
  }
  unitTesting::TestFolder folder_{"suiteSelections"};
  const fs::path work_ = folder_.path() / "run" / "work";
  // The working folder and the program folder beside its parent's parent, as in a run's layout.
  const bool madeWork_ = fs::create_directories(work_) && fs::create_directories(folder_.path() / "bin");
  unitTesting::InFolder inFolder_{work_};
};

TEST_F(SuiteSelections, AreReadByTheKernelAndCheckedWithoutWarnings) {
  int created = -1;
  std::string project, configuration, hydraulic;
  for (const auto& s : testDatabasesTesting::suiteSelections) {
    const std::string selection = "database " + std::to_string(s.number) + ", section " + std::to_string(s.section) +
                                  ", mechanism " + std::to_string(s.mechanism);
    SCOPED_TRACE(selection);
    if (s.number != created) {
      int status = -99;
      testSupport::createTestDatabaseF(s.number, 0, project, configuration, hydraulic, "..\\..\\bin\\", "databases\\",
                                       status);
      ASSERT_EQ(status, 0);
      created = s.number;
    }

    io::allData data;
    int status = -99;
    const auto reading = probabilistic::testing::expectingFatalError([&] {
      io::readAllDataF(data, project, configuration, hydraulic, s.section, s.mechanism, s.alternative, s.layer,
                       status);
    });
    EXPECT_FALSE(reading.occurred) << reading.message;
    EXPECT_EQ(status, 0);

    const std::string report = "check.txt";
    const auto check = probabilistic::testing::expectingFatalError([&] {
      io::checkDataF(project, configuration, hydraulic, report, s.section, s.mechanism, s.alternative, s.layer,
                     status);
    });
    EXPECT_FALSE(check.occurred) << check.message;
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(fs::exists(report));
    EXPECT_EQ(warnings(report), "");
    fs::remove(report);
  }
}

} // namespace
