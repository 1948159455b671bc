// How the exports reach a database file; see fileAccess.h.

#include "native/io/fileAccess.h"

#include "native/io/database/databaseFiles.h"
#include "native/io/textArguments.h"

#include "platform/paths.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace nativeIo {

namespace {

std::string identityOf(const std::string& path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(path, error);
  return error ? path : canonical.string();
}

std::string displayName(const DatabaseFile& file) { return file.name.empty() ? "(no name)" : file.name; }

// The names of the files, joined by ", ".
std::string names(const std::vector<std::unique_ptr<WritableFile>>& files, std::size_t from, std::size_t to) {
  std::string joined;
  for (std::size_t i = from; i < to; ++i) joined += (joined.empty() ? "" : ", ") + displayName(files[i]->file);
  return joined.empty() ? "none" : joined;
}

// Opens the file for writing and begins its transaction.
Outcome openForWriting(WritableFile& target, const DatabaseFile& file, const AccessRules& rules) {
  target.file = file;
  target.identity = identityOf(file.path);
  SqlStatus status = target.connection.open(file.path, Connection::Mode::readWrite, rules);
  if (status.ok()) status = target.connection.beginImmediate();
  return status.ok() ? success() : fileFailure(file, status);
}

// The file open in the transaction: by the name the caller gave (a write names its file the same
// way every time), else by identity.
WritableFile* findOpen(const WriteSession& session, const DatabaseFile& file) {
  for (const auto& open : session.files) {
    if (open->file.path == file.path) return open.get();
  }
  if (session.files.empty()) return nullptr;
  const std::string identity = identityOf(file.path);
  for (const auto& open : session.files) {
    if (open->identity == identity) return open.get();
  }
  return nullptr;
}

// A file whose transaction SQLite ended by itself after a failure: nothing more may be written to
// it in this transaction, and the end of the transaction commits none of its files.
Outcome lostTransaction(const WritableFile& open) {
  return failure(NATIVEIO_STATUS_DATABASE_ERROR,
                 displayName(open.file) + ": the transaction on this file was rolled back after an earlier failure");
}

void rollBackAll(std::vector<std::unique_ptr<WritableFile>>& files, std::size_t from) {
  for (std::size_t i = from; i < files.size(); ++i) {
    if (files[i]->connection.inTransaction()) files[i]->connection.rollback();
  }
}

} // namespace

std::string fileIdentity(const DatabaseFile& file) { return identityOf(file.path); }

DatabaseFile receivedFile(const char* text, nativeIoLength length) {
  return {receivedText(text, length), receivedPath(text, length)};
}

int statusOf(const SqlStatus& status) {
  const int primary = status.code & 0xff;
  return primary == SQLITE_AUTH || primary == SQLITE_MISUSE ? NATIVEIO_STATUS_BAD_ARGUMENT
                                                            : NATIVEIO_STATUS_DATABASE_ERROR;
}

Outcome fileFailure(const DatabaseFile& file, const SqlStatus& status) {
  return failure(statusOf(status), displayName(file) + ": " + status.message);
}

Outcome requireExisting(const DatabaseFile& file) {
  if (!file.path.empty() && platform::fileExists(file.path)) return success();
  return failure(NATIVEIO_STATUS_MISSING_FILE, "database file does not exist: " + displayName(file));
}

Statement* WritableFile::statement(std::string_view sql, Outcome& outcome) {
  const auto found = statements.find(sql);
  if (found != statements.end()) return &found->second;
  Statement prepared;
  const SqlStatus status = connection.prepare(sql, prepared);
  if (!status.ok()) {
    outcome = fileFailure(file, status);
    return nullptr;
  }
  return &statements.emplace(std::string(sql), std::move(prepared)).first->second;
}

