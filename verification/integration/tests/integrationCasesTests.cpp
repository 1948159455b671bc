// The integration cases and their suite: the case table as a whole, the runs each kind of case
// hands to the driver under the option states that steer it, the suite under the runner at the
// run levels 1, 2 and 3, and the Boxmeer case on design tables written by a stand-in calculation.

#include "verification/integration/integrationCases.h"
#include "verification/integration/sharedTestFolders.h"
#include "verification/integration/tests/integrationWorkFolder.h"
#include "verification/integration/tests/recordedIntegrationRuns.h"
#include "verification/testSupport/ioTestUtils.h"
#include "verification/testSupport/tests/recordingRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace suites_integration;
using integrationTesting::RecordedIntegrationRuns;
using Runs = std::vector<std::string>;

// Case numbers count from 1 and the table from 0, so row(79) is element 78. The range is not
// checked: a number has to lie between 1 and 103. The result refers into the table, whose storage
// must outlive the call to integrationCases().
const IntegrationCase& row(int number) { return integrationCases()[static_cast<std::size_t>(number - 1)]; }

// Calls the routine directly and not through the runner, so no run level or work-in-progress mark
// stands in between: row 79 hands over its runs here like the other rows.
void runRow(int number) { caseRoutine(row(number))(); }

// Fills a fresh options object and replaces the whole set, so a choice from an earlier call does
// not linger: setOptions(3, 0) also puts the row step back to 1. In the tests below -999 stands
// for "no choice" and leaves a case its own list of schemes or uncertainties.
void setOptions(int scheme, int uncertainty, int rowStep = 1) {
  IntegrationTestOptions options;
  options.calculationScheme = scheme;
  options.uncertaintyChoice = uncertainty;
  options.designTableRowStep = rowStep;
  setIntegrationTestOptions(options);
}

// ---- The table ----

TEST(IntegrationCaseTable, HoldsTheHundredAndThreeRegistrationsInOrder) {
  const auto cases = integrationCases();
  // Has to be the fatal form: row(79) and row(103) below index the table without a check.
  ASSERT_EQ(cases.size(), 103U);
  // A set drops duplicates, so a description or routine standing in two rows would leave its set
  // with fewer than 103 elements.
  std::set<std::string> descriptions;
  std::set<framework::TestProcedure> routines;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const IntegrationCase& c = cases[i];
    EXPECT_EQ(c.row, static_cast<int>(i) + 1);
    // The suite test at the end builds on these levels: at run level 1 only row 4 runs, at level 2
    // row 69 joins it, and the other 101 rows wait for level 3.
    EXPECT_EQ(c.level, c.row == 4 ? 1 : c.row == 69 ? 2 : 3) << c.row;
    EXPECT_EQ(c.workInProgress.has_value(), c.row == 79) << c.row;
    descriptions.insert(c.description);
    routines.insert(caseRoutine(c));
  }
  EXPECT_EQ(descriptions.size(), 103U) << "every description once";
  EXPECT_EQ(routines.size(), 103U) << "every routine in one row";
  // The mark must hold true and not merely be present; has_value() in the loop would also accept
  // an optional holding false.
  EXPECT_EQ(row(79).workInProgress, std::optional<bool>(true));

  // The descriptions as the reports and TeamCity show them, odd spellings and blanks included.
  const struct {
    int row;
    const char* description;
  } quoted[] = {
      {1, "Test distribution of basic stochastic variables"},
      {4, "Test for wave height curves (only Boxmeer)"},
      {15, "Test Qvariant"},
      {59, "Calculations for  APT correction"},
      {69, "Quick Test Qvariant for HRD and HLCD-databases 2017"},
      {73, "Test for spectral wave period level curves for HRD and HLCD-databases 2017 for different choices"},
      {77, "Test for design water levels with different calcualtion schemes"},
      {79, "Test MHWs for HRD and HLCD-databases 2017 for all dune locations"},
      {81, "Test Dune Erosion calculations for selected dune locations with HRD and HLCD-databases 2017"},
      {98, "Integration test for structures not closing verdronker koker HRD and HLCD-databases 2017"},
      {103, "MHW test for SOME sections, HRD and HLCD-databases 2017"},
  };
  // Compares characters and not pointers, so the doubled blank in row 59 and the spelling
  // "calcualtion" in row 77 have to match exactly.
  for (const auto& q : quoted) EXPECT_STREQ(row(q.row).description, q.description) << q.row;

  // The public cases stand in their rows; the Waddenzee-Oost case in none.
  EXPECT_EQ(caseRoutine(row(4)), &testWaveHeightCurvesBoxmeer);
  EXPECT_EQ(caseRoutine(row(15)), &integrationTestQvariant);
  EXPECT_EQ(caseRoutine(row(81)), &integrationTestDuneErosion2017);
  // As no row leads to this routine, runRow cannot reach it; the test of the selected sections
  // calls it by name.
  EXPECT_EQ(routines.count(&mhwTestSomeSectionsWaddenzeeOost2017), 0U);
}

