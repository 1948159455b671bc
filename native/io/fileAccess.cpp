// How the exports reach a database file; see fileAccess.h.

#include "native/io/fileAccess.h"

#include "native/io/database/databaseFiles.h"
#include "native/io/database/journalGuard.h"
#include "native/io/database/ownFiles.h"
#include "native/io/database/schemaClass.h"
#include "native/io/textArguments.h"

#include "platform/paths.h"

#include <algorithm>
#include <utility>

namespace nativeIo {

namespace {

std::string displayName(const DatabaseFile& file) { return file.name.empty() ? "(no name)" : file.name; }

// The names of the files, joined by ", ".
std::string names(const std::vector<std::unique_ptr<WritableFile>>& files) {
  std::string joined;
  for (const auto& open : files) joined += (joined.empty() ? "" : ", ") + displayName(open->file);
  return joined;
}

// The file written in the transaction: by the name the caller gave (a write names its file the
// same way every time), else by identity.
WritableFile* findOpen(const WriteSession& session, const DatabaseFile& file) {
  for (const auto& open : session.files) {
    if (open->file.path == file.path) return open.get();
  }
  if (session.files.empty()) return nullptr;
  const std::string identity = realPlace(file.path);
  for (const auto& open : session.files) {
    if (open->identity == identity) return open.get();
  }
  return nullptr;
}

// A transaction that SQLite ended by itself after a failure (an interrupted or failed write rolls
// the whole transaction back): nothing more may be written in it, and its end commits nothing.
Outcome lostTransaction(const WritableFile& open) {
  return failure(NATIVEIO_STATUS_DATABASE_ERROR,
                 displayName(open.file) + ": the transaction on this file was rolled back after an earlier failure");
}

// Fails unless the file is, as a class, one that this version made (schemaClass.h), when its
// SchemaInfo names a kind of this version (a file of another making is not checked).
Outcome checkClass(Connection& connection, const std::string& schema, const DatabaseFile& file,
                   std::optional<FileState>* passed = nullptr) {
  const SqlStatus status = checkFileOfItsKind(connection, schema, displayName(file), passed);
  return status.ok() ? success() : failure(statusOf(status), status.message);
}

// Fails unless the pages that a write may reuse or rewrite are sound (checkPagesForWriting), before
// anything is written to the file.
Outcome checkPages(Connection& connection, const std::string& schema, const DatabaseFile& file,
                   std::optional<FileState>* passed) {
  const SqlStatus status = checkPagesForWriting(connection, schema, displayName(file), passed);
  return status.ok() ? success() : failure(statusOf(status), status.message);
}

// Lets the file grow by at most the library's bound from now on: for the call alone, or for the
// whole transaction that the file has joined (so for each of its calls too; asking the file's size
// at every call would cost a statement that SQLite prepares anew each time).
Outcome limitGrowth(WritableFile& open) {
  std::int64_t pages = 0, pageSize = 0;
  SqlStatus status = open.connection->readPragma(open.schema, "page_size", pageSize);
  if (status.ok()) status = open.connection->readPragma(open.schema, "page_count", pages);
  if (status.ok()) {
    status = open.connection->limitPages(open.schema, pages + bounds().growthBytes / std::max<std::int64_t>(pageSize, 512));
  }
  return status.ok() ? success() : fileFailure(open.file, status);
}

// A call alone on the file, in a transaction of its own: committed when the work succeeds (unless
// `tryOnly`), rolled back otherwise.
Outcome writeAlone(const DatabaseFile& file, const AccessRules& rules, const FileWork& work, bool tryOnly) {
  Connection connection;
  WritableFile alone;
  alone.file = file;
  alone.identity = realPlace(file.path);
  alone.connection = &connection;
  alone.alone = true;
  removeLeftBeside({alone.identity}, FileUse::write);
  SqlStatus status = connection.open(alone.identity, Connection::Mode::readWrite, rules);
  if (status.ok()) status = connection.beginImmediate();
  if (!status.ok()) return fileFailure(file, status);
  Outcome outcome = limitGrowth(alone);
  if (outcome.ok()) outcome = checkClass(connection, "main", file, &alone.passed);
  if (outcome.ok()) outcome = checkPages(connection, "main", file, &alone.pagesPassed);
  if (outcome.ok()) outcome = work(alone);
  if (outcome.ok() && !tryOnly) {
    if (connection.fileMoved("main")) {
      outcome = failure(NATIVEIO_STATUS_DATABASE_ERROR,
                        displayName(file) + ": the file was renamed, moved or deleted while it was written");
    } else {
      status = connection.commit();
      if (status.ok()) {
        rememberCommit(connection, "main", alone.passed, alone.pagesPassed);
        return outcome;
      }
      outcome = fileFailure(file, status);
    }
  }
  alone.statements.clear();
  if (connection.inTransaction()) connection.rollback();
  return outcome;
}

// Brings the file into the transaction: as its main file when it is the first, else attached.
Outcome join(WriteSession& session, const DatabaseFile& file, const AccessRules& rules, const FileWork& work,
             WritableFile*& joined) {
  Outcome outcome = requireExisting(file);
  if (!outcome.ok()) return outcome;
  const std::string place = realPlace(file.path);
  removeLeftBeside({place}, FileUse::write);
  const bool wal = walModeFile(place);
  if (wal) {
    // Switching the journal changes the file: only for a call that works.
    outcome = writeAlone(file, rules, work, true);
    if (!outcome.ok()) return outcome;
  }
  auto open = std::make_unique<WritableFile>();
  open->file = file;
  open->identity = place;
  open->connection = &session.connection;
  SqlStatus status;
  if (session.files.empty()) {
    status = session.connection.open(place, Connection::Mode::readWrite, rules);
    if (status.ok() && wal) status = session.connection.useRollbackJournal("main");
    if (status.ok()) status = session.connection.beginImmediate();
    if (!status.ok()) session.connection.close();
  } else {
    if (wal) {
      Connection switcher;
      status = switcher.open(place, Connection::Mode::readWrite, readOnlyRules);
      if (status.ok()) status = switcher.useRollbackJournal("main");
    }
    open->schema = "file" + std::to_string(session.files.size() + 1);
    if (status.ok()) status = session.connection.attach(place, open->schema);
  }
  if (!status.ok()) return fileFailure(file, status);
  // Part of the transaction from here on, whatever happens to this call.
  session.files.push_back(std::move(open));
  joined = session.files.back().get();
  outcome = limitGrowth(*joined);
  if (outcome.ok()) outcome = checkClass(session.connection, joined->schema, file, &joined->passed);
  return outcome.ok() ? checkPages(session.connection, joined->schema, file, &joined->pagesPassed) : outcome;
}

// Undoes the running call's work (the savepoint it asked for).
void undoCall(WritableFile& open) {
  if (!open.callUndoable) return;
  open.callUndoable = false;
  if (!open.connection->inTransaction()) return;
  open.connection->rollbackToSavepoint();
  open.connection->releaseSavepoint();
}

// Rolls the transaction back and closes its connection.
void closeSession(WriteSession& session, std::vector<std::unique_ptr<WritableFile>>& files) {
  files.clear();
  if (session.connection.inTransaction()) session.connection.rollback();
  session.connection.close();
}

} // namespace

std::string fileIdentity(const DatabaseFile& file) { return realPlace(file.path); }

DatabaseFile receivedFile(const char* text, nativeIoLength length) {
  return {receivedText(text, length), receivedPath(text, length)};
}

int statusOf(const SqlStatus& status) {
  const int primary = status.code & 0xff;
  return primary == SQLITE_AUTH || primary == SQLITE_MISUSE ? NATIVEIO_STATUS_BAD_ARGUMENT
                                                            : NATIVEIO_STATUS_DATABASE_ERROR;
}

Outcome fileFailure(const DatabaseFile& file, const SqlStatus& status) {
  return failure(statusOf(status), failureText(displayName(file), status));
}

Outcome requireExisting(const DatabaseFile& file) {
  if (!file.path.empty() && platform::fileExists(file.path)) return success();
  if (platform::nameExists(file.path)) {
    return failure(NATIVEIO_STATUS_MISSING_FILE, displayName(file) + " is not a regular file");
  }
  return failure(NATIVEIO_STATUS_MISSING_FILE, "database file does not exist: " + displayName(file));
}

Statement* WritableFile::statement(std::string_view sql, Outcome& outcome) {
  const auto found = statements.find(sql);
  if (found != statements.end()) return &found->second;
  std::string text(sql);
  const std::string marker = "{schema}.", qualified = "\"" + schema + "\".";
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + qualified.size())) {
    text.replace(at, marker.size(), qualified);
  }
  Statement prepared;
  const SqlStatus status = connection->prepare(text, prepared);
  if (!status.ok()) {
    outcome = fileFailure(file, status);
    return nullptr;
  }
  return &statements.emplace(std::string(sql), std::move(prepared)).first->second;
}

