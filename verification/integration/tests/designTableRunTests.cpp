// The design-table runs of the integration driver and of runProjectWithDesignTable: the names and
// statements of a run, and whole runs with recording routines in place of the test-utilities
// library, the SQL update and the calculation.

#include "verification/integration/runProject.h"

#include "reports/computationLog.h"
#include "verification/framework/console.h"
#include "verification/integration/integrationTests.h"
#include "verification/integration/tests/integrationWorkFolder.h"
#include "verification/testSupport/tests/recordingRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using calculation::calculationResults;
using integrationTesting::IntegrationWorkFolder;
using namespace suites_integration;

io::calculationSettings ids(int section, int mechanism, int layer, int alternative) {
  io::calculationSettings settings;
  settings.sectionId = section;
  settings.mechanismId = mechanism;
  settings.layerId = layer;
  settings.alternativeId = alternative;
  return settings;
}

// ---- Names and statements ----

class DesignTableNames : public IntegrationWorkFolder {};

TEST_F(DesignTableNames, InputFileReportAndRowTable) {
  const struct {
    const char* database;
    const char* input;
  } inputs[] = {{"..\\..\\bin\\IntegrationMHW.sqlite", "IntegrationMHWDesignTable.txt"},
                {"x:\\a.b\\project100.sqlite", "project100DesignTable.txt"},
                {"../../bin/project7.sqlite", "project7DesignTable.txt"},
                {"project.1.sqlite", "project.1DesignTable.txt"},
                {"noExtension", "noExtensionDesignTable.txt"}};
  for (const auto& c : inputs) EXPECT_EQ(designTableInputFileName(c.database), c.input) << c.database;

  const auto run = suiteTesting::runCheckRecorded([] {
    EXPECT_EQ(designTableReportName("basicStochastics.txt", ids(9, 1, 1, 1), 3.71902, 1),
              "basicStochastics_1_1_1_10000_FBC.txt");
    EXPECT_EQ(designTableReportName("Report", ids(1, 1, 1, 1), 2.65207, 1), "Report_1_1_1_250_FBC");
    // The layer before the alternative, as in the report's name and columns.
    EXPECT_EQ(designTableReportName("mhw.test.txt", ids(3, 101, 2, 5), 2.65207, 3), "mhw.test_101_2_5_250_NTI.txt");
  });
  EXPECT_FALSE(run.fatalError);
  const auto unknownScheme = suiteTesting::runCheckRecorded([] {
    EXPECT_EQ(designTableReportName("r.txt", ids(1, 1, 1, 1), 2.65207, 4), "r_1_1_1_250.txt");
  });
  EXPECT_EQ(unknownScheme.fatalErrorMessage, "Fatal error: Unknown calculation scheme: 4");

  EXPECT_EQ(rowDesignTableName(100, ids(1, 1, 1, 1)), "designTable_100_1_1_1_1.txt");
  EXPECT_EQ(rowDesignTableName(418, ids(-5, 101, 2, 3)), "designTable_418_-5_101_2_3.txt");
}

TEST_F(DesignTableNames, ReturnPeriodsAreRoundedToMultiplesOfFifty) {
  const struct {
    double beta;
    const char* period;
  } cases[] = {{3.71902, "10000"}, {2.65207, "250"}, {0.0, "0"}, {-3.0, "0"}, {2.0, "50"}};
  for (const auto& c : cases) EXPECT_EQ(roundedReturnPeriod(c.beta), c.period) << c.beta;
  // Far beyond any integer type, still a whole number of digits.
  const std::string large = roundedReturnPeriod(12.0);
  EXPECT_GT(large.size(), 30U);
  EXPECT_EQ(large.find_first_not_of("0123456789"), std::string::npos) << large;
}