Outcome WritableFile::requireKind(DatabaseKind kind) {
  bool& checked = kindChecked[static_cast<int>(kind)];
  if (checked) return success();
  const SqlStatus status = checkSchemaInfo(connection, "main", kind, displayName(file));
  if (!status.ok()) return failure(NATIVEIO_STATUS_DATABASE_ERROR, status.message);
  checked = true;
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
  if (!firstFailure.empty()) {
    rollBackAll(files, 0);
    return failure(NATIVEIO_STATUS_DATABASE_ERROR, "a call inside the transaction failed (" + firstFailure +
                                                       "); no file of the transaction is committed");
  }
  for (const auto& open : files) {
    if (!open->connection.inTransaction()) {
      rollBackAll(files, 0);
      Outcome lost = lostTransaction(*open);
      lost.reason += "; no file of the transaction is committed";
      return lost;
    }
  }
  // Every file's pages first: a file that cannot be written fails the transaction before any
  // file is committed.
  for (const auto& open : files) {
    const SqlStatus status = open->connection.flush();
    if (!status.ok()) {
      rollBackAll(files, 0);
      return failure(NATIVEIO_STATUS_DATABASE_ERROR, displayName(open->file) + ": " + status.message +
                                                          "; no file of the transaction is committed");
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const SqlStatus status = files[i]->connection.commit();
    if (!status.ok()) {
      rollBackAll(files, i);
      return failure(NATIVEIO_STATUS_DATABASE_ERROR,
                     displayName(files[i]->file) + ": " + status.message + "; committed before the failure: " +
                         names(files, 0, i) + "; not committed: " + names(files, i, files.size()));
    }
  }
  return success();
}

void failCall(WriteSession& session, const std::string& text) {
  if (session.depth > 0 && session.firstFailure.empty()) session.firstFailure = text;
}

bool openInTransaction(const WriteSession& session, const DatabaseFile& file) {
  return session.depth > 0 && findOpen(session, file) != nullptr;
}

Outcome writeToFile(WriteSession& session, const DatabaseFile& file, const AccessRules& rules,
                    const std::function<Outcome(WritableFile&)>& work) {
  WritableFile* open = session.depth > 0 ? findOpen(session, file) : nullptr;
  Outcome outcome = open != nullptr ? success() : requireExisting(file);
  if (!outcome.ok()) return outcome;
  if (session.depth == 0) {
    WritableFile alone;
    outcome = openForWriting(alone, file, rules);
    if (!outcome.ok()) return outcome;
    outcome = work(alone);
    if (outcome.ok()) {
      const SqlStatus status = alone.connection.commit();
      if (status.ok()) return outcome;
      outcome = fileFailure(file, status);
    }
    alone.statements.clear();
    if (alone.connection.inTransaction()) alone.connection.rollback();
    return outcome;
  }

  if (open == nullptr) {
    auto opened = std::make_unique<WritableFile>();
    outcome = openForWriting(*opened, file, rules);
    if (!outcome.ok()) return outcome;
    open = opened.get();
    session.files.push_back(std::move(opened));
  }
  if (!open->connection.inTransaction()) return lostTransaction(*open);
  open->connection.setRules(rules);
  SqlStatus status = open->connection.savepoint();
  if (!status.ok()) return fileFailure(file, status);
  try {
    outcome = work(*open);
  } catch (...) {
    if (open->connection.inTransaction()) open->connection.rollbackToSavepoint();
    throw;
  }
  if (outcome.ok()) {
    status = open->connection.releaseSavepoint();
    return status.ok() ? outcome : fileFailure(file, status);
  }
  // Undo this call's work, so that the later calls of the transaction do not see it; when SQLite
  // has ended the whole transaction, the file is lost to it (see lostTransaction). The failure
  // itself fails the transaction (failCall, by the export).
  if (open->connection.inTransaction()) {
    open->connection.rollbackToSavepoint();
    open->connection.releaseSavepoint();
  }
  return outcome;
}

Outcome readFromFile(WriteSession& session, const DatabaseFile& file, const AccessRules& rules,
                     const std::function<Outcome(Connection&)>& work) {
  Outcome outcome = requireExisting(file);
  if (!outcome.ok()) return outcome;
  if (session.depth > 0) {
    if (WritableFile* open = findOpen(session, file)) {
      if (!open->connection.inTransaction()) return lostTransaction(*open);
      open->connection.setRules(rules);
      return work(open->connection);
    }
  }
  recoverInterruptedWrite(file.path);
  Connection connection;
  const SqlStatus status = connection.open(file.path, Connection::Mode::readOnly, rules);
  if (!status.ok()) return fileFailure(file, status);
  return work(connection);
}

} // namespace nativeIo
