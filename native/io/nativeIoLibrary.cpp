// The exports of the native input/output library "Quellmark.IO.Native.dll". Each is a thin
// wrapper: it converts its arguments, runs the work under the library's lock (runExport) and
// hands back the status and the last-error text. The contract is in nativeIoLibrary.h.

#include "native/io/nativeIoLibrary.h"

#include "native/io/databaseOperations.h"
#include "native/io/designPointTrace.h"
#include "native/io/fileAccess.h"
#include "native/io/inputReader.h"
#include "native/io/inputTables.h"
#include "native/io/integrityCheck.h"
#include "native/io/libraryState.h"
#include "native/io/resultWriter.h"
#include "native/io/textArguments.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

// Carries the calls of the C interface to the code that does the work. Apart from the logging
// exports and _GetLastErrorMessage, an export hands a lambda to runExport or
// runExportWithoutStatus, which takes the lock, runs it at once and records its Outcome. Arguments
// are converted inside the lambda, so that an exception there also becomes a failure instead of
// reaching the caller. _GetCount and _GetData answer from the tables that the last _ReadAllData
// left in the shared state, while the writing exports share its write session, which carries an
// open transaction from one call to the next.
#define NATIVEIO_EXPORT extern "C" __attribute__((visibility("default")))

using namespace nativeIo;

namespace {

// The value an integer argument points to; 0 for a null address.
std::int32_t valueOf(const nativeIoInt* value) { return value ? *value : 0; }

// A new, empty file in the system's folder for temporary files, and its name.
Outcome createTemporaryFile(std::string& name) {
  // The error_code overload reports a missing folder as a value, which gives the caller this text;
  // the throwing one would end in outcomeOf as an "internal failure".
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return failure(NATIVEIO_STATUS_DATABASE_ERROR, "no folder for temporary files: " + error.message());
  // mkstemp overwrites the six X's in place, so the pattern must be a writable string that ends in
  // them: "/tmp/quellmarkXXXXXX" may become "/tmp/quellmarkab12Cd". It creates the file in the
  // same step and fails rather than take an existing one, so the name cannot collide with another
  // process's file.
  std::string pattern = (folder / "quellmarkXXXXXX").string();
  const int descriptor = ::mkstemp(pattern.data());
  if (descriptor < 0) return failure(NATIVEIO_STATUS_DATABASE_ERROR, "cannot create a temporary file in " + folder.string());
  ::close(descriptor);
  // Set only once the file exists; after a failure the caller's name is as it was.
  name = pattern;
  return success();
}

// The three files of a calculation and its selection, as the caller named them.
ReadRequest requestOf(const char* const texts[3], const nativeIoLength lengths[3], const nativeIoInt* sectionId,
                      const nativeIoInt* mechanismId, const nativeIoInt* alternativeId, const nativeIoInt* layerId) {
  ReadRequest request;
  // The order is fixed by the callers' arrays: project, configuration, hydraulic. Both entries
  // come from the same text, names as the caller wrote it without its padding, files as the path
  // to open.
  for (int i = 0; i < 3; ++i) {
    request.names[i] = receivedText(texts[i], lengths[i]);
    request.files[i] = receivedPath(texts[i], lengths[i]);
  }
  // A null address gives 0 here, and a section of 0 selects a combination over stored results, not
  // an error.
  request.sectionId = valueOf(sectionId);
  request.mechanismId = valueOf(mechanismId);
  request.alternativeId = valueOf(alternativeId);
  request.layerId = valueOf(layerId);
  return request;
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
    // Cleared before the files are even looked for, so that a read refused for a missing file does
    // not leave the previous calculation's records for _GetCount and _GetData to deliver.
    clearInputTables(state.input);
    const char* const texts[3] = {projectDatabase, configurationDatabase, hydraulicDatabase};
    const nativeIoLength lengths[3] = {projectLength, configurationLength, hydraulicLength};
    const ReadRequest request = requestOf(texts, lengths, sectionId, mechanismId, alternativeId, layerId);
    // The existence check comes first and its failure is returned as it is, so readInput runs only
    // when the three files are there and a missing one keeps its own status.
    const Outcome outcome = requireInputFiles(request);
    return outcome.ok() ? readInput(request, state.input) : outcome;
  });
}

NATIVEIO_EXPORT void nativeIoGetCount(const nativeIoInt* table, nativeIoInt* count, nativeIoInt* status) {
  runExport("_GetCount", status, [&](LibraryState& state) {
    // Starts at 0 and is handed over whatever the outcome, so a caller that overlooks a failed
    // status still finds a defined count.
    std::int32_t n = 0;
    Outcome outcome = countRecords(state.input, valueOf(table), n);
    if (count != nullptr) *count = n;
    return outcome;
  });
}

