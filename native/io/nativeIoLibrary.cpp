// The exports of the native input/output library "Quellmark.IO.Native.dll". Each is a thin
// wrapper: it converts its arguments, runs the work under the library's lock (runExport) and
// hands back the status and the last-error text. The contract is in nativeIoLibrary.h.

#include "native/io/nativeIoLibrary.h"

#include "native/io/designPointTrace.h"
#include "native/io/inputReader.h"
#include "native/io/inputTables.h"
#include "native/io/libraryState.h"
#include "native/io/textArguments.h"

#include "platform/paths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#define NATIVEIO_EXPORT extern "C" __attribute__((visibility("default")))

using namespace nativeIo;

namespace {

// The value an integer argument points to; 0 for a null address.
std::int32_t valueOf(const nativeIoInt* value) { return value ? *value : 0; }

// A new, empty file in the system's folder for temporary files, and its name.
Outcome createTemporaryFile(std::string& name) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return failure(NATIVEIO_STATUS_DATABASE_ERROR, "no folder for temporary files: " + error.message());
  std::string pattern = (folder / "quellmarkXXXXXX").string();
  const int descriptor = ::mkstemp(pattern.data());
  if (descriptor < 0) return failure(NATIVEIO_STATUS_DATABASE_ERROR, "cannot create a temporary file in " + folder.string());
  ::close(descriptor);
  name = pattern;
  return success();
}

// The names of the files that do not exist, joined by ", "; empty when all exist.
std::string missingFiles(const ReadRequest& request) {
  std::string missing;
  for (int i = 0; i < 3; ++i) {
    if (request.files[i].empty() || !platform::fileExists(request.files[i])) {
      missing += (missing.empty() ? "" : ", ") + (request.names[i].empty() ? std::string("(no name)") : request.names[i]);
    }
  }
  return missing;
}

} // namespace

NATIVEIO_EXPORT void nativeIoReadAllData(const char* projectDatabase, const char* configurationDatabase,
                                         const char* hydraulicDatabase, const char* language,
                                         const nativeIoInt* sectionId, const nativeIoInt* mechanismId,
                                         const nativeIoInt* alternativeId, const nativeIoInt* layerId,
                                         nativeIoInt* status, nativeIoLength projectLength,
                                         nativeIoLength configurationLength, nativeIoLength hydraulicLength,
                                         nativeIoLength languageLength) {
  (void)language;  // the library's texts are English
  (void)languageLength;
  runExport("_ReadAllData", status, [&](LibraryState& state) {
    clearInputTables(state.input);
    ReadRequest request;
    const char* texts[3] = {projectDatabase, configurationDatabase, hydraulicDatabase};
    const nativeIoLength lengths[3] = {projectLength, configurationLength, hydraulicLength};
    for (int i = 0; i < 3; ++i) {
      request.names[i] = receivedText(texts[i], lengths[i]);
      request.files[i] = receivedPath(texts[i], lengths[i]);
    }
    request.sectionId = valueOf(sectionId);
    request.mechanismId = valueOf(mechanismId);
    request.alternativeId = valueOf(alternativeId);
    request.layerId = valueOf(layerId);
    const std::string missing = missingFiles(request);
    if (!missing.empty()) return failure(NATIVEIO_STATUS_MISSING_FILE, "database file does not exist: " + missing);
    return readInput(request, state.input);
  });
}

NATIVEIO_EXPORT void nativeIoGetCount(const nativeIoInt* table, nativeIoInt* count, nativeIoInt* status) {
  runExport("_GetCount", status, [&](LibraryState& state) {
    std::int32_t n = 0;
    Outcome outcome = countRecords(state.input, valueOf(table), n);
    if (count != nullptr) *count = n;
    return outcome;
  });
}

NATIVEIO_EXPORT void nativeIoGetData(const nativeIoInt* table, const nativeIoInt* index, void** record,
                                     nativeIoInt* status) {
  runExport("_GetData", status, [&](LibraryState& state) {
    if (record == nullptr) return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "no address for the record");
    void* copy = nullptr;
    Outcome outcome = copyRecord(state.input, valueOf(table), valueOf(index), copy);
    *record = copy;
    return outcome;
  });
}

NATIVEIO_EXPORT void nativeIoFreeData(void** record) {
  runExport("_FreeData", nullptr, [&](LibraryState&) {
    if (record != nullptr) {
      std::free(*record);
      *record = nullptr;
    }
    return success();
  });
}

NATIVEIO_EXPORT void nativeIoGetLastErrorMessage(char* text, nativeIoLength length) {
  LibraryState& state = libraryState();
  std::lock_guard<std::mutex> guard(state.lock);
  returnNulTerminated(state.lastError, text, length);
}

NATIVEIO_EXPORT void nativeIoCreateTempFile(char* text, nativeIoLength length) {
  runExport("_CreateTempFile", nullptr, [&](LibraryState&) {
    returnPadded("", text, length);
    std::string name;
    Outcome outcome = createTemporaryFile(name);
    if (!outcome.ok()) return outcome;
    if (name.size() > static_cast<std::size_t>(std::max<nativeIoLength>(length, 0))) {
      std::filesystem::remove(name);
      return failure(NATIVEIO_STATUS_BAD_ARGUMENT,
                     "the name " + name + " does not fit in " + std::to_string(length) + " characters");
    }
    returnPadded(name, text, length);
    return success();
  });
}

NATIVEIO_EXPORT void nativeIoLogDesignPoint(const nativeIoInt* calculationNumber, const nativeIoInt* stageCode,
                                            const nativeIoInt* subMechanismId, const nativeIoInt* windDirection,
                                            const nativeIoInt* closingSituation, const nativeIoReal* beta,
                                            const nativeIoReal* alphas, const nativeIoReal* xValues,
                                            const nativeIoInt* count) {
  if (!traceActive()) return;
  const int n = count ? *count : 0;
  traceLine("LogDesignPoint " + traceInteger(calculationNumber) + " " + traceInteger(stageCode) + " " +
            traceInteger(subMechanismId) + " " + traceInteger(windDirection) + " " +
            traceInteger(closingSituation) + " " + traceReal(beta) + " " + traceInteger(count) +
            traceReals(alphas, n) + traceReals(xValues, n));
}

NATIVEIO_EXPORT void nativeIoLogZEvaluation(const nativeIoInt* subMechanismId, const nativeIoReal* z,
                                            const nativeIoReal* xValues, const nativeIoReal* waterLevel,
                                            const nativeIoReal* waveHeight, const nativeIoReal* wavePeriod,
                                            const nativeIoReal* waveDirection, const nativeIoReal* load,
                                            const nativeIoReal* reductionFactor, const nativeIoInt* count) {
  if (!traceActive()) return;
  traceLine("LogZEvaluation " + traceInteger(subMechanismId) + " " + traceReal(z) + " " + traceReal(waterLevel) +
            " " + traceReal(waveHeight) + " " + traceReal(wavePeriod) + " " + traceReal(waveDirection) + " " +
            traceReal(load) + " " + traceReal(reductionFactor) + " " + traceInteger(count) +
            traceReals(xValues, count ? *count : 0));
}

NATIVEIO_EXPORT void nativeIoLogValue(const nativeIoInt* variableId, const nativeIoReal* value) {
  if (!traceActive()) return;
  traceLine("LogValue " + traceInteger(variableId) + " " + traceReal(value));
}
