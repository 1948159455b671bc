#include "verification/combination/sectionCombinationTests.h"

#include "calculation/calculationDriver.h"
#include "combination/ringCombination.h"
#include "io/allInputData.h"
#include "io/databaseOperations.h"
#include "io/settingsInput.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/console.h"
#include "verification/framework/testRun.h"
#include "verification/integration/runProjectTests.h"
#include "verification/testSupport/ioTestUtils.h"

#include <array>
#include <string>
#include <vector>

namespace suites_combination {

namespace {

// Module state: set by the suite, read by the tests and the section routines; kept after the suite.
struct SectionCombinationState {
  std::string integrationReportFileName;
  int integrationReportUnit = utilities::noFreeUnit;
  // Status of opening the report (platform::ioOk: open). After a failed open nothing is written on
  // the unit: another file may be opened on that free unit meanwhile.
  int reportIoStatus = platform::ioOk;
  std::string programFolder;
  std::string dataFolder;
  std::string testProjectDatabase;  // test database 300, as the test-utilities library names them
  std::string testConfigurationDatabase;
  std::string testHydraulicDatabase;
};
SectionCombinationState& state() {
  static SectionCombinationState s;
  return s;
}

void reportSectionLine(std::string_view line) {
  if (state().reportIoStatus == platform::ioOk) platform::writeLine(state().integrationReportUnit, line);
}

// One section of test database 300 calculated, its beta and alphas stored in the project database.
void calculateSection(int sectionId, int mechanismId) {
  io::calculationSettings settings;
  suites_integration::fillTestProjectSettings(settings, sectionId, mechanismId, "");
  settings.projectDbFileName = state().testProjectDatabase;
  calculation::performCalculation(true, nullptr, nullptr, settings);
}

void emptyResultTables() {
  int status = 0;
  io::updateDataF(state().testProjectDatabase, "DELETE FROM AlphaResults", status);
  io::updateDataF(state().testProjectDatabase, "DELETE FROM BetaResults", status);
}

void combinationSettings(io::calculationSettings& settings) {
  suites_integration::fillTestProjectSettings(settings, -1, -1, "");
  settings.projectDbFileName = state().testProjectDatabase;
}

void banner(std::string_view title, const std::vector<std::string_view>& description) {
  reportSectionLine(std::string(74, '='));
  reportSectionLine(title);
  reportSectionLine("DESCRIPTION: ");
  reportSectionLine("");
  for (std::string_view line : description) reportSectionLine(line);
}

// The combined tree printed after an empty line, and its beta against the earlier calculation's.
void reportAndCheck(const io::allData& data, double expectedBeta) {
  reportSectionLine("");
  if (state().reportIoStatus == platform::ioOk) {
    combination::printFailureItem(state().integrationReportUnit, data, data.combinationRoot, 0);
  }
  framework::assert_comparable_double(expectedBeta, data.combinationRoot.beta, 0.001, "Incorrect beta");
}

constexpr std::string_view unchangedCheck =
    "The results are compared with previous calculated results, so it is checked whether the calculation doesn't "
    "change.";
constexpr std::string_view fourSections =
    "In this test a combination is made of two stability sections and two piping sections. ";
constexpr std::string_view fourMethods = "They are calculated with uplift van, Bishop, Uplift and Sellmeijer. ";

// The first three tests: the tables emptied, the sections calculated, one combination at the end.
void combineOnceAfter(const std::vector<void (*)()>& sections, double expectedBeta) {
  emptyResultTables();
  for (auto section : sections) section();
  io::calculationSettings settings;
  combinationSettings(settings);
  io::allData data;
  combination::combineAllFromDatabase(settings, data);
  reportAndCheck(data, expectedBeta);
}

void testCombineStabilitySections() {
  banner("TEST: Combine stability sections",
         {"In this test a combination is made of two stability sections. ",
          "one section is calculated with uplift van and the other with Bishop. ", unchangedCheck});
  combineOnceAfter({calculateStabilitySection30, calculateStabilitySection31}, 5.0290381115004);
}

void testCombinePipingSections() {
  banner("TEST: Combine piping sections",
         {"In this test a combination is made of two piping sections. ",
          "One section is calculated with uplift and the other with Sellmeijer. ", unchangedCheck});
  combineOnceAfter({calculatePipingSection20, calculatePipingSection21}, 3.08050719970594);
}

void testCombineStabilityAndPipingSections() {
  banner("TEST: Combine stability and piping sections", {fourSections, fourMethods, unchangedCheck});
  combineOnceAfter({calculateStabilitySection30, calculateStabilitySection31, calculatePipingSection20,
                    calculatePipingSection21},
                   3.08050719970594);
}

// Combined after every section, each time into a fresh record, so that each combination starts
// from what the earlier ones stored; only the last is printed and checked.
void testCombineSectionsInDifferentSessions() {
  banner("TEST: Combine stability and piping sections in different sessions",
         {fourSections, fourMethods,
          "After each section calculation the ring computation is invoked, hence it is tested that previous "
          "calculated combinations are picked up well by the combination routine. ",
          "The results are compared with the results where the ring computation is invoked after all section "
          "calculations."});
  emptyResultTables();
  io::calculationSettings settings;
  combinationSettings(settings);
  std::array<io::allData, 4> data;
  const std::array<void (*)(), 4> sections = {calculateStabilitySection30, calculateStabilitySection31,
                                              calculatePipingSection20, calculatePipingSection21};
  for (std::size_t k = 0; k < sections.size(); ++k) {
    sections[k]();
    combination::combineAllFromDatabase(settings, data[k]);
  }
  reportAndCheck(data[3], 3.08050719970594);
}

} // namespace

void calculateStabilitySection30() { calculateSection(30, 102); }
void calculateStabilitySection31() { calculateSection(31, 102); }
void calculateStabilitySection32() { calculateSection(32, 102); }
void calculateStabilitySection33() { calculateSection(33, 102); }
void calculatePipingSection20() { calculateSection(20, 103); }
void calculatePipingSection21() { calculateSection(21, 103); }
void calculatePipingSection22() { calculateSection(22, 103); }

namespace {

// Steps: (1)-(4) the report opened anew on a free unit, a failure said on the console; (5) its
// title; (6)-(9) test database 300 created in the general reference folder and its creation
// asserted (and handed to `prepare`, when given); (10) the four tests registered, as work in
// progress unless `prepare` is given; (11) the report closed.
void sectionCombinationSuite(const DatabasePreparation* prepare) {
  const bool inProgress = prepare == nullptr;
  SectionCombinationState& s = state();
  s.integrationReportFileName = "ringcomputation_integration_report.txt";
  utilities::getFreeLuNumber(s.integrationReportUnit);
  s.reportIoStatus = platform::openUnit(s.integrationReportUnit, s.integrationReportFileName, platform::FileMode::Replace);
  if (s.reportIoStatus != platform::ioOk) {
    framework::console_line("Error occurred opening the report file - " + platform::trimRight(s.integrationReportFileName));
  }
  reportSectionLine("Ring computation report");

  s.programFolder = testSupport::testProgramFolder;
  // Without the reference folder (one failed assertion saying so) the database is not created.
  int status = testSupport::testUtilsNotLoaded;
  if (testSupport::suiteHydraulicDataPath(0, s.dataFolder)) {
    testSupport::createTestDatabaseF(300, 0, s.testProjectDatabase, s.testConfigurationDatabase,
                                     s.testHydraulicDatabase, s.programFolder, s.dataFolder, status);
  }
  framework::assert_true(status == 0, "Create database for unit test");
  if (prepare != nullptr && status == 0) (*prepare)(s.testProjectDatabase, s.testConfigurationDatabase, s.testHydraulicDatabase);

  framework::run_test(testCombineStabilitySections, "Test combination of some stability sections", 1, inProgress);
  framework::run_test(testCombinePipingSections, "Test combination of some piping sections", 1, inProgress);
  framework::run_test(testCombineStabilityAndPipingSections,
                      "Test combination of some stability and piping sections", 1, inProgress);
  framework::run_test(testCombineSectionsInDifferentSessions,
                      "Test combination of stability and piping sections in different sessions", 1, inProgress);
  if (s.reportIoStatus == platform::ioOk) platform::closeUnit(s.integrationReportUnit);
}

} // namespace

void allSectionCombinationTests() { sectionCombinationSuite(nullptr); }

void allSectionCombinationTests(const DatabasePreparation& prepare) { sectionCombinationSuite(&prepare); }

} // namespace suites_combination
