// The mechanism suite with recording routines in place of the test-utilities library and the
// calculation: what it creates, which sections it calculates with which settings, in which order
// and at which level, and how each beta is compared.

#include "verification/integration/mechanismProjectTests.h"

#include "verification/integration/runProject.h"
#include "verification/integration/sharedTestFolders.h"
#include "verification/integration/tests/integrationWorkFolder.h"
#include "verification/testSupport/tests/recordingRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <string>
#include <vector>

namespace {

using integrationTesting::IntegrationWorkFolder;
using namespace suites_integration;

// The suite as its users see it: every calculation in order, each with the test it belongs to,
// its level, project, mechanism, section, expected beta and margin. The overtopping test
// calculates five sections; the two preparatory-call tests (after section 53 of macro stability)
// calculate none.
struct Calculation {
  // The test's full name, compared letter for letter with the names the framework reports as
  // started, so the runs of spaces inside some names count too.
  const char* test;
  // The lowest run level at which the row's test runs: a level 3 row is ignored in a run at level
  // 1, while a level 1 row runs at both.
  int level;
  // Number of the test database, or 0 for a row that calculates nothing.
  int project;
  int mechanism;
  // Unique only within a project: section 42 occurs in project 116 and in project 213, so a lookup
  // by section alone would find the wrong row.
  int section;
  double expected;
  // Relative to the size of the expected beta: for section 42 of project 213, 1e-3 of 1.95996
  // allows a difference of about 0.00196. The preparatory-call rows leave it at zero because
  // nothing of theirs is compared.
  double margin;
};
// Shared by the five overtopping rows, which have to stay next to each other: the list of expected
// test names merges neighbouring rows with equal names only.
const char* const overtopping = "Test of mechanism overtopping TVO";
// The row order is itself checked, against both the tests started and the calculations recorded.
// The 60 rows are 58 calculations and 2 preparatory calls, and they make 56 tests because
// overtopping takes five rows. A row added or given another level also changes the literal counts
// in the tests below (56, 54, 40 and 18).
const Calculation suiteCalculations[] = {
    {overtopping, 1, 202, 101, 1, 3.16719313511004, 1e-7},
    {overtopping, 1, 202, 101, 2, 3.16834156438794, 1e-7},
    {overtopping, 1, 202, 101, 101, 3.16616032904705, 1e-4},
    {overtopping, 1, 202, 101, 108, 3.1697411845467, 1e-3},
    {overtopping, 1, 202, 101, 109, 3.48101591810725, 1e-4},
    {"Test of macro stability 2017 with section 31: 41_W_237_Ite_1_UpliftVan", 1, 116, 102, 31, 3.25084045167, 1e-4},
    {"Test of macro stability 2017 with section 32: 41_W_237_Ite_2_UpliftVan", 3, 116, 102, 32, 7.277219, 1e-4},
    {"Test of macro stability 2017 with section 33: 41_W_237_Ite_3_UpliftVan", 3, 116, 102, 33, 6.125398, 1e-4},
    {"Test of macro stability 2017 with section 34: 41_W_237_Ite_4_UpliftVan", 3, 116, 102, 34, 6.248658, 1e-4},
    {"Test of macro stability 2017 with section 35: 41_W_270_0_UpliftVan", 3, 116, 102, 35, 1.747752, 1e-4},
    {"Test of macro stability 2017 with section 36: 41_W_270_15_UpliftVan", 3, 116, 102, 36, 3.302684, 1e-4},
    {"Test of macro stability 2017 with section 37: 41_W_270_25_UpliftVan", 3, 116, 102, 37, 4.553053, 1e-4},
    {"Test of macro stability 2017 with section 38: 43001007_0_UpliftVan", 3, 116, 102, 38, 1.65793, 1e-4},
    {"Test of macro stability 2017 with section 39: 43001007_10_UpliftVan", 3, 116, 102, 39, 3.118192, 1e-4},
    {"Test of macro stability 2017 with section 40: 43001007_15_UpliftVan", 3, 116, 102, 40, 1.424603, 1e-4},
    {"Test of macro stability 2017 with section 41: 43001007_25_UpliftVan", 3, 116, 102, 41, 5.219299, 1e-4},
    {"Test of macro stability 2017 with section 42: 43001007_30_UpliftVan", 3, 116, 102, 42, 6.893066, 1e-4},
    {"Test of macro stability 2017 with section 47: dwp0_Ite_0_UpliftVan", 3, 116, 102, 47, 3.747147, 1e-4},
    {"Test of macro stability 2017 with section 48: Dp_5_521_Ite_1_UpliftVan", 3, 116, 102, 48, 8.831687, 1e-4},
    {"Test of macro stability 2017 with section 49: Dp43_Ite_1_UpliftVan", 3, 116, 102, 49, 7.055374, 1e-4},
    {"Test of macro stability 2017 with section 50: fast_cs_UpliftVan", 3, 116, 102, 50, 3.081252, 1e-4},
    {"Test of macro stability 2017 with section 51: 41_W_237_Ite_1_orvel_UpliftVan", 3, 116, 102, 51, 4.108704, 1e-4},
    {"Test of macro stability 2017 with section 52: 41_W_270_25_orvel_UpliftVan", 3, 116, 102, 52, 5.913354, 1e-4},
    {"Test of macro stability 2017 with section 53: 43001007_25_orvel_UpliftVan", 3, 116, 102, 53, 6.511573, 1e-4},
    {"Test preparatory call with mechanism 999-I", 1, 0, 0, 0, 0.0, 0.0},
    {"Test preparatory call with mechanism 999-II", 1, 0, 0, 0, 0.0, 0.0},
    {"Test of mechanism uplift 2017", 1, 211, 103, 20, 3.12051990767433, 1e-6},
    {"Test of mechanism piping Sellmeijer original", 1, 211, 103, 21, 4.09346804837968, 1e-6},
    {"Test of mechanism piping Sellmeijer 2017", 1, 211, 103, 23, 3.89323212624019, 1e-6},
    {"Test of mechanism heave 2017", 1, 211, 103, 25, 3.54677937371288, 1e-6},
    {"Test of mechanism uplift 2017 and piping Sellmeijer original", 1, 211, 103, 22, 4.58641960750741, 1e-6},
    {"Test of mechanism uplift 2017, heave and piping Sellmeijer 2017", 1, 211, 103, 24, 4.63979898729704, 1e-6},
    {"Test of mechanism Structures Overtopping/Overflow 2017 Z11", 1, 213, 110, 41, 4.10965319299065, 1e-3},
    {"Test of mechanism Structures Overtopping/Overflow 2017 Z12 (Erosion)", 1, 213, 110, 42, -1.95996278699167, 1e-3},
    {"Test of mechanism Structures Overtopping/Overflow 2017 Z13 (Insufficient Storage Capacity)", 1, 213, 110, 43,
     10.0009899917462, 1e-3},
    {"Test of mechanism Structures Overtopping/Overflow 2017 Z11+Z12+Z13", 1, 213, 110, 44, 4.10965319299082, 1e-3},
    {"Test of mechanism Structures Not Closing 2017Z21, Insufficient Storage Capacity (using QinOpenVerticalWall)", 1,
     214, 111, 50, 10.0009564531973, 1e-3},
    {"Test of mechanism Structures Not closing 2017Z21, Insufficient Storage Capacity (Wijk bij Duurstede, using "
     "QinOpenWeir)",
     1, 214, 111, 51, 10.0009899917462, 1e-3},
    {"Test of mechanism Structures Not closing 2017Z21, Insufficient Storage Capacity (Keersluis Cuijk, using "
     "QinOpenWeir)",
     1, 214, 111, 40, 2.60746659305014, 1e-3},
    {"Test of mechanism Structures Not Closing 2017Z21, Insufficient Storage Capacity (using QinOpenVerdronkenKoker)",
     1, 214, 111, 52, 10.0006537616221, 1e-3},
    {"Test of mechanism Structures Not Closing 2017Z22, Failure bottom protection (QinOpenVerticalWallQcDirectInput)", 1,
     214, 111, 54, 2.01106112307109, 1e-3},
    {"Test of mechanism Structures Not Closing 2017Z22, Failure bottom protection (QinOpenWeirQcDirectInput)", 1, 214,
     111, 56, 2.07017549491071, 1e-3},
    {"Test of mechanism Structures Not Closing 2017Z22, Failure bottom protection "
     "(QinOpenVerdronkenKokerQcDirectInput)",
     1, 214, 111, 58, -3.37517307111363, 1e-3},
    {"Test of mechanism Structures Not Closing 2017Z23, Failure of closure process", 1, 214, 111, 59, 2.74600780257649,
     1e-3},
    {"Test of mechanism Structures Not Closing 2017Z24, Failure of recovery afterwards", 1, 214, 111, 60,
     -4.75425154224393, 1e-3},
    {"Test of mechanism Structures Not Closing, All Combined", 1, 214, 111, 61, 3.82080148052174, 1e-3},
    {"Test of mechanism Structures Constructive Failure, 2017 Z411, Structural failure due to hydraulic load (Linear "
     "Load Model)   , Case 1, Wijk bij Duurstede",
     1, 215, 112, 90, 5.28011522188898, 1e-3},
    {"Test of mechanism Structures Constructive Failure, 2017 Z411, Structural failure due to hydraulic load (Linear "
     "Load Model)   , Case 2, Uitwateringssluis Scheveningen",
     1, 215, 112, 100, 5.0784976542519, 1e-3},
    {"Test of mechanism Structures Constructive Failure, 2017 Z411, Structural failure due to hydraulic load "
     "(Quadratic Load Model), Uitwateringssluis Scheveningen",
     1, 215, 112, 91, -0.613352757760251, 1e-3},
    {"Test of mechanism Structures Constructive Failure, 2017 Z412, Failure of restoration or repair", 1, 215, 112, 92,
     -8.07785388436523, 1e-3},
    {"Test of mechanism Structures Constructive Failure, 2017 Z421, Collision energy ship larger than structure "
     "capacity",
     1, 215, 112, 93, 10.0465035168532, 1e-3},
    {"Test of mechanism Structures Constructive Failure, 2017 Z422, Probability ship collision with landside gate", 1,
     215, 112, 94, 10.4225230193503, 1e-3},
    {"Test of mechanism Structures Constructive Failure, 2017 Z423, Failure of closure of waterside gate", 1, 215, 112,
     95, 4.99830767920025, 1e-3},
    {"Test of mechanism Structures Constructive Failure, 2017 Z43 , General loss of Stability (Linear Load Model) Case "
     "1, Wijk bij Duurstede",
     1, 215, 112, 96, 14.9928560339362, 1e-3},
    {"Test of mechanism Structures Constructive Failure, 2017 Z43 , General loss of Stability (Linear Load Model) Case "
     "2, Uitwateringssluis Scheveningen",
     1, 215, 112, 101, 5.07849765425189, 1e-3},
    {"Test of mechanism Structures Constructive Failure, 2017 Z43 , General loss of Stability (Quadratic Load Model) "
     "Case 1, Uitwateringssluis Scheveningen",
     1, 215, 112, 97, -5.67132867932225, 1e-3},
    {"Test of mechanism Structures Constructive Failure, 2017 All Z-combinations, Wijk bij Duurstede, Low "
     "Threshold/Weir",
     1, 215, 112, 98, 5.31998700089304, 1e-3},
    {"Test of mechanism Structures Constructive Failure, 2017 All Z-combinations, Wijk bij Duurstede, Vertical Wall", 1,
     215, 112, 102, 5.44285735954837, 1e-3},
    {"Test of mechanism Structures Constructive Failure, 2017 All Z-combinations, Creve Coeur, Culvert/Conduit", 1, 215,
     112, 99, 4.99714497735, 1e-3},
    {"Test of mechanism dune erosion", 1, 204, 108, 100, 4.595698356628418, 1e-3},
};

// Rows with project 0 carry only a test name, so the lookup and the lists of expected calculations
// have to skip them.
bool isPreparatoryCall(const Calculation& c) { return c.project == 0; }

// The one source of a project's path: the creation routine hands it out and the calculation
// routine recognises the project by it, so both have to build exactly the same string.
std::string projectFile(int project) { return "..\\..\\bin\\project" + std::to_string(project) + ".sqlite"; }

// What the recording routines saw, and how they answer.
struct Recording {
  // Filled even when the creation is told to fail, so it shows the attempts and not the successes.
  std::vector<int> created;                       // test databases, in order
  // Copied at each call, and parallel to newLog: the same index in both belongs to the same
  // calculation.
  std::vector<io::calculationSettings> settings;  // of each calculation, in order
  std::vector<bool> newLog;                       // the log flag of each calculation
  // Empty by default, so every creation succeeds unless a test names its number here.
  std::set<int> failingCreations;                 // numbers whose creation reports status 1
  // The beta handed back for a calculation of the suite's table.
  double (*beta)(const Calculation& c) = nullptr;
};
// Global because the routines are installed as plain functions and have no object to write to. The
// fixture empties it before each test.
Recording recording;

// Takes the place of the creation of a test database. No file is made; the suite gets names only,
// which is enough because the calculation is replaced as well.
void recordCreation(int number, int, std::string& project, std::string& configuration, std::string& hydraulic,
                    std::string_view, std::string_view, int& status, std::size_t) {
  recording.created.push_back(number);
  // The three names are filled in whatever the status will be, so that after a failed creation the
  // calculations still carry a project path that the table knows.
  project = projectFile(number);
  configuration = "..\\..\\bin\\config.sqlite";
  hydraulic = "HLCDGeneral.sqlite";
  status = recording.failingCreations.count(number) ? 1 : 0;
}

// Takes the place of the calculation: it notes the call, finds the row with the same project file,
// mechanism and section, and answers with the beta the running test chose for that row. A test
// that reaches this routine must have set recording.beta first, since it is called without a check
// for null.
void recordCalculation(bool logFlag, std::string*, calculation::calculationResults* results,
                       const io::calculationSettings& settings) {
  // Noted before the lookup, so a calculation that the table does not hold still counts in the
  // number of calls.
  recording.settings.push_back(settings);
  recording.newLog.push_back(logFlag);
  for (const Calculation& c : suiteCalculations) {
    if (!isPreparatoryCall(c) && projectFile(c.project) == settings.projectDbFileName &&
        c.mechanism == settings.mechanismId && c.section == settings.sectionId) {
      results->beta = recording.beta(c);
      return;
    }
  }
  // Reached only when no row matches. It fails the surrounding test without stopping it, and the
  // result keeps the beta it came with.
  ADD_FAILURE() << "a calculation the suite does not hold: " << settings.projectDbFileName << " section "
                << settings.sectionId;
}

// The base class is built first and destroyed last, so the working folder and drive x: exist for
// the whole time that the recording routines are installed.
class MechanismSuite : public IntegrationWorkFolder {
protected:
  MechanismSuite() {
    // Clears what the test before left behind, including its beta function and its failing
    // creations.
    recording = Recording{};
    // The middle routine, the data update, is left null because there is no recorder for it. The
    // routines replaced here are kept for the destructor.
    previous_ = setDesignTableRunRoutines({recordCreation, nullptr, recordCalculation});
  }
  // Puts the earlier routines back even if a test has installed another set of its own in the
  // meantime.
  ~MechanismSuite() override { setDesignTableRunRoutines(previous_); }