NATIVEIO_EXPORT void nativeIoGetData(const nativeIoInt* table, const nativeIoInt* index, void** record,
                                     nativeIoInt* status) {
  runExport("_GetData", status, [&](LibraryState& state) {
    // Refused before the copy is made: without an address to hand it to, nobody could free the
    // copy.
    if (record == nullptr) return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "no address for the record");
    // Stays null unless copyRecord sets it. What *record held before is overwritten, not freed, so
    // a caller that reuses its pointer has to call _FreeData first.
    void* copy = nullptr;
    Outcome outcome = copyRecord(state.input, valueOf(table), valueOf(index), copy);
    *record = copy;
    return outcome;
  });
}

// Releases with std::free, so copyRecord must allocate its copies with malloc or its relatives.
// The null written back makes a second call with the same pointer harmless. Like other locked
// calls it records its outcome, so a caller that wants the text of an earlier failure must fetch
// it before freeing.
NATIVEIO_EXPORT void nativeIoFreeData(void** record) {
  runExportWithoutStatus("_FreeData", [&](LibraryState&) {
    if (record != nullptr) {
      std::free(*record);
      *record = nullptr;
    }
    return success();
  });
}

// This must not go through runExport, which would record a success of its own and replace the very
// text being asked for.
NATIVEIO_EXPORT void nativeIoGetLastErrorMessage(char* text, nativeIoLength length) {
  // The calling thread's own text: no lock, so it never waits for another thread's call.
  returnNulTerminated(lastError(), text, length);
}

NATIVEIO_EXPORT void nativeIoCreateTempFile(char* text, nativeIoLength length) {
  runExportWithoutStatus("_CreateTempFile", [&](LibraryState&) {
    // Blanked first, so that each failure below, an exception included, leaves a blank name.
    returnPadded("", text, length);
    std::string name;
    Outcome outcome = createTemporaryFile(name);
    if (!outcome.ok()) return outcome;
    // A negative length counts as 0; cast directly, -1 would become a huge unsigned number and any
    // name would seem to fit. No room for a NUL is needed: a name of 20 characters fits a length
    // of 20 and is refused at 19, since a cut name would point at another file.
    if (name.size() > static_cast<std::size_t>(std::max<nativeIoLength>(length, 0))) {
      // The caller never learns this name, so the empty file would stay behind for good. Should
      // the removal throw, outcomeOf turns that into a failure too.
      std::filesystem::remove(name);
      return failure(NATIVEIO_STATUS_BAD_ARGUMENT,
                     "the name " + name + " does not fit in " + std::to_string(length) + " characters");
    }
    returnPadded(name, text, length);
    return success();
  });
}

NATIVEIO_EXPORT void nativeIoWriteData(const char* database, const nativeIoInt* table, const nativeIoReal* value1,
                                       const nativeIoReal* value2, const nativeIoInt* k1, const nativeIoInt* k2,
                                       const nativeIoInt* k3, const nativeIoInt* k4, const nativeIoInt* k5,
                                       const nativeIoInt* k6, const nativeIoInt* k7, const nativeIoInt* k8,
                                       const nativeIoInt* k9, const nativeIoInt* k10, const nativeIoInt* k11,
                                       const nativeIoInt* k12, const nativeIoInt* k13, nativeIoInt* newId,
                                       const nativeIoInt* mode, nativeIoInt* status, nativeIoLength databaseLength) {
  runExport("_WriteData", status, [&](LibraryState& state) {
    WriteRequest request;
    request.file = receivedFile(database, databaseLength);
    request.table = valueOf(table);
    request.value1 = value1 ? *value1 : 0.0;
    request.value2 = value2 ? *value2 : 0.0;
    // The array counts from 0 and the interface from 1: the k5 of a result table is
    // request.keys[4]. A null key becomes 0, which can have a meaning of its own, as k1 of table
    // 33 does (a new result).
    const nativeIoInt* keys[13] = {k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13};
    for (int k = 0; k < 13; ++k) request.keys[static_cast<std::size_t>(k)] = valueOf(keys[k]);
    // valueOf would be wrong here: its 0 for a null address is NATIVEIO_WRITE_REPLACE, which
    // deletes stored rows. A missing mode therefore has to be named as an insert.
    request.mode = mode ? *mode : NATIVEIO_WRITE_INSERT;
    std::int32_t id = 0;
    // closingCriteria lives in the library's state because a closing criterion takes two calls:
    // the replacing one leaves there what the inserting one needs. The id goes out after a failure
    // as well, so it starts at 0.
    const Outcome outcome = writeResult(state.writes, state.closingCriteria, request, id);
    if (newId != nullptr) *newId = id;
    return outcome;
  });
}

