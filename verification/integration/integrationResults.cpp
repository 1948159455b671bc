// The results of the integration tests; see integrationResults.h.

#include "verification/integration/integrationResults.h"

#include "feedback/feedback.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/paths.h"
#include "reports/computationLog.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/console.h"
#include "verification/framework/fileComparison.h"
#include "verification/integration/integrationTests.h"
#include "verification/integration/runProject.h"
#include "verification/testSupport/listDirectedInput.h"

#include <algorithm>
#include <iterator>

namespace suites_integration {

namespace {

// ---- Classes ----

// Members as closed ranges.
struct IdRange {
  int first, last;
};

template <std::size_t N>
bool inRanges(const IdRange (&ranges)[N], int testId) {
  return std::any_of(std::begin(ranges), std::end(ranges),
                     [testId](const IdRange& r) { return testId >= r.first && testId <= r.last; });
}

constexpr IdRange logFileIds[] = {{106, 113}, {116, 116}, {200, 203}, {205, 210}, {213, 215},
                                  {301, 301}, {304, 307}, {310, 312}, {405, 405}, {425, 425},
                                  {427, 435}, {444, 444}, {448, 451}};
constexpr IdRange designTableIds[] = {{100, 103}, {114, 115}, {212, 212}, {308, 309},
                                      {400, 404}, {408, 408}, {421, 424}, {446, 447}};
constexpr IdRange regionIds[] = {{1, 16}};
constexpr IdRange series2017Ids[] = {{409, 420}, {426, 426}, {436, 440}, {442, 443}, {445, 445}};

// ---- Folder tables ----

// The piece of a test id in the folder of its results, and what follows it. `withUncertainty`,
// where given, replaces the piece when the calculation's uncertainty choice is above 0.
struct MainFolder {
  int testId;
  const char* piece;
  const char* withUncertainty;
  bool uncertaintyPart;
  bool methodPart;
};

// The parts that follow the piece.
constexpr bool U = true;     // uncertainty part
constexpr bool M = true;     // method part
constexpr bool none = false;

constexpr MainFolder mainFolders[] = {
    {100, "StatisticsTests", nullptr, none, M},
    {101, "WaterLevelCurves", "WaterLevelCurvesWithUncertainty", none, M},
    {102, "Overtopping\\SLV", nullptr, none, M},
    {103, "Overtopping\\TVO", "Overtopping\\TVOWithUncertainty", none, M},
    {106, "Piping\\Quellmark\\Tarnby", nullptr, none, M},
    {107, "DuneErosion\\Quellmark\\default", nullptr, none, none},
    {108, "Macrostability\\Quellmark\\Tarnby", nullptr, none, M},
    {109, "StructuresOvertopping\\Quellmark\\Tarnby", nullptr, none, M},
    {110, "StructuresNonclosure\\Quellmark\\Tarnby", nullptr, none, M},
    {111, "StructuresPiping\\Quellmark\\Tarnby", nullptr, none, M},
    {112, "StructuresStrucfail\\Quellmark\\Tarnby", nullptr, none, none},
    {113, "Qvariant\\TXT", nullptr, none, none},
    {114, "WaveHeights", nullptr, none, M},
    {115, "WavePeriods", nullptr, none, M},
    {116, "Macrostability\\Quellmark\\Orvel", nullptr, none, M},
    {200, "IntegrationTests\\MHW", nullptr, none, none},
    {201, "IntegrationTests\\OvertoppingSLV", nullptr, none, none},
    {202, "IntegrationTests\\OvertoppingTVO", nullptr, none, none},
    {203, "Detailtests\\Piping", nullptr, none, none},
    {205, "Detailtests\\MacroStability", nullptr, none, none},
    {206, "Detailtests\\StructuresOvertopping", nullptr, none, none},
    {207, "Detailtests\\StructuresPiping", nullptr, none, none},
    {208, "Detailtests\\StructuresClosingFailure", nullptr, none, none},
    {209, "Detailtests\\StructuralFailure", nullptr, none, none},
    {210, "IntegrationTests\\MHWBadStartValues", nullptr, none, none},
    {212, "Foreland\\Quellmark\\TVO", nullptr, none, M},
    {213, "Detailtests\\StructuresOvertopping\\Orvel", nullptr, none, none},
    {214, "Detailtests\\StructuresClosingFailure\\Orvel", nullptr, none, none},
    {215, "Detailtests\\StructuralFailure\\Orvel", nullptr, none, none},
    {301, "IntegrationTests\\StationsInterpolation", nullptr, none, none},
    {304, "DikeRing50\\Quellmark\\Tarnby\\FORM\\Method4", nullptr, none, none},
    {305, "Piping\\Quellmark\\Orvel", nullptr, none, M},
    {306, "Piping\\Quellmark\\MED", nullptr, none, M},
    {307, "StructuresOvertopping\\Quellmark\\Orvel", nullptr, none, M},
    {308, "PipingSensitivity\\BlanketCurves\\Quellmark\\Orvel", nullptr, none, M},
    {309, "PipingSensitivity\\SeepageLengthCurves\\Quellmark\\Orvel", nullptr, none, M},
    {310, "DikeRing50_2017\\FORM\\Method4", nullptr, none, none},
    {311, "StructuresNonclosure\\Quellmark\\Orvel", nullptr, none, M},
    {312, "StructuresStrucfail\\Quellmark\\Orvel", nullptr, none, M},
    {400, "StatisticsTests2017", nullptr, none, M},
    {401, "WaterLevelCurves2017", nullptr, U, M},
    {402, "WaveHeights2017", nullptr, U, M},
    {403, "WavePeakPeriods2017", nullptr, U, M},
    {404, "SpectralWavePeriods2017", nullptr, U, M},
    {405, "Qvariant2017", nullptr, U, none},
    {408, "Overtopping2017", nullptr, U, M},
    {421, "TeamCity\\WaterLevelCurves2017", nullptr, U, M},
    {422, "TeamCity\\WaveHeights2017", nullptr, U, M},
    {423, "TeamCity\\WavePeakPeriods2017", nullptr, U, M},
    {424, "TeamCity\\SpectralWavePeriods2017", nullptr, U, M},
    {425, "TeamCity\\Qvariant2017", nullptr, U, none},
    {427, "TeamCity\\Piping\\Quellmark\\Orvel", nullptr, none, M},
    {428, "TeamCity\\StructuresOvertopping\\Quellmark\\Orvel", nullptr, none, M},
    {429, "TeamCity\\StructuresNonclosureVertWand\\Quellmark\\Orvel", nullptr, none, M},
    {430, "TeamCity\\StructuresNonclosureLageDrem\\Quellmark\\Orvel", nullptr, none, M},
    {431, "TeamCity\\StructuresNonclosureVerdrKok\\Quellmark\\Orvel", nullptr, none, M},
    {432, "TeamCity\\StructuresStrucfailLageDrempelLin\\Quellmark\\Orvel", nullptr, none, M},
    {433, "TeamCity\\StructuresStrucfailLageDrempelKwad\\Quellmark\\Orvel", nullptr, none, M},
    {434, "TeamCity\\StructuresStrucfailVerdrKokLin\\Quellmark\\Orvel", nullptr, none, M},
    {435, "TeamCity\\StructuresStrucfailVerdrKokKwad\\Quellmark\\Orvel", nullptr, none, M},
    {444, "DikeRing50_full2017\\FORM\\Method4", nullptr, none, none},
    {446, "CalculationSchemes2017", nullptr, U, M},
    {447, "Foreland\\Quellmark\\Orvel", nullptr, none, M},
    {448, "StructuresOvertopping\\Quellmark\\All_Orvel2017", nullptr, none, M},
    {449, "StructuresNonclosure\\Quellmark\\All_Orvel2017", nullptr, none, M},
    {450, "StructuresStrucfail\\Quellmark\\All_Orvel2017", nullptr, none, M},
    {451, "Piping\\Quellmark\\All_Orvel2017", nullptr, none, M},
};

// The piece of an id of the 2017 series (every one gets the uncertainty and the method part). The
// water-level ids have their "FAST" references for runs with a row step.
const char* series2017Piece(int testId, bool withRowStep) {
  switch (testId) {
    case 417: return "HBNTests2017";
    case 418: return withRowStep ? "MHWTests2017FAST" : "MHWTests2017Dunes";
    case 419: return "TeamCity\\MHWTests2017";
    case 420: return "TeamCity\\HBNTests2017";
    case 426: return "DuneErosion2017";
    case 436: return "TeamCity\\DuneErosion2017";
    default: return withRowStep ? "MHWTests2017FAST" : "MHWTests2017";  // 409-416, 437-440, 442, 443, 445
  }
}

constexpr int noMethod = -99;  // the results' method or FORM start method: no submechanism
constexpr const char* noFolder = ".";
constexpr const char* noMethodFolder = "the calculation reported no probabilistic method";

// ---- Files ----

// The status of opening the file for reading on a free unit; the unit is closed again.
int openStatus(std::string_view path) {
  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  const int status = platform::openUnit(unit, path, platform::FileMode::Read);
  platform::closeUnit(unit);
  return status;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string referenceFileMissing(std::string_view reference) {
  return "File " + quoted(reference) + " does not exist.";
}

// Copies the file into the folder under its own name. A failure is one line on the console: the
// case's comparisons have been made, and a missing copy loses nothing of them.
void copyInto(std::string_view file, std::string_view folder) {
  const std::string name = platform::trimRight(file);
  const std::string target = platform::trimRight(folder) + "\\" + name;
  std::string error;
  if (!platform::copyFile(name, target, &error)) {
    framework::console_line("Could not copy " + quoted(name) + " to " + quoted(target) + ": " + error);
  }
}

// One row of a design table: the two compared values. With one header line (the kernel's table)
// value, probability, return period and beta, of which value and beta; otherwise (the report) six
// integers and the result and reliability.
int readDesignTableRow(int unit, int headerLines, double& first, double& second) {
  if (headerLines == 1) {
    double probability = 0.0, returnPeriod = 0.0;
    return testSupport::readListDirected(unit, first, probability, returnPeriod, second);
  }
  int section = 0, mechanism = 0, layer = 0, alternative = 0, x = 0, y = 0;
  return testSupport::readListDirected(unit, section, mechanism, layer, alternative, x, y, first, second);
}

} // namespace

bool isLogFileTestId(int testId) { return inRanges(logFileIds, testId); }
bool isDesignTableTestId(int testId) { return inRanges(designTableIds, testId); }
bool isRegionTestId(int testId) { return inRanges(regionIds, testId); }
bool isSeries2017TestId(int testId) { return inRanges(series2017Ids, testId); }

// Steps: (1) root and kind folder; (2) the test id's piece: regional ids "MHWTests", the 2017
// series its table, every other id the main table, an id in neither the fatal error; (3) the
// uncertainty part where the table asks for it; (4) the method part where it asks for it.
std::string testResultsFolder(bool reference, int testId, const calculation::calculationResults& results,
                              std::optional<int> rowStep) {
  std::string folder = platform::trimRight(integrationTestOptions().rootFolder) +
                       (reference ? "integrationTestResults\\" : "computationResults\\");
  bool uncertaintyPart = false;
  bool methodPart = false;
  if (isRegionTestId(testId)) {
    folder += "MHWTests";
    methodPart = true;
  } else if (isSeries2017TestId(testId)) {
    folder += series2017Piece(testId, rowStep.has_value());
    uncertaintyPart = methodPart = true;
  } else {
    const auto* row = std::find_if(std::begin(mainFolders), std::end(mainFolders),
                                   [testId](const MainFolder& f) { return f.testId == testId; });
    if (row == std::end(mainFolders)) {
      feedback::fatalErrorTxt("Number for region in this subroutine impossible");
      return folder;
    }
    folder += row->withUncertainty && results.uncertaintyChoice > 0 ? row->withUncertainty : row->piece;
    uncertaintyPart = row->uncertaintyPart;
    methodPart = row->methodPart;
  }
  if (uncertaintyPart) appendUncertaintyFolder(results.uncertaintyChoice, folder);
  if (methodPart) {
    const int method = results.probabilisticMethod;
    if (method == noMethod) return noFolder;
    // A method without a code of its own keeps this text: "M" and its id.
    std::string code = "M" + std::to_string(method);
    calculation::probabilisticMethodCode(method, code);
    folder += "\\" + platform::trimRight(code);
    if (method == 1 || method == 11) {
      if (results.formStartMethod == noMethod) return noFolder;
      folder += "\\Method" + std::to_string(results.formStartMethod);
    }
  }
  return folder;
}

void appendUncertaintyFolder(int uncertaintyChoice, std::string& folder) {
  static constexpr const char* pieces[] = {"\\NoneUncertainty", "\\AllUncertainty", "\\ModelUncertainty",
                                           "\\StatisticalUncertainty"};
  if (uncertaintyChoice < 0 || uncertaintyChoice > 3) {
    feedback::fatalErrorTxt("Unknown uncertainty choice");
    return;
  }
  folder = platform::trimRight(folder) + pieces[uncertaintyChoice];
}

int firstPathSeparator(std::string_view text) {
  const std::string trimmed = platform::trimRight(text);
  const std::size_t at = trimmed.find_first_of("\\/");
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// Steps: (1) no separator: nothing; (2) the levels after the first separator, each created when
// missing (a failure is a fatal error, and when it returns the next level is tried); (3) the whole
// path last.
void createFolder(std::string_view path) {
  const int first = firstPathSeparator(path);
  if (first == 0) return;
  const std::string whole = platform::trimRight(path);
  std::string rest = whole.substr(static_cast<std::size_t>(first));
  std::size_t end = static_cast<std::size_t>(first);
  for (;;) {
    const int next = firstPathSeparator(rest);
    if (next == 0) break;
    end += static_cast<std::size_t>(next);
    const std::string prefix = whole.substr(0, end - 1);
    if (!platform::folderExists(prefix) && !platform::createFolderWithinRun(prefix)) {
      feedback::fatalErrorTxt("Could not open create folder" + prefix);
    }
    rest = rest.substr(static_cast<std::size_t>(next));
  }
  if (platform::folderExists(whole)) return;
  if (!platform::createFolderWithinRun(whole)) feedback::fatalErrorTxt("Could not open create folder" + whole);
}

std::string directionalSamplingFolder(int testId, int iterations, double varCoefficient, bool withQvariant) {
  std::string folder = ".\\computationResults\\";
  const char* piece = nullptr;
  switch (testId) {
    case 401: piece = "WaterLevelCurves2017"; break;
    case 402: piece = "WaveHeights2017"; break;
    case 408: piece = "Overtopping2017"; break;
    case 405: piece = withQvariant ? "Qvariant2017" : nullptr; break;
    default: break;
  }
  if (piece) folder += std::string(piece) + "\\DS_" + std::to_string(iterations) + "_" + oneDecimal(varCoefficient);
  return folder;
}

// Steps: (1) the log must exist; (2) the reference folder ("." fails); (3) the reference must
// exist; (4) the files compared, the lines of the ignore list left out.
void compareLogFile(int testId, const calculation::calculationResults& results) {
  const std::string log = platform::trimRight(reports::getOutputFileName());
  if (openStatus(log) != platform::ioOk) {
    framework::assert_true(false, "Could not open the log file - " + log);
    return;
  }
  const std::string folder = testResultsFolder(true, testId, results);
  if (folder == noFolder) {
    framework::assert_true(false, noMethodFolder);
    return;
  }
  const std::string reference = folder + "\\" + log;
  if (const int status = openStatus(reference); status != platform::ioOk) {
    framework::assert_equal_integer(status, platform::ioOk, referenceFileMissing(reference));
    return;
  }
  framework::assert_files_comparable(log, reference,
                                     "The file " + quoted(log) + " differs with the same file computed before.",
                                     integrationTestOptions().ignoreList);
}

// Steps: (1) the reference folder ("." fails); (2) the computed file must exist; (3) the reference
// must exist; (4) the header lines skipped in both; (5) row by row, both compared values of each
// row, until either file has no further row.
void compareDesignTable(int testId, const calculation::calculationResults& results, int headerLines,
                        std::string_view fileName, std::optional<int> rowStep) {
  const std::string folder = testResultsFolder(true, testId, results, rowStep);
  if (folder == noFolder) {
    framework::assert_true(false, noMethodFolder);
    return;
  }
  const std::string name = platform::trimRight(fileName);
  int computedUnit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(computedUnit);
  if (platform::openUnit(computedUnit, name, platform::FileMode::Read) != platform::ioOk) {
    framework::assert_true(false, "Could not open report file - " + name);
    return;
  }
  const std::string reference = folder + "\\" + name;
  int referenceUnit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(referenceUnit);
  if (const int status = platform::openUnit(referenceUnit, reference, platform::FileMode::Read);
      status != platform::ioOk) {
    framework::assert_equal_integer(status, platform::ioOk, referenceFileMissing(reference));
    platform::closeUnit(computedUnit);
    return;
  }
  if (headerLines >= 1) {
    testSupport::skipLines(computedUnit, headerLines);
    testSupport::skipLines(referenceUnit, headerLines);
  }
  const std::string valuesDiffer =
      "Values in design table differ with original values in the file " + quoted(reference) + ".";
  const std::string betasDiffer =
      "Beta values in design table differ to much with original beta values in the file " + quoted(reference) + ".";
  constexpr double tolerance = 0.001;
  for (;;) {
    double value = 0.0, beta = 0.0, referenceValue = 0.0, referenceBeta = 0.0;
    const int computedStatus = readDesignTableRow(computedUnit, headerLines, value, beta);
    const int referenceStatus = readDesignTableRow(referenceUnit, headerLines, referenceValue, referenceBeta);
    framework::assert_equal_integer(computedStatus, referenceStatus, "files of different sizes");
    if (computedStatus != platform::ioOk || referenceStatus != platform::ioOk) {
      // Both unreadable at the same row is no agreement: the rows after it were never compared.
      if (computedStatus == referenceStatus && computedStatus != platform::ioEndOfFile) {
        framework::assert_true(false, "Could not read a row of the design tables " + quoted(reference) + ".");
      }
      break;
    }
    framework::assert_in_range_double(value, referenceValue - tolerance, referenceValue + tolerance, valuesDiffer);
    framework::assert_in_range_double(beta, referenceBeta - tolerance, referenceBeta + tolerance, betasDiffer);
  }
  platform::closeUnit(computedUnit);
  platform::closeUnit(referenceUnit);
}

void copyLogFile(int testId, const calculation::calculationResults& results) {
  const std::string folder = testResultsFolder(false, testId, results);
  if (folder == noFolder) return;
  createFolder(folder);
  copyInto(reports::getOutputFileName(), folder);
  copyInto(reports::getInputFileName(), folder);
}

void copyDesignTable(int testId, const calculation::calculationResults& results, std::string_view fileName,
                     std::optional<int> rowStep) {
  const std::string folder = testResultsFolder(false, testId, results, rowStep);
  if (folder == noFolder) return;
  createFolder(folder);
  copyInto(fileName, folder);
}

void copyDsResults(int testId, std::string_view fileName, int iterations, double varCoefficient) {
  const std::string folder = directionalSamplingFolder(testId, iterations, varCoefficient, false);
  createFolder(folder);
  copyInto(fileName, folder);
}

void copyDsResultsAndLog(int testId, int iterations, double varCoefficient) {
  const std::string folder = directionalSamplingFolder(testId, iterations, varCoefficient, true);
  createFolder(folder);
  copyInto(reports::getOutputFileName(), folder);
  copyInto(reports::getInputFileName(), folder);
}

} // namespace suites_integration