  static suiteTesting::RecordedRun runSuite(int runLevel) {
    return suiteTesting::runSuiteRecorded([runLevel] {
      // The level has to be set before the suite starts, because it decides which tests are run
      // and which are ignored.
      framework::set_run_level(runLevel);
      allMechanismProjectTests();
    });
  }

  DesignTableRunRoutines previous_{};
};

// The calculations of the table that run at `runLevel`, in order.
std::vector<const Calculation*> calculationsAt(int runLevel) {
  // The pointers refer to the constant table, which lives as long as the program. Level 1 gives 40
  // calculations and level 3 all 58.
  std::vector<const Calculation*> result;
  for (const Calculation& c : suiteCalculations) {
    if (!isPreparatoryCall(c) && c.level <= runLevel) result.push_back(&c);
  }
  return result;
}

// Every section calculated with its own settings, each beta compared with its own expected value
// within its own relative margin: a beta 0.9 margins off passes, 1.1 margins off fails, on
// either side of the sign. The preparatory-call tests find no input/output library here and fail
// with one assertion each, calling nothing.
TEST_F(MechanismSuite, CalculatesEachSectionAndComparesWithinItsMargin) {
  for (const double factor : {0.9, -0.9, 1.1, -1.1}) {
    // Each factor starts from an empty recording; otherwise the calls of the four runs would add
    // up and the sizes below would not match.
    recording = Recording{};
    // Static because the beta function is a plain function pointer: its lambda cannot capture the
    // loop variable, but it can read a static one.
    static double f;
    f = factor;
    // Shifts the beta by a part of its own margin. For section 31, with 3.25084 and 1e-4, factor
    // 0.9 adds about 0.000293, inside the allowed 0.000325, and factor 1.1 adds about 0.000358,
    // outside it. The absolute value keeps the direction of the shift the same for negative betas.
    recording.beta = [](const Calculation& c) { return c.expected + f * c.margin * std::fabs(c.expected); };
    const auto run = runSuite(3);

    // Project 205 is created although no row of the table calculates with it.
    EXPECT_EQ(recording.created, (std::vector<int>{202, 116, 205, 211, 213, 214, 215, 204})) << factor;
    std::vector<std::string> tests;
    for (const Calculation& c : suiteCalculations) {
      // Merges neighbouring rows of one test, so the five overtopping rows give one expected name.
      if (tests.empty() || tests.back() != c.test) tests.push_back(c.test);
    }
    EXPECT_EQ(run.started, tests) << factor;
    EXPECT_EQ(run.testsRegistered, 56);

    const std::vector<const Calculation*> expected = calculationsAt(3);
    // Stops the test on a difference in size, because the loop below uses one index for both
    // lists.
    ASSERT_EQ(recording.settings.size(), expected.size()) << factor;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const io::calculationSettings& s = recording.settings[i];
      const Calculation& c = *expected[i];
      EXPECT_EQ(s.projectDbFileName, projectFile(c.project)) << c.test;
      EXPECT_EQ(s.configDbFileName, "..\\..\\bin\\config.sqlite") << c.test;
      // The creation handed back the bare file name HLCDGeneral.sqlite; the suite has to put the
      // data folder in front of it.
      EXPECT_EQ(s.hydraulicDbFileName, "x:\\databases\\Hydraulic Databases\\HLCDGeneral.sqlite") << c.test;
      EXPECT_EQ(std::make_tuple(s.mechanismId, s.sectionId, s.layerId, s.alternativeId),
                std::make_tuple(c.mechanism, c.section, 1, 1))
          << c.test;
      EXPECT_TRUE(recording.newLog[i]) << c.test;
    }

    const bool within = std::fabs(factor) < 1.0;
    const int calculations = static_cast<int>(expected.size());
    // Outside the margin each of the 58 calculations fails once, and the two preparatory calls
    // fail in either case: 60 failures against 2.
    EXPECT_EQ(run.failedAssertions, (within ? 0 : calculations) + 2) << factor;
    // Counts tests instead of assertions: the five overtopping failures fall in one test, so 58
    // calculations make 54 failed tests, or 56 with the preparatory calls.
    EXPECT_EQ(run.testsFailed, (within ? 0 : 54) + 2) << factor;
    EXPECT_EQ(run.console.find("Incorrect beta") != std::string::npos, !within) << factor;
    EXPECT_EQ(run.console.find("Computed and expected beta do not agree") != std::string::npos, !within) << factor;
    // The working folder of this fixture links only the logging library, which is why the
    // preparatory calls cannot load theirs.
    EXPECT_NE(run.console.find("library Quellmark.IO.Native.dll could not be loaded"), std::string::npos);
    EXPECT_FALSE(run.fatalError) << run.fatalErrorMessage;
  }
}

