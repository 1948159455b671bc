// The section-combination suite as the "ALL" set runs it: its report, test database 300 and four
// tests that are work in progress; and the four tests and the section routines run on a test
// database whose sections the project's test plug-in calculates.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "feedback/feedback.h"
#include "io/tests/databaseFixture.h"
#include "platform/fixedText.h"
#include "platform/paths.h"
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
  // The working folder and the program folder beside its parent's parent, as in a run's layout.
  const bool madeWork_ = fs::create_directories(work_) && fs::create_directories(folder_.path() / "bin");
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

namespace {

// Test database 300 made calculable here, by its three files as the suite created them: its
// stability submechanisms (Bishop 201, LiftVan 202) and piping submechanisms (Uplift 301,
// Sellmeijer 302) computed by the project's test plug-in, z = a0 + X1 (LinearZ: a0 strength
// variable 50, the factor 51 of X1 = 1), X1 (strength variable 41) standard normal and fully
// correlated between sections, a0 a plain value per section, one wind direction of probability 1,
// and no upscaling over time or length. So each section's beta is its a0, every design point has
// the one alpha vector (X1: 1), and every combination of such design points (an OR over sections,
// mechanisms and main mechanisms, the larger of the two ring combination methods) is the smallest
// of their betas.
struct CalculatedSection {
  int section;
  int mechanism;
  void (*routine)();
  double beta;  // its a0
};
const CalculatedSection calculatedSections[] = {
    {30, 102, suites_combination::calculateStabilitySection30, 3.5},
    {31, 102, suites_combination::calculateStabilitySection31, 3.0},
    {32, 102, suites_combination::calculateStabilitySection32, 3.25},
    {33, 102, suites_combination::calculateStabilitySection33, 3.75},
    {20, 103, suites_combination::calculatePipingSection20, 2.5},
    {21, 103, suites_combination::calculatePipingSection21, 2.0},
    {22, 103, suites_combination::calculatePipingSection22, 2.25},
};

const char* const calculableConfiguration = R"sql(
UPDATE SubMechanisms SET DllName = 'testMechanism.dll', ZFunctionName = 'LinearZ', InitializeFunctionName = '',
  FinalizeFunctionName = '' WHERE SubMechanismId IN (201, 202, 301, 302);
DELETE FROM SubMechanismVariables WHERE SubMechanismId IN (201, 202, 301, 302);
INSERT INTO SubMechanismVariables (SubMechanismId, Position, VariableId)
  SELECT SubMechanismId, 1, 41 FROM SubMechanisms WHERE SubMechanismId IN (201, 202, 301, 302)
  UNION ALL SELECT SubMechanismId, 2, 50 FROM SubMechanisms WHERE SubMechanismId IN (201, 202, 301, 302)
  UNION ALL SELECT SubMechanismId, 3, 51 FROM SubMechanisms WHERE SubMechanismId IN (201, 202, 301, 302);
UPDATE StrengthVariables SET IsStochast = 1, RhoX = 1 WHERE VariableId = 41;
UPDATE StrengthVariables SET IsStochast = 0 WHERE VariableId IN (50, 51);
UPDATE StrengthVariables SET TimeScale = '1';
UPDATE LoadVariables SET TimeScale = '1';
UPDATE MechanismConfigurations SET ReferencePeriodText = '1' WHERE MechanismId IN (102, 103);
)sql";

