// Database files as a whole; see databaseFiles.h.

#include "native/io/database/databaseFiles.h"

#include "native/io/database/journalGuard.h"
#include "native/io/database/ownFiles.h"
#include "native/io/database/schemaClass.h"
#include "platform/stagingFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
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
  std::string refused;
  const int descriptor = folder ? ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                : openOwnFile(path.c_str(), O_RDONLY, 0, Names::one, refused);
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

// ---- Super-journals ----------------------------------------------------------------------------

// "<file>-mj" followed by the nine hexadecimal digits that SQLite puts there.
bool isSuperJournalOf(std::string_view name, std::string_view fileName) {
  if (name.size() != fileName.size() + 3 + 9 || !name.starts_with(fileName) ||
      name.substr(fileName.size(), 3) != "-mj")
    return false;
  for (std::size_t i = fileName.size() + 3; i < name.size(); ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

// The name of a file that SQLite keeps beside the file `fileName`: its journal, WAL, shared-memory
// file or a super-journal of a commit whose first file it is.
bool isBesideFile(std::string_view name, std::string_view fileName) {
  if (!name.starts_with(fileName)) return false;
  const std::string_view ending = name.substr(fileName.size());
  return ending == "-journal" || ending == "-wal" || ending == "-shm" || isSuperJournalOf(name, fileName);
}

// Says on standard error, once in the process, that the name of a removal `other` beside the file
// `path` holds another file than the removal meant, which is left as it is.
void nameOnce(const std::string& other, const std::string& path) {
  static std::mutex lock;
  static std::set<std::string> named;
  const std::lock_guard<std::mutex> guard(lock);
  if (!named.insert(other).second) return;
  std::fprintf(stderr,
               "Quellmark.IO.Native: Note: %s, the name of one of the library's removals beside %s, holds another "
               "file than the removal meant; it is left as it is\n",
               other.c_str(), path.c_str());
  std::fflush(stderr);
}

bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  const bool same = fs::equivalent(a, b, error);
  return !error && same;
}

// Whether `content` is the list of a super-journal that a commit over several files made beside
// the file `path`, its first file: the journals of the commit's files, each name followed by a
// NUL, the file's own journal first and whole. Only such a list is the library's: a file that is
// empty, or holds no more than the start of the journal's name (a list that a kill cut there looks
// the same as a user's file that happens to hold a prefix of the path), names nothing it could
// have written, and stays.
bool namesThisJournal(const std::string& content, const fs::path& path) {
  const std::size_t end = content.find('\0');
  if (end == std::string::npos) return false;
  for (std::size_t at = 0; at < content.size();) {
    const std::size_t next = content.find('\0', at);
    if (next == std::string::npos) break;  // the last name cut by a kill, after this journal's whole one
    const std::string name = content.substr(at, next - at);
    if (!name.starts_with("/") || !name.ends_with("-journal")) return false;
    at = next + 1;
  }
  const std::string first = content.substr(0, end);
  return sameFile(first.substr(0, first.size() - std::string_view("-journal").size()), path);
}

// Whether the list `content` of a super-journal beside `file` is an orphan's, by SQLite's rule: no
// hot journal of those it lists names it (among them a journal that a write after the kill
// replaced).
bool isOrphan(const std::string& content, const fs::path& superJournal, const fs::path& file) {
  if (!namesThisJournal(content, file)) return false;
  for (std::size_t at = 0; at < content.size();) {
    const std::size_t end = std::min(content.find('\0', at), content.size());
    const std::string journal = content.substr(at, end - at);
    at = end + 1;
    if (journal.empty()) continue;
    const std::string named = superJournalNamedByHotJournal(journal);
    if (!named.empty() && (named == superJournal.string() || sameFile(named, superJournal))) return false;
  }
  return true;
}

// The whole content of the open file, when it holds at most `most` bytes.
std::optional<std::string> contentOf(int descriptor, std::size_t most) {
  std::string content;
  char buffer[4096];
  for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    content.append(buffer, static_cast<std::size_t>(got));
    if (content.size() > most) return std::nullopt;
  }
  return content;
}

} // namespace