// ---- The runs of the cases ----

TEST(IntegrationCaseRuns, TheChoicesOfFamilyAFollowTheOptions) {
  // The recorder turns each run handed to the driver into one line: test id and sub number, report
  // name, then just the arguments that were passed. take() hands over the lines so far and empties
  // the list, so a comparison sees only the runs since the previous one.
  RecordedIntegrationRuns recorded;
  const std::string r = "401/0 WaterLevelCurves2017.txt";
  // Within a scheme, uncertainty 0 runs methods 1 and 5, while another uncertainty runs method 1
  // alone. With both options open that makes 3 * (2 + 1) = 9 runs; fixing the scheme at 2 leaves
  // 3, and fixing the uncertainty at 1 leaves one run for each of the three schemes.
  const struct {
    int scheme, uncertainty;
    Runs runs;
  } states[] = {
      {-999, -999, {r + " scheme=1 uncertainty=0 method=1", r + " scheme=1 uncertainty=0 method=5",
                    r + " scheme=1 uncertainty=1 method=1", r + " scheme=2 uncertainty=0 method=1",
                    r + " scheme=2 uncertainty=0 method=5", r + " scheme=2 uncertainty=1 method=1",
                    r + " scheme=3 uncertainty=0 method=1", r + " scheme=3 uncertainty=0 method=5",
                    r + " scheme=3 uncertainty=1 method=1"}},
      {2, -999, {r + " scheme=2 uncertainty=0 method=1", r + " scheme=2 uncertainty=0 method=5",
                 r + " scheme=2 uncertainty=1 method=1"}},
      {-999, 1, {r + " scheme=1 uncertainty=1 method=1", r + " scheme=2 uncertainty=1 method=1",
                 r + " scheme=3 uncertainty=1 method=1"}},
      // Below -999 is the case's own list too; a value the driver will not apply is still one run.
      {-1000, -5, {r + " scheme=1 uncertainty=-5 method=1", r + " scheme=2 uncertainty=-5 method=1",
                   r + " scheme=3 uncertainty=-5 method=1"}},
  };
  for (const auto& state : states) {
    setOptions(state.scheme, state.uncertainty);
    runRow(70);
    EXPECT_EQ(recorded.take(), state.runs) << state.scheme << " " << state.uncertainty;
  }
  // The other members differ only in test id and report name.
  setOptions(3, 0);
  // Scheme 3 and uncertainty 0 leave one scheme with the two methods of uncertainty 0, hence two
  // runs.
  runRow(73);
  EXPECT_EQ(recorded.take(), (Runs{"404/0 WavePeriodCurves2017.txt scheme=3 uncertainty=0 method=1",
                                    "404/0 WavePeriodCurves2017.txt scheme=3 uncertainty=0 method=5"}));
}

