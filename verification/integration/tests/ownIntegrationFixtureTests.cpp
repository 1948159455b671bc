// The integration driver's own case, which passes: a design-table id run by runIntegrationTest
// through the real SQL update and the real calculation, on a project whose design table is known
// in closed form. The reference results of the program's integration cases cannot be had here, so
// without this case a fault in the driver's comparisons and copies would hide behind their expected
// failures.
//
// The project is the end-to-end water level E2 of the calculation's tests (z = R - h, R ~ N(3.5,
// 0.3), h = Q / 1000, Q ~ N(2000, 500)), with a design table over the mean of R from 3.0 to 4.0
// (ownFixture/designTable.sql). Its reference, ownFixture/designTable_401_1_1_0_1_FBC.txt, is
// written by the calculation tests' script of expected values, never by the program. Only the
// creation of the test databases is the test's own: it builds this project in the working folder
// where the test-utilities library would create test id 401's (which it reports as not available).

#include "calculation/tests/endToEnd/caseScripts.h"
#include "io/tests/databaseFixture.h"
#include "verification/integration/integrationTests.h"
#include "verification/integration/tests/integrationWorkFolder.h"
#include "verification/testSupport/tests/recordingRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace suites_integration;

const fs::path fixtureFolder = fs::path(TRIALDECK_SOURCE_DIR) / "verification/integration/tests/ownFixture";
constexpr const char* designTable = "designTable_401_1_1_0_1_FBC.txt";
// Where the driver looks for the reference of test id 401 (water-level curves of the 2017 set),
// without uncertainties, by FORM with start method 1, and where it copies what it computed.
const fs::path referenceFolder = "integrationTestResults/WaterLevelCurves2017/NoneUncertainty/FORM/Method1";
const fs::path computedFolder = "computationResults/WaterLevelCurves2017/NoneUncertainty/FORM/Method1";

int creations = 0;

// In place of the test-utilities library: the project of ownFixture/designTable.sql as test
// database 401, variant 0, in the working folder.
void createOwnProject(int number, int sub, std::string& project, std::string& config, std::string& hydraulic,
                      std::string_view, std::string_view, int& status, std::size_t) {
  ++creations;
  std::string missing;
  calculation::endToEnd::caseRows rows = calculation::endToEnd::readCase(
      std::string(TRIALDECK_SOURCE_DIR) + "/src/calculation/tests/endToEnd", {"e2.sql"}, missing);
  calculation::endToEnd::appendScript(rows, io::testing::sourceFile("verification/integration/tests/ownFixture/designTable.sql"));
  const io::testing::databaseFiles files = io::testing::buildDatabases("own", {rows.project, rows.config, rows.hydraulic});
  project = "project401.sqlite";
  config = "config.sqlite";
  hydraulic = "HLCD.sqlite";
  fs::rename(files.project, project);
  fs::rename(files.config, config);
  fs::rename(files.hydraulic, hydraulic);
  status = missing.empty() && number == 401 && sub == 0 ? 0 : 1;
}

// The rows of a design-table file after its header line, as four reals each.
std::vector<std::vector<double>> tableRows(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    std::istringstream values(line);
    std::vector<double> row(4);
    if (values >> row[0] >> row[1] >> row[2] >> row[3]) rows.push_back(row);
  }
  return rows;
}

class OwnIntegrationFixture : public integrationTesting::IntegrationWorkFolder {
protected:
  OwnIntegrationFixture() {
    fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / "Quellmark.IO.Native.so", work_ / "Quellmark.IO.Native.so");
    const DesignTableRunRoutines real = realDesignTableRunRoutines();
    previous_ = setDesignTableRunRoutines({createOwnProject, real.updateData, real.calculate});
    creations = 0;
    fs::copy_file(fixtureFolder / "project401DesignTable.txt", work_ / "project401DesignTable.txt");
    fs::create_directories(work_ / referenceFolder);
    fs::copy_file(fixtureFolder / designTable, work_ / referenceFolder / designTable);
  }
  ~OwnIntegrationFixture() override { setDesignTableRunRoutines(previous_); }

  static suiteTesting::RecordedRun runCase() {
    return suiteTesting::runCheckRecorded([] { runIntegrationTest(401, 0, "WaterLevelCurves2017.txt"); });
  }

  DesignTableRunRoutines previous_{};
};

TEST_F(OwnIntegrationFixture, EveryRowMatchesItsClosedFormAndTheCopiesLand) {
  const auto run = runCase();
  EXPECT_EQ(creations, 1);
  EXPECT_FALSE(run.fatalError) << run.fatalErrorMessage;
  EXPECT_EQ(run.failedAssertions, 0) << run.console;

  // The calculation wrote the five rows, within 0.001 of the closed form in value and beta (the
  // comparison above); the copy is the computed table.
  const auto computed = tableRows(work_ / designTable);
  const auto reference = tableRows(fixtureFolder / designTable);
  ASSERT_EQ(computed.size(), 5U);
  ASSERT_EQ(reference.size(), 5U);
  for (std::size_t i = 0; i < computed.size(); ++i) {
    EXPECT_NEAR(computed[i][0], reference[i][0], 1e-9) << i;
    EXPECT_NEAR(computed[i][3], reference[i][3], 1e-3) << i;
  }
  EXPECT_EQ(read(work_ / computedFolder / designTable), read(work_ / designTable));

  // The last value's beta is the calculation's, and the one row of the report carries it; the report
  // is named after the first row's beta (return period 197.6, so 200) and the scheme FBC.
  EXPECT_NEAR(lastIntegrationRun().results.beta, 3.4299717029, 1e-6);
  EXPECT_EQ(lastIntegrationRun().reportFileName, "WaterLevelCurves2017_1_0_1_200_FBC.txt");
  EXPECT_TRUE(fs::exists(work_ / "WaterLevelCurves2017_1_0_1_200_FBC.txt"));
}

TEST_F(OwnIntegrationFixture, AReferenceChangedBeyondTheMarginFails) {
  // Row 3's beta 0.002 off, and row 5's value 0.0015 off: one failed assertion each.
  const fs::path reference = work_ / referenceFolder / designTable;
  std::string text = read(reference);
  for (const auto& [from, to] : {std::pair{"2.5725\n", "2.5745\n"}, std::pair{"   4    ", " 4.0015 "}}) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, std::string(from).size(), to);
  }
  write(reference, text);
  const auto run = runCase();
  EXPECT_EQ(run.failedAssertions, 2) << run.console;

  // Within the margin it passes again.
  write(reference, read(fixtureFolder / designTable));
  EXPECT_EQ(runCase().failedAssertions, 0);
}

}  // namespace
