#include "verification/core/reportTests.h"

#include <string>
#include <string_view>

#include "io/allInputData.h"
#include "io/postProcessing.h"
#include "io/releaseInputData.h"
#include "io/settingsInput.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/freeFormatRead.h"
#include "platform/paths.h"
#include "reports/inputDataReport.h"
#include "reports/outputNames.h"
#include "utilities/generalUtilities.h"
#include "verification/core/testInputData.h"
#include "verification/framework/assertions.h"
#include "verification/framework/fileComparison.h"
#include "verification/framework/testRun.h"

namespace suites_core {

namespace {

// The reports land in the working folder; their references lie in the test-data folder.
constexpr std::string_view reportTestDataFolder = "../quellmark/testData/";
constexpr std::size_t reportFileNameLength = 20;
constexpr std::size_t referenceFileNameLength = 80;
constexpr std::size_t designRowTextLength = 32;

// The module's state: the report being written, its reference, and the last item read back from
// a design-table row.
struct ReportTestState {
  std::string reportFileName;
  std::string referenceFileName;
  std::string designRowText;
};
ReportTestState reportState;

void setReportFileName(std::string_view name) {
  reportState.reportFileName = platform::cutTo(name, reportFileNameLength);
  reportState.referenceFileName = platform::cutTo(std::string(reportTestDataFolder) + reportState.reportFileName,
                                                  referenceFileNameLength);
}

// A report left by an earlier run is deleted first, so that the existence check proves that the
// writer created the file.
void removeOldReport() {
  if (!platform::fileExists(reportState.reportFileName)) return;
  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  if (platform::openUnit(unit, reportState.reportFileName, platform::FileMode::Read) == platform::ioOk) {
    platform::closeUnit(unit, true);
  }
}

void testWriteInputDataStructure() {
  io::allData record;
  setReportFileName("Input.txt");
  fillTestInputData(record);
  removeOldReport();
  reports::writeInputReport(reportState.reportFileName, record);
  framework::assert_true(platform::fileExists(reportState.reportFileName), "Input dump file is not created");
  // The two header lines with the running program's name and version differ between builds.
  framework::assert_files_comparable(reportState.reportFileName, reportState.referenceFileName,
                                     "Report does not match expected reference file",
                                     {"Executable name", "Executable version"}, 1.0e-6f);
  io::deallocateAllData(record);
}

// Only that the report of a record that was never filled is written: no reference of the empty
// report exists, so nothing is compared (the reference name is formed all the same).
void testWriteEmptyDataStructure() {
  io::allData record;
  setReportFileName("InputEmpty.txt");
  io::postProcessData(record);
  removeOldReport();
  reports::writeInputReport(reportState.reportFileName, record);
  framework::assert_true(platform::fileExists(reportState.reportFileName), "Input dump file is not created");
  io::deallocateAllData(record);
}

// A reliability of 1.0E-150 (a three-digit exponent) is written with its exponent letter and
// reads back as one item; the result column reads back within 1.0E-5.
void testWriteDesignSmallBeta() {
  constexpr std::string_view fileName = "design_test.txt";
  io::calculationSettings settings;
  settings.sectionId = 31;
  settings.mechanismId = 101;
  settings.alternativeId = 1;
  settings.layerId = 1;
  const int x = 61229, y = 377326;

  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  if (platform::openUnit(unit, fileName, platform::FileMode::Replace) == platform::ioOk) {
    reports::writeDesignTableRow(unit, settings, x, y, 123.4, 1.0e-150);
    platform::closeUnit(unit);
  }

  double value = 0.0;
  reportState.designRowText.clear();
  if (platform::openUnit(unit, fileName, platform::FileMode::Read) == platform::ioOk) {
    std::string line;
    platform::readLine(unit, line);
    platform::FreeReader reader(line);
    int section = 0, mechanism = 0, layer = 0, alternative = 0, xRead = 0, yRead = 0;
    std::string text;
    // The row holds section, mechanism, layer, alternative, x, y, the result and the reliability.
    const bool complete = reader.read(section) && reader.read(mechanism) && reader.read(layer) &&
                          reader.read(alternative) && reader.read(xRead) && reader.read(yRead) && reader.read(value) &&
                          reader.read(text);
    if (complete) reportState.designRowText = platform::cutTo(text, designRowTextLength);
    platform::closeUnit(unit, true);
  }

  framework::assert_comparable_double(123.4, value, 1.0e-5, "difference in value");
  framework::assert_true(reportState.designRowText.find('E') != std::string::npos,
                         "E not found in number (scientific notation)");
}

} // namespace

void allReportTests() {
  framework::run_test(testWriteInputDataStructure, "Write input data structure to file", 1);
  framework::run_test(testWriteEmptyDataStructure, "Write report when data structure is not filled", 1);
  framework::run_test(testWriteDesignSmallBeta, "Write design.txt with very small beta", 1);
}

} // namespace suites_core