TEST(IntegrationCaseRuns, EachCaseReadsTheOptionsItNamesAndNoOther) {
  RecordedIntegrationRuns recorded;
  // An entry pairs an option state with the complete, ordered list of runs. An option that a case
  // does not follow is missing from its lines or keeps a fixed value: row 75 shows scheme=1
  // although the option says 3, and row 80 shows uncertainty=0 although the option says 1.
  const struct {
    int row, scheme, uncertainty, rowStep;
    Runs runs;
  } cases[] = {
      // A single-run case passes no option, whatever the options hold.
      {1, 2, 1, 10, {"100/0 basicStochastics.txt"}},
      {48, -999, -999, 1, {"0/0 TovrinReproduction.txt"}},
      // Three schemes, always.
      {43, 3, 1, 1,
       {"100/0 basicStochastics.txt scheme=1", "100/0 basicStochastics.txt scheme=2",
        "100/0 basicStochastics.txt scheme=3"}},
      // Family B: no numerics method.
      {87, -999, -999, 1,
       {"419/0 Integration_MHW2017.txt scheme=1 uncertainty=0", "419/0 Integration_MHW2017.txt scheme=1 uncertainty=1",
        "419/0 Integration_MHW2017.txt scheme=2 uncertainty=0", "419/0 Integration_MHW2017.txt scheme=2 uncertainty=1",
        "419/0 Integration_MHW2017.txt scheme=3 uncertainty=0", "419/0 Integration_MHW2017.txt scheme=3 uncertainty=1"}},
      {102, 2, 0, 1, {"435/0 Integration_KWConstrFalenVerdrKokKwad2017.txt scheme=2 uncertainty=0"}},
      // Q-variant: scheme 1 whatever the scheme option.
      {75, 3, -999, 1, {"405/0 Qvariant2017.txt scheme=1 uncertainty=0", "405/0 Qvariant2017.txt scheme=1 uncertainty=1"}},
      {77, -999, -999, 1,
       {"446/0 CalculationSchemes2017.txt scheme=1 uncertainty=0 method=1",
        "446/0 CalculationSchemes2017.txt scheme=2 uncertainty=0 method=1",
        "446/0 CalculationSchemes2017.txt scheme=3 uncertainty=0 method=1"}},
      // HBN: the four betas outside, the uncertainty list inside, no scheme.
      {78, 2, -999, 1,
       {"417/0 HBN_2017.txt beta=2.65207 uncertainty=0", "417/0 HBN_2017.txt beta=2.65207 uncertainty=1",
        "417/0 HBN_2017.txt beta=3.15591 uncertainty=0", "417/0 HBN_2017.txt beta=3.15591 uncertainty=1",
        "417/0 HBN_2017.txt beta=3.48076 uncertainty=0", "417/0 HBN_2017.txt beta=3.48076 uncertainty=1",
        "417/0 HBN_2017.txt beta=3.71902 uncertainty=0", "417/0 HBN_2017.txt beta=3.71902 uncertainty=1"}},
      // The dune cases: the first scheme of the list only.
      {79, -999, -999, 1, {"418/0 MHWDunes2017.txt scheme=1 uncertainty=0", "418/0 MHWDunes2017.txt scheme=1 uncertainty=1"}},
      {79, 3, 0, 1, {"418/0 MHWDunes2017.txt scheme=3 uncertainty=0"}},
      {80, -999, 1, 1,
       {"426/0 DuneErosion2017.txt scheme=1 uncertainty=0", "426/0 DuneErosion2017.txt scheme=2 uncertainty=0",
        "426/0 DuneErosion2017.txt scheme=3 uncertainty=0"}},
      // The row step reaches the driver as it stands, its initial 1 included.
      {81, -999, -999, 1,
       {"436/0 integrationDuneErosion2017.txt scheme=1 uncertainty=0 rowStep=1",
        "436/0 integrationDuneErosion2017.txt scheme=1 uncertainty=1 rowStep=1"}},
      {81, 3, 0, 10, {"436/0 integrationDuneErosion2017.txt scheme=3 uncertainty=0 rowStep=10"}},
      // Regions: one run with design beta 6; twelve, betas outside and schemes inside.
      {16, 2, 1, 1, {"11/0 mhwtest_HollandseKustNoord.txt beta=3.71902"}},
      {62, 2, -999, 1,
       {"411/0 mhwtest_WaddenzeeOost2017.txt scheme=2 beta=3.48076 uncertainty=0",
        "412/0 mhwtest_WaddenzeeWest2017.txt scheme=2 beta=3.48076 uncertainty=0",
        "411/0 mhwtest_WaddenzeeOost2017.txt scheme=2 beta=3.48076 uncertainty=1",
        "412/0 mhwtest_WaddenzeeWest2017.txt scheme=2 beta=3.48076 uncertainty=1"}},
  };
  for (const auto& c : cases) {
    // The options are written anew before each case, so entries can be added or reordered without
    // one state reaching the next.
    setOptions(c.scheme, c.uncertainty, c.rowStep);
    runRow(c.row);
    EXPECT_EQ(recorded.take(), c.runs) << "row " << c.row;
  }

  // If row 47 read these options, it would shrink to scheme 3 and show an uncertainty. It still
  // gives 4 betas times 3 schemes = 12 lines, none with an uncertainty.
  setOptions(3, 1);
  runRow(47);
  Runs allSchemes;
  // The betas are text with five decimals, as the recorder prints them. This loop must stay the
  // outer one, because the order of the lines is compared as well.
  for (const char* beta : {"2.65207", "2.87816", "3.15591", "3.29053"}) {
    for (const char* scheme : {"1", "2", "3"}) {
      allSchemes.push_back(std::string("1/0 mhwtest_bovenRijn.txt scheme=") + scheme + " beta=" + beta);
    }
  }
  EXPECT_EQ(recorded.take(), allSchemes);
}