TEST(DesignTableStatements, FollowTheOptionsInTheirOrder) {
  EXPECT_EQ(overrideStatements({}), std::vector<std::string>{});
  EXPECT_EQ(overrideStatements({.calculationScheme = 2,
                                .beta = 3.71902,
                                .uncertaintyChoice = 0,
                                .numericsMethod = 4,
                                .dsIterations = 10000,
                                .dsVarCoefficient = 0.1}),
            (std::vector<std::string>{"UPDATE DesignTables SET Beta =      3.719020",
                                      "UPDATE HydraulicModels SET CalculationSchemeId = 2",
                                      "UPDATE HydraulicModels SET uncertaintyChoice = 0",
                                      "UPDATE Numerics SET Method = 4",
                                      "UPDATE Numerics SET DsMinNumberOfIterations = 10000",
                                      "UPDATE Numerics SET DsMaxNumberOfIterations = 10000",
                                      "UPDATE Numerics SET DsVarCoefficient = 0.1"}));
  // Values that do not apply send nothing.
  EXPECT_EQ(overrideStatements({.calculationScheme = 0, .uncertaintyChoice = -999, .numericsMethod = 0}),
            std::vector<std::string>{});
  EXPECT_EQ(overrideStatements({.calculationScheme = -999}), std::vector<std::string>{});
  EXPECT_EQ(overrideStatements({.dsIterations = 0, .dsVarCoefficient = 0.1}), std::vector<std::string>{});
  EXPECT_EQ(overrideStatements({.dsIterations = 5, .dsVarCoefficient = 0.0}), std::vector<std::string>{});
  EXPECT_EQ(overrideStatements({.dsIterations = 5}), std::vector<std::string>{});
  // A coefficient that three characters cannot hold is written whole, never as asterisks.
  EXPECT_EQ(overrideStatements({.dsIterations = 5, .dsVarCoefficient = 10.0}).back(),
            "UPDATE Numerics SET DsVarCoefficient = 10.0");
  EXPECT_EQ(overrideStatements({.beta = -1.5}), std::vector<std::string>{"UPDATE DesignTables SET Beta =     -1.500000"});
}

TEST(DesignTableStatements, OneDecimal) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.1, "0.1"}, {0.25, "0.2"}, {9.94, "9.9"}, {9.96, "10.0"}, {10.0, "10.0"}, {123.46, "123.5"}};
  for (const auto& c : cases) EXPECT_EQ(oneDecimal(c.value), c.text) << c.value;
}

// ---- Runs with recording routines ----

// What the recording routines saw, and what they give.
struct Recording {
  std::vector<std::string> events;
  int creationStatus = 0;
  calculationResults results{0.5, 3.0, 4, 0, 0};
  std::set<int> sectionsWithoutBeta;
};
Recording recording;

std::string text(std::string_view value) { return std::string(value); }

int filesIn(const fs::path& folder) {
  int count = 0;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) count += entry.is_regular_file();
  return count;
}

// The names come back NUL-terminated with something behind, as from the library.
void recordCreation(int number, int sub, std::string& project, std::string& configuration, std::string& hydraulic,
                    std::string_view programFolder, std::string_view dataFolder, int& status, std::size_t length) {
  recording.events.push_back("create " + std::to_string(number) + " " + std::to_string(sub) + " " +
                             text(programFolder) + " | " + text(dataFolder) + " | " + std::to_string(length));
  status = recording.creationStatus;
  if (status != 0) return;
  project = text(programFolder) + "\\project" + std::to_string(number) + ".sqlite" + std::string(1, '\0') + "rest";
  configuration = text(programFolder) + "\\config.sqlite";
  hydraulic = text(dataFolder) + "HLCDGeneral.sqlite";
}

void recordUpdate(std::string_view database, std::string_view statement, int& status) {
  recording.events.push_back("update " + text(database) + ": " + text(statement));
  status = 0;
}

// As the kernel: the scheme's suffix put into the table's name, the table, the log and the input
// report written. The event says how many files the copies had made when the calculation began.
void recordCalculation(bool logFlag, std::string* designTableFile, calculationResults* results,
                       const io::calculationSettings& settings) {
  const int section = settings.sectionId;
  recording.events.push_back("calculate " + std::string(logFlag ? "T " : "F ") + *designTableFile + " " +
                             std::to_string(section) + " " + std::to_string(settings.mechanismId) + " " +
                             std::to_string(settings.layerId) + " " + std::to_string(settings.alternativeId) + " " +
                             std::to_string(settings.outputVerbosity) + std::to_string(settings.outputToFile) +
                             " copies " + std::to_string(filesIn("computationResults")));
  framework::console_line("calculation of section " + std::to_string(section));
  designTableFile->insert(designTableFile->rfind('.'), "_FBC");
  unitTesting::writeFile(*designTableFile, "design table\n1.0 0.01 100 3.0\n");
  reports::setOutputFileName("section" + std::to_string(section) + "-output.txt");
  unitTesting::writeFile(reports::getOutputFileName(), "beta = 3.0\n");
  reports::setInputFileName("section" + std::to_string(section) + "-input.txt");
  unitTesting::writeFile(reports::getInputFileName(), "input of section " + std::to_string(section) + "\n");
  *results = recording.results;
  if (recording.sectionsWithoutBeta.count(section)) results->beta = std::numeric_limits<double>::quiet_NaN();
}

