#include "calculation/calculationDriver.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "calculation/designMethodRun.h"
#include "calculation/pluginLoading.h"
#include "calculation/preparatoryComputation.h"
#include "feedback/feedback.h"
#include "io/calculationRecord.h"
#include "io/databaseBinding.h"
#include "io/inputPreparation.h"
#include "io/releaseInputData.h"
#include "platform/clocks.h"
#include "platform/dynamicLibrary.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "reports/computationLog.h"
#include "reports/inputDataReport.h"
#include "utilities/executableInfo.h"

namespace calculation {

namespace {

// Module state: the native input/output library, loaded at the start of every calculation and
// never released, so that it stays loaded while the database routines look up their exports.
struct driverState {
  platform::LibraryHandle nativeIoLibrary = nullptr;
};
driverState state;

// The texts of the mechanism-2 rule.
constexpr std::string_view mechanismTwoWaterLevel = "Water level OS11";
constexpr std::string_view mechanismTwoPredictionError = "Prediction error wl OK";

// Seconds between two counts of the system clock.
double secondsBetween(std::int64_t start, std::int64_t end, std::int64_t rate) {
  return static_cast<double>(end - start) / static_cast<double>(rate);
}

// "<label>" F12.6 " seconds", as a progress report at the basic level.
void reportSeconds(std::string_view label, double seconds) {
  feedback::progressReportTxt(feedback::verboseBasic,
                              std::string(label) + platform::formatF(seconds, 12, 6) + " seconds");
}

// Steps 9 and 10: the running program's name and version, and the time the reading took.
void reportExecutableAndReading(double readingSeconds) {
  std::string name;
  utilities::getFileNameModule(0, name);
  platform::Array<int> version(4, 0);
  const std::string versionText = utilities::getFileVersion(name, version);
  feedback::progressReportTxt(feedback::verboseBasic, "Executable name    : " + platform::trimRight(name));
  feedback::progressReportTxt(feedback::verboseBasic, "Executable version : " + versionText);
  reportSeconds("Reading database in: ", readingSeconds);
}

// Step 14: the computation log, the design-table file name and the input report.
void openReports(io::allData& data, std::string* designTableFile, const io::calculationSettings& settings) {
  if (feedback::allow_log()) {
    const std::string base = reportBaseName(data.section.name);
    reports::setOutputFileName(base + "-output.txt");
    reports::writeOutputFileHeader();
    formDesignTableFileName(data, designTableFile, settings);
    const std::string input = base + "-input.txt";
    reports::setInputFileName(input);
    reports::writeInputReport(input, data);
    return;
  }
  std::string input;
  io::getTempFile(input);
  reports::writeInputReport(input, data);
  feedback::progressReportTxt(feedback::verboseDetailed, "Input for Quellmark File: " + input);
  std::string output;
  io::getTempFile(output);
  reports::setOutputFileName(output);
  reports::writeOutputFileHeader();
  data.designTableFileName.clear();  // no design-table file is written
}

} // namespace

std::string reportBaseName(std::string_view sectionName) {
  std::string base = platform::trimRight(sectionName);
  if (base.empty() || base == "." || base == "..") return "Report";
  for (char& c : base) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F) c = '_';
  }
  // A file name holds at most 255 bytes: the longest suffix, "-output.txt", must fit behind the
  // base, which keeps whole characters.
  constexpr std::size_t longestBase = 255 - std::string_view("-output.txt").size();
  if (base.size() > longestBase) {
    std::size_t n = longestBase;
    while (n > 0 && (static_cast<unsigned char>(base[n]) & 0xC0) == 0x80) --n;
    base.resize(n);
  }
  return base;
}

void formDesignTableFileName(io::allData& data, std::string* designTableFile,
                             const io::calculationSettings& settings) {
  if (designTableFile == nullptr) {
    data.designTableFileName =
        platform::trimRight(settings.outputFileName).empty() ? "designTable.txt" : settings.outputFileName;
    return;
  }
  std::string name = *designTableFile;
  // The suffix goes before the file's extension: a dot in a folder of the path ("./table",
  // "out.v2/table") is not one, and putting the suffix there would move the table elsewhere.
  const std::size_t separator = name.find_last_of("/\\");
  const std::size_t fileStart = separator == std::string::npos ? 0 : separator + 1;
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot >= fileStart) {
    // An unknown scheme has no suffix: the name stays as given.
    name = name.substr(0, dot) + calculationSchemeSuffix(data.calculationScheme) + name.substr(dot);
  }
  data.designTableFileName = name;
  *designTableFile = name;
}