// The expected value comes first in the comparison, the computed one second.
TEST_F(MechanismSuite, ShowsTheExpectedBetaFirst) {
  // The project is needed in the condition because macro stability has a section 42 too. The
  // negative expected value and the positive 1.5 cannot be mistaken for each other in the printed
  // line.
  recording.beta = [](const Calculation& c) { return c.section == 42 && c.project == 213 ? 1.5 : c.expected; };
  const auto run = runSuite(1);
  // One for the changed beta and two for the preparatory calls.
  EXPECT_EQ(run.failedAssertions, 3);
  // The whole text is compared, spacing included, so exchanging the two arguments of the
  // comparison would print 1.5 first and fail here.
  EXPECT_NE(run.console.find("Values not comparable: \"Computed and expected beta do not agree\" - assertion failed\n"
                             "     Values:   -1.95996278699167      and    1.50000000000000     \n"),
            std::string::npos)
      << run.console;
}

// At run level 1 (the "ALL" set) the 18 macro-stability sections of level 3 are ignored; section 31
// and the preparatory-call tests run.
TEST_F(MechanismSuite, AtLevelOneIgnoresTheMacroStabilitySectionsOfLevelThree) {
  recording.beta = [](const Calculation& c) { return c.expected; };
  int ignored = 0;
  const auto run = suiteTesting::runSuiteRecorded([&] {
    framework::set_run_level(1);
    allMechanismProjectTests();
    ignored = framework::runState().tests_ignored;
  });
  // Ignored tests are registered all the same, so the number equals that of a run at level 3.
  EXPECT_EQ(run.testsRegistered, 56);
  EXPECT_EQ(ignored, 18);
  EXPECT_EQ(recording.settings.size(), calculationsAt(1).size());
  // The literal number guards the table itself: a row given the wrong level would change both
  // sides of the check above alike, but not this one.
  EXPECT_EQ(recording.settings.size(), 40U);  // 5 overtopping passes and 35 sections
  EXPECT_NE(run.console.find("level = 3"), std::string::npos);
  EXPECT_EQ(run.failedAssertions, 2);  // the preparatory-call tests without the library
}