TEST(IntegrationCaseRuns, TheRegionsOf2017RunFortyRunsPerSchemeAndUncertaintyChoice) {
  RecordedIntegrationRuns recorded;
  setOptions(2, 1);  // not read
  runRow(60);
  const Runs runs = recorded.take();
  // Three schemes times two uncertainties times forty runs make 240. The check is fatal because
  // fixed positions up to 239 are read below.
  ASSERT_EQ(runs.size(), 240U);
  const std::string first = " scheme=1 uncertainty=0", bovenRijn = "437/0 mhwtest_bovenRijn2017.txt scheme=1 beta=";
  // The first five runs show the nesting: the design beta changes fastest, with four values for id
  // 437, and then the region moves on to 438 while scheme and uncertainty stay.
  EXPECT_EQ(Runs(runs.begin(), runs.begin() + 5),
            (Runs{bovenRijn + "2.65207 uncertainty=0", bovenRijn + "2.87816 uncertainty=0",
                  bovenRijn + "3.15591 uncertainty=0", bovenRijn + "3.29053 uncertainty=0",
                  "438/0 mhwtest_bovenMaas2017.txt scheme=1 beta=2.65207 uncertainty=0"}));
  // Markermeer skips design beta 4; Westerschelde closes a combination.
  EXPECT_EQ(runs[27], "410/0 mhwtest_Markermeer2017.txt scheme=1 beta=3.15591 uncertainty=0");
  EXPECT_EQ(runs[28], "410/0 mhwtest_Markermeer2017.txt scheme=1 beta=3.48076 uncertainty=0");
  EXPECT_EQ(runs[39], "416/0 mhwtest_Westerschelde2017.txt scheme=1 beta=3.48076 uncertainty=0");
  // Run 40 opens the second block of forty: the uncertainty turns to 1 while the scheme is still
  // 1, so the uncertainty loop lies inside the scheme loop. The last position is 6 * 40 - 1 = 239.
  EXPECT_EQ(runs[40], bovenRijn + "2.65207 uncertainty=1");
  EXPECT_EQ(runs[239], "416/0 mhwtest_Westerschelde2017.txt scheme=3 beta=3.48076 uncertainty=1");
}

