#pragma once
// How the exports other than the read reach a database file: for writing, alone or in the
// library's transaction, and for reading what the transaction may already have written.
//
// A write outside a transaction opens the file read-write, begins BEGIN IMMEDIATE (which waits
// for other writers, up to the busy timeout), does its work and commits, or rolls back when the
// work fails: every call commits alone and a failed call changes nothing. The file keeps its
// journal mode (a file in WAL mode commits atomically on its own).
//
// The transaction (_BeginTransaction ... _EndTransaction) nests by a counter and is all or
// nothing, also when the process dies at any moment. It holds one connection: the first file
// written is its main file, opened under BEGIN IMMEDIATE, and every other file written is attached
// to it by the library at its first write (never by a caller), with a rollback journal and
// synchronous FULL. One COMMIT then commits every file through SQLite's super-journal: it locks
// every file first (another process that holds one fails the whole commit there, before anything
// is written), and a process killed during the commit leaves every file in its old state or every
// file in its new state, whichever side of the super-journal's deletion the kill fell on; the next
// connection that opens a file for writing rolls back what needs rolling back, once the writing
// VFS found the journal to be the file's own (database/journalGuard.h); a connection that only
// reads refuses it. A kill before every journal named
// the super-journal leaves it behind with no journal naming it: a file opened for writing first
// removes such orphans beside it, and what a removal of one of its files beside it left where a
// kill cut the removal short (removeLeftBeside, database/databaseFiles.h; a file of another's found
// under such a name is named on standard error, once in the process), which a read removes too. A
// file in WAL mode is switched
// to a rollback journal when it joins, after the call that brings it in has been tried on the file
// alone and worked (so a refused call leaves the file as it was, byte for byte).
//
// A call that fails inside the transaction leaves nothing of its own for the later calls to see: a
// single statement undoes itself, and a call that changes a file with several statements is
// guarded by a savepoint (keepCallUndoable). A failed call also fails the transaction: the
// kernel's writers may return after a failure (when a test expects the fatal error) and end the
// transaction as usual, and what they wrote before the failure is only part of a set of results
// that belongs together. So once any call inside has failed, the outermost end rolls every file
// back and reports that failure. The end also fails, committing nothing, when a file of the
// transaction was renamed, moved or deleted while the transaction held it (its rows would be lost).
//
// A call may grow a file by at most the library's bound, and so may the transaction as a whole:
// max_page_count is set to what the file holds plus the bound when the file is opened for a call
// alone, or when it joins the transaction.
//
// Lifecycle of the transaction state:
//   depth 0, no files  --begin-->  depth 1  --write to F-->  F main or attached, BEGIN IMMEDIATE
//   depth n > 0  --a call fails-->  the first failure kept (the calls go on)
//   depth n --begin--> depth n+1;  depth n+1 --end--> depth n (nothing committed)
//   depth 1 --end, a failure kept, or a file moved--> roll back --> depth 0, no files; -2
//   depth 1 --end--> COMMIT (every file or none) --> depth 0, no files
//   end at depth 0: a bad argument (-3), nothing happens

#include "native/io/database/schemaClass.h"
#include "native/io/database/schemaScripts.h"
#include "native/io/database/sqliteDatabase.h"
#include "native/io/nativeIoLibrary.h"
#include "native/io/outcome.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nativeIo {

// A database file as a caller named it.
struct DatabaseFile {
  std::string name;  // as the caller gave it, for messages
  std::string path;  // in this platform's form
};

// A file argument; its name trimmed, its path converted.
DatabaseFile receivedFile(const char* text, nativeIoLength length);

// The file's real place (database/ownFiles.h), where the library opens it: two names of one file
// give one place, and a name through a symbolic link the file it points at.
std::string fileIdentity(const DatabaseFile& file);

// A status for a failed SQL call: statements an export may not run (refused by the access rules,
// or more than one statement) are a bad argument, every other failure a database error.
int statusOf(const SqlStatus& status);

// A failure of a file: "<name>: <SQLite's message>" with the status above.
Outcome fileFailure(const DatabaseFile& file, const SqlStatus& status);

// -1 with "database file does not exist: <name>" when the file is not there.
Outcome requireExisting(const DatabaseFile& file);

// A file open for writing: alone on a connection of its own, or one schema of the transaction's
// connection; with the statements prepared for it.
struct WritableFile {
  DatabaseFile file;
  std::string identity;          // the file's real place, where it is opened (fileIdentity)
  std::string schema = "main";   // its schema on the connection: main, or file2, file3, ...
  Connection* connection = nullptr;
  bool alone = false;            // on a connection of its own, for one call
  std::map<std::string, Statement, std::less<>> statements;
  bool kindChecked[3] = {};      // SchemaInfo checked for the kinds project, configuration, hydraulic
  std::optional<FileState> passed;  // the state in which the file passed its check as a class
  std::optional<FileState> pagesPassed;  // and the check of the pages a write may reuse or rewrite
  bool callUndoable = false;     // a savepoint guards the running call
  // A design point above which no node holds a combined value: as the last call that ended well
  // left it (0: none known), and as the running call found it. Every call starts without one, so
  // that only a call right after the call that cleared above it may take it as known.
  std::int64_t clearedAbove = 0;
  std::int64_t clearedAboveAtStart = 0;

  // The statement of `sql`, in which "{schema}." stands for the file's schema, prepared once per
  // file; null after a failure (in `outcome`).
  Statement* statement(std::string_view sql, Outcome& outcome);
  // Fails unless the file is a database of `kind` (checked once per file).
  Outcome requireKind(DatabaseKind kind);
  // Makes the running call undoable as a whole; a call that changes the file with more than one
  // statement asks for it before its first change.
  Outcome keepCallUndoable();
};

// The library's transaction.
struct WriteSession {
  int depth = 0;                                     // _BeginTransaction calls not yet ended
  Connection connection;                             // the first file written and the others attached
  std::vector<std::unique_ptr<WritableFile>> files;  // written in the transaction, in order
  std::string firstFailure;  // last-error text of the first call that failed inside; empty: none
};

Outcome beginTransaction(WriteSession& session);
Outcome endTransaction(WriteSession& session);

// A call that failed with the last-error text `text`: inside a transaction the first such text is
// kept, and the transaction's outermost end commits nothing; outside one nothing happens.
void failCall(WriteSession& session, const std::string& text);

// True when the file is written in the transaction.
bool openInTransaction(const WriteSession& session, const DatabaseFile& file);

// The work of a call on a file open for writing.
using FileWork = std::function<Outcome(WritableFile&)>;

// Runs `work` on the existing file opened for writing, its statements checked against `rules`:
// in the transaction, or alone in a transaction of its own. A failure of the work undoes
// everything it did.
Outcome writeToFile(WriteSession& session, const DatabaseFile& file, const AccessRules& rules, const FileWork& work);

// Runs `work` on a connection that reads the existing file, as schema `schema` of the connection,
// with `rules` (which allow no change): the transaction's connection when the file is written in
// it, so that the work sees what the transaction wrote, otherwise a read-only connection of its
// own, which nothing it meets beside the file can make change it, after the file's check as a
// class (database/schemaClass.h). A file opened for writing is checked so too, once.
Outcome readFromFile(WriteSession& session, const DatabaseFile& file, const AccessRules& rules,
                     const std::function<Outcome(Connection&, const std::string& schema)>& work);

} // namespace nativeIo
