// Database files as a whole; see databaseFiles.h.

#include "native/io/database/databaseFiles.h"

#include "platform/stagingFiles.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace nativeIo {

namespace {

namespace fs = std::filesystem;

// Removes a file and the journal SQLite may have left beside it.
void removeWithJournal(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  fs::remove(path + "-journal", ignored);
}

// Writes a file or a folder (the names in it) through to the disk; false when that fails.
bool syncToDisk(const std::string& path, bool folder) {
  const int descriptor = ::open(path.empty() ? "." : path.c_str(), folder ? O_RDONLY | O_DIRECTORY : O_RDONLY);
  if (descriptor < 0) return false;
  const bool synced = ::fsync(descriptor) == 0;
  ::close(descriptor);
  return synced;
}

SqlStatus runSteps(const std::string& path, const std::vector<BuildStep>& steps) {
  Connection connection;
  SqlStatus status = connection.open(path, Connection::Mode::newFile, readOnlyRules);
  if (status.ok()) status = connection.beginImmediate();
  for (const BuildStep& step : steps) {
    if (!status.ok()) break;
    connection.setRules(step.rules);
    status = connection.executeScript(step.script);
  }
  connection.setRules(readOnlyRules);
  if (status.ok()) return connection.commit();
  connection.rollback();
  return status;
}

} // namespace

SqlStatus buildDatabaseFile(const std::string& path, const std::vector<BuildStep>& steps) {
  const platform::FolderInUse inUse({path});
  std::string temporary = path + "-building-XXXXXX";
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) return {SQLITE_CANTOPEN, "cannot create a file beside " + path};
  ::close(descriptor);
  SqlStatus status = runSteps(temporary, steps);
  if (status.ok() && !syncToDisk(temporary, false)) status = {SQLITE_IOERR, "cannot write " + path + " to the disk"};
  if (status.ok()) {
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) status = {SQLITE_CANTOPEN, "cannot rename the new file to " + path + ": " + error.message()};
  }
  if (!status.ok()) {
    removeWithJournal(temporary);
    return status;
  }
  syncToDisk(fs::path(path).parent_path().string(), true);
  return status;
}

std::vector<BuildStep> schemaAndContent(DatabaseKind kind, std::string_view content) {
  std::vector<BuildStep> steps{{schemaScript(kind), schemaScriptRules}};
  if (!content.empty()) steps.push_back({content, contentScriptRules});
  return steps;
}

void recoverInterruptedWrite(const std::string& path) {
  std::error_code error;
  if (!fs::exists(path + "-journal", error)) return;
  Connection connection;
  if (!connection.open(path, Connection::Mode::readWrite, readOnlyRules).ok()) return;
  // Reading the schema rolls a hot journal back.
  connection.execute("SELECT count(*) FROM sqlite_schema");
}

SqlStatus checkSchemaInfo(Connection& connection, std::string_view schemaName, DatabaseKind kind,
                          const std::string& fileName) {
  const std::string expected(kindName(kind));
  Statement statement;
  SqlStatus status = connection.prepare(
      "SELECT Kind, Version FROM " + std::string(schemaName) + ".SchemaInfo", statement);
  if (!status.ok()) {
    if (status.code == SQLITE_NOTADB) return {status.code, fileName + " is not a database file"};
    if ((status.code & 0xff) == SQLITE_ERROR) {
      return {status.code, fileName + " is not a " + expected + " database (it has no SchemaInfo)"};
    }
    return {status.code, fileName + ": " + status.message};
  }
  bool row = false;
  status = statement.step(row);
  if (!status.ok()) {
    if (status.code == SQLITE_NOTADB) return {status.code, fileName + " is not a database file"};
    return {status.code, fileName + ": " + status.message};
  }
  if (!row) return {SQLITE_ERROR, fileName + " is not a " + expected + " database (its SchemaInfo is empty)"};
  const std::string kindFound(statement.text(0));
  if (kindFound != expected) {
    return {SQLITE_ERROR, fileName + " is a " + kindFound + " database, not a " + expected + " database"};
  }
  if (statement.integer(1) != schemaVersion) {
    return {SQLITE_ERROR, fileName + " has schema version " + std::to_string(statement.integer(1)) +
                              "; this library reads version " + std::to_string(schemaVersion)};
  }
  return {};
}

} // namespace nativeIo