TEST(IntegrationCaseRuns, SomeSectionsRunOneCombinationWithTheirRowSteps) {
  RecordedIntegrationRuns recorded;
  // No options are set before this run. Scheme 1 and uncertainty 0 are expected, which holds only
  // while no other choice, such as the 3 and 1 set further down, is in force.
  runRow(103);
  Runs runs = recorded.take();
  ASSERT_EQ(runs.size(), 16U);
  EXPECT_EQ(runs.front(), "409/0 mhwtest_IJsselmeer2017.txt scheme=1 beta=3.71902 uncertainty=0 rowStep=10");
  // The row step goes with the region: one pass holds steps of 10, 5 and 200.
  EXPECT_EQ(runs[14], "445/0 mhwtest_europoort2017.txt scheme=1 beta=3.29053 uncertainty=0 rowStep=5");
  EXPECT_EQ(runs.back(), "418/0 MHWDunes2017.txt scheme=1 beta=3.71902 uncertainty=0 rowStep=200");

  setOptions(3, 1);
  runRow(103);
  runs = recorded.take();
  ASSERT_EQ(runs.size(), 16U);
  // setOptions(3, 1) also set the row step option to 1, yet this line keeps 10: the case follows
  // the options for scheme and uncertainty but not for the row step.
  EXPECT_EQ(runs.front(), "409/0 mhwtest_IJsselmeer2017.txt scheme=3 beta=3.71902 uncertainty=1 rowStep=10");

  // Two calls share one take(). The first still sees scheme 3 and uncertainty 1, the second sees
  // no choice and falls back to 1 and 0, so the options must be read at each call and not kept
  // from the first.
  mhwTestSomeSectionsWaddenzeeOost2017();
  setOptions(-999, -999);
  mhwTestSomeSectionsWaddenzeeOost2017();
  EXPECT_EQ(recorded.take(), (Runs{"411/0 mhwtest_WaddenzeeOost2017.txt scheme=3 beta=3.48076 uncertainty=1 rowStep=20",
                                   "411/0 mhwtest_WaddenzeeOost2017.txt scheme=1 beta=3.48076 uncertainty=0 rowStep=20"}));
}

TEST(IntegrationCaseRuns, DirectionalSamplingRunsTwentyTimesWithoutReadingTheOptions) {
  RecordedIntegrationRuns recorded;
  setOptions(3, 1);
  // The scheme 3 and uncertainty 1 set above must not show up: the expected lines carry scheme=1
  // and uncertainty=0.
  runRow(82);
  const Runs runs = recorded.take();
  ASSERT_EQ(runs.size(), 20U);
  const std::string ds = " scheme=1 uncertainty=0 method=4 dsIterations=";
  // Four reports share an iteration count before it rises: runs 0 to 3 use 2000, and run 4 returns
  // to the first report with 5000.
  EXPECT_EQ(Runs(runs.begin(), runs.begin() + 5),
            (Runs{"401/0 WaterLevelCurves2017.txt" + ds + "2000 dsVarCoefficient=0.10000",
                  "402/0 WaveheightCurves2017.txt" + ds + "2000 dsVarCoefficient=0.10000",
                  "408/0 Overtopping2017.txt" + ds + "2000 dsVarCoefficient=0.10000",
                  "405/0 Qvariant2017.txt" + ds + "2000 dsVarCoefficient=0.10000",
                  "401/0 WaterLevelCurves2017.txt" + ds + "5000 dsVarCoefficient=0.10000"}));
  EXPECT_EQ(runs.back(), "405/0 Qvariant2017.txt" + ds + "20000 dsVarCoefficient=0.10000");
}

TEST(IntegrationCaseRuns, TheRegionalHelpersRunNothingWithoutBetas) {
  RecordedIntegrationRuns recorded;
  // An empty beta list has to mean no run at all, not one run without a beta.
  runRegionIntegrationTests(409, 0, "r.txt", 1, {}, 0, 10);
  runAllSchemesForBetas(1, 0, "r.txt", {});
  EXPECT_TRUE(recorded.take().empty());
  const double betas[] = {3.0, 2.0};
  // std::nullopt keeps the scheme out of the line, as leaving off the last arguments does for
  // uncertainty and row step. The betas run in the order given, 3 before 2, without sorting.
  runRegionIntegrationTests(409, 2, "r.txt", std::nullopt, betas);
  EXPECT_EQ(recorded.take(), (Runs{"409/2 r.txt beta=3.00000", "409/2 r.txt beta=2.00000"}));
}

