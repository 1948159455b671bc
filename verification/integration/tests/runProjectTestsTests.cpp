// The settings of the test projects, the project-run tests and the options of the integration
// tests.

#include "verification/integration/runProjectTests.h"

#include "verification/framework/testRun.h"
#include "verification/integration/integrationTests.h"
#include "verification/integration/tests/integrationWorkFolder.h"
#include "verification/testSupport/tests/recordingRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using integrationTesting::IntegrationWorkFolder;
using namespace suites_integration;

// Adds nothing to its base; the tests that link a library or fill settings share the work folder
// through it.
class TestProjectSettings : public IntegrationWorkFolder {};

// The table fits an ordering of the ids as text, not as numbers: "4000" exceeds "416" as a number
// yet gets the general database, while "A12", which is no number, gets the 2017 one.
TEST_F(TestProjectSettings, FollowTheProjectIdAndStartFromTheDefaults) {
  const std::string general = "x:\\databases\\Hydraulic Databases\\HLCDGeneral.sqlite";
  const std::string set2017 = "x:\\databases\\Hydraulic Databases Orvel2017\\HLCD.sqlite";
  const struct {
    const char* projectId;
    const char* project;
    std::string hydraulic;
  } cases[] = {
      {"202", "..\\..\\bin\\project202.sqlite", general}, {"416", "..\\..\\bin\\project416.sqlite", set2017},
      {"399", "..\\..\\bin\\project399.sqlite", general}, {"4000", "..\\..\\bin\\project4000.sqlite", general},
      {"", "..\\..\\bin\\project.sqlite", general},       {"A12", "..\\..\\bin\\projectA12.sqlite", set2017},
      {"41 ", "..\\..\\bin\\project41 .sqlite", set2017},  // used exactly as given
  };
  for (const auto& c : cases) {
    io::calculationSettings settings;
    // These four fields start with values left from an earlier use. The expected record never sets
    // them, so the comparison passes only if the call puts them back to their defaults.
    settings.language = "NL";
    settings.outputFileName = "earlier.txt";
    settings.availableCores = 2;
    settings.programFolder = "somewhere";
    fillTestProjectSettings(settings, 1, 101, c.projectId);
    io::calculationSettings expected;
    expected.sectionId = 1;
    expected.mechanismId = 101;
    expected.alternativeId = 1;
    expected.layerId = 1;
    expected.outputVerbosity = 3;
    expected.outputToFile = 1;
    expected.projectDbFileName = c.project;
    expected.configDbFileName = "..\\..\\bin\\config.sqlite";
    expected.hydraulicDbFileName = c.hydraulic;
    EXPECT_EQ(settings, expected) << c.projectId;
  }
}

TEST_F(TestProjectSettings, AProjectRunAssertsTheSuccessTheLibraryReports) {
  // Without the library: one failed assertion naming it, and nothing called.
  auto run = suiteTesting::runCheckRecorded([] { runProjectThroughIoLibrary("toetspeil_50_01_extrapolatie"); });
  EXPECT_EQ(run.failedAssertions, 1);
  EXPECT_NE(run.console.find("library Quellmark.IO.Native.dll could not be loaded"), std::string::npos) << run.console;

  // The library stores no named projects: the flag is false and the message is the project's name.
  fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / "Quellmark.IO.Native.so", "Quellmark.IO.Native.so");
  run = suiteTesting::runCheckRecorded([] { runProjectThroughIoLibrary("Overtopping_Overslagdebiet"); });
  EXPECT_EQ(run.failedAssertions, 1);
  // Both runs fail exactly one assertion, so the count cannot tell them apart; the project's name
  // in the console shows that this time the library was reached and answered.
  EXPECT_NE(run.console.find("Overtopping_Overslagdebiet"), std::string::npos) << run.console;
  EXPECT_FALSE(run.fatalError) << run.fatalErrorMessage;
}

TEST_F(TestProjectSettings, AtLevelOneTheSuiteRunsNoProject) {
  int workInProgress = 0, ignored = 0;
  const auto run = suiteTesting::runSuiteRecorded([&] {
    // The level must be in place before the suite registers its tests, because registration
    // decides there and then whether a test runs.
    framework::set_run_level(1);
    allRunProjectTests();
    workInProgress = framework::runState().tests_work_in_progress;
    ignored = framework::runState().tests_ignored;
  });
  // The counts add up: 3 in progress and 1 ignored make the 4 registered, which leaves none that
  // ran.
  EXPECT_EQ(run.testsRegistered, 4);
  EXPECT_EQ(workInProgress, 3);
  EXPECT_EQ(ignored, 1);
  EXPECT_EQ(run.failedAssertions, 0);
  for (const char* name : {"Test project toetspeil_50_01_extrapolatie", "Test structures Stonteler Keersluis",
                           "Test Overtopping Overslag Analyse", "Test Q-variant"}) {
    EXPECT_NE(run.console.find(name), std::string::npos) << name;
  }
}

// ---- Options ----

TEST(IntegrationTestOptions, TheSettersTakeExactTextsOnly) {
  // A reference to the shared options, so each setter's effect shows through it. The first checks
  // expect initial values and must precede every setter.
  const IntegrationTestOptions& options = integrationTestOptions();
  EXPECT_EQ(options.rootFolder, "./");
  EXPECT_EQ(options.ignoreList.size(), 7U);
  EXPECT_EQ(options.ignoreList.back(), "Afw. golfrichting");

  const struct {
    const char* text;
    int choice;
  } choices[] = {{"none", 0}, {"None", 0}, {" all", 0}, {"all", 1}, {"none   ", 0}, {"nonesuch", 0}, {"all  ", 1}};
  setUncertaintyChoice("none");
  // Row order matters: "none" with trailing blanks follows "all", so its 0 is a real change from
  // 1. Trailing blanks are ignored, a leading one is not.
  for (const auto& c : choices) {
    setUncertaintyChoice(c.text);
    EXPECT_EQ(options.uncertaintyChoice, c.choice) << c.text;
  }
  const struct {
    const char* text;
    int scheme;
  } schemes[] = {{"NTI", 3}, {"fbc", 3}, {"FB", 3}, {"APT and more", 2}, {" FBC", 2}, {"FBC", 1}};
  // Rows build on each other: "fbc" and "FB" expect the 3 that "NTI" left, and " FBC" the 2 left
  // by "APT and more". Reordering them would change the expected values.
  for (const auto& c : schemes) {
    setCalculationScheme(c.text);
    EXPECT_EQ(options.calculationScheme, c.scheme) << c.text;
  }
  setIntegrationTestDirectory("..\\integrationTests\\and a folder further down");
  // The expected folder is the first 32 characters of the text given: 3 + 16 + 1 up to the second
  // backslash, then 12 for "and a folder".
  EXPECT_EQ(options.rootFolder, "..\\integrationTests\\and a folder");
  setIntegrationTestDirectory("./");
  // Zero and negative steps are stored as given, without clamping.
  for (const int step : {10, 0, -4}) {
    setDesignTableRowStep(step);
    EXPECT_EQ(options.designTableRowStep, step);
  }
  // The options outlive this test, so the step is not left at -4 for later tests in the process.
  setDesignTableRowStep(1);
}

} // namespace