// The overtopping test compares five betas: one section off is one failed assertion in one failed
// test, and the passes after it still run.
TEST_F(MechanismSuite, OneOvertoppingPassOffIsOneFailedAssertion) {
  // 3.17 lies about 0.0038 from the expected 3.16616, while the margin allows only about 0.0003.
  // The project is tested too because section 101 also occurs in project 215.
  recording.beta = [](const Calculation& c) { return c.project == 202 && c.section == 101 ? 3.17 : c.expected; };
  const auto run = runSuite(1);
  EXPECT_EQ(run.failedAssertions, 1 + 2);
  EXPECT_EQ(run.testsFailed, 1 + 2);
  // The changed section is the third of the five, so a count of five shows that sections 108 and
  // 109 were still calculated.
  EXPECT_EQ(std::count_if(recording.settings.begin(), recording.settings.end(),
                          [](const io::calculationSettings& s) { return s.projectDbFileName == projectFile(202); }),
            5);
}

// A calculation that hands back nothing fails its comparison.
TEST_F(MechanismSuite, ACalculationWithoutResultFails) {
  // Replaces only the calculation and leaves the result untouched. recording.beta can stay null
  // because this routine never calls it, and the fixture's destructor restores the routines from
  // before the test.
  setDesignTableRunRoutines({recordCreation, nullptr, [](bool, std::string*, calculation::calculationResults*,
                                                         const io::calculationSettings&) {}});
  const auto run = runSuite(1);
  EXPECT_EQ(run.failedAssertions, 40 + 2);
}

