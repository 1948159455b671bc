#pragma once
// Test support around the test databases and design tables of the integration tests: the creation
// of a test id's three test databases, and the run of a project row by row of its design-table
// input file, which the integration driver (integrationTests.h) and runProjectWithDesignTable share.
//
// Files of a run, all in the working folder:
//   input file   "<base>DesignTable.txt", <base> the project database's file name without folder
//                and without its last "." and what follows ("...\IntegrationMHW.sqlite" gives
//                "IntegrationMHWDesignTable.txt"). Read list-directed (testSupport/
//                listDirectedInput.h): line 1 a title, line 2 the calculation scheme (1 FBC,
//                2 APT, 3 NTI), line 3 column titles, then one calculation per row: section id,
//                mechanism id, layer id, alternative id, beta, x, y (ids, x and y integers). The
//                table ends at the first row that cannot be read.
//   report       the report name up to its last ".", then "_<mechanism>_<layer>_<alternative>_<T>",
//                the scheme's suffix and the rest of the report name from its last "." on, the
//                ids those of the first row, T the return period of the first row's beta (or of
//                the beta option) rounded to a multiple of 50, the scheme that of line 2 (or the
//                scheme option): basicStochastics.txt, 1, 1, 1, beta 3.71902, scheme 1 give
//                basicStochastics_1_1_1_10000_FBC.txt. Header with the test id as region, then one
//                row per calculated row (reports/outputNames.h).
//   per row      "designTable_<test id>_<section>_<mechanism>_<layer>_<alternative>.txt", handed to
//                the calculation, which inserts its scheme's suffix before the ".txt" and writes
//                the kernel's design table there.
//
// Overrides: each option that applies is one SQL statement on the project database, in this
// order; numbers follow the fixed text directly:
//   beta present                  "UPDATE DesignTables SET Beta = " and the beta in F13.6
//   scheme at least 1             "UPDATE HydraulicModels SET CalculationSchemeId = " and the scheme
//   uncertainty choice at least 0 "UPDATE HydraulicModels SET uncertaintyChoice = " and the choice
//   numerics method at least 1    "UPDATE Numerics SET Method = " and the method
//   iterations at least 1 and variation coefficient above 0:
//                                 "UPDATE Numerics SET DsMinNumberOfIterations = " and the iterations,
//                                 the same for DsMaxNumberOfIterations, and
//                                 "UPDATE Numerics SET DsVarCoefficient = " and the coefficient with
//                                 one decimal (oneDecimal).
// Integers are written without blanks. Only numbers reach the statements.

#include "calculation/calculationDriver.h"
#include "io/settingsInput.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace suites_integration {

// ---- The routines a run calls outside itself ------------------------------------------------------

// The creation of the test databases, the SQL update and the calculation, as a run calls them. The
// defaults are the real routines; the unit tests of the frame put recording ones in their place.
struct DesignTableRunRoutines {
  void (*createTestDatabase)(int number, int sub, std::string& projectDatabase, std::string& configurationDatabase,
                             std::string& hydraulicDatabase, std::string_view programFolder,
                             std::string_view dataFolder, int& status, std::size_t nameLength);
  void (*updateData)(std::string_view database, std::string_view statement, int& status);
  void (*calculate)(bool logFlag, std::string* designTableFile, calculation::calculationResults* results,
                    const io::calculationSettings& settings);
};

DesignTableRunRoutines realDesignTableRunRoutines();
// The routines in place (the Boxmeer case calls two of them itself).
const DesignTableRunRoutines& designTableRunRoutines();
// Puts `routines` in place for every later run and returns those that were in place.
DesignTableRunRoutines setDesignTableRunRoutines(const DesignTableRunRoutines& routines);

// ---- Test databases -------------------------------------------------------------------------------

// Settings for test id `testId`: the default record with the program folder "..\..\bin", the data
// folder of the reference hydraulic databases (the general set below id 400, the 2017 set from
// 400) and the names of the three test databases that the test-utilities library creates for
// (testId, subId). `status` is the library's: 0 when they were created.
void createDatabases(int testId, int subId, io::calculationSettings& settings, int& status);

