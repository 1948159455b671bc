#pragma once
// How the exports other than the read reach a database file: for writing, alone or in the
// library's transaction, and for reading what the transaction may already have written.
//
// A write outside a transaction opens the file read-write, begins BEGIN IMMEDIATE (which waits
// for other writers, up to the busy timeout), does its work and commits, or rolls back when the
// work fails: every call commits alone and a failed call changes nothing.
//
// The transaction (_BeginTransaction ... _EndTransaction) nests by a counter and is all or
// nothing. Inside it, every file is opened once, at its first write, under BEGIN IMMEDIATE, and
// stays open until the outermost end. Each piece of work runs under a savepoint, so that a failed
// call leaves nothing of its own for the later calls to see; but a failed call also fails the
// transaction: the kernel's writers may return after a failure (when a test expects the fatal
// error) and end the transaction as usual, and what they wrote before the failure is only part of
// a set of results that belongs together. So once any call inside has failed, the outermost end
// rolls every file back and reports that failure. Otherwise the outermost end commits every file
// or none: first it writes each file's changed pages (journal synced, exclusive lock held; this
// is where another process that holds the file would make it fail), and only when that worked for
// every file does it commit them one by one. A process that dies at any moment leaves each file
// in its last committed state (the journal is rolled back by the next connection that opens the
// file).
//
// Lifecycle of the transaction state:
//   depth 0, no files  --begin-->  depth 1  --write to F-->  F open under BEGIN IMMEDIATE
//   depth n > 0  --a call fails-->  the first failure kept (the calls go on)
//   depth n --begin--> depth n+1;  depth n+1 --end--> depth n (nothing committed)
//   depth 1 --end, a failure kept--> roll back every file --> depth 0, no files, no failure; -2
//   depth 1 --end--> flush every file, then commit every file --> depth 0, no files
//   end at depth 0: a bad argument (-3), nothing happens

#include "native/io/database/schemaScripts.h"
#include "native/io/database/sqliteDatabase.h"
#include "native/io/nativeIoLibrary.h"
#include "native/io/outcome.h"

#include <functional>
#include <map>
#include <memory>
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

// The file's canonical path: two names of one file give one identity.
std::string fileIdentity(const DatabaseFile& file);

// A status for a failed SQL call: statements an export may not run (refused by the access rules,
// or more than one statement) are a bad argument, every other failure a database error.
int statusOf(const SqlStatus& status);

// A failure of a file: "<name>: <SQLite's message>" with the status above.
Outcome fileFailure(const DatabaseFile& file, const SqlStatus& status);

// -1 with "database file does not exist: <name>" when the file is not there.
Outcome requireExisting(const DatabaseFile& file);

// A file open for writing, with the statements prepared on it.
struct WritableFile {
  DatabaseFile file;
  std::string identity;  // the file's canonical path: two names of one file are one file
  Connection connection;
  std::map<std::string, Statement, std::less<>> statements;
  bool kindChecked[3] = {};  // SchemaInfo checked for the kinds project, configuration, hydraulic

  // The statement of `sql`, prepared once per connection; null after a failure (in `outcome`).
  Statement* statement(std::string_view sql, Outcome& outcome);
  // Fails unless the file is a database of `kind` (checked once per connection).
  Outcome requireKind(DatabaseKind kind);
};

// The library's transaction.
struct WriteSession {
  int depth = 0;                                     // _BeginTransaction calls not yet ended
  std::vector<std::unique_ptr<WritableFile>> files;  // opened in the transaction, in order
  std::string firstFailure;  // last-error text of the first call that failed inside; empty: none
};

Outcome beginTransaction(WriteSession& session);
Outcome endTransaction(WriteSession& session);

// A call that failed with the last-error text `text`: inside a transaction the first such text is
// kept, and the transaction's outermost end commits nothing; outside one nothing happens.
void failCall(WriteSession& session, const std::string& text);

// True when the file is open in the transaction.
bool openInTransaction(const WriteSession& session, const DatabaseFile& file);

// Runs `work` on the existing file opened for writing, its statements checked against `rules`:
// in the transaction under a savepoint, or alone in a transaction of its own. A failure of the
// work undoes everything it did.
Outcome writeToFile(WriteSession& session, const DatabaseFile& file, const AccessRules& rules,
                    const std::function<Outcome(WritableFile&)>& work);

// Runs `work` on a connection that reads the existing file with `rules` (which allow no change):
// the transaction's connection when the file is open in it, so that the work sees what the
// transaction wrote, otherwise a read-only connection of its own.
Outcome readFromFile(WriteSession& session, const DatabaseFile& file, const AccessRules& rules,
                     const std::function<Outcome(Connection&)>& work);

} // namespace nativeIo
