#pragma once
// SQLite through two small owning wrappers: a connection and a prepared statement, each closed by
// its destructor.
//
// Every connection is opened the same way, whatever the file holds and whatever a caller sends:
//   - extended result codes, foreign keys on, a busy timeout;
//   - defensive mode (no writes to the schema tables by hand), triggers off, functions in the
//     schema not trusted, no extension loading, the FTS3 tokenizer registration off, and no
//     virtual-table module at all: a virtual table in a file cannot be read;
//   - the bounds of nativeIoLibrary.h: the length of a text or blob, of one SQL statement and of
//     the program SQLite compiles it into (sqlite3_limit), the memory that preparing a statement
//     may take, the work of one LIKE, the steps of every statement and the time of a call (a
//     progress handler: the statement fails with "statement stopped after N steps" or "... after
//     T s"), how long a statement waits for a lock, and SQLite's heap for the whole process (a
//     hard heap limit);
//   - a file name is a file name: it is never read as a URI ("file:a.sqlite" is the file of that
//     name in the working folder), and never followed through a symbolic link (a caller's name is
//     resolved to its real place first, ownFiles.h); the file and every file beside it are opened
//     by the rule of ownFiles.h, through the library's VFS (journalGuard.h);
//   - a writable connection syncs FULL and keeps the file's journal mode (useRollbackJournal()
//     switches a file in WAL mode to a rollback journal, which a transaction over several files
//     needs), and begins its write transaction with temporary data in memory: the file's
//     sub-journals then grow in small pieces, where on the default store each takes and frees 64
//     KiB at the top of the heap for every statement of a transaction, which makes the C library
//     grow and trim the heap each time. Once the transaction has begun (beginImmediate()), every
//     other temporary datum (sorts, temporary tables) goes to temporary files, so that a sort runs
//     in pieces between the steps of its statement, where the time bound of a call can stop it.
//   - the allowed functions whose time grows with their arguments replaced by checked ones, which
//     fail the statement when its time is up (see checkedFunctions in the source);
// After the set-up an authorizer checks every statement prepared on the connection against the
// connection's access rules, so that a statement can do only what the caller allowed: ATTACH only
// through attach(), transaction control only through the transaction routines below, no PRAGMA but
// foreign_keys (and that one only when the rules allow it) and the library's own, no trigger,
// view, virtual table or DROP, no write to SchemaInfo unless the rules say so, and only the SQL
// functions of a fixed list of plain scalar and aggregate functions (allowedFunctions below). A
// statement refused by the authorizer, or that calls a function not on the list, fails with
// SQLITE_AUTH and the reason.

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nativeIo {

// What a database call ended in: SQLite's (extended) result code and a message.
struct SqlStatus {
  int code = SQLITE_OK;
  std::string message;
  // The message says what is wrong before the file's name is given: a name too long to open would
  // otherwise fill the caller's text of the last error before the reason is reached.
  bool reasonFirst = false;
  // The path that the reason is about, where the caller's name leads to another (through a
  // symbolic link, or from a relative name); "" when it is the name itself.
  std::string place{};

  bool ok() const { return code == SQLITE_OK; }
};

// The text of a failure of the file named `name`: "<name>: <message>", or "<message>: <name>" for a
// status whose reason comes first, with ", which leads to <place>" when the reason is about the
// path that the name leads to.
inline std::string failureText(std::string_view name, const SqlStatus& status) {
  if (!status.reasonFirst) return std::string(name) + ": " + status.message;
  std::string text = status.message + ": " + std::string(name);
  if (!status.place.empty() && status.place != name) text += ", which leads to " + status.place;
  return text;
}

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

// The SQL functions a statement may call: the plain scalar and aggregate functions that the
// library's statements and its callers' statements use, and the window function of the reads. A
// call of any of them takes a time at most proportional to its arguments, which the bounds on
// values (and on the work of a LIKE) keep short of the time bound of a statement: the progress
// handler that enforces that bound runs only between the steps of the virtual machine, never
// inside a call. So no function is allowed whose time grows faster: printf and format (a width or
// precision of 2 000 000 000 runs for many seconds whatever the value bound), instr, replace,
// trim, ltrim and rtrim (their time grows with the product of their arguments' lengths), and glob.
// None of these is needed by a statement of this system.
inline constexpr std::string_view allowedFunctions[] = {
    "abs",       "avg",    "char",   "coalesce",   "count",   "group_concat", "hex",     "ifnull",
    "iif",       "length", "like",   "likelihood", "likely",  "lower",        "max",     "min",
    "nullif",    "quote",  "round",  "sign",       "substr",  "substring",    "sum",     "total",
    "typeof",    "unicode", "unlikely", "upper",   "zeroblob", "row_number"};

// The library's bounds (their values and what each bounds are named in nativeIoLibrary.h). The
// environment may lower the bounds that no test could reach in reasonable time, when the library
// is loaded: QUELLMARK_IO_MAX_STEPS, QUELLMARK_IO_MAX_SECONDS, QUELLMARK_IO_MAX_GROWTH (bytes)
// and QUELLMARK_IO_MAX_HEAP (bytes); a value that is not a positive number below the bound is
// ignored.
struct Bounds {
  std::int64_t statementSteps;
  double callSeconds;
  int valueBytes;
  int sqlBytes;
  int programLength;
  std::int64_t prepareBytes;
  std::int64_t likeWork;
  std::int64_t growthBytes;
  std::int64_t heapBytes;
};
const Bounds& bounds();

// The status of a text or blob beyond the bound of a value, as SQLite's own refusal reads.
SqlStatus valueTooBig();

// The time of one call. While a CallTime lives on a thread, every statement that the thread
// prepares, steps or runs in a script counts its time from the moment the CallTime was made, not
// from its own first step: the statements of one call (the many reads of _ReadAllData, the
// statements of a script) share one bound, and once it is used up the next prepare, step or
// statement of a script fails at once with "statement stopped after T s". Without one, a
// statement counts its time from its first step (and executeScript() makes one for its script).
// A CallTime made while another lives on the thread keeps the outer one's start. The library's
// own statements (commit, rollback, savepoints, ATTACH and DETACH, pragmas) are never stopped:
// they end, undo or set up the work of the call.
class CallTime {
public:
  CallTime();
  ~CallTime();
  CallTime(const CallTime&) = delete;
  CallTime& operator=(const CallTime&) = delete;

private:
  bool outermost_;
};

struct ConnectionGuard;  // the state of the authorizer and of the progress handler
struct FileRestriction;  // the one file a statement of prepareIn() may reach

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
  // The statement's parameters by their place (from 1), for a caller that binds each of them once
  // without looking its name up.
  int parameterCount() const;
  std::string_view parameterName(int index) const;
  void bindAt(int index, std::int64_t value);
  void bindAt(int index, double value);

  // The next row: `row` is true while one is there, false at the end. The bound of steps counts
  // from the first step after the statement was prepared or reset, and so does the bound of time
  // unless a call's time runs (CallTime).
  SqlStatus step(bool& row);
  // Back to before the first row, bindings kept.
  void reset();

  // True when the statement cannot change the file (a query).
  bool readOnly() const;
  // When its first step since it was prepared or reset began.
  std::chrono::steady_clock::time_point started() const { return started_; }

  int columnCount() const;
  std::string_view columnName(int column) const;
  std::string_view declaredType(int column) const;  // the type its table declares ("" for none)
  int columnType(int column) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
  bool isNull(int column) const;
  std::int64_t integer(int column) const;
  double real(int column) const;
  std::string_view text(int column) const;
  std::string_view blob(int column) const;

private:
  friend class Connection;
  friend int progress(void* guard);
  sqlite3_stmt* handle_ = nullptr;
  ConnectionGuard* guard_ = nullptr;  // of the connection it was prepared on
  std::shared_ptr<const FileRestriction> restriction_;  // of prepareIn(), kept for a prepare again
  std::int64_t steps_ = 0;            // counted since the statement started
  std::chrono::steady_clock::time_point started_{};
};