std::string calculableProject() {
  std::string sql = "UPDATE Sections SET Length = 0;\n";
  for (const CalculatedSection& s : calculatedSections) {
    const std::string id = std::to_string(s.section);
    const std::string a0 = std::to_string(s.beta);
    sql += "INSERT INTO WindWaves (SectionId, WindDirectionId, IsUsed) WITH RECURSIVE d(k) AS (SELECT 2 UNION ALL "
           "SELECT k + 1 FROM d WHERE k < 16) SELECT " + id + ", k, 0 FROM d;\n";
    sql += "INSERT INTO Numerics (SectionId, SubMechanismId, Method, FormStartMethod, FormNumberOfIterations, "
           "FormRelaxationFactor, FormEpsBeta, FormEpsZFunc) SELECT SectionId, SubMechanismId, 1, 1, 50, 0.75, 1e-6, "
           "1e-6 FROM SectionSubMechanisms WHERE SectionId = " + id + ";\n";
    sql += "INSERT INTO DesignTables (SectionId, MechanismId, DesignMethod) VALUES (" + id + ", " +
           std::to_string(s.mechanism) + ", 0);\n";
    sql += "INSERT INTO StrengthDistributions (SectionId, VariableId, DeterministicValue, DistributionType, "
           "Parameter1, Parameter2, DeviationType) VALUES (" + id + ", 41, 0, 2, 0, 1, 1), (" + id + ", 50, " + a0 +
           ", 0, " + a0 + ", 0, 1), (" + id + ", 51, 1, 0, 1, 0, 1);\n";
  }
  return sql;
}


// The suite with its four tests run, on test database 300 made calculable as above, in the working
// folder of SectionCombinationSuite with the test plug-in beside it.
class CalculatedSections : public SectionCombinationSuite {
protected:
  CalculatedSections() {
    for (const char* file : {"testMechanism.so", "Quellmark.IO.Native.so"}) {
      fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / file, work_ / file);
    }
  }

  suiteTesting::RecordedRun runSuiteWithItsTests() {
    return suiteTesting::runSuiteRecorded([this] {
      framework::set_run_level(1);
      suites_combination::allSectionCombinationTests(
          [this](const std::string& project, const std::string& configuration, const std::string& hydraulic) {
            project_ = platform::portablePath(project);
            io::testing::runSql(platform::portablePath(configuration), calculableConfiguration);
            io::testing::runSql(platform::portablePath(hydraulic), "UPDATE WindDirections SET Probability = 1 WHERE WindDirectionId = 1;");
            io::testing::runSql(project_, calculableProject());
            // The reference folder was found (its check left the expected mode): a fatal error
            // of a test is recorded, and does not end the unit tests.
            feedback::setFatalErrorExpected(true);
          });
    });
  }

  std::string project_;
};

// The report's blocks, one per test that ran: its lines after the line of 74 equals signs.
std::vector<std::vector<std::string>> reportBlocks(const std::string& report) {
  std::vector<std::vector<std::string>> blocks;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    if (line == std::string(74, '=')) blocks.emplace_back();
    else if (!blocks.empty()) blocks.back().push_back(line);
  }
  return blocks;
}

TEST_F(CalculatedSections, EachSectionRoutineStoresItsOwnSection) {
  const auto suite = runSuiteWithItsTests();
  ASSERT_FALSE(suite.fatalError) << suite.fatalErrorMessage << suite.console;
  for (const CalculatedSection& s : calculatedSections) {
    SCOPED_TRACE(s.section);
    io::testing::runSql(project_, "DELETE FROM AlphaResults; DELETE FROM BetaResults;");
    const auto run = suiteTesting::runCheckRecorded(s.routine);
    ASSERT_FALSE(run.fatalError) << run.fatalErrorMessage;
    // The chain of 13 results down to the section's own design point (layer and alternative 1).
    EXPECT_EQ(io::testing::queryText(project_, "SELECT COUNT(*) FROM BetaResults"), "13");
    const std::string leaf = " FROM BetaResults WHERE SectionId = " + std::to_string(s.section) +
                             " AND MechanismId = " + std::to_string(s.mechanism) + " AND LayerId = 1 AND AlternativeId = 1";
    EXPECT_NEAR(io::testing::queryReal(project_, "SELECT Beta" + leaf), s.beta, 1e-9 * s.beta);
    EXPECT_NEAR(io::testing::queryReal(project_, "SELECT Alpha FROM AlphaResults WHERE StrengthVariableId = 41 AND "
                                                 "BetaResultId = (SELECT BetaResultId" + leaf + ")"),
                1.0, 1e-9);
  }
}