Outcome WritableFile::requireKind(DatabaseKind kind) {
  bool& checked = kindChecked[static_cast<int>(kind)];
  if (checked) return success();
  const SqlStatus status = checkSchemaInfo(*connection, schema, kind, displayName(file));
  if (!status.ok()) return failure(NATIVEIO_STATUS_DATABASE_ERROR, status.message);
  checked = true;
  return success();
}

Outcome WritableFile::keepCallUndoable() {
  if (alone || callUndoable) return success();  // a call alone is undone by its own rollback
  const SqlStatus status = connection->savepoint();
  if (!status.ok()) return fileFailure(file, status);
  callUndoable = true;
  return success();
}

Outcome beginTransaction(WriteSession& session) {
  ++session.depth;
  return success();
}

Outcome endTransaction(WriteSession& session) {
  if (session.depth == 0) return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "no transaction to end");
  if (--session.depth > 0) return success();
  std::vector<std::unique_ptr<WritableFile>> files = std::move(session.files);
  session.files.clear();
  const std::string firstFailure = std::move(session.firstFailure);
  session.firstFailure.clear();
  const std::string notCommitted = "; no file of the transaction is committed";
  if (!firstFailure.empty()) {
    closeSession(session, files);
    return failure(NATIVEIO_STATUS_DATABASE_ERROR,
                   "a call inside the transaction failed (" + firstFailure + ")" + notCommitted);
  }
  if (files.empty()) {
    session.connection.close();
    return success();
  }
  if (!session.connection.inTransaction()) {
    Outcome lost = lostTransaction(*files.front());
    closeSession(session, files);
    lost.reason += notCommitted;
    return lost;
  }
  for (const auto& open : files) {
    if (session.connection.fileMoved(open->schema)) {
      const std::string name = displayName(open->file);
      closeSession(session, files);
      return failure(NATIVEIO_STATUS_DATABASE_ERROR,
                     name + ": the file was renamed, moved or deleted during the transaction" + notCommitted);
    }
  }
  const SqlStatus status = session.connection.commit();
  if (!status.ok()) {
    const std::string written = names(files);
    closeSession(session, files);
    return failure(NATIVEIO_STATUS_DATABASE_ERROR, written + ": " + status.message + notCommitted);
  }
  for (const auto& open : files) rememberCommit(session.connection, open->schema, open->passed, open->pagesPassed);
  files.clear();
  session.connection.close();
  return success();
}