// ---- The Boxmeer case, and the suite under the runner ----

// A stand-in for the creation and the calculation of the Boxmeer case: the creation is recorded,
// and the calculation writes "designTable.txt" from `tableBetas` (none: no file) and hands back
// `calculatedBeta`.
struct BoxmeerStandIn {
  // The state is static because create and calculate are static: they are handed over as routines
  // with no object behind them. It therefore outlives a test, and BoxmeerCase refills it in its
  // constructor.
  static inline std::vector<double> tableBetas;
  // Kept apart from tableBetas, so that a test can spoil the returned beta and the written table
  // independently.
  static inline double calculatedBeta = 0.0;
  static inline std::vector<std::string> created;  // "<number>/<sub> <program folder> | <data folder>"
  static inline std::vector<std::string> calculated;  // "<section>/<mechanism> <project database>"

  // The three names and the status are outputs. The project name carries the test number, 422
  // giving project422.sqlite, which lets a test follow it into the calculation settings and the
  // shared folders.
  static void create(int number, int sub, std::string& project, std::string& config, std::string& hydraulic,
                     std::string_view programFolder, std::string_view dataFolder, int& status, std::size_t) {
    created.push_back(std::to_string(number) + "/" + std::to_string(sub) + " " + std::string(programFolder) + " | " +
                      std::string(dataFolder));
    project = "project" + std::to_string(number) + ".sqlite";
    config = "config.sqlite";
    hydraulic = "HLCD.sqlite";
    status = 0;
  }
  static void calculate(bool, std::string* designTableFile, calculation::calculationResults* results,
                        const io::calculationSettings& settings) {
    // The case has to pass no table name; the table is exchanged under the fixed name
    // designTable.txt in the current folder.
    EXPECT_EQ(designTableFile, nullptr);
    calculated.push_back(std::to_string(settings.sectionId) + "/" + std::to_string(settings.mechanismId) + " " +
                         settings.projectDbFileName);
    results->beta = calculatedBeta;
    // The beta is stored before this return, so an empty tableBetas gives a calculation with a
    // valid beta and no file.
    if (tableBetas.empty()) return;
    std::FILE* table = std::fopen("designTable.txt", "w");
    std::fprintf(table, "%25s%25s%25s%25s\n", "Value", "Failure probability", "Return period (year)", "Beta");
    for (std::size_t i = 0; i < tableBetas.size(); ++i) {
      // Five significant digits are written, so the values of boxmeerBetas come back unchanged,
      // while 2.6624 * 1.0003 = 2.66319872 lands in the file as 2.6632. Only the last column
      // follows the test; the value column just climbs from 1.0 to 3.6 over 27 rows.
      std::fprintf(table, "%25.5G%25.5G%25.5G%25.5G\n", 1.0 + 0.1 * static_cast<double>(i), 0.01, 100.0, tableBetas[i]);
    }
    // Closing flushes the table, which must be complete on disk before the case reads it.
    std::fclose(table);
  }
};

// Twenty-seven betas in row order, which is not a rising order: row 6 (2.6624) lies below row 5
// (2.8318). The last one, 8.4077, is also the beta the fixture lets the calculation return.
constexpr double boxmeerBetas[] = {0.36148, 1.5276, 2.0799, 2.4218, 2.8318, 2.6624, 3.3131, 3.7429, 4.022,
                                   4.0234,  4.4565, 5.0248, 5.2933, 5.5525, 5.7999, 6.0342, 6.258,  6.4894,
                                   6.7077,  6.9235, 7.1445, 7.3645, 7.5759, 7.7899, 8.0049, 8.2076, 8.4077};