// Each test empties the result tables, calculates its sections, combines what is stored and
// prints the combined tree; its beta (the smallest of its sections') is compared with the earlier
// program's value, which these sections do not give: one failed assertion per test, which shows
// both values.
TEST_F(CalculatedSections, EachTestCombinesExactlyItsOwnSections) {
  const struct {
    const char* title;
    std::set<std::string> sections;
    double combined;
    double expected;  // the test's constant
  } tests[] = {
      {"TEST: Combine stability sections", {"Section 30", "Section 31"}, 3.0, 5.0290381115004},
      {"TEST: Combine piping sections", {"Section 20", "Section 21"}, 2.0, 3.08050719970594},
      {"TEST: Combine stability and piping sections", {"Section 20", "Section 21", "Section 30", "Section 31"}, 2.0,
       3.08050719970594},
      {"TEST: Combine stability and piping sections in different sessions",
       {"Section 20", "Section 21", "Section 30", "Section 31"}, 2.0, 3.08050719970594},
  };
  const auto run = runSuiteWithItsTests();
  ASSERT_FALSE(run.fatalError) << run.fatalErrorMessage << run.console;
  EXPECT_EQ(run.testsRun, 4);
  EXPECT_EQ(run.failedAssertions, 4) << run.console;

  // The failed assertions in the order of the tests: "Values: " the constant " and " the combined beta.
  std::vector<std::pair<double, double>> compared;
  std::istringstream console(run.console);
  for (std::string line; std::getline(console, line);) {
    const std::size_t at = line.find("Values: ");
    const std::size_t and_ = line.find(" and ");
    if (at != std::string::npos && and_ != std::string::npos) {
      compared.emplace_back(std::stod(line.substr(at + 8, and_ - at - 8)), std::stod(line.substr(and_ + 5)));
    }
  }
  ASSERT_EQ(compared.size(), std::size(tests)) << run.console;

  const std::string report = unitTesting::readFile("ringcomputation_integration_report.txt");
  SCOPED_TRACE(report);
  const auto blocks = reportBlocks(report);
  ASSERT_EQ(blocks.size(), std::size(tests));
  for (std::size_t k = 0; k < std::size(tests); ++k) {
    SCOPED_TRACE(tests[k].title);
    EXPECT_DOUBLE_EQ(compared[k].first, tests[k].expected);
    EXPECT_NEAR(compared[k].second, tests[k].combined, 1e-9 * tests[k].combined);
    const std::vector<std::string>& block = blocks[k];
    ASSERT_GE(block.size(), 3u);
    EXPECT_EQ(block[0], tests[k].title);
    EXPECT_EQ(block[1], "DESCRIPTION: ");
    // One tree (its lines led by dashes as deep as the node): the root with the combined beta, and
    // the named sections it combined, no other (a node of the second main-mechanism combination
    // method is a section without a name).
    int roots = 0;
    double rootBeta = 0.0;
    std::set<std::string> sections;
    for (const std::string& dashed : block) {
      const std::string line = dashed.substr(std::min(dashed.find_first_not_of('-'), dashed.size()));
      roots += line == "Ring" ? 1 : 0;
      if (roots == 1 && rootBeta == 0.0 && line.rfind("Beta     = ", 0) == 0) rootBeta = std::stod(line.substr(11));
      if (line.rfind("Section: ", 0) == 0 && !platform::trim(line.substr(9)).empty()) {
        sections.insert(platform::trim(line.substr(9)));
      }
    }
    EXPECT_EQ(roots, 1);
    EXPECT_NEAR(rootBeta, tests[k].combined, 1e-6 * tests[k].combined);
    EXPECT_EQ(sections, tests[k].sections);
  }
}

} // namespace