// The transaction belongs to the process, not to the calling thread: the lock is released between
// calls, so what another thread writes before the outermost end joins the same session and a
// failure there fails it as well.
NATIVEIO_EXPORT void nativeIoBeginTransaction(nativeIoInt* status) {
  runExport("_BeginTransaction", status, [&](LibraryState& state) { return beginTransaction(state.writes); });
}

NATIVEIO_EXPORT void nativeIoEndTransaction(nativeIoInt* status) {
  runExport("_EndTransaction", status, [&](LibraryState& state) { return endTransaction(state.writes); });
}

NATIVEIO_EXPORT void nativeIoUpdateData(const char* database, const char* statement, nativeIoInt* status,
                                        nativeIoLength databaseLength, nativeIoLength statementLength) {
  runExport("_UpdateData", status, [&](LibraryState& state) {
    return updateData(state.writes, receivedFile(database, databaseLength), receivedText(statement, statementLength));
  });
}

NATIVEIO_EXPORT void nativeIoSelectData(const char* database, const char* query, char** answer,
                                        nativeIoInt* status, nativeIoLength databaseLength,
                                        nativeIoLength queryLength) {
  runExport("_SelectData", status, [&](LibraryState& state) {
    // The answer stays the library's until the thread's next call: blank-padded, a NUL after it;
    // blank after a failure. Each thread has its own, so that a call on another thread cannot
    // change the text a caller is still reading.
    thread_local std::array<char, NATIVEIO_ANSWER_LENGTH + 1> threadAnswer{};
    // Filled by selectData, but passed on only after a success, so that a partly built answer
    // cannot reach the caller.
    std::string text;
    const Outcome outcome =
        selectData(state.writes, receivedFile(database, databaseLength), receivedText(query, queryLength), text);
    // Fills the first 255 characters, and the line after it puts the NUL in the 256th: an answer
    // of 42 is two digits, 253 blanks and a NUL. The caller must not free the text, nor use it
    // once the thread that asked has ended.
    returnPadded(outcome.ok() ? text : std::string(), threadAnswer.data(), NATIVEIO_ANSWER_LENGTH);
    threadAnswer[NATIVEIO_ANSWER_LENGTH] = '\0';
    if (answer != nullptr) *answer = threadAnswer.data();
    return outcome;
  });
}

NATIVEIO_EXPORT void nativeIoCopyTable(const char* sourceDatabase, const char* targetDatabase, const char* table,
                                       nativeIoInt* status, nativeIoLength sourceLength, nativeIoLength targetLength,
                                       nativeIoLength tableLength) {
  runExport("_CopyTable", status, [&](LibraryState& state) {
    return copyTable(state.writes, receivedFile(sourceDatabase, sourceLength), receivedFile(targetDatabase, targetLength),
                     receivedText(table, tableLength));
  });
}

NATIVEIO_EXPORT void nativeIoDumpTableData(const char* database, const char* table, const char* outputFile,
                                           const char* option, nativeIoInt* status, nativeIoLength databaseLength,
                                           nativeIoLength tableLength, nativeIoLength outputLength,
                                           nativeIoLength optionLength) {
  // Although a dump changes no database, it needs the write session: inside a transaction it has
  // to show the rows not yet committed, and it must recognise an output name that is one of the
  // transaction's files.
  runExport("_DumpTableData", status, [&](LibraryState& state) {
    return dumpTable(state.writes, receivedFile(database, databaseLength), receivedText(table, tableLength),
                     receivedFile(outputFile, outputLength), receivedText(option, optionLength));
  });
}