// Swaps the creation and calculation routines for the length of one test, inside the work folder
// of the base class. A test starts from a beta and a table that agree with the case and then
// spoils just what it wants to see fail.
class BoxmeerCase : public integrationTesting::IntegrationWorkFolder {
protected:
  // setDesignTableRunRoutines hands back the routines it replaces, which are kept for the
  // destructor. The static state is filled again here because an earlier test may have shortened
  // or emptied it.
  BoxmeerCase()
      : previous_(setDesignTableRunRoutines({BoxmeerStandIn::create, nullptr, BoxmeerStandIn::calculate})) {
    BoxmeerStandIn::tableBetas.assign(std::begin(boxmeerBetas), std::end(boxmeerBetas));
    BoxmeerStandIn::calculatedBeta = 8.4077;
    BoxmeerStandIn::created.clear();
    BoxmeerStandIn::calculated.clear();
  }
  // Without this, later tests in the same process would still run on the routines of
  // BoxmeerStandIn.
  ~BoxmeerCase() override { setDesignTableRunRoutines(previous_); }

  DesignTableRunRoutines previous_;
};

TEST_F(BoxmeerCase, ComparesTheCalculationsBetaAndTwentySevenRows) {
  // Both folders must reach the creation exactly as set here; the program folder also has to
  // precede the project name in the calculation settings.
  sharedTestFolders().testProgramDirectory = "..\\..\\bin\\";
  sharedTestFolders().testDataDirectory = "data folder\\";
  auto run = suiteTesting::runCheckRecorded(testWaveHeightCurvesBoxmeer);
  EXPECT_EQ(run.failedAssertions, 0) << run.console;
  EXPECT_EQ(BoxmeerStandIn::created, (Runs{"422/0 ..\\..\\bin\\ | data folder\\"}));
  ASSERT_EQ(BoxmeerStandIn::calculated.size(), 1U);
  EXPECT_EQ(BoxmeerStandIn::calculated[0], "2/11 ..\\..\\bin\\project422.sqlite");
  EXPECT_EQ(sharedTestFolders().testProjectDatabaseName, "project422.sqlite");

  // Relative margin 0.0002: 8.4077 * 1.0001 passes, * 1.0003 does not; row 6 off fails once and the
  // reading goes on to row 27.
  BoxmeerStandIn::calculatedBeta = 8.4077 * 1.0001;
  // Element 5 is row 6. It is written as 2.6632, a relative 0.0003 away from 2.6624 and so outside
  // the margin.
  BoxmeerStandIn::tableBetas[5] = 2.6624 * 1.0003;
  run = suiteTesting::runCheckRecorded(testWaveHeightCurvesBoxmeer);
  EXPECT_EQ(run.failedAssertions, 1) << run.console;
  // Row 6 is still off from the step before. With row 27 and the calculated beta now off as well,
  // the count becomes 1 + 1 + 1 = 3.
  BoxmeerStandIn::tableBetas[26] = 8.4077 * 1.0003;
  BoxmeerStandIn::calculatedBeta = 8.4077 * 1.0003;
  run = suiteTesting::runCheckRecorded(testWaveHeightCurvesBoxmeer);
  EXPECT_EQ(run.failedAssertions, 3) << run.console;
}

TEST_F(BoxmeerCase, ATableOfTwentySixRowsFailsOnceAtTheMissingRow) {
  // Drops row 27 but leaves calculatedBeta at 8.4077, so the one failure can come only from the
  // read. No beta is compared after a failed read, hence no "Incorrect beta" in the console.
  BoxmeerStandIn::tableBetas.pop_back();
  const auto run = suiteTesting::runCheckRecorded(testWaveHeightCurvesBoxmeer);
  EXPECT_EQ(run.failedAssertions, 1) << run.console;
  EXPECT_NE(run.console.find("error reading values"), std::string::npos) << run.console;
  EXPECT_EQ(run.console.find("Incorrect beta"), std::string::npos) << run.console;
}

