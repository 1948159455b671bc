// Stand-in of the test-utilities library "Quellmark.IO.TestUtils.Native.dll": creates the test
// databases as empty SQLite files. See testUtilsLibrary.h for the contract.
//
// What each test database holds comes with the tests that read it; for now every known database
// is an empty SQLite file whose user_version is the test-database number.

#include "native/testutils/testUtilsLibrary.h"

#include "platform/fixedText.h"
#include "platform/paths.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#define TESTUTILS_EXPORT __attribute__((visibility("default")))

namespace {

// The test databases the test suites create (all with variant 0): 0 and the regional projects 1 to
// 8 (database reading and region tests), 104 and 490 (database tests), 150 and 300 (combination
// tests), 116, 202, 204, 205, 211, 213, 214, 215 and 422 (mechanism and integration tests).
constexpr int knownDatabases[] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   104, 116, 150,
                                  202, 204, 205, 211, 213, 214, 215, 300, 422, 490};

bool isKnown(int number, int sub) {
  return sub == 0 && std::find(std::begin(knownDatabases), std::end(knownDatabases), number) !=
                         std::end(knownDatabases);
}

std::string textArgument(const char* text, testUtilsLength length) {
  if (!text || length <= 0) return {};
  return platform::trim(platform::fromLibraryBuffer(text, static_cast<std::size_t>(length)));
}

// The folder with a closing separator in its own style; empty stays empty (the working folder).
std::string withSeparator(std::string folder) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder;
  return folder + (folder.find('\\') != std::string::npos ? "\\" : "/");
}

// Replaces the file by an empty database that carries its number; an error text on failure.
std::string createEmptyDatabase(const std::string& path, int number) {
  if (!platform::deleteFile(path)) return "cannot replace " + path;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::string error;
  if (rc == SQLITE_OK) {
    const std::string sql = "PRAGMA user_version = " + std::to_string(number) + ";";
    rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) error = "cannot create " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
  sqlite3_close(db);
  return error;
}

int fail(int status, const std::string& why) {
  std::fprintf(stderr, "Quellmark.IO.TestUtils.Native: %s\n", why.c_str());
  return status;
}

int createDatabases(int number, int sub, const std::string& dataFolder, std::string names[3],
                    const testUtilsLength lengths[3]) {
  if (!isKnown(number, sub)) {
    return fail(TESTUTILS_STATUS_UNKNOWN_DATABASE, "unknown test database " + std::to_string(number) +
                                                       " (variant " + std::to_string(sub) + ")");
  }
  static const char* const kinds[3] = {"project", "config", "hydraulic"};
  const std::string folder = withSeparator(dataFolder);
  for (int i = 0; i < 3; ++i) {
    names[i] = folder + "testdb" + std::to_string(number) + "-" + std::to_string(sub) + "-" + kinds[i] + ".sqlite";
    if (lengths[i] < 0 || names[i].size() > static_cast<std::size_t>(lengths[i])) {
      return fail(TESTUTILS_STATUS_NAME_TOO_LONG, "the name " + names[i] + " does not fit in " +
                                                      std::to_string(lengths[i]) + " characters");
    }
  }
  if (!folder.empty() && !platform::createFolder(platform::portablePath(folder))) {
    return fail(TESTUTILS_STATUS_CANNOT_CREATE, "cannot create the folder " + folder);
  }
  for (int i = 0; i < 3; ++i) {
    const std::string error = createEmptyDatabase(platform::portablePath(names[i]), number);
    if (!error.empty()) return fail(TESTUTILS_STATUS_CANNOT_CREATE, error);
  }
  return TESTUTILS_STATUS_OK;
}

} // namespace

extern "C" TESTUTILS_EXPORT void CreateTestDatabase(
    const testUtilsInt* number, const testUtilsInt* sub, char* projectDatabase,
    char* configurationDatabase, char* hydraulicDatabase, const char* programFolder,
    const char* dataFolder, testUtilsInt* status, testUtilsLength projectLength,
    testUtilsLength configurationLength, testUtilsLength hydraulicLength,
    testUtilsLength programFolderLength, testUtilsLength dataFolderLength) {
  (void)programFolder;
  (void)programFolderLength;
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
  *status = createDatabases(*number, *sub, textArgument(dataFolder, dataFolderLength), names, lengths);
  if (*status != TESTUTILS_STATUS_OK) return;
  for (int i = 0; i < 3; ++i) {
    if (buffers[i]) platform::toPaddedBuffer(names[i], buffers[i], static_cast<std::size_t>(lengths[i]));
  }
}