// Every project's creation is asserted, between the tests, so that a test never passes quietly on a
// project file an earlier run left; every project's tests are registered and run whatever the status.
TEST_F(MechanismSuite, AssertsEveryCreationAndRunsTheTestsAnyway) {
  recording.beta = [](const Calculation& c) { return c.expected; };
  // All eight projects the suite creates, so none of the creations reports success.
  recording.failingCreations = {202, 116, 205, 211, 213, 214, 215, 204};
  const auto run = runSuite(1);
  EXPECT_EQ(recording.settings.size(), 40U);
  // The eight creations and the two preparatory calls; the 40 betas are all as expected.
  EXPECT_EQ(run.failedAssertions, 8 + 2);
  // Only the preparatory calls: the failed creations are asserted between the tests, so they count
  // as assertions but make no test fail.
  EXPECT_EQ(run.testsFailed, 2);
  EXPECT_NE(run.console.find("creation of macro stability test db"), std::string::npos);
  EXPECT_NE(run.console.find("creation of the preparatory-call test db"), std::string::npos);
  std::size_t creating = 0;
  // Counts each occurrence by searching on from one character past the last one found, until
  // nothing is left.
  for (std::size_t at = run.console.find("\"Creating project database\""); at != std::string::npos;
       at = run.console.find("\"Creating project database\"", at + 1)) {
    ++creating;
  }
  // Six creations share this message; the macro stability and preparatory-call projects have the
  // messages checked above, which makes eight together.
  EXPECT_EQ(creating, 6U);
}

// Looks at the shared folders after a complete run, so it sees what the suite left there last. The
// outcome of the run is ignored, since the preparatory calls fail here anyway.
TEST_F(MechanismSuite, SetsTheSharedFoldersForTheLibrary) {
  recording.beta = [](const Calculation& c) { return c.expected; };
  runSuite(1);
  EXPECT_EQ(sharedTestFolders().testProgramDirectory, "..\\..\\bin\\");
  // The same folder that stands in front of the hydraulic database's name in the settings of each
  // calculation.
  EXPECT_EQ(sharedTestFolders().testDataDirectory, "x:\\databases\\Hydraulic Databases\\");
  // The names of the creation made last.
  EXPECT_EQ(sharedTestFolders().testProjectDatabaseName, projectFile(204));
}

} // namespace