void applyMechanismTwoRule(io::allData& data) {
  if (data.configuredMechanismId != 2) return;
  const int model = data.nrSubmechanisms >= 1 && data.submechanisms.size() >= 1 ? data.submechanisms(1).model : 0;
  const bool named = model >= 1 && model <= data.nrLoadVariables && model <= data.loadVariables.size() &&
                     data.loadVariables(model).id != 0;
  if (!named) {
    feedback::warningMessageInt(
        "Mechanism 2: the model of its first submechanism names no load variable; its time scale is not used:", model);
    return;
  }
  const io::variable& modelVariable = data.loadVariables(model);
  data.referencePeriodText = platform::cutTo(modelVariable.timeScale, 255);
  if (platform::trimRight(modelVariable.name) != mechanismTwoWaterLevel) return;
  for (io::variable& load : data.loadVariables) {
    if (platform::trimRight(load.name) == mechanismTwoPredictionError) load.isStochast = false;
  }
}

void performCalculation(bool logFlag, std::string* designTableFile, calculationResults* results,
                        const io::calculationSettings& settings) {
  io::allData data;
  std::string reason;  // a library that cannot be loaded is reported where it is used
  state.nativeIoLibrary = platform::loadLibrary(io::databaseLibraryName, &reason);
  io::setCalculationRecordPointer(&data);
  data.sectionId = settings.sectionId;
  data.mechanismId = settings.mechanismId;
  data.layerId = settings.layerId;
  data.alternativeId = settings.alternativeId;
  data.language = settings.language;
  io::openDatabasesAndLog(data, logFlag, settings);

  std::int64_t start = 0, rate = 1, read = 0;
  platform::systemClock(start, rate);
  io::readAndPrepareInputData(data);
  platform::systemClock(read, rate);
  reportExecutableAndReading(secondsBetween(start, read, rate));

  applyMechanismTwoRule(data);
  loadSubmechanismDlls(data);
  // A thread count below one would leave the parallel loops without a thread.
  data.availableCores = std::max(1, settings.availableCores);
  openReports(data, designTableFile, settings);

  if (data.inputRefused) {
    // The fatal error that refused the input returned (the tests' expected-fatal-error mode):
    // nothing is computed from it and nothing is written, as when it ends the program.
    data.beta = std::numeric_limits<double>::quiet_NaN();
    feedback::warningMessageTxt("No result of the calculation: no design point is written");
  } else {
    calculatePreparatory(data, settings.sectionId, settings.mechanismId, settings.layerId, settings.alternativeId);
    runDesignMethod(data, settings);
  }

  if (results != nullptr) {
    results->designValue = data.designValue;
    results->beta = data.beta;
    results->probabilisticMethod = data.calculationMethod;
    results->formStartMethod = data.calculationStartMethod;
    results->uncertaintyChoice = data.uncertaintyOption;
  }
  std::int64_t end = 0;
  platform::systemClock(end, rate);
  const double elapsed = secondsBetween(start, end, rate);
  reportSeconds("Elapsed time: ", elapsed);
  reports::writeElapsedTime(elapsed);
  reports::reportOutputFileName();

  io::deallocateAllData(data);
  // The record dies with this call: nothing may reach it through the pointer afterwards.
  io::setCalculationRecordPointer(nullptr);
  feedback::feedbackClose();
}

std::string calculationSchemeSuffix(int scheme) {
  switch (scheme) {
  case 1: return "_FBC";
  case 2: return "_APT";
  case 3: return "_NTI";
  default:
    feedback::fatalErrorTxt("Unknown calculation scheme: " + std::to_string(scheme));
    return "";
  }
}

void probabilisticMethodCode(int method, std::string& code) {
  switch (method) {
  case 1: code = "FORM "; return;
  case 3: code = "CRMC "; return;
  case 4: code = "DIRS "; return;
  case 5: code = "NINT "; return;
  case 6: code = "IMPS "; return;
  case 11: code = "FDIR "; return;
  case 12: code = "DSFI "; return;
  default: return;  // no code: the caller's text stays
  }
}

} // namespace calculation