class DesignTableRun : public IntegrationWorkFolder {
protected:
  DesignTableRun() {
    recording = Recording{};
    previous_ = setDesignTableRunRoutines({recordCreation, recordUpdate, recordCalculation});
  }
  ~DesignTableRun() override {
    setDesignTableRunRoutines(previous_);
    reports::setOutputFileActive(false);
  }

  // An input file of the given scheme and rows (each "section mechanism layer alternative beta x y").
  static void writeInput(const std::string& file, int scheme, const std::vector<std::string>& rows) {
    std::string content = "Design table\n" + std::to_string(scheme) + "\nSectionID MechanismID LayerID AlternativeID Beta X Y\n";
    for (const std::string& row : rows) content += row + "\n";
    unitTesting::writeFile(file, content);
  }
  static std::vector<std::string> lines(const fs::path& file) {
    std::vector<std::string> result;
    std::string all = read(file);
    for (std::size_t at = 0; at < all.size();) {
      const std::size_t end = all.find('\n', at);
      result.push_back(all.substr(at, end - at));
      at = end == std::string::npos ? all.size() : end + 1;
    }
    return result;
  }
  // The positions of the texts in the console, which must come in this order.
  static void expectInOrder(const std::string& console, const std::vector<std::string>& texts) {
    std::size_t at = 0;
    for (const std::string& t : texts) {
      const std::size_t found = console.find(t, at);
      ASSERT_NE(found, std::string::npos) << "\"" << t << "\" not found in order in\n" << console;
      at = found + t.size();
    }
  }

  const std::string generalData_ = "x:\\databases\\Hydraulic Databases\\";
  const std::string data2017_ = "x:\\databases\\Hydraulic Databases Orvel2017\\";

private:
  DesignTableRunRoutines previous_{};
};

// A design-table id: the statements in their order on the project database, the logging restarted
// by the first row only, each row's table compared and then copied before the next calculation.
TEST_F(DesignTableRun, ADesignTableIdComparesAndCopiesEachRowsTable) {
  writeInput("project100DesignTable.txt", 1, {"10 1 1 1 3.71902 100 200", "20 1 1 1 4.0 300 400"});
  write("integrationTestResults/StatisticsTests/DIRS/designTable_100_10_1_1_1_FBC.txt",
        "design table\n1.0 0.01 100 3.0\n");
  const auto run = suiteTesting::runCheckRecorded([] {
    runIntegrationTest(100, 0, "basicStochastics.txt",
                       {.calculationScheme = 2, .beta = 2.65207, .uncertaintyChoice = 0, .numericsMethod = 4});
  });
  EXPECT_FALSE(run.fatalError) << run.fatalErrorMessage;
  const std::string project = "..\\..\\bin\\project100.sqlite";
  EXPECT_EQ(recording.events,
            (std::vector<std::string>{
                "create 100 0 ..\\..\\bin | " + generalData_ + " | 256",
                "update " + project + ": UPDATE DesignTables SET Beta =      2.652070",
                "update " + project + ": UPDATE HydraulicModels SET CalculationSchemeId = 2",
                "update " + project + ": UPDATE HydraulicModels SET uncertaintyChoice = 0",
                "update " + project + ": UPDATE Numerics SET Method = 4",
                "calculate T designTable_100_10_1_1_1.txt 10 1 1 1 31 copies 0",
                "calculate F designTable_100_20_1_1_1.txt 20 1 1 1 31 copies 1",
            }));
  // Row 10 agrees with its reference; row 20 has none: one failed assertion, after its calculation.
  EXPECT_EQ(run.failedAssertions, 1);
  expectInOrder(run.console, {"calculation of section 10", "calculation of section 20",
                              "designTable_100_20_1_1_1_FBC.txt\" does not exist."});
  EXPECT_EQ(filesIn("computationResults/StatisticsTests/DIRS"), 2);
  EXPECT_TRUE(fs::exists("computationResults/StatisticsTests/DIRS/designTable_100_20_1_1_1_FBC.txt"));
  // The report: named after the beta and scheme given, the header and one row per calculation.
  const auto report = lines("basicStochastics_1_1_1_250_APT.txt");
  ASSERT_EQ(report.size(), 5U);
  EXPECT_EQ(report[0].substr(0, 15), "Testing region:");
  EXPECT_NE(report[0].find("100"), std::string::npos);
  EXPECT_NE(report[3].find("10"), std::string::npos);
  EXPECT_EQ(lastIntegrationRun().rowDesignTable, "designTable_100_20_1_1_1_FBC.txt");
  EXPECT_EQ(lastIntegrationRun().statement, "UPDATE Numerics SET Method = 4");
  EXPECT_EQ(lastIntegrationRun().inputFileName, "project100DesignTable.txt");
}

