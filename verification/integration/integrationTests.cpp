#include "verification/integration/integrationTests.h"

#include "platform/fixedText.h"
#include "verification/framework/assertions.h"
#include "verification/integration/integrationResults.h"

#include <cmath>
#include <string>
#include <utility>

namespace suites_integration {

namespace {

// Module state: the options of the run, and the texts and results of the driver's last run.
struct IntegrationTestsState {
  IntegrationTestOptions options;
  DesignTableRunState run;
};
IntegrationTestsState& integrationState() {
  static IntegrationTestsState s;
  return s;
}

constexpr std::size_t rootFolderLength = 32;

bool withDirectionalSampling(const IntegrationRunOptions& options) {
  return options.dsIterations && options.dsVarCoefficient;
}

// After each calculated row. Every row must have given a reliability index: without that check an
// id of no class would pass whatever its calculation did. Then, by the class of the id, the row's
// design table or the log is compared with its reference and copied; with both directional-sampling
// options (whatever their values) into the directional-sampling folders instead.
void checkRow(int testId, const DesignTableRunState& run, const IntegrationRunOptions& options) {
  const calculation::calculationResults& results = run.results;
  framework::assert_true(std::isfinite(results.beta),
                         "no reliability index for section " + std::to_string(run.settings.sectionId));
  if (isDesignTableTestId(testId)) {
    compareDesignTable(testId, results, 1, run.rowDesignTable);
    if (withDirectionalSampling(options)) {
      copyDsResults(testId, run.rowDesignTable, *options.dsIterations, *options.dsVarCoefficient);
      copyDsResultsAndLog(testId, *options.dsIterations, *options.dsVarCoefficient);
    } else {
      copyDesignTable(testId, results, run.rowDesignTable);
    }
  } else if (isLogFileTestId(testId)) {
    compareLogFile(testId, results);
    if (withDirectionalSampling(options)) {
      copyDsResultsAndLog(testId, *options.dsIterations, *options.dsVarCoefficient);
    } else {
      copyLogFile(testId, results);
    }
  }
}

// After the last row: regional ids and the 2017 series compare and copy the whole report, with the
// last calculation's results; the row step's presence selects their folder.
void checkReport(int testId, const DesignTableRunState& run, const IntegrationRunOptions& options) {
  if (!isRegionTestId(testId) && !isSeries2017TestId(testId)) return;
  compareDesignTable(testId, run.results, 3, run.reportFileName, options.rowStep);
  copyDesignTable(testId, run.results, run.reportFileName, options.rowStep);
}

constexpr DesignTableChecks integrationChecks = {checkRow, checkReport};

} // namespace

void runIntegrationTest(int testId, int subId, std::string_view reportName, const IntegrationRunOptions& options) {
  runDesignTable(testId, subId, reportName, options, &integrationChecks, integrationState().run);
}

const DesignTableRunState& lastIntegrationRun() { return integrationState().run; }

const IntegrationTestOptions& integrationTestOptions() { return integrationState().options; }

void setIntegrationTestDirectory(std::string_view folder) {
  integrationState().options.rootFolder = platform::trimRight(platform::cutTo(folder, rootFolderLength));
}

void setUncertaintyChoice(std::string_view choice) {
  const std::string text = platform::trimRight(choice);
  if (text == "none") integrationState().options.uncertaintyChoice = 0;
  else if (text == "all") integrationState().options.uncertaintyChoice = 1;
}

void setCalculationScheme(std::string_view scheme) {
  const std::string first3 = platform::padTo(scheme, 3);
  if (first3 == "FBC") integrationState().options.calculationScheme = 1;
  else if (first3 == "APT") integrationState().options.calculationScheme = 2;
  else if (first3 == "NTI") integrationState().options.calculationScheme = 3;
}

void setDesignTableRowStep(int step) { integrationState().options.designTableRowStep = step; }

IntegrationTestOptions setIntegrationTestOptions(const IntegrationTestOptions& options) {
  IntegrationTestOptions before = options;
  std::swap(before, integrationState().options);
  return before;
}

} // namespace suites_integration
