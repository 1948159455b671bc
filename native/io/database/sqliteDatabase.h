#pragma once
// SQLite through two small owning wrappers: a connection and a prepared statement, each closed by
// its destructor.
//
// Every connection is opened the same way: extended result codes, foreign keys on, defensive mode
// (no writes to the schema tables by hand), triggers off, functions in the schema not trusted, no
// extension loading, a busy timeout; a writable one also with journal mode DELETE and synchronous
// FULL, so that a process killed at any moment leaves the last committed state. After the set-up
// an authorizer checks every statement prepared on the connection against the connection's
// access rules, so that a statement can do only what the caller allowed: ATTACH only through
// attach(), transaction control only through the transaction routines below, no PRAGMA but
// foreign_keys (and that one only when the rules allow it), no trigger, view, virtual table or
// DROP, and no write to SchemaInfo unless the rules say so.

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace nativeIo {

// What a database call ended in: SQLite's (extended) result code and a message.
struct SqlStatus {
  int code = SQLITE_OK;
  std::string message;

  bool ok() const { return code == SQLITE_OK; }
};

// What the statements prepared on a connection may do.
struct AccessRules {
  bool read = true;              // SELECT and reading tables
  bool changeData = false;       // INSERT, UPDATE and DELETE on ordinary tables
  bool defineSchema = false;     // CREATE TABLE and CREATE INDEX
  bool writeSchemaInfo = false;  // INSERT, UPDATE and DELETE on SchemaInfo
  bool foreignKeysPragma = true; // PRAGMA foreign_keys (scripts may switch it; a single statement
                                 // that a caller sends may not)
};

// Rules of reading only, and of building a file from its schema script and content.
inline constexpr AccessRules readOnlyRules{true, false, false, false};
inline constexpr AccessRules schemaScriptRules{true, true, true, true};
inline constexpr AccessRules contentScriptRules{true, true, false, false};

class Statement {
public:
  Statement() = default;
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool prepared() const { return handle_ != nullptr; }

  // Values are bound by parameter name (":section"); a name the statement does not use is
  // skipped, so that one set of values serves every statement of a read.
  void bind(std::string_view name, std::int64_t value);
  void bind(std::string_view name, double value);
  void bind(std::string_view name, std::string_view value);
  // Parameter `index` (from 1) bound to the value in `column` of the current row of `source`,
  // which may belong to another connection.
  void bindColumn(int index, const Statement& source, int column);

  // The next row: `row` is true while one is there, false at the end.
  SqlStatus step(bool& row);
  // Back to before the first row, bindings kept.
  void reset();

  // True when the statement cannot change the file (a query).
  bool readOnly() const;

  int columnCount() const;
  std::string_view columnName(int column) const;
  int columnType(int column) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
  bool isNull(int column) const;
  std::int64_t integer(int column) const;
  double real(int column) const;
  std::string_view text(int column) const;
  std::string_view blob(int column) const;

private:
  friend class Connection;
  sqlite3_stmt* handle_ = nullptr;
};

class Connection {
public:
  enum class Mode {
    readOnly,   // the file must exist; nothing can be written
    readWrite,  // the file must exist
    create,     // created when it does not exist
    newFile     // a file that nobody else sees yet (built under a temporary name): no journal and no
                // syncs; its builder syncs it once before renaming it into place
  };

  Connection() = default;
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens `path` (a path of this platform, never a URI) and sets it up as described above, with
  // the rules given for its statements.
  SqlStatus open(const std::string& path, Mode mode, const AccessRules& rules);
  bool isOpen() const { return handle_ != nullptr; }
  void close();

  void setRules(const AccessRules& rules) { rules_ = rules; }

  // One statement; SQL text after it is an error.
  SqlStatus prepare(std::string_view sql, Statement& statement);
  // One statement that returns no rows the caller wants.
  SqlStatus execute(std::string_view sql);
  // Every statement of a script, in order.
  SqlStatus executeScript(std::string_view script);

  // Attaches the file `path` as schema `name`, with the connection's own mode (the file's name
  // is bound, never pasted into the SQL).
  SqlStatus attach(const std::string& path, std::string_view name);

  // A read transaction: every statement until commit() sees the same state of the files, and the
  // locks are taken once.
  SqlStatus beginRead();
  SqlStatus beginImmediate();
  SqlStatus commit();
  SqlStatus rollback();
  // A savepoint inside the open transaction, so that one piece of work can be undone alone.
  SqlStatus savepoint();
  SqlStatus releaseSavepoint();
  SqlStatus rollbackToSavepoint();
  // True while a transaction is open (SQLite ends one by itself after some failures).
  bool inTransaction() const;
  // Writes the transaction's changed pages into the file (its journal written and synced first),
  // which takes the file's exclusive lock: after it only the commit itself is left.
  SqlStatus flush();

  // True when table `table` of the main schema has a row id (is no WITHOUT ROWID table).
  bool hasRowid(const std::string& table) const;

  sqlite3* handle() const { return handle_; }

private:
  SqlStatus transactionControl(std::string_view sql);
  static int authorize(void* self, int action, const char* a, const char* b, const char* database,
                       const char* trigger);

  sqlite3* handle_ = nullptr;
  // The transaction-control statements, prepared once: a write in a transaction runs two of them.
  std::map<std::string, Statement, std::less<>> control_;
  AccessRules rules_;
  bool ownAttach_ = false;       // attach() is running
  bool ownTransaction_ = false;  // begin/commit/rollback is running
};

// The message of the last failure on a connection.
std::string errorText(sqlite3* database);

} // namespace nativeIo