// A log-file id: the log compared with its reference, then the log and the input report copied.
TEST_F(DesignTableRun, ALogFileIdComparesAndCopiesTheLog) {
  writeInput("project113DesignTable.txt", 1, {"5 3 1 1 3.0 0 0", "6 3 1 1 3.0 0 0"});
  write("integrationTestResults/Qvariant/TXT/section5-output.txt", "beta = 3.0\n");
  write("integrationTestResults/Qvariant/TXT/section6-output.txt", "beta = 2.0\n");
  const auto run = suiteTesting::runCheckRecorded([] { runIntegrationTest(113, 0, "qvariant.txt"); });
  EXPECT_FALSE(run.fatalError) << run.fatalErrorMessage;
  EXPECT_EQ(recording.events, (std::vector<std::string>{"create 113 0 ..\\..\\bin | " + generalData_ + " | 256",
                                                        "calculate T designTable_113_5_3_1_1.txt 5 3 1 1 31 copies 0",
                                                        "calculate F designTable_113_6_3_1_1.txt 6 3 1 1 31 copies 2"}));
  // Section 6's log differs from its reference.
  EXPECT_EQ(run.failedAssertions, 1);
  expectInOrder(run.console, {"calculation of section 6", "section6-output.txt\" differs"});
  for (const char* file : {"section5-output.txt", "section5-input.txt", "section6-output.txt", "section6-input.txt"}) {
    EXPECT_EQ(read(fs::path("computationResults/Qvariant/TXT") / file), read(file)) << file;
  }
}

// Directional-sampling options whose values send no statement still send the copies to the
// directional-sampling folder, and nothing to the usual one.
TEST_F(DesignTableRun, DirectionalSamplingOptionsSelectTheirCopiesWhateverTheirValues) {
  writeInput("project405DesignTable.txt", 1, {"5 3 1 1 3.0 0 0"});
  const auto run = suiteTesting::runCheckRecorded(
      [] { runIntegrationTest(405, 0, "qvariant.txt", {.dsIterations = 0, .dsVarCoefficient = 0.1}); });
  EXPECT_EQ(recording.events, (std::vector<std::string>{"create 405 0 ..\\..\\bin | " + data2017_ + " | 256",
                                                        "calculate T designTable_405_5_3_1_1.txt 5 3 1 1 31 copies 0"}));
  EXPECT_EQ(run.failedAssertions, 1);  // no reference log
  EXPECT_NE(run.console.find("Qvariant2017\\NoneUncertainty\\section5-output.txt\" does not exist."), std::string::npos)
      << run.console;
  EXPECT_EQ(filesIn("computationResults"), 2);
  EXPECT_TRUE(fs::exists("computationResults/Qvariant2017/DS_0_0.1/section5-output.txt"));
  EXPECT_TRUE(fs::exists("computationResults/Qvariant2017/DS_0_0.1/section5-input.txt"));
}