class Connection {
public:
  // A connection that reads opens its files through the library's reading VFS, one that writes
  // through its writing VFS (journalGuard.h): what SQLite may do with a journal or a WAL beside
  // them is decided there.
  enum class Mode {
    readOnly,     // the file must exist; nothing can be written
    readOnlyWal,  // the same, for files of which one is in WAL mode: opened read-write so that SQLite
                  // removes the -wal and -shm files it makes, while the reading VFS and the access
                  // rules keep every change away
    readWrite,    // the file must exist
    image,      // the file that a rollback or a checkpoint would make, read through the image VFS
                // (fileImage.h): nothing can be written, no other file is opened
    newFile     // a file that nobody else sees yet (built under a temporary name): created, no
                // journal and no syncs; its builder syncs it once before renaming it into place
  };

  Connection();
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

  void setRules(const AccessRules& rules);
  // How long a statement waits for a lock that another connection holds before it fails with
  // SQLITE_BUSY (0: it does not wait; never past the time of the call); the default is set when
  // the connection is opened.
  void setBusyTimeout(int milliseconds);
  // The most bytes that a statement of the connection may load as one row or one value
  // (SQLITE_LIMIT_LENGTH); the bound of a value when the connection is opened. A caller that raises
  // it holds the values its statements give to their bounds itself.
  void setLengthLimit(int bytes);

