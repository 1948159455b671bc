#pragma once
// The integration tests: whole projects calculated through the computation driver, row by row of
// their design-table input file, and checked against stored reference results.
//
// An integration case calls runIntegrationTest with its test id, its report name and the options
// it asks for. The driver
//   1. creates the three test databases of the test id (runProject.h, createDatabases); when they
//      cannot be created it fails the one assertion "Successful creation of the test databases
//      required" and returns;
//   2. reads the design-table input file beside them and writes the overrides of the case into
//      the project database;
//   3. calculates every row of the input file (or every row whose section id is a multiple of the
//      row step), and checks and copies each row's results by the class of the test id
//      (integrationResults.h); one report row per calculation;
//   4. for a regional id or an id of the 2017 series, compares and copies the whole report once.
// See runProject.h for the files, the statements and the names.

#include "verification/integration/runProject.h"

#include <string>
#include <string_view>
#include <vector>

namespace suites_integration {

// Suite entry: registers the integration cases of integrationCases.h, in the order of their table:
// every row at level 3 but the Boxmeer case (level 1, with the data folder of the 2017 set) and the
// quick Q-variant test (level 2); the dunes' water levels are work in progress.
void allIntegrationTests();

// ---- The case's run -------------------------------------------------------------------------------

// The optional arguments of a case (IntegrationRunOptions, runProject.h), each absent unless the
// case gives it:
//   calculationScheme   1 FBC, 2 APT, 3 NTI; applied when at least 1
//   beta                the design reliability index; applied when present
//   uncertaintyChoice   0 none, 1 all, 2 model, 3 statistical; applied when at least 0
//   numericsMethod      the probabilistic method id; applied when at least 1
//   rowStep             only rows whose section id is a multiple of it are calculated; a step
//                       below 1 is refused (one failed assertion, nothing runs); its presence also
//                       selects the "FAST" reference folders of the 2017 water-level ids
//   dsIterations, dsVarCoefficient
//                       directional sampling: minimum and maximum iterations and the variation
//                       coefficient, applied when the iterations are at least 1 and the
//                       coefficient above 0; when both are present (whatever their values) the
//                       results are copied into the directional-sampling folders.
// Written with designated initialisers: runIntegrationTest(436, 0, "x.txt", {.calculationScheme = 2,
// .rowStep = 10}).

// Runs integration case `testId` (test databases of variant `subId`) with the report name
// `reportName` (template of the design-table report's file name, for example
// "basicStochastics.txt"). The case passes or fails through the assertions made here and in the
// comparisons; every calculated row also asserts that its calculation gave a finite reliability
// index ("no reliability index for section <id>"), so that an id of no class is checked too. A
// fatal error ends the program (no case expects one). Main thread only: the run keeps its texts
// and results at module level.
void runIntegrationTest(int testId, int subId, std::string_view reportName, const IntegrationRunOptions& options = {});

// The texts and results of the last run of runIntegrationTest (each run overwrites them).
const DesignTableRunState& lastIntegrationRun();

// ---- Options of the run ---------------------------------------------------------------------------

// The options that hold for every integration case of a run. The main program sets four of them
// before it registers its own cases; the cases and the result routines read them.
struct IntegrationTestOptions {
  int designTableRowStep = 1;   // the dune-erosion case's row step; the setter takes any value
  std::string rootFolder = "./";  // start of both result folders; at most 32 characters
  // The log comparison leaves out every line that holds one of these texts.
  std::vector<std::string> ignoreList = {"Executable name",          "Executable version",
                                         "Uncertainty in bottom level", "Model factor wave height",
                                         "Model factor wave period",    "Model error local waterlevel",
                                         "Afw. golfrichting"};
  int calculationScheme = -999;  // 1 FBC, 2 APT, 3 NTI; -999 or below: every scheme a case lists
  int uncertaintyChoice = -999;  // 0 none, 1 all; -999 or below: every choice a case lists
};

const IntegrationTestOptions& integrationTestOptions();

// The setters compare texts exactly (case and leading blanks count, trailing blanks do not).
// The root folder of the result folders, cut to 32 characters.
void setIntegrationTestDirectory(std::string_view folder);
// "none" sets the uncertainty choice to 0, "all" to 1; any other text leaves it.
void setUncertaintyChoice(std::string_view choice);
// The first three characters "FBC", "APT", "NTI" set the scheme to 1, 2, 3; others leave it.
void setCalculationScheme(std::string_view scheme);
// The row step of the dune-erosion case, unchecked here: the driver refuses a step below 1.
void setDesignTableRowStep(int step);
// Puts `options` in place whole and returns those that were in place. The setters above never
// bring an option back to its initial value; a test that set them restores them with this.
IntegrationTestOptions setIntegrationTestOptions(const IntegrationTestOptions& options);

} // namespace suites_integration
