#pragma once
// The integration cases: routines without arguments, each of which runs one or more whole
// projects through the integration driver (runIntegrationTest, integrationTests.h), and the table
// from which the suite allIntegrationTests registers them.
//
// A case checks nothing itself: the assertions are the driver's. Cases that list calculation
// choices build their lists when they start, from the options of integrationTestOptions(): an
// option at -999 or below gives the case's own list, any other value a list of that one value. So
// a caller steers a case by setting the options before registering it.

#include "verification/framework/testRun.h"
#include "verification/integration/integrationTests.h"

#include <optional>
#include <span>
#include <string_view>

namespace suites_integration {

// ---- The case table ---------------------------------------------------------------------------------

// The runs of a row, for rows that run one test id (each call with sub id 0, the row's test id and
// report name, and the options below; "lists" are the choice lists of the options).
enum class CaseRun {
  own,                    // the row's routine has runs of its own
  single,                 // one run without options
  threeSchemes,           // schemes 1, 2, 3, whatever the options hold
  choicesWithMethods,     // per scheme (list 1, 2, 3), per uncertainty choice (list 0, 1): FORM (1),
                          // and for choice 0 then numerical integration (5)
  choices,                // per scheme (list 1, 2, 3), per uncertainty choice (list 0, 1)
  uncertaintyChoices,     // scheme 1, per uncertainty choice (list 0, 1)
  schemesWithForm,        // per scheme (list 1, 2, 3), per uncertainty choice (list 0): FORM (1)
  designBetaChoices,      // per beta of 1/250, 1/1250, 1/4000, 1/10000 a year, per uncertainty
                          // choice (list 0, 1); no scheme
  firstScheme,            // the first scheme of the list 1, 2, 3, per uncertainty choice (list 0, 1)
  firstSchemeWithRowStep, // the same, each with the row-step option
  schemesWithoutUncertainty,  // per scheme (list 1, 2, 3), uncertainty choice 0
};

constexpr int noTestId = -1;  // a row whose routine runs several test ids

// One registration of allIntegrationTests.
struct IntegrationCase {
  int row;                                  // 1, 2, ...: the registration order
  framework::TestProcedure routine;         // null: the table's own routine for the row, which
                                            // makes the runs of `run`
  const char* description;
  int level;
  std::optional<bool> workInProgress;       // given for one row only
  int testId;                               // noTestId for a routine of its own
  const char* reportName;                   // "" likewise
  CaseRun run;
};

// The 103 rows, in registration order.
std::span<const IntegrationCase> integrationCases();

// The routine that allIntegrationTests registers for a row.
framework::TestProcedure caseRoutine(const IntegrationCase& row);

// ---- The cases the main program registers itself ----------------------------------------------------

// Test id 113 with "Qvariant.txt", no options (row 15).
void integrationTestQvariant();
// Test id 436 with "integrationDuneErosion2017.txt": the first scheme of the list 1, 2, 3 (so one
// scheme per registration), per uncertainty choice of the list 0, 1, each with the row-step option
// (row 81).
void integrationTestDuneErosion2017();
// Test id 411, "mhwtest_WaddenzeeOost2017.txt": one run with the first of the scheme list 1 and of
// the uncertainty list 0, beta 3.48076, row step 20.
void mhwTestSomeSectionsWaddenzeeOost2017();

// ---- Regional runs ----------------------------------------------------------------------------------

// One run of runIntegrationTest per beta, in order, each with the scheme, uncertainty choice and
// row step given (absent ones stay absent); never a numerics method or directional sampling. No
// betas: no run.
void runRegionIntegrationTests(int testId, int subId, std::string_view reportName, std::optional<int> calculationScheme,
                               std::span<const double> betas, std::optional<int> uncertaintyChoice = std::nullopt,
                               std::optional<int> rowStep = std::nullopt);
// Per beta (outer) the schemes 1, 2, 3 (inner), one run each with that beta and scheme only.
void runAllSchemesForBetas(int testId, int subId, std::string_view reportName, std::span<const double> betas);

// ---- The Boxmeer case -------------------------------------------------------------------------------

// Row 4: test database 422 created in the shared test folders, one calculation of section 2,
// mechanism 11 of project "422" (an earlier "designTable.txt" deleted first, so that only this
// calculation's table is read), its beta and then the betas of the first 27 rows of
// "designTable.txt" compared with the expected ones (relative margin 0.0002). A failed open or read
// is a failed assertion; the reading stops at the first row that cannot be read.
void testWaveHeightCurvesBoxmeer();

// ---- The runs' seam ---------------------------------------------------------------------------------

// The routine every case hands its runs to: runIntegrationTest, unless a unit test put a recording
// one in its place.
using IntegrationRun = void (*)(int testId, int subId, std::string_view reportName,
                                const IntegrationRunOptions& options);
// Puts `run` in place for every later case and returns the routine that was in place.
IntegrationRun setIntegrationRun(IntegrationRun run);

} // namespace suites_integration
