// Test databases and design-table runs of the integration tests; see runProject.h.

#include "verification/integration/runProject.h"

#include "feedback/feedback.h"
#include "io/databaseOperations.h"
#include "io/testDatabaseLocator.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "reports/outputNames.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/testSupport/ioTestUtils.h"
#include "verification/testSupport/listDirectedInput.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace suites_integration {

namespace {

// The routines in place, and the state of the last project run.
struct RunProjectState {
  DesignTableRunRoutines routines = realDesignTableRunRoutines();
  DesignTableRunState projectRun;
};
RunProjectState& runProjectState() {
  static RunProjectState s;
  return s;
}

constexpr const char* databasesRequired = "Successful creation of the test databases required";
constexpr const char* couldNotOpenInput = "Could not open design table file - ";
constexpr const char* couldNotReadInput = "Could not read design table file - ";
constexpr const char* couldNotOpenReport = "Could not open report file - ";
constexpr int designTableHeaderLines = 3;

// One row of the input file into the ids of the settings, the beta and the coordinates.
int readRow(int unit, io::calculationSettings& settings, double& beta, int& x, int& y) {
  return testSupport::readListDirected(unit, settings.sectionId, settings.mechanismId, settings.layerId,
                                       settings.alternativeId, beta, x, y);
}

int openOnFreeUnit(int& unit, std::string_view file, platform::FileMode mode) {
  unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  return platform::openUnit(unit, file, mode);
}

// The first part of the input file: the scheme of line 2 and the first row (step 3 of a run). A
// file that cannot be read that far is the fatal error; the result then is false.
bool readInputHead(const std::string& file, int& scheme, io::calculationSettings& settings, double& beta) {
  int unit = utilities::noFreeUnit;
  if (openOnFreeUnit(unit, file, platform::FileMode::Read) != platform::ioOk) {
    platform::closeUnit(unit);
    feedback::fatalErrorTxt(couldNotOpenInput + file);
    return false;
  }
  int x = 0, y = 0;
  const bool read = testSupport::skipLines(unit, 1) == platform::ioOk &&
                    testSupport::readListDirected(unit, scheme) == platform::ioOk &&
                    testSupport::skipLines(unit, 1) == platform::ioOk &&
                    readRow(unit, settings, beta, x, y) == platform::ioOk;
  platform::closeUnit(unit);
  if (!read) feedback::fatalErrorTxt(couldNotReadInput + file);
  return read;
}

} // namespace

DesignTableRunRoutines realDesignTableRunRoutines() {
  return {testSupport::createTestDatabaseF, io::updateDataF, calculation::performCalculation};
}

const DesignTableRunRoutines& designTableRunRoutines() { return runProjectState().routines; }

DesignTableRunRoutines setDesignTableRunRoutines(const DesignTableRunRoutines& routines) {
  const DesignTableRunRoutines before = runProjectState().routines;
  runProjectState().routines = routines;
  return before;
}

// Steps: (1) the default settings; (2) the program folder; (3) the data folder of the id's set;
// (4) the three databases created, their names into the settings; (5) the names as texts, up to
// the first NUL.
void createDatabases(int testId, int subId, io::calculationSettings& settings, int& status) {
  settings = io::calculationSettings{};
  settings.programFolder = "..\\..\\bin";
  settings.dataFolder = io::hydraulicDataPath(testId < 400 ? 0 : 1);
  runProjectState().routines.createTestDatabase(testId, subId, settings.projectDbFileName, settings.configDbFileName,
                                                settings.hydraulicDbFileName, settings.programFolder,
                                                settings.dataFolder, status, io::settingsTextLength);
  for (std::string* name : {&settings.projectDbFileName, &settings.configDbFileName, &settings.hydraulicDbFileName}) {
    *name = platform::trimRight(platform::nulToBlanks(*name));
  }
}