// A table an earlier calculation left is deleted first: a calculation that writes none fails on
// the open, the header and the first row, after its own beta.
TEST_F(BoxmeerCase, ATableLeftByAnEarlierCalculationIsNotRead) {
  EXPECT_EQ(suiteTesting::runCheckRecorded(testWaveHeightCurvesBoxmeer).failedAssertions, 0);
  // Without a table left in the folder the second run would prove nothing, so this precondition is
  // fatal.
  ASSERT_TRUE(std::filesystem::exists(work_ / "designTable.txt"));
  BoxmeerStandIn::tableBetas.clear();
  const auto run = suiteTesting::runCheckRecorded(testWaveHeightCurvesBoxmeer);
  // The returned beta still agrees, so the three failures are one for each message below. Reading
  // stops at the first row that fails; going on through all 27 would raise the count.
  EXPECT_EQ(run.failedAssertions, 3) << run.console;
  for (const char* message : {"error opening file", "error reading header", "error reading values"}) {
    EXPECT_NE(run.console.find(message), std::string::npos) << message;
  }
  EXPECT_FALSE(std::filesystem::exists(work_ / "designTable.txt"));
}

// The suite under the runner: every row registered in table order, with the data folder of the
// 2017 set while the Boxmeer case runs and that of the first set around it.
TEST_F(BoxmeerCase, TheSuiteRunsWhatItsRunLevelAllows) {
  std::string general, set2017;
  ASSERT_TRUE(testSupport::suiteHydraulicDataPath(0, general));
  ASSERT_TRUE(testSupport::suiteHydraulicDataPath(1, set2017));
  // If the two folders were equal, the checks below could not tell whether the suite switches to
  // the 2017 set and back.
  ASSERT_NE(general, set2017);

  RecordedIntegrationRuns recorded;
  Runs descriptions;
  for (const IntegrationCase& c : integrationCases()) descriptions.push_back(c.description);
  // At level 1 only the Boxmeer case runs, and it goes through BoxmeerStandIn, so 102 cases are
  // ignored and no run is recorded. Level 2 adds the single run of row 69. Level 3 ignores none
  // and counts row 79 as work in progress.
  const struct {
    int level;
    int ignored, workInProgress;
    std::size_t runs;
  } levels[] = {{1, 102, 0, 0}, {2, 101, 0, 1}, {3, 0, 1, 608}};
  for (const auto& l : levels) {
    // The fixture clears this list once per test, not once per level; take() does the same service
    // for the recorded runs.
    BoxmeerStandIn::created.clear();
    // No count can be -1, so a suite run that ended before the two reads would fail the
    // comparisons.
    int ignored = -1, workInProgress = -1;
    const auto run = suiteTesting::runSuiteRecorded([&] {
      framework::set_run_level(l.level);
      allIntegrationTests();
      // Read inside the recorded run, directly after the suite, so that the counts belong to this
      // level.
      ignored = framework::runState().tests_ignored;
      workInProgress = framework::runState().tests_work_in_progress;
    });
    EXPECT_EQ(run.testsRegistered, 103) << l.level;
    // Even at level 1 the list holds all 103 descriptions: an ignored case still appears among the
    // started ones.
    EXPECT_EQ(run.started, descriptions) << l.level;
    EXPECT_EQ(ignored, l.ignored) << l.level;
    EXPECT_EQ(workInProgress, l.workInProgress) << l.level;
    EXPECT_EQ(run.failedAssertions, 0) << run.console;
    EXPECT_EQ(BoxmeerStandIn::created, (Runs{"422/0 ..\\..\\bin\\ | " + set2017})) << l.level;
    EXPECT_EQ(sharedTestFolders().testDataDirectory, general);
    const Runs runs = recorded.take();
    EXPECT_EQ(runs.size(), l.runs) << l.level;
    // The size check above is not fatal, so an empty list has to be ruled out before runs[0] is
    // read.
    if (l.level == 2 && !runs.empty()) {
      EXPECT_EQ(runs[0], "499/0 QuickTestQvariant2017.txt");
    }
  }
}

}  // namespace
