// Stand-in of the test-utilities library "Quellmark.IO.TestUtils.Native.dll": the export
// _CreateTestDatabase. See testUtilsLibrary.h for the contract; the catalogue of test databases
// and the building of the files are in builder/testDatabases.h.

#include "native/testutils/testUtilsLibrary.h"

#include "native/testutils/builder/testDatabases.h"
#include "platform/fixedText.h"
#include "platform/paths.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#define TESTUTILS_EXPORT __attribute__((visibility("default")))

namespace {

using testDatabases::FileToBuild;

std::string textArgument(const char* text, testUtilsLength length) {
  if (!text || length <= 0) return {};
  return platform::fromLibraryBuffer(text, static_cast<std::size_t>(length));
}

// The folder with a closing separator in its own style; empty stays empty (the working folder).
std::string withSeparator(std::string folder) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder;
  return folder + (folder.find('\\') != std::string::npos ? "\\" : "/");
}

int fail(int status, const std::string& why) {
  std::fprintf(stderr, "Quellmark.IO.TestUtils.Native: %s\n", why.c_str());
  return status;
}

// A number that cannot be had here: a project database of its name that an earlier creation left
// in the program folder goes (with its journal), so that nothing of the number is found; the
// shared configuration and hydraulic files stay.
int refuseNotAvailable(int number, const std::string& programFolder) {
  const std::string project = platform::portablePath(withSeparator(programFolder) + testDatabases::projectFileName(number));
  std::error_code ignored;
  if (!project.empty() && !std::filesystem::is_directory(project, ignored)) {
    for (const char* suffix : {"", "-journal"}) std::filesystem::remove(project + suffix, ignored);
  }
  return fail(TESTUTILS_STATUS_NOT_AVAILABLE, "test database " + std::to_string(number) + " is not available here: " +
                                                  std::string(testDatabases::notAvailableReason(number)));
}

// Checks everything before anything is written: the number, the lengths of the names, the folders.
int createDatabases(int number, int sub, const std::string& programFolder, const std::string& dataFolder,
                    std::string names[3], const testUtilsLength lengths[3]) {
  if (testDatabases::isNotAvailable(number, sub)) return refuseNotAvailable(number, programFolder);
  if (!testDatabases::isKnown(number, sub)) {
    return fail(TESTUTILS_STATUS_UNKNOWN_DATABASE, "unknown test database " + std::to_string(number) +
                                                       " (variant " + std::to_string(sub) + ")");
  }
  const std::string program = withSeparator(programFolder);
  const std::string data = withSeparator(dataFolder);
  names[0] = program + testDatabases::projectFileName(number);
  names[1] = program + testDatabases::configurationFileName(number);
  names[2] = data + std::string(testDatabases::hydraulicFileName(testDatabases::referenceSet(number)));
  for (int i = 0; i < 3; ++i) {
    if (lengths[i] < 0 || names[i].size() > static_cast<std::size_t>(lengths[i])) {
      return fail(TESTUTILS_STATUS_NAME_TOO_LONG, "the name " + names[i] + " does not fit in " +
                                                      std::to_string(lengths[i]) + " characters");
    }
  }
  // A folder that is missing is made only inside the run (platform::createFolderWithinRun): the
  // program folder ..\..\bin\ of a working folder that is not laid out for the tests is not.
  for (const std::string& folder : {program, data}) {
    std::string why;
    if (!folder.empty() && !platform::createFolderWithinRun(folder, &why)) {
      return fail(TESTUTILS_STATUS_CANNOT_CREATE, "cannot create the folder " + folder + ": " + why);
    }
  }
  const std::string error = testDatabases::buildFiles(testDatabases::testDatabaseFiles(
      number, platform::portablePath(names[0]), platform::portablePath(names[1]), platform::portablePath(names[2])));
  if (!error.empty()) return fail(TESTUTILS_STATUS_CANNOT_CREATE, "test database " + std::to_string(number) + ": " + error);
  return TESTUTILS_STATUS_OK;
}

} // namespace

extern "C" TESTUTILS_EXPORT void CreateTestDatabase(
    const testUtilsInt* number, const testUtilsInt* sub, char* projectDatabase,
    char* configurationDatabase, char* hydraulicDatabase, const char* programFolder,
    const char* dataFolder, testUtilsInt* status, testUtilsLength projectLength,
    testUtilsLength configurationLength, testUtilsLength hydraulicLength,
    testUtilsLength programFolderLength, testUtilsLength dataFolderLength) {
  if (!status) return;
  if (!number || !sub) {
    *status = fail(TESTUTILS_STATUS_UNKNOWN_DATABASE, "no test-database number given");
    return;
  }
  char* buffers[3] = {projectDatabase, configurationDatabase, hydraulicDatabase};
  const testUtilsLength lengths[3] = {projectLength, configurationLength, hydraulicLength};
  for (int i = 0; i < 3; ++i) {
    if (buffers[i] && lengths[i] > 0) platform::toPaddedBuffer("", buffers[i], static_cast<std::size_t>(lengths[i]));
  }
  std::string names[3];
  *status = createDatabases(*number, *sub, textArgument(programFolder, programFolderLength),
                            textArgument(dataFolder, dataFolderLength), names, lengths);
  if (*status != TESTUTILS_STATUS_OK) return;
  for (int i = 0; i < 3; ++i) {
    if (buffers[i]) platform::toPaddedBuffer(names[i], buffers[i], static_cast<std::size_t>(lengths[i]));
  }
}