// An id of the 2017 series with a row step: only sections that are multiples of the step, and
// negative ones, are calculated; nothing is compared per row; the report is compared and copied
// once, in the "FAST" folders.
TEST_F(DesignTableRun, ARowStepCalculatesMultiplesOfItAndTheReportIsComparedOnce) {
  std::vector<std::string> rows;
  for (int section = 1; section <= 25; ++section) rows.push_back(std::to_string(section) + " 1 1 1 3.71902 0 0");
  rows.push_back("-5 1 1 1 3.71902 0 0");
  writeInput("project418DesignTable.txt", 1, rows);
  const auto run = suiteTesting::runCheckRecorded([] { runIntegrationTest(418, 0, "mhw.txt", {.rowStep = 10}); });
  EXPECT_EQ(recording.events, (std::vector<std::string>{"create 418 0 ..\\..\\bin | " + data2017_ + " | 256",
                                                        "calculate T designTable_418_10_1_1_1.txt 10 1 1 1 31 copies 0",
                                                        "calculate F designTable_418_20_1_1_1.txt 20 1 1 1 31 copies 0",
                                                        "calculate F designTable_418_-5_1_1_1.txt -5 1 1 1 31 copies 0"}));
  EXPECT_EQ(run.failedAssertions, 1);  // the report has no reference
  expectInOrder(run.console, {"calculation of section -5",
                              "MHWTests2017FAST\\NoneUncertainty\\DIRS\\mhw_1_1_1_10000_FBC.txt\" does not exist."});
  EXPECT_EQ(lines("mhw_1_1_1_10000_FBC.txt").size(), 6U);
  EXPECT_EQ(read("computationResults/MHWTests2017FAST/NoneUncertainty/DIRS/mhw_1_1_1_10000_FBC.txt"),
            read("mhw_1_1_1_10000_FBC.txt"));
}

// An id of no class: every row calculated and reported; each row must have given a beta.
TEST_F(DesignTableRun, AnIdOfNoClassChecksOnlyThatEachRowGaveABeta) {
  writeInput("project0DesignTable.txt", 3, {"1 1 1 1 3.0 0 0", "2 1 1 1 3.0 0 0"});
  recording.sectionsWithoutBeta = {2};
  const auto run = suiteTesting::runCheckRecorded([] { runIntegrationTest(0, 0, "generic.txt"); });
  EXPECT_EQ(run.failedAssertions, 1);
  EXPECT_NE(run.console.find("no reliability index for section 2"), std::string::npos) << run.console;
  EXPECT_EQ(recording.events.size(), 3U);
  EXPECT_FALSE(fs::exists("computationResults"));
  EXPECT_EQ(lines("generic_1_1_1_750_NTI.txt").size(), 5U);
}

// Before anything else: a row step below 1 is refused; databases that were not created stop the
// case after one failed assertion.
TEST_F(DesignTableRun, ARowStepBelowOneOrDatabasesNotCreatedStopTheCaseWithOneFailedAssertion) {
  writeInput("project100DesignTable.txt", 1, {"10 1 1 1 3.0 0 0"});
  for (const int step : {0, -3}) {
    const auto run = suiteTesting::runCheckRecorded([step] { runIntegrationTest(100, 0, "r.txt", {.rowStep = step}); });
    EXPECT_EQ(run.failedAssertions, 1) << step;
    EXPECT_NE(run.console.find("row step must be at least 1, not " + std::to_string(step)), std::string::npos);
  }
  EXPECT_EQ(recording.events, std::vector<std::string>{});

  recording.creationStatus = 4;
  const auto run = suiteTesting::runCheckRecorded([] { runIntegrationTest(100, 0, "r.txt"); });
  EXPECT_EQ(run.failedAssertions, 1);
  EXPECT_NE(run.console.find("Successful creation of the test databases required"), std::string::npos);
  EXPECT_FALSE(run.fatalError);
  EXPECT_EQ(recording.events.size(), 1U);
  for (const auto& entry : fs::directory_iterator(".")) {
    EXPECT_NE(entry.path().filename().string().rfind("r_", 0), 0U) << "a report was written: " << entry.path();
  }
}