  // One statement; SQL text after it is an error.
  SqlStatus prepare(std::string_view sql, Statement& statement);
  // One statement that a caller sent for schema `schema` of the connection: besides the rules,
  // every table it reaches must be one of that schema (a name that another file of the connection
  // would answer is refused). The same holds when SQLite prepares the statement again during a
  // step (after a schema changed), where a table it names without its schema is refused.
  SqlStatus prepareIn(std::string_view sql, std::string_view schema, Statement& statement);
  // One statement that returns no rows the caller wants.
  SqlStatus execute(std::string_view sql);
  // Every statement of a script, in order. A NUL byte in the script is refused: it would end it.
  SqlStatus executeScript(std::string_view script);

  // Attaches the file `path` as schema `name`, with the connection's own mode (the file's name
  // is bound, never pasted into the SQL, and never read as a URI); a writable connection syncs it
  // FULL too, as SQLite attaches it. A file that fails any of this is detached again.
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

  // Switches schema `schema`, when it is in WAL mode, to a rollback journal (DELETE); outside a
  // transaction only. Nothing happens to a file that has a rollback journal already.
  SqlStatus useRollbackJournal(std::string_view schema);
  // The value of an integer pragma of schema `schema` ("page_size", "page_count", "synchronous"),
  // and the most pages the file of the schema may grow to (until it is set again).
  SqlStatus readPragma(std::string_view schema, std::string_view pragma, std::int64_t& value);
  // The text of a pragma's last row ("quick_check(1)").
  SqlStatus readPragma(std::string_view schema, std::string_view pragma, std::string& value);
  SqlStatus limitPages(std::string_view schema, std::int64_t maximum);
  // True when the file of schema `schema` has been renamed, moved or deleted since it was opened.
  bool fileMoved(std::string_view schema) const;

  // True when table `table` of schema `schema` has a row id (is no WITHOUT ROWID table).
  bool hasRowid(std::string_view schema, const std::string& table) const;

  sqlite3* handle() const { return handle_; }

  // The foreign keys of `tables` of schema `schema` that resolve to no row (the library's own check
  // of the files, run past the authorizer): per offending row its table, row id, parent table,
  // first column of the key and that column's value, as texts; at most `limit` rows.
  SqlStatus unresolvedForeignKeys(std::string_view schema, const std::vector<std::string>& tables, int limit,
                                  std::vector<std::vector<std::string>>& rows);
  // The same for the rows of `table` that `where` selects (an SQL condition on the table's columns,
  // its parameters bound by `bind`), each foreign key checked through its parent's key: a check
  // whose time grows with the rows selected, not with the table.
  SqlStatus unresolvedForeignKeysWhere(std::string_view schema, const std::string& table, const std::string& where,
                                       const std::function<void(Statement&)>& bind, int limit,
                                       std::vector<std::vector<std::string>>& rows);

private:
  // Prepares the statement at `sql` (NUL-terminated when `length` is -1) under the bounds of a
  // prepare; `tail` is left after it.
  SqlStatus compile(const char* sql, int length, sqlite3_stmt*& handle, const char*& tail);
  SqlStatus transactionControl(std::string_view sql);
  SqlStatus runOwnPragma(const std::string& sql, std::string* answer = nullptr);
  SqlStatus statusOf(int code) const;

  sqlite3* handle_ = nullptr;
  Mode mode_ = Mode::readOnly;
  // The transaction-control statements, prepared once: a write in a transaction runs two of them.
  std::map<std::string, Statement, std::less<>> control_;
  std::unique_ptr<ConnectionGuard> guard_;  // stays where it is when the connection moves
};

// The message of the last failure on a connection.
std::string errorText(sqlite3* database);

// The name to hand SQLite for a path: never a URI (a relative name gets "./" in front).
std::string plainFileName(const std::string& path);

} // namespace nativeIo