// ---- A run ----------------------------------------------------------------------------------------

// The options of a run; see integrationTests.h for their meaning. (Each has its initialiser, so that
// a case names only the options it gives.)
struct IntegrationRunOptions {
  std::optional<int> calculationScheme = std::nullopt;
  std::optional<double> beta = std::nullopt;
  std::optional<int> uncertaintyChoice = std::nullopt;
  std::optional<int> numericsMethod = std::nullopt;
  std::optional<int> rowStep = std::nullopt;
  std::optional<int> dsIterations = std::nullopt;
  std::optional<double> dsVarCoefficient = std::nullopt;
};

// What a run keeps between its steps; each run overwrites it.
struct DesignTableRunState {
  std::string inputFileName;
  std::string reportFileName;
  std::string statement;       // the last override statement sent
  std::string rowDesignTable;  // the row's design table, as the calculation handed its name back
  io::calculationSettings settings;  // the row's ids in the settings of the run
  // The last calculation's results. Before each calculation the beta is set to not-a-number, so
  // that a calculation that leaves no results shows it.
  calculation::calculationResults results;
};

// What the integration driver does after each calculated row and after the last row.
struct DesignTableChecks {
  void (*afterRow)(int testId, const DesignTableRunState& run, const IntegrationRunOptions& options);
  void (*afterLastRow)(int testId, const DesignTableRunState& run, const IntegrationRunOptions& options);
};

// The run of the test databases of (testId, subId), row by row of their design-table input file,
// with the report named after `reportName`; `run` keeps its texts and results.
// A row step below 1 is one failed assertion, and nothing runs.
// `checks` present (the integration driver): databases not created are the failed assertion
// "Successful creation of the test databases required"; the checks run after each row and after
// the last one.
// `checks` null (a project run): databases not created are the fatal error of that text; nothing is
// checked.
// A missing input file, a first row that cannot be read and a report that cannot be opened are the
// fatal errors "Could not open design table file - ", "Could not read design table file - " and
// "Could not open report file - " with the file's name; the run ends there.
void runDesignTable(int testId, int subId, std::string_view reportName, const IntegrationRunOptions& options,
                    const DesignTableChecks* checks, DesignTableRunState& run);

// The options of a project run: those of the integration driver without the row step and the
// directional sampling.
struct ProjectRunOptions {
  std::optional<int> calculationScheme = std::nullopt;
  std::optional<double> beta = std::nullopt;
  std::optional<int> uncertaintyChoice = std::nullopt;
  std::optional<int> numericsMethod = std::nullopt;
};

// Calculates every row of the design table of test id `testId` and writes the report; nothing is
// compared or copied, whatever the test id. Nothing in the program calls it; it is the driver
// without its checks, for running a test project by hand.
void runProjectWithDesignTable(int testId, int subId, std::string_view reportName, const ProjectRunOptions& options = {});

// The texts and results of the last run of runProjectWithDesignTable.
const DesignTableRunState& lastProjectRun();

// ---- The names and statements of a run ----------------------------------------------------------

std::string designTableInputFileName(std::string_view projectDatabase);
// The return period of beta (years) rounded to a multiple of 50, as an integer without blanks.
std::string roundedReturnPeriod(double beta);
// `firstRow` holds the first row's ids; `scheme` 1 to 3 (another is the fatal error of
// calculation::calculationSchemeSuffix, and no suffix).
std::string designTableReportName(std::string_view reportName, const io::calculationSettings& firstRow, double beta,
                                  int scheme);
std::string rowDesignTableName(int testId, const io::calculationSettings& row);
std::vector<std::string> overrideStatements(const IntegrationRunOptions& options);
// A value with one decimal: in three characters when it fits ("0.1"), else in the least width that
// holds it ("10.0"), never asterisks.
std::string oneDecimal(double value);

} // namespace suites_integration