NATIVEIO_EXPORT void nativeIoCheckData(const char* projectDatabase, const char* configurationDatabase,
                                       const char* hydraulicDatabase, const char* reportFile,
                                       const nativeIoInt* sectionId, const nativeIoInt* mechanismId,
                                       const nativeIoInt* alternativeId, const nativeIoInt* layerId,
                                       nativeIoInt* status, nativeIoLength projectLength,
                                       nativeIoLength configurationLength, nativeIoLength hydraulicLength,
                                       nativeIoLength reportLength) {
  // Declared outside the lambda because the count is needed after runExport has returned. With 3
  // warnings runExport first sets the status to 0 and the last line raises it to 3, while the
  // last-error text stays "No errors"; a failure such as -1 is not 0 and is left alone. With a
  // null status the count is found only in the report.
  std::int32_t warnings = 0;
  runExport("_CheckData", status, [&](LibraryState&) {
    const char* const texts[3] = {projectDatabase, configurationDatabase, hydraulicDatabase};
    const nativeIoLength lengths[3] = {projectLength, configurationLength, hydraulicLength};
    const DatabaseFile report = receivedFile(reportFile, reportLength);
    return checkIntegrity(requestOf(texts, lengths, sectionId, mechanismId, alternativeId, layerId), report.path,
                          report.name, warnings);
  });
  // A report with warnings is a success whose status counts them.
  if (status != nullptr && *status == NATIVEIO_STATUS_OK) *status = warnings;
}

NATIVEIO_EXPORT void nativeIoCreateProjectDatabaseFromSql(const char* database, const char* script,
                                                          nativeIoInt* status, nativeIoLength databaseLength,
                                                          nativeIoLength scriptLength) {
  // Both texts are file names here: the script is the path of an SQL file, not SQL text as the
  // statement of _UpdateData is.
  runExport("_CreateProjectDatabaseFromSql", status, [&](LibraryState& state) {
    return createProjectDatabase(state.writes, receivedFile(database, databaseLength), receivedFile(script, scriptLength));
  });
}

NATIVEIO_EXPORT void nativeIoInitConnections(const char* projectDatabase, const char* configurationDatabase,
                                             const char* hydraulicDatabase, nativeIoInt* status,
                                             nativeIoLength projectLength, nativeIoLength configurationLength,
                                             nativeIoLength hydraulicLength) {
  runExport("_InitConnections", status, [&](LibraryState&) {
    const char* const texts[3] = {projectDatabase, configurationDatabase, hydraulicDatabase};
    const nativeIoLength lengths[3] = {projectLength, configurationLength, hydraulicLength};
    // There is no selection to check, so the four null addresses become zeros in the request.
    return checkConnections(requestOf(texts, lengths, nullptr, nullptr, nullptr, nullptr));
  });
}

NATIVEIO_EXPORT void nativeIoRunProject(const char* projectName, nativeIoLogical* success, nativeIoLength nameLength) {
  // Inside the lambda the parameter hides the function success(), so the plain name means the
  // caller's logical. Having no status, this failure shows in that logical and the last-error
  // text, and does not fail an open transaction.
  runExportWithoutStatus("_RunProject", [&](LibraryState&) {
    if (success != nullptr) *success = 0;
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "this system stores no named projects; \"" +
                                                     receivedText(projectName, nameLength) + "\" is not run");
  });
}

NATIVEIO_EXPORT void nativeIoLogDesignPoint(const nativeIoInt* calculationNumber, const nativeIoInt* stageCode,
                                            const nativeIoInt* subMechanismId, const nativeIoInt* windDirection,
                                            const nativeIoInt* closingSituation, const nativeIoReal* beta,
                                            const nativeIoReal* alphas, const nativeIoReal* xValues,
                                            const nativeIoInt* count) {
  // Tested before any text is built, which keeps a call in the parallel loops cheap while tracing
  // is off.
  if (!traceActive()) return;
  // A null count traces no vector elements; otherwise both arrays must hold at least n values. The
  // count stands before them so that a reader can split them: with n = 2 the line ends in 2, two
  // alphas, two x values. No blank is added before traceReals, so it has to put one before each
  // value itself.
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
  // The x values come third among the arguments but last on the line, after their count, because
  // their number varies and the fields before them keep fixed places.
  traceLine("LogZEvaluation " + traceInteger(subMechanismId) + " " + traceReal(z) + " " + traceReal(waterLevel) +
            " " + traceReal(waveHeight) + " " + traceReal(wavePeriod) + " " + traceReal(waveDirection) + " " +
            traceReal(load) + " " + traceReal(reductionFactor) + " " + traceInteger(count) +
            traceReals(xValues, count ? *count : 0));
}

// Runs without the library's lock, as the other logging exports do, so it must not touch the
// shared state.
NATIVEIO_EXPORT void nativeIoLogValue(const nativeIoInt* variableId, const nativeIoReal* value) {
  if (!traceActive()) return;
  traceLine("LogValue " + traceInteger(variableId) + " " + traceReal(value));
}