std::string designTableInputFileName(std::string_view projectDatabase) {
  const std::string name = platform::trimRight(projectDatabase);
  std::size_t separator = name.rfind('\\');
  if (separator == std::string::npos) separator = name.rfind('/');
  std::string base = separator == std::string::npos ? name : name.substr(separator + 1);
  if (const std::size_t dot = base.rfind('.'); dot != std::string::npos) base.resize(dot);
  return base + "DesignTable.txt";
}

// Rounded half away from zero; the period of a large beta is far beyond any integer type, so the
// multiple of 50 is written from the real itself.
std::string roundedReturnPeriod(double beta) {
  double returnPeriod = 0.0;
  probabilistic::returnTimeFromBeta(beta, returnPeriod);
  const double rounded = std::round(returnPeriod / 50.0) * 50.0;
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", rounded == 0.0 ? 0.0 : rounded);
  return text;
}

std::string designTableReportName(std::string_view reportName, const io::calculationSettings& firstRow, double beta,
                                  int scheme) {
  const std::string name = platform::trimRight(reportName);
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  return stem + "_" + std::to_string(firstRow.mechanismId) + "_" + std::to_string(firstRow.layerId) + "_" +
         std::to_string(firstRow.alternativeId) + "_" + roundedReturnPeriod(beta) +
         platform::trimRight(calculation::calculationSchemeSuffix(scheme)) + extension;
}

std::string rowDesignTableName(int testId, const io::calculationSettings& row) {
  return "designTable_" + std::to_string(testId) + "_" + std::to_string(row.sectionId) + "_" +
         std::to_string(row.mechanismId) + "_" + std::to_string(row.layerId) + "_" +
         std::to_string(row.alternativeId) + ".txt";
}

std::string oneDecimal(double value) {
  const std::string threeCharacters = platform::formatF(value, 3, 1);
  return threeCharacters.front() != '*' ? threeCharacters : platform::formatF(value, 0, 1);
}

std::vector<std::string> overrideStatements(const IntegrationRunOptions& options) {
  std::vector<std::string> statements;
  const auto integer = [](int value) { return platform::formatI(value, 0); };
  if (options.beta) statements.push_back("UPDATE DesignTables SET Beta = " + platform::formatF(*options.beta, 13, 6));
  if (options.calculationScheme && *options.calculationScheme >= 1) {
    statements.push_back("UPDATE HydraulicModels SET CalculationSchemeId = " + integer(*options.calculationScheme));
  }
  if (options.uncertaintyChoice && *options.uncertaintyChoice >= 0) {
    statements.push_back("UPDATE HydraulicModels SET uncertaintyChoice = " + integer(*options.uncertaintyChoice));
  }
  if (options.numericsMethod && *options.numericsMethod >= 1) {
    statements.push_back("UPDATE Numerics SET Method = " + integer(*options.numericsMethod));
  }
  if (options.dsIterations && options.dsVarCoefficient && *options.dsIterations >= 1 && *options.dsVarCoefficient > 0.0) {
    statements.push_back("UPDATE Numerics SET DsMinNumberOfIterations = " + integer(*options.dsIterations));
    statements.push_back("UPDATE Numerics SET DsMaxNumberOfIterations = " + integer(*options.dsIterations));
    statements.push_back("UPDATE Numerics SET DsVarCoefficient = " + oneDecimal(*options.dsVarCoefficient));
  }
  return statements;
}

