/*
 * Each routine passes one request to the native library by the same path and hands the outcome
 * back through the caller's status. The status is preset, the export is looked up, the texts are
 * copied into textArgument objects, and the export then overwrites the status through its address.
 * evaluateErrorCode comes last, because it turns a nonzero status into messages. The routines
 * share no state of their own here, so each call stands alone.
 */
#include "io/databaseOperations.h"

#include <algorithm>

#include "io/databaseBinding.h"
#include "platform/fixedText.h"

namespace io {

void checkDataF(std::string_view projectDatabase, std::string_view configDatabase, std::string_view hydraulicDatabase,
                std::string_view reportFile, int sectionId, int mechanismId, int alternativeId, int layerId,
                int& status) {
  // Set before the lookup so that the early return below leaves -4 for the caller; the lookup has
  // already raised its fatal error by then.
  status = statusLibraryUnavailable;
  auto call = databaseExport<decltype(&nativeIoCheckData)>("_CheckData");
  if (call == nullptr) return;
  // Named objects, because the export receives bare addresses into their strings, which must stay
  // alive until the call returns.
  const textArgument project(projectDatabase), config(configDatabase), hydraulic(hydraulicDatabase),
      report(reportFile);
  call(project.data(), config.data(), hydraulic.data(), report.data(), &sectionId, &mechanismId, &alternativeId,
       &layerId, &status, project.length(), config.length(), hydraulic.length(), report.length());
  // Must precede the evaluation, which takes any nonzero status as a failure: 3 becomes 0 and
  // passes silently, -2 stays and is reported.
  if (status > 0) status = 0;  // the number of warnings in the report: no failure
  evaluateErrorCode(projectDatabase, configDatabase, hydraulicDatabase, status);
}

void updateDataF(std::string_view database, std::string_view statement, int& status) {
  status = statusLibraryUnavailable;
  auto call = databaseExport<decltype(&nativeIoUpdateData)>("_UpdateData");
  if (call == nullptr) return;
  const textArgument name(database), sql(statement);
  call(name.data(), sql.data(), &status, name.length(), sql.length());
  evaluateErrorCode(database, "", "", status);
}

void selectDataF(std::string_view database, std::string_view query, std::string& result, int& status,
                 int resultLength) {
  status = statusLibraryUnavailable;
  // Cleared ahead of both ways out, so a missing export or a failed query cannot leave an earlier
  // answer behind.
  result.clear();
  auto call = databaseExport<decltype(&nativeIoSelectData)>("_SelectData");
  if (call == nullptr) return;
  const textArgument name(database), sql(query);
  char* answer = nullptr;
  call(name.data(), sql.data(), &answer, &status, name.length(), sql.length());
  // The answer is the library's; after a failure it need not be valid and is not read.
  if (status == 0 && answer != nullptr) {
    // Keeps the view inside the library's answer: a negative length gives 0 and an empty result,
    // one above NATIVEIO_ANSWER_LENGTH is reduced to it.
    const std::size_t length = static_cast<std::size_t>(std::clamp(resultLength, 0, NATIVEIO_ANSWER_LENGTH));
    result = platform::trimRight(std::string_view(answer, length));
  }
  evaluateErrorCode(database, "", "", status);
}

void copyTableF(std::string_view sourceDatabase, std::string_view targetDatabase, std::string_view tableName,
                int& status) {
  status = statusLibraryUnavailable;
  auto call = databaseExport<decltype(&nativeIoCopyTable)>("_CopyTable");
  if (call == nullptr) return;
  const textArgument source(sourceDatabase), target(targetDatabase), table(tableName);
  call(source.data(), target.data(), table.data(), &status, source.length(), target.length(), table.length());
  evaluateErrorCode(sourceDatabase, "", "", status);
}

void dumpTableDataF(std::string_view database, std::string_view tableName, std::string_view outputFile,
                    std::string_view fourthText, int& status) {
  status = statusLibraryUnavailable;
  auto call = databaseExport<decltype(&nativeIoDumpTableData)>("_DumpTableData");
  if (call == nullptr) return;
  // Trimmed before the copy, so length() counts the shortened text: a name of three letters and
  // two blanks is passed with length 3.
  const textArgument name(platform::trimRight(database)), table(platform::trimRight(tableName)),
      output(platform::trimRight(outputFile)), fourth(platform::trimRight(fourthText));
  call(name.data(), table.data(), output.data(), fourth.data(), &status, name.length(), table.length(),
       output.length(), fourth.length());
  evaluateErrorCode(database, "", "", status);
}

} // namespace io