TEST_F(DesignTableRun, AnInputFileThatCannotBeReadIsAFatalErrorAndNothingIsCalculated) {
  const struct {
    const char* content;  // null: no file
    const char* message;
  } cases[] = {
      {nullptr, "Fatal error: Could not open design table file - project100DesignTable.txt"},
      {"Design table\n1\ncolumns\n", "Fatal error: Could not read design table file - project100DesignTable.txt"},
      {"Design table\n", "Fatal error: Could not read design table file - project100DesignTable.txt"},
      {"Design table\nFBC\ncolumns\n1 1 1 1 3.0 0 0\n", "Fatal error: Could not read design table file - project100DesignTable.txt"},
  };
  for (const auto& c : cases) {
    recording.events.clear();
    fs::remove("project100DesignTable.txt");
    if (c.content) write("project100DesignTable.txt", c.content);
    const auto run = suiteTesting::runCheckRecorded([] { runIntegrationTest(100, 0, "r.txt"); });
    EXPECT_EQ(run.fatalErrorMessage, c.message);
    EXPECT_EQ(recording.events.size(), 1U) << c.message;
  }
}

// A row that is there but cannot be read ends the run with the fatal error, not quietly as the end
// of the file does: the rows behind it would never be calculated.
TEST_F(DesignTableRun, ARowThatCannotBeReadAfterTheFirstIsAFatalError) {
  writeInput("project100DesignTable.txt", 1, {"1 1 1 1 3.0 0 0", "2 1 one 1 3.0 0 0", "3 1 1 1 3.0 0 0"});
  const auto run = suiteTesting::runCheckRecorded([] { runIntegrationTest(100, 0, "r.txt"); });
  EXPECT_EQ(run.fatalErrorMessage, "Fatal error: Could not read design table file - project100DesignTable.txt");
  int calculations = 0;
  for (const std::string& event : recording.events) calculations += event.rfind("calculate ", 0) == 0;
  EXPECT_EQ(calculations, 1);
}

// With the real routines: the test-utilities library cannot give an integration project, and the
// case ends at its one assertion, before it looks for the input file.
class RealRoutines : public IntegrationWorkFolder {};

TEST_F(RealRoutines, AnIntegrationProjectThatIsNotAvailableEndsTheCaseCleanly) {
  fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / "Quellmark.IO.TestUtils.Native.so", "Quellmark.IO.TestUtils.Native.so");
  ::testing::internal::CaptureStderr();
  const auto run = suiteTesting::runCheckRecorded([] { runIntegrationTest(436, 0, "dune.txt", {.calculationScheme = 2}); });
  const std::string libraryMessage = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.failedAssertions, 1);
  EXPECT_NE(run.console.find("Successful creation of the test databases required"), std::string::npos) << run.console;
  EXPECT_FALSE(run.fatalError) << run.fatalErrorMessage;
  EXPECT_NE(libraryMessage.find("test database 436 is not available here"), std::string::npos) << libraryMessage;
}

// The project run: every row, the report, and nothing compared or copied; databases that were not
// created are a fatal error.
TEST_F(DesignTableRun, AProjectRunCalculatesEveryRowAndComparesNothing) {
  writeInput("project100DesignTable.txt", 1, {"1 1 1 1 3.71902 0 0", "2 1 1 1 3.0 0 0", "3 1 1 1 3.0 0 0"});
  const auto run = suiteTesting::runCheckRecorded([] { runProjectWithDesignTable(100, 0, "p.txt", {.uncertaintyChoice = 1}); });
  EXPECT_EQ(run.failedAssertions, 0);
  EXPECT_FALSE(run.fatalError) << run.fatalErrorMessage;
  ASSERT_EQ(recording.events.size(), 5U);
  EXPECT_EQ(recording.events[1], "update ..\\..\\bin\\project100.sqlite: UPDATE HydraulicModels SET uncertaintyChoice = 1");
  EXPECT_EQ(lines("p_1_1_1_10000_FBC.txt").size(), 6U);
  EXPECT_FALSE(fs::exists("computationResults"));
  EXPECT_EQ(lastProjectRun().rowDesignTable, "designTable_100_3_1_1_1_FBC.txt");

  recording.events.clear();
  recording.creationStatus = 4;
  const auto failed = suiteTesting::runCheckRecorded([] { runProjectWithDesignTable(100, 0, "p.txt"); });
  EXPECT_EQ(failed.fatalErrorMessage, "Fatal error: Successful creation of the test databases required");
  EXPECT_EQ(failed.failedAssertions, 0);
  EXPECT_EQ(recording.events.size(), 1U);
}

} // namespace