void failCall(WriteSession& session, const std::string& text) {
  if (session.depth > 0 && session.firstFailure.empty()) session.firstFailure = text;
}

bool openInTransaction(const WriteSession& session, const DatabaseFile& file) {
  return session.depth > 0 && findOpen(session, file) != nullptr;
}

Outcome writeToFile(WriteSession& session, const DatabaseFile& file, const AccessRules& rules, const FileWork& work) {
  if (std::string refused = companionRefusal(file.path, displayName(file)); !refused.empty()) {
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT, refused);
  }
  if (session.depth == 0) {
    const Outcome outcome = requireExisting(file);
    return outcome.ok() ? writeAlone(file, rules, work, false) : outcome;
  }
  WritableFile* open = findOpen(session, file);
  if (open == nullptr) {
    const Outcome joined = join(session, file, rules, work, open);
    if (!joined.ok()) return joined;
  }
  if (!session.connection.inTransaction()) return lostTransaction(*open);
  session.connection.setRules(rules);
  Outcome outcome;
  open->callUndoable = false;
  open->clearedAboveAtStart = std::exchange(open->clearedAbove, 0);
  try {
    outcome = work(*open);
  } catch (...) {
    undoCall(*open);
    throw;
  }
  if (!outcome.ok()) {
    // The failure itself fails the transaction (failCall, by the export).
    open->clearedAbove = 0;
    undoCall(*open);
    return outcome;
  }
  if (open->callUndoable) {
    open->callUndoable = false;
    const SqlStatus status = session.connection.releaseSavepoint();
    if (!status.ok()) {
      open->clearedAbove = 0;
      return fileFailure(file, status);
    }
  }
  return outcome;
}

Outcome readFromFile(WriteSession& session, const DatabaseFile& file, const AccessRules& rules,
                     const std::function<Outcome(Connection&, const std::string& schema)>& work) {
  Outcome outcome = requireExisting(file);
  if (!outcome.ok()) return outcome;
  if (session.depth > 0) {
    if (WritableFile* open = findOpen(session, file)) {
      if (!session.connection.inTransaction()) return lostTransaction(*open);
      session.connection.setRules(rules);
      return work(session.connection, open->schema);
    }
  }
  // Only read here: nothing can change the file (a journal or a WAL beside it that SQLite would
  // apply is refused by the reading VFS). What a removal that a kill cut short left beside it goes.
  const std::string place = realPlace(file.path);
  removeLeftBeside({place}, FileUse::read);
  Connection connection;
  SqlStatus status =
      connection.open(place, walModeFile(place) ? Connection::Mode::readOnlyWal : Connection::Mode::readOnly, rules);
  if (!status.ok()) return fileFailure(file, status);
  const Outcome checked = checkClass(connection, "main", file);
  return checked.ok() ? work(connection, "main") : checked;
}

} // namespace nativeIo