// Steps:
//  1. a row step below 1 refused; the test databases created, a failure the assertion
//     (integration run) or the fatal error (project run), and the end;
//  2. the input file's name; 3. its scheme and first row (the input file closed again);
//  4. the overrides, the beta and scheme given replacing those of the file for the report's name;
//  5. the report created; 6. its header; 7. the log flag and the logging of the settings;
//  8. per row after the three header lines, until a row cannot be read: the row's ids, its design
//     table's name, rows off the row step passed over, the calculation (only the first calculated
//     row restarts the logging), the checks, the report row;
//  9. both files closed; 10. the checks after the last row.
void runDesignTable(int testId, int subId, std::string_view reportName, const IntegrationRunOptions& options,
                    const DesignTableChecks* checks, DesignTableRunState& run) {
  const DesignTableRunRoutines& routines = runProjectState().routines;
  if (options.rowStep && *options.rowStep < 1) {
    framework::assert_true(false, "The design-table row step must be at least 1, not " + std::to_string(*options.rowStep));
    return;
  }
  int status = 0;
  io::calculationSettings& settings = run.settings;
  createDatabases(testId, subId, settings, status);
  if (checks) {
    framework::assert_equal_integer(status, 0, databasesRequired);
    if (status != 0) return;
  } else if (status != 0) {
    feedback::fatalErrorTxt(databasesRequired);
    return;
  }

  run.inputFileName = designTableInputFileName(settings.projectDbFileName);
  int scheme = 0;
  double beta = 0.0;
  if (!readInputHead(run.inputFileName, scheme, settings, beta)) return;

  for (const std::string& statement : overrideStatements(options)) {
    run.statement = statement;
    int updateStatus = 0;
    routines.updateData(settings.projectDbFileName, run.statement, updateStatus);
  }
  if (options.beta) beta = *options.beta;
  if (options.calculationScheme && *options.calculationScheme >= 1) scheme = *options.calculationScheme;

  run.reportFileName = designTableReportName(reportName, settings, beta, scheme);
  int reportUnit = utilities::noFreeUnit;
  if (openOnFreeUnit(reportUnit, run.reportFileName, platform::FileMode::Replace) != platform::ioOk) {
    platform::closeUnit(reportUnit);
    feedback::fatalErrorTxt(couldNotOpenReport + run.reportFileName);
    return;
  }
  reports::writeDesignTableHeader(reportUnit, testId);

  bool logFlag = true;
  settings.outputVerbosity = 3;
  settings.outputToFile = 1;

  int inputUnit = utilities::noFreeUnit;
  if (openOnFreeUnit(inputUnit, run.inputFileName, platform::FileMode::Read) != platform::ioOk) {
    platform::closeUnit(inputUnit);
    platform::closeUnit(reportUnit);
    feedback::fatalErrorTxt(couldNotOpenInput + run.inputFileName);
    return;
  }
  testSupport::skipLines(inputUnit, designTableHeaderLines);
  int rowStatus = platform::ioOk;
  for (;;) {
    int x = 0, y = 0;
    // The rows end with the file. A row that is there but cannot be read would otherwise end the
    // run as quietly, with the rows after it never calculated nor compared.
    rowStatus = readRow(inputUnit, settings, beta, x, y);
    if (rowStatus != platform::ioOk) break;
    run.rowDesignTable = rowDesignTableName(testId, settings);
    if (options.rowStep && settings.sectionId % *options.rowStep > 0) continue;
    run.results = calculation::calculationResults{};
    run.results.beta = std::numeric_limits<double>::quiet_NaN();
    routines.calculate(logFlag, &run.rowDesignTable, &run.results, settings);
    logFlag = false;
    if (checks) checks->afterRow(testId, run, options);
    reports::writeDesignTableRow(reportUnit, settings, x, y, run.results.designValue, run.results.beta);
  }
  platform::closeUnit(inputUnit);
  platform::closeUnit(reportUnit);
  if (rowStatus != platform::ioEndOfFile) {
    feedback::fatalErrorTxt(couldNotReadInput + run.inputFileName);
    return;
  }
  if (checks) checks->afterLastRow(testId, run, options);
}

void runProjectWithDesignTable(int testId, int subId, std::string_view reportName, const ProjectRunOptions& options) {
  const IntegrationRunOptions runOptions{.calculationScheme = options.calculationScheme,
                                         .beta = options.beta,
                                         .uncertaintyChoice = options.uncertaintyChoice,
                                         .numericsMethod = options.numericsMethod};
  runDesignTable(testId, subId, reportName, runOptions, nullptr, runProjectState().projectRun);
}

const DesignTableRunState& lastProjectRun() { return runProjectState().projectRun; }

} // namespace suites_integration
