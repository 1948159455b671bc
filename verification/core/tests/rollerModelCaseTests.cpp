// Unit tests of the file cases of the roller-model tests: the profile, hydraulic and result files
// read in free format, and which values are compared. The cases use a foreshore of one point,
// which the roller-model stand-in computes (the waves pass unchanged), so that every comparison
// rule can be seen at work; the reference cases themselves need the reference library.

#include "verification/core/rollerModelTests.h"
#include "verification/framework/testRun.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using unitTesting::writeFile;

const std::string profileOnePoint =
    "DamType 0\n"
    "DamHeight 0.0\n"
    "DikeNormal 270.0\n"
    "Unused 1.0\n"
    "NumberOfPoints 1\n"
    "0.0 0.0 0.0\n"
    "0.0, -1.7, 1.0\n";
const std::string resultHeader = "header 1\nheader 2\nheader 3\n";

// A fresh working folder with the roller-model stand-in, in which the running test of the runner
// is open, so that the assertions of a case count as its failures.
class RollerModelCase : public ::testing::Test {
protected:
  unitTesting::TestFolder folder{"rollerCase"};
  unitTesting::InFolder inFolder{folder.path()};

  void SetUp() override {
    fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / "DynamicLib-Vandek.so", folder / "DynamicLib-Vandek.so");
    fs::create_directories(folder / "Case1");
    auto& s = framework::runState();
    s.failed_assertions = 0;
    s.failures_in_row = 0;
    s.row_open = true;
    s.test_open = true;
    s.outside_row_open = false;
    s.test_name = "Roller case";
    s.report_file = "trialdeck.html";
  }
  void TearDown() override {
    framework::runState().test_open = false;
    framework::runState().row_open = false;
  }

  // Runs the case on the three files (Windows separators, as the suite builds the names) and
  // returns the number of failed assertions; the console shows which.
  int run(const std::string& profile, const std::string& hydro, const std::string& result) {
    framework::runState().failed_assertions = 0;
    writeFile(folder / "Case1" / "Profiel_0001.prfl", profile);
    writeFile(folder / "Case1" / "Hydro.txt", hydro);
    writeFile(folder / "Case1" / "uit_Case1.txt", result);
    testing::internal::CaptureStdout();
    suites_core::runRollerModelCase(".\\Case1\\Hydro.txt", ".\\Case1\\Profiel_0001.prfl", ".\\Case1\\uit_Case1.txt");
    console = testing::internal::GetCapturedStdout();
    return framework::runState().failed_assertions;
  }
  std::string console;
};

// Per record: the 8th, 9th and 11th numbers of the result record are Hm0, Tp and angle. The first
// record agrees; the second marks Tp as not compared and has Hm0 0.0 (not compared either), but a
// wrong angle; the third is 40 % off in Hm0, within its margin of 1.0 (relative); the fourth
// differs by more than 0.1 in Tp.
TEST_F(RollerModelCase, ComparesAngleTpAndHm0WithTheirOwnMarginsAndSkipsMarkedValues) {
  const std::string hydro =
      "1 2 3 4 5 6 0.15 0.3 5.0 222.0\n"
      "1 2 3 4 5 6 0.25 0.1 4.0 240.0\n"
      "\n"  // a blank line is passed over
      "1 2 3 4 5 6 0.25 0.1 4.0 240.0\n"
      "1 2 3 4 5 6 0.25 0.1 4.0 240.0\n";
  const std::string result = resultHeader +
                             "0 0 0 0 0 0 0 0.3 5.0 0 222.0\n"
                             "0 0 0 0 0 0 0 0.0 -999.0 0 200.0\n"
                             "0 0 0 0 0 0 0 0.15 4.0 0 240.0\n"
                             "0 0 0 0 0 0 0 0.1 4.5 0 240.0\n";
  EXPECT_EQ(run(profileOnePoint, hydro, result), 2);
  EXPECT_NE(console.find("RefractedWaveAngle"), std::string::npos) << console;
  EXPECT_NE(console.find("Tp"), std::string::npos) << console;
  EXPECT_EQ(console.find("Hm0"), std::string::npos) << console;
}

// A hydraulic record that does not read is a failure of its own; its result record goes with it,
// so the next time step meets its own result.
TEST_F(RollerModelCase, UnreadableHydraulicRecordFailsAndKeepsTheFilesInStep) {
  const std::string hydro =
      "1 2 3 4 5 6 0.15 x 5.0 222.0\n"
      "1 2 3 4 5 6 0.25 0.1 4.0 240.0\n";
  const std::string result = resultHeader +
                             "0 0 0 0 0 0 0 0.3 5.0 0 222.0\n"
                             "0 0 0 0 0 0 0 0.1 4.0 0 240.0\n";
  EXPECT_EQ(run(profileOnePoint, hydro, result), 1);
  EXPECT_NE(console.find("hydrofile: .\\Case1\\Hydro.txt holds a record that cannot be read"), std::string::npos)
      << console;
}

// A result file shorter than the hydraulic file: the step without a result record fails.
TEST_F(RollerModelCase, MissingResultRecordFails) {
  const std::string hydro =
      "1 2 3 4 5 6 0.15 0.3 5.0 222.0\n"
      "1 2 3 4 5 6 0.25 0.1 4.0 240.0\n";
  EXPECT_EQ(run(profileOnePoint, hydro, resultHeader + "0 0 0 0 0 0 0 0.3 5.0 0 222.0\n"), 1);
  EXPECT_NE(console.find("holds no readable record"), std::string::npos) << console;
}

// A profile with fewer foreshore records than its count runs no step.
TEST_F(RollerModelCase, ShortProfileFailsOnceAndRunsNothing) {
  const std::string profile = "DamType 0\nDamHeight 0.0\nDikeNormal 270.0\nUnused 1.0\nNumberOfPoints 2\n0 0 0\n0 -1.7 1\n";
  EXPECT_EQ(run(profile, "1 2 3 4 5 6 0.15 0.3 5.0 222.0\n", resultHeader + "0 0 0 0 0 0 0 9 9 0 9\n"), 1);
  EXPECT_NE(console.find("prflfile: .\\Case1\\Profiel_0001.prfl holds a record that cannot be read"),
            std::string::npos)
      << console;
}

// A foreshore of one point behind a dam: the dam of the profile reaches the model (a vertical wall
// 0.5 high at a water level of 0.15 leaves 0.01595510847619206 of 0.3), and the passing waves of
// 0.3 fail even the wide margin of Hm0.
TEST_F(RollerModelCase, DamOfTheProfileIsPassedToTheModel) {
  const std::string profile = "DamType 2\nDamHeight 0.5\nDikeNormal 270.0\nUnused 1.0\nNumberOfPoints 1\n0 0 0\n0 -1.7 1\n";
  const std::string hydro = "1 2 3 4 5 6 0.15000000596046448 0.30000001192092896 5.0 222.0\n";
  EXPECT_EQ(run(profile, hydro, resultHeader + "0 0 0 0 0 0 0 0.01595510847619206 5.0 0 222.0\n"), 0) << console;
  EXPECT_EQ(run(profile, hydro, resultHeader + "0 0 0 0 0 0 0 0.3 5.0 0 222.0\n"), 1) << console;
}

} // namespace