SqlStatus buildDatabaseFile(const std::string& path, const std::vector<BuildStep>& steps) {
  if (std::string refused = companionRefusal(path, path); !refused.empty()) return {SQLITE_MISUSE, refused};
  const platform::FolderInUse inUse({path});
  std::string temporary;
  const int descriptor = platform::createStagingFile(path, temporary);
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

std::string recoverInterruptedWrite(const std::string& path) {
  std::error_code error;
  if (!fs::exists(path + "-journal", error) && !fs::exists(path + "-wal", error)) return {};
  Connection connection;
  SqlStatus status = connection.open(path, Connection::Mode::readWrite, readOnlyRules);
  // Reading the schema rolls a hot journal back, or reads through the WAL (which the connection's
  // close then takes into the file), once the writing VFS has let it.
  if (status.ok()) status = connection.execute("SELECT count(*) FROM sqlite_schema");
  const int primary = status.code & 0xff;
  return primary == SQLITE_CANTOPEN || status.code == SQLITE_READONLY_ROLLBACK || primary == SQLITE_IOERR ||
                 primary == SQLITE_FULL
             ? status.message
             : std::string();
}

namespace {

// Removes of the super-journals `candidates` beside the file `path` those that are orphans
// (removeLeftBeside), holding the file's write lock.
void removeOrphans(const std::string& path, const std::vector<fs::path>& candidates, LeftBeside& removal) {
  const fs::path file(path);
  // The file's write lock, taken without waiting. (Taking it rolls back a hot journal of the file,
  // as every connection that reads the file does.)
  Connection connection;
  if (!connection.open(path, Connection::Mode::readWrite, readOnlyRules).ok()) return;
  connection.setBusyTimeout(0);
  if (!connection.beginImmediate().ok()) return;
  for (const fs::path& candidate : candidates) {
    // Opened once by the rule; the open file is judged, and only that file is removed, held open
    // until then.
    std::string refused;
    const int descriptor = openOwnFile(candidate.c_str(), O_RDONLY, 0, Names::one, refused);
    if (descriptor < 0) continue;
    const HeldFile held(descriptor);
    struct stat judged {};
    const bool known = ::fstat(descriptor, &judged) == 0;
    const std::optional<std::string> content = contentOf(descriptor, 1 << 20);
    if (!known || !content || !isOrphan(*content, candidate, file)) continue;
    std::string why;
    const Removed removed = removeJudgedFile(candidate.string(), identityOf(judged), false, why);
    if (removed == Removed::judged) {
      removal.removed.push_back(candidate.filename().string());
    } else if (removed != Removed::missing) {
      removal.left.push_back(candidate.filename().string() + ": " + why);
    }
  }
  connection.rollback();
}

} // namespace

LeftBeside removeLeftBeside(const std::vector<std::string>& paths, FileUse use) {
  // The files by folder (each folder looked at once): their names there and their paths.
  std::map<fs::path, std::vector<std::pair<std::string, std::string>>> byFolder;
  for (const std::string& path : paths) {
    const fs::path file(path);
    byFolder[file.parent_path().empty() ? fs::path(".") : file.parent_path()].emplace_back(file.filename().string(),
                                                                                          path);
  }
  LeftBeside removal;
  for (const auto& [folder, files] : byFolder) {
    std::vector<std::vector<fs::path>> candidates(files.size());
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
      const std::string& whole = entry->path().native();
      const std::string_view name = std::string_view(whole).substr(whole.rfind('/') + 1);
      for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string& fileName = files[f].first;
        if (!name.starts_with(fileName)) continue;
        if (isSuperJournalOf(name, fileName)) {
          if (use == FileUse::write) candidates[f].push_back(entry->path());
          break;
        }
        // What a removal of one of the file's own beside it left: the name of the removal is made
        // beside the name removed.
        if (!isBesideFile(platform::removedNameOf(name), fileName)) continue;
        switch (platform::removeLeftRemoval(folder.string(), std::string(name))) {
          case platform::LeftRemoval::removed:
            removal.removed.emplace_back(name);
            break;
          case platform::LeftRemoval::other:
            removal.others.push_back(whole);
            nameOnce(whole, files[f].second);
            break;
          case platform::LeftRemoval::none:
            break;
        }
        break;
      }
    }
    for (std::size_t f = 0; f < files.size(); ++f) {
      if (!candidates[f].empty()) removeOrphans(files[f].second, candidates[f], removal);
    }
  }
  return removal;
}

namespace {

// What the file's SchemaInfo row says, as checkSchemaInfo checks it.
SqlStatus readSchemaInfo(Connection& connection, std::string_view schemaName, DatabaseKind kind,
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

} // namespace

SqlStatus checkSchemaInfo(Connection& connection, std::string_view schemaName, DatabaseKind kind,
                          const std::string& fileName) {
  const SqlStatus status = readSchemaInfo(connection, schemaName, kind, fileName);
  if (status.ok()) return status;  // the table's definition is checked with the rest of the file
  // A row that cannot be read as the version's, or says something else: a SchemaInfo table of
  // another definition makes a row claim what it does not hold, which is then the reason.
  const SqlStatus definition = checkSchemaInfoDefinition(connection, schemaName, kind, fileName);
  return definition.ok() ? status : definition;
}

} // namespace nativeIo
