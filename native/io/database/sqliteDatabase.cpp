// SQLite wrappers; see sqliteDatabase.h.

#include "native/io/database/sqliteDatabase.h"

#include "native/io/database/fileImage.h"
#include "native/io/database/journalGuard.h"
#include "native/io/nativeIoLibrary.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace nativeIo {

// The one file a statement of prepareIn() may reach: the schema every table must be in, and the
// tables of each schema in the order in which SQLite looks a name without a schema up, as they
// stood when the statement was first prepared.
struct FileRestriction {
  std::string onlySchema;
  std::vector<std::pair<std::string, std::vector<std::string>>> searchOrder;
};

// The allowed functions whose time grows with their arguments (the others take a time that does
// not, or are steps of the virtual machine, like an aggregate's row). On every connection they are
// replaced by checked ones: a call first fails its statement when the call's time is up (the
// progress handler runs only at the jumps of the virtual machine, so many calls one after the
// other would otherwise run on past the bound), then calls SQLite's own function of that name on a
// connection of its own. LIKE also refuses a call whose matching could take longer than one call
// may: its time grows with the lengths of the pattern and of the text multiplied.
struct CheckedFunction {
  const char* name;
  int arguments;
};
constexpr CheckedFunction checkedFunctions[] = {
    {"hex", 1},    {"length", 1}, {"like", 2},   {"like", 3},      {"lower", 1},     {"upper", 1},
    {"quote", 1},  {"substr", 2}, {"substr", 3}, {"substring", 2}, {"substring", 3}, {"unicode", 1}};
constexpr std::size_t checkedFunctionCount = std::size(checkedFunctions);

struct ConnectionGuard;

// What a checked function is called with: its connection's guard and its place in the list.
struct CheckedCall {
  ConnectionGuard* guard = nullptr;
  std::size_t function = 0;
};

// SQLite's own functions, on an in-memory connection of their own, opened at the first call: a
// statement per checked function, prepared at its first call.
struct OwnFunctions {
  sqlite3* connection = nullptr;
  std::array<sqlite3_stmt*, checkedFunctionCount> calls{};

  OwnFunctions() = default;
  OwnFunctions(const OwnFunctions&) = delete;
  OwnFunctions& operator=(const OwnFunctions&) = delete;
  ~OwnFunctions() {
    for (sqlite3_stmt* call : calls) sqlite3_finalize(call);
    sqlite3_close_v2(connection);
  }
};

// What the authorizer and the progress handler of one connection work with. It lives on the heap,
// so that it stays where SQLite was told it is when the connection moves.
struct ConnectionGuard {
  AccessRules rules;
  bool ownAttach = false;       // attach() is running
  bool ownTransaction = false;  // begin/commit/rollback/savepoint is running
  bool ownStatement = false;    // a statement of the library's own (a pragma) is prepared or run
  std::vector<std::string> schemas{"main"};  // main and the attached files, in attaching order
  // The file restriction of the statement being prepared by prepareIn() or being stepped (SQLite
  // may prepare a statement again inside a step); null for any other statement.
  const FileRestriction* restriction = nullptr;
  std::string denial;          // why the authorizer refused last
  std::uint64_t denials = 0;   // how often it refused
  Statement* running = nullptr;  // the statement being stepped
  std::string stopped;           // why the progress handler, or a checked function, stopped it
  std::array<CheckedCall, checkedFunctionCount> checkedCalls{};  // the checked functions' user data
  std::unique_ptr<OwnFunctions> ownFunctions;                    // null until a checked call needs it
  int busyTimeout = 10000;  // milliseconds a statement waits for a lock another connection holds
  std::chrono::steady_clock::time_point waitStarted{};  // when the present wait for a lock began
};

namespace {

// Virtual-machine steps between two calls of the progress handler. SQLite calls it only where a
// loop closes (and when a statement returns a row or ends), once so many steps have run since the
// last call: between two calls a statement runs at most this many steps, or one pass through a
// program without a loop, which the bound of a program's length keeps short.
constexpr int progressInterval = 100;

// The call whose time runs on this thread (CallTime).
struct CallClock {
  bool running = false;
  std::chrono::steady_clock::time_point started{};
};
thread_local CallClock callClock;

// True while the library runs a statement of its own: transaction control, ATTACH and DETACH, a
// pragma. These end, undo or set up the call's work and are never stopped for its time.
bool ownWork(const ConnectionGuard& guard) { return guard.ownTransaction || guard.ownAttach || guard.ownStatement; }

bool named(const char* name, const char* expected) {
  return name != nullptr && ::strcasecmp(name, expected) == 0;
}

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool isSchemaTable(const char* table) {
  return named(table, "sqlite_master") || named(table, "sqlite_schema") ||
         named(table, "sqlite_temp_master") || named(table, "sqlite_temp_schema");
}

// A positive number below `bound` from the environment variable `name`, else the bound.
template <class Number>
Number lowered(const char* name, Number bound) {
  const char* text = std::getenv(name);
  if (text == nullptr) return bound;
  Number value{};
  const char* end = text + std::strlen(text);
  const auto [at, error] = std::from_chars(text, end, value);
  if (error != std::errc() || at != end || !(value > 0) || !(value < bound)) return bound;
  return value;
}

// The status of a failed call, its message made plain where SQLite's own text hides the reason:
// the library's bounds, and a function that is not on the list of allowed functions.
SqlStatus failureOf(sqlite3* database, int code) {
  if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE) return {};
  // A journal or a WAL that the library's VFS refused, or whose checkpoint it began and could not
  // end: its reason in place of SQLite's "unable to open database file" (or "attempt to write a
  // readonly database" for a hot journal, "disk I/O error" for a checkpoint stopped).
  const int primary = code & 0xff;
  const bool ioError = primary == SQLITE_IOERR || primary == SQLITE_FULL;
  if (primary == SQLITE_CANTOPEN || code == SQLITE_READONLY_ROLLBACK || ioError) {
    std::string refused = takeRefusal();
    if (!refused.empty()) return {code, std::move(refused)};
  }
  // A rollback of a hot journal that SQLite played back from the library's copy and that stopped
  // part way (an error of the disk, a file that may grow no further): the journal is left whole.
  // The system's error of a failed write says what SQLite's words do not: a file that met the size
  // limit of the process's files, a full disk (as opposed to the library's bound of a file's growth).
  const int writeError = ioError ? takeFailedWriteError() : 0;
  if (ioError) {
    if (const std::string journal = takeStoppedRollback(); !journal.empty()) {
      return {code, "the rollback of its journal (" + journal + ") stopped part way (" +
                        writeFailureText(errorText(database), writeError) +
                        "); the file holds part of the rollback and the journal stays whole, so nothing is lost, and "
                        "the next run that writes the file completes it"};
    }
  }
  SqlStatus status{code, writeFailureText(errorText(database), writeError)};
  const Bounds& b = bounds();
  const std::string_view noFunction = "no such function: ";
  if (primary == SQLITE_ERROR && status.message.rfind(noFunction, 0) == 0) {
    status = {SQLITE_AUTH, "not authorized: function " + status.message.substr(noFunction.size()) + " is not allowed"};
  } else if (primary == SQLITE_TOOBIG) {
    status.message += " (a text or blob may hold at most " + std::to_string(b.valueBytes) +
                      " bytes, an SQL statement " + std::to_string(b.sqlBytes) + ")";
  } else if (primary == SQLITE_NOMEM) {
    status.message += " (SQLite may use at most " + std::to_string(b.heapBytes) + " bytes of memory)";
  } else if (primary == SQLITE_FULL && writeError == 0) {
    status.message += " (a call, and a transaction, may grow a file by at most " + std::to_string(b.growthBytes) +
                      " bytes)";
  }
  return status;
}

// True when the authorizer of a prepareIn() may let a statement reach `table` of `database`
// (null when SQLite names no schema: then the first schema that has the table answers).
bool reachable(const ConnectionGuard& guard, const char* table, const char* database) {
  if (guard.restriction == nullptr) return true;
  const FileRestriction& restriction = *guard.restriction;
  if (database != nullptr && *database != '\0') return sameName(database, restriction.onlySchema);
  if (table == nullptr) return false;
  if (isSchemaTable(table)) return sameName("main", restriction.onlySchema);
  // Prepared again inside a step, after a schema changed: the files' tables may no longer be those
  // looked up at the first prepare, so a table that SQLite names without its file is refused.
  if (guard.running != nullptr) return false;
  for (const auto& [schema, tables] : restriction.searchOrder) {
    for (const std::string& candidate : tables) {
      if (sameName(candidate, table)) return sameName(schema, restriction.onlySchema);
    }
  }
  return true;  // no table of a file: a common table expression of the statement itself
}

std::string tableText(const char* table, const char* database) {
  std::string text = table != nullptr ? table : "?";
  if (database != nullptr && *database != '\0') text = std::string(database) + "." + text;
  return text;
}

int authorize(void* self, int action, const char* a, const char* b, const char* database, const char* trigger) {
  (void)trigger;
  ConnectionGuard& guard = *static_cast<ConnectionGuard*>(self);
  const AccessRules& rules = guard.rules;
  const auto deny = [&](std::string why) {
    guard.denial = std::move(why);
    ++guard.denials;
    return SQLITE_DENY;
  };
  const auto allowIf = [&](bool allowed, const std::string& what) { return allowed ? SQLITE_OK : deny(what); };
  if (guard.ownStatement) return SQLITE_OK;  // the library's own pragmas
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
      return allowIf(rules.read, "reading");
    case SQLITE_READ:
      if (!rules.read) return deny("reading");
      return allowIf(reachable(guard, a, database),
                     "reading " + tableText(a, database) + ", which is not in the file the statement was sent for");
    case SQLITE_FUNCTION:
      if (!rules.read) return deny("reading");
      for (std::string_view allowed : allowedFunctions) {
        if (b != nullptr && sameName(allowed, b)) return SQLITE_OK;
      }
      return deny("function " + std::string(b != nullptr ? b : "?") + " is not allowed");
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      if (isSchemaTable(a)) return allowIf(rules.defineSchema, "changing the schema");
      if (named(a, "SchemaInfo")) return allowIf(rules.writeSchemaInfo, "changing SchemaInfo");
      if (!rules.changeData) return deny("changing " + tableText(a, database));
      return allowIf(reachable(guard, a, database),
                     "changing " + tableText(a, database) + ", which is not in the file the statement was sent for");
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_REINDEX:  // part of creating an index
      return allowIf(rules.defineSchema, "changing the schema");
    case SQLITE_PRAGMA:
      return allowIf(rules.foreignKeysPragma && named(a, "foreign_keys"), "PRAGMA " + std::string(a ? a : "?"));
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
      return allowIf(guard.ownAttach, "ATTACH and DETACH");
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
      return allowIf(guard.ownTransaction, "transaction control");
    default:
      // Triggers, views, virtual tables, DROP, ALTER, ANALYZE and temporary objects.
      return deny("changing the schema");
  }
}

} // namespace

namespace {

// The failure of a statement whose time is up.
std::string outOfTimeText() {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", bounds().callSeconds);
  return std::string("statement stopped after ") + seconds + " s";
}

// When the time bound ends for `statement` (null: for what is not a running statement, a prepare),
// and whether there is one: that of the call while a call's time runs on the thread, else that of
// the statement from its first step (none for a prepare outside a call).
bool timeBoundEnd(const Statement* statement, std::chrono::steady_clock::time_point& end) {
  const std::chrono::duration<double> bound(bounds().callSeconds);
  if (callClock.running) {
    end = callClock.started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(bound);
  } else if (statement != nullptr) {
    end = statement->started() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(bound);
  } else {
    return false;
  }
  return true;
}

bool timeIsUp(const Statement* statement) {
  std::chrono::steady_clock::time_point end;
  return timeBoundEnd(statement, end) && std::chrono::steady_clock::now() >= end;
}

// True, with the reason kept for the statement's failure, when the running statement has used its
// time.
bool outOfTime(ConnectionGuard& guard, const Statement& statement) {
  if (!timeIsUp(&statement)) return false;
  guard.stopped = outOfTimeText();
  return true;
}

// The busy handler: waits for a lock that another connection holds, up to the connection's busy
// timeout and never past the call's time (SQLite's own busy timeout would wait on regardless),
// with the growing pauses that SQLite's own waits take.
int waitForLock(void* self, int count) {
  ConnectionGuard& guard = *static_cast<ConnectionGuard*>(self);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) guard.waitStarted = now;
  auto limit = guard.waitStarted + std::chrono::milliseconds(guard.busyTimeout);
  std::chrono::steady_clock::time_point callEnd;
  if (timeBoundEnd(nullptr, callEnd)) limit = std::min(limit, callEnd);
  if (now >= limit) return 0;
  static constexpr int pauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  const int pause = pauses[std::min<std::size_t>(static_cast<std::size_t>(count), std::size(pauses) - 1)];
  std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(pause),
                                                                            limit - now));
  return 1;
}

// While it lives, SQLite may take at most the bound of a prepare more memory than it holds now
// (and never more than its bound for the process). Preparing a statement builds its parse tree and
// then its program in memory, and the time it takes grows with what it builds: a chain of common
// table expressions that each name the one before twice doubles its tree with every link, and
// SQLite checks no clock while it prepares. Such a statement now fails with SQLITE_NOMEM once it
// has built the bound, in a fraction of a second. The bound of the process is process-wide, so it
// is set back to the library's bound afterwards, not to what it was: two prepares on two threads
// may then end each other's bound early, never leave a lower one behind.
class PrepareMemory {
public:
  PrepareMemory() {
    const Bounds& b = bounds();
    const std::int64_t budget = sqlite3_memory_used() + b.prepareBytes;
    processBound_ = budget >= b.heapBytes;
    sqlite3_hard_heap_limit64(std::min(budget, b.heapBytes));
  }
  ~PrepareMemory() {
    // Lowering the hard bound lowered the soft one with it.
    sqlite3_hard_heap_limit64(bounds().heapBytes);
    sqlite3_soft_heap_limit64(bounds().heapBytes);
  }
  PrepareMemory(const PrepareMemory&) = delete;
  PrepareMemory& operator=(const PrepareMemory&) = delete;

  // True when the bound of the process was the nearer one.
  bool processBound() const { return processBound_; }

private:
  bool processBound_ = false;
};

void failCall(sqlite3_context* context, const std::string& message, int code) {
  sqlite3_result_error(context, message.c_str(), -1);
  sqlite3_result_error_code(context, code);
}

// SQLite's own function of a checked call: its statement on the connection of its own, prepared
// when first needed; null when that cannot be done.
sqlite3_stmt* ownFunction(ConnectionGuard& guard, std::size_t function) {
  if (!guard.ownFunctions) {
    auto own = std::make_unique<OwnFunctions>();
    if (sqlite3_open_v2(":memory:", &own->connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      return nullptr;
    }
    sqlite3_limit(own->connection, SQLITE_LIMIT_LENGTH, bounds().valueBytes);
    guard.ownFunctions = std::move(own);
  }
  sqlite3_stmt*& call = guard.ownFunctions->calls[function];
  if (call == nullptr) {
    const CheckedFunction& f = checkedFunctions[function];
    std::string sql = std::string("SELECT ") + f.name + "(";
    for (int i = 1; i <= f.arguments; ++i) sql += (i > 1 ? ", ?" : "?") + std::to_string(i);
    sql += ")";
    if (sqlite3_prepare_v2(guard.ownFunctions->connection, sql.c_str(), -1, &call, nullptr) != SQLITE_OK) {
      sqlite3_finalize(call);
      call = nullptr;
    }
  }
  return call;
}

void checkedFunction(sqlite3_context* context, int count, sqlite3_value** values) {
  const CheckedCall& call = *static_cast<const CheckedCall*>(sqlite3_user_data(context));
  ConnectionGuard& guard = *call.guard;
  const CheckedFunction& function = checkedFunctions[call.function];
  if (guard.running != nullptr && outOfTime(guard, *guard.running)) {
    failCall(context, guard.stopped, SQLITE_INTERRUPT);
    return;
  }
  if (std::string_view(function.name) == "like") {
    // like(pattern, text[, escape]).
    const double work = static_cast<double>(sqlite3_value_bytes(values[0])) * sqlite3_value_bytes(values[1]);
    if (work > static_cast<double>(bounds().likeWork)) {
      failCall(context,
               "LIKE over a text of " + std::to_string(sqlite3_value_bytes(values[1])) + " bytes with a pattern of " +
                   std::to_string(sqlite3_value_bytes(values[0])) + " bytes (the bytes of the text times those of "
                   "the pattern may be at most " + std::to_string(bounds().likeWork) + ")",
               SQLITE_ERROR);
      return;
    }
  }
  sqlite3_stmt* own = ownFunction(guard, call.function);
  if (own == nullptr) {
    failCall(context, std::string("function ") + function.name + " cannot be called", SQLITE_ERROR);
    return;
  }
  // A text is lent, not copied: it lives until this call returns, and the bindings are cleared
  // before. (Other values are bound as they are, which keeps their type.)
  for (int i = 0; i < count; ++i) {
    if (sqlite3_value_type(values[i]) == SQLITE_TEXT) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[i]));
      if (text == nullptr) {
        sqlite3_clear_bindings(own);
        sqlite3_result_error_nomem(context);
        return;
      }
      sqlite3_bind_text64(own, i + 1, text, static_cast<sqlite3_uint64>(sqlite3_value_bytes(values[i])), SQLITE_STATIC,
                          SQLITE_UTF8);
    } else {
      sqlite3_bind_value(own, i + 1, values[i]);
    }
  }
  const int code = sqlite3_step(own);
  if (code == SQLITE_ROW) {
    sqlite3_result_value(context, sqlite3_column_value(own, 0));
  } else {
    failCall(context, errorText(guard.ownFunctions->connection), code);
  }
  sqlite3_reset(own);
  sqlite3_clear_bindings(own);
}

// Names of tables and columns in the foreign-key checks: the caller's constants and the schema's
// own names, quoted as SQL texts and identifiers all the same.
std::string literal(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

std::string identifier(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

} // namespace

// The progress handler: stops the running statement at the bound of its steps or of its time.
int progress(void* self) {
  ConnectionGuard& guard = *static_cast<ConnectionGuard*>(self);
  Statement* statement = guard.running;
  if (statement == nullptr) return 0;  // a statement of the set-up
  if (ownWork(guard)) return 0;
  const Bounds& b = bounds();
  statement->steps_ += progressInterval;
  if (statement->steps_ >= b.statementSteps) {
    guard.stopped = "statement stopped after " + std::to_string(b.statementSteps) + " steps";
    return 1;
  }
  return outOfTime(guard, *statement) ? 1 : 0;
}

const Bounds& bounds() {
  static const Bounds values{
      lowered<std::int64_t>("QUELLMARK_IO_MAX_STEPS", NATIVEIO_MAX_STATEMENT_STEPS),
      lowered<double>("QUELLMARK_IO_MAX_SECONDS", NATIVEIO_MAX_CALL_SECONDS),
      NATIVEIO_MAX_VALUE_BYTES,
      NATIVEIO_MAX_SQL_BYTES,
      NATIVEIO_MAX_PROGRAM_LENGTH,
      NATIVEIO_MAX_PREPARE_BYTES,
      NATIVEIO_MAX_LIKE_WORK,
      lowered<std::int64_t>("QUELLMARK_IO_MAX_GROWTH", NATIVEIO_MAX_GROWTH_BYTES),
      lowered<std::int64_t>("QUELLMARK_IO_MAX_HEAP", NATIVEIO_MAX_HEAP_BYTES)};
  return values;
}

SqlStatus valueTooBig() {
  const Bounds& b = bounds();
  return {SQLITE_TOOBIG, "string or blob too big (a text or blob may hold at most " + std::to_string(b.valueBytes) +
                             " bytes, an SQL statement " + std::to_string(b.sqlBytes) + ")"};
}

CallTime::CallTime() : outermost_(!callClock.running) {
  if (outermost_) callClock = {true, std::chrono::steady_clock::now()};
}

CallTime::~CallTime() {
  if (outermost_) callClock = {};
}

std::string errorText(sqlite3* database) {
  if (database == nullptr) return "out of memory";
  const char* message = sqlite3_errmsg(database);
  return message ? message : "unknown SQLite error";
}

std::string plainFileName(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  return "./" + path;
}

// Why SQLite cannot open a database under `path` through the VFS `vfsName` for its length (an
// empty status when it can): it opens no database whose full path (as the VFS makes it absolute),
// with "-journal" after it, is longer than the VFS's longest path, since it could not even look for
// a hot journal. Its own answer would be "unable to open database file", which does not say why.
// The path measured is the status's place: a caller's name may lead to it through a symbolic link
// (the library opens a file at its real place), and the length is that path's, not the name's.
SqlStatus pathTooLong(const std::string& path, const char* vfsName) {
  sqlite3_vfs* vfs = sqlite3_vfs_find(vfsName);
  if (vfs == nullptr || vfs->xFullPathname == nullptr) return {};
  constexpr std::size_t journalEnding = 8;  // "-journal"
  const auto most = static_cast<std::size_t>(vfs->mxPathname);
  std::string full(std::max<std::size_t>(path.size() * 2 + 4096, most + 1), '\0');
  std::string length;
  if (vfs->xFullPathname(vfs, path.c_str(), static_cast<int>(full.size()), full.data()) != SQLITE_OK) {
    length = "longer";  // longer than the room given
  } else if (const std::size_t bytes = std::strlen(full.c_str()); bytes + journalEnding > most) {
    length = std::to_string(bytes) + " bytes" + (bytes != path.size() ? " as a full path" : "");
  } else {
    return {};
  }
  return {SQLITE_CANTOPEN,
          "the path of a database file may be at most " + std::to_string(most - journalEnding) +
              " bytes long for SQLite (the path of its journal, 8 bytes longer, at most " + std::to_string(most) +
              "); this one is " + length,
          true, path};
}

namespace {

// Why SQLite cannot open a database file at `path` (the real place of a caller's name, or the name
// itself where its full path names nothing) where a file system was mounted over the working
// folder, or over a folder above it, after the program entered it: a name relative to the working
// folder names a file of the folder the program works in, below the mount, while its full path
// (SQLite opens every file by its full path) leads into the file system mounted over it, where no
// such file may be. SQLite's own answer would be "unable to open database file", which names no
// mount. An empty status where the working folder is the folder its path names.
SqlStatus mountedOverTheWorkingFolder(const std::string& path) {
  std::error_code error;
  const std::string folder = std::filesystem::current_path(error).string();
  struct stat here {}, named {};
  if (error || folder.empty() || ::stat(".", &here) != 0) return {};
  if (::stat(folder.c_str(), &named) == 0 && named.st_dev == here.st_dev && named.st_ino == here.st_ino) return {};
  if (path.starts_with("/") && !path.starts_with(folder == "/" ? folder : folder + "/")) return {};
  // The mount: the last folder on the way to the working folder's path whose file system is not
  // that of the folder above it (the working folder itself where none can be told).
  std::string mount = folder;
  for (std::string at = folder; at.size() > 1;) {
    const std::string above = at.substr(0, std::max<std::size_t>(at.rfind('/'), 1));
    struct stat atStatus {}, aboveStatus {};
    if (::stat(at.c_str(), &atStatus) == 0 && ::stat(above.c_str(), &aboveStatus) == 0 &&
        atStatus.st_dev != aboveStatus.st_dev) {
      mount = at;
      break;
    }
    at = above;
  }
  const std::string over =
      mount == folder ? "the working folder " + folder : mount + ", above the working folder " + folder + ",";
  return {SQLITE_CANTOPEN, "unable to open database file: a file system was mounted over " + over +
                               " after the program entered it, and the file's path leads into it"};
}

} // namespace

// Statement

Statement::~Statement() { sqlite3_finalize(handle_); }

Statement::Statement(Statement&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), guard_(std::exchange(other.guard_, nullptr)),
      restriction_(std::move(other.restriction_)), steps_(other.steps_), started_(other.started_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    guard_ = std::exchange(other.guard_, nullptr);
    restriction_ = std::move(other.restriction_);
    steps_ = other.steps_;
    started_ = other.started_;
  }
  return *this;
}

namespace {
int parameterIndex(sqlite3_stmt* statement, std::string_view name) {
  char key[64];
  if (name.size() >= sizeof key) return sqlite3_bind_parameter_index(statement, std::string(name).c_str());
  std::memcpy(key, name.data(), name.size());
  key[name.size()] = '\0';
  return sqlite3_bind_parameter_index(statement, key);
}
} // namespace

void Statement::bind(std::string_view name, std::int64_t value) {
  if (const int i = parameterIndex(handle_, name)) sqlite3_bind_int64(handle_, i, value);
}

void Statement::bind(std::string_view name, double value) {
  if (const int i = parameterIndex(handle_, name)) sqlite3_bind_double(handle_, i, value);
}

void Statement::bind(std::string_view name, std::string_view value) {
  if (const int i = parameterIndex(handle_, name)) {
    sqlite3_bind_text64(handle_, i, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
}

void Statement::bindColumn(int index, const Statement& source, int column) {
  sqlite3_bind_value(handle_, index, sqlite3_column_value(source.handle_, column));
}

int Statement::parameterCount() const { return sqlite3_bind_parameter_count(handle_); }

std::string_view Statement::parameterName(int index) const {
  const char* name = sqlite3_bind_parameter_name(handle_, index);
  return name != nullptr ? std::string_view(name) : std::string_view();
}

void Statement::bindAt(int index, std::int64_t value) { sqlite3_bind_int64(handle_, index, value); }

void Statement::bindAt(int index, double value) { sqlite3_bind_double(handle_, index, value); }

SqlStatus Statement::step(bool& row) {
  if (guard_ == nullptr) {
    forgetRefusal();
    const int code = sqlite3_step(handle_);
    row = code == SQLITE_ROW;
    return failureOf(sqlite3_db_handle(handle_), code);
  }
  if (sqlite3_stmt_busy(handle_) == 0) {
    steps_ = 0;
    started_ = std::chrono::steady_clock::now();
    // A statement prepared earlier (the library keeps some for a file) does not begin once the
    // call's time is up: a short one would never meet the progress handler.
    if (!ownWork(*guard_) && timeIsUp(this)) {
      row = false;
      return {SQLITE_INTERRUPT, outOfTimeText()};
    }
  }
  Statement* const previous = std::exchange(guard_->running, this);
  // A statement SQLite prepares again inside the step is checked as at its first prepare.
  const FileRestriction* const restriction = std::exchange(guard_->restriction, restriction_.get());
  const std::uint64_t denials = guard_->denials;
  guard_->stopped.clear();
  forgetRefusal();
  const int code = sqlite3_step(handle_);
  guard_->running = previous;
  guard_->restriction = restriction;
  row = code == SQLITE_ROW;
  if (code == SQLITE_INTERRUPT && !guard_->stopped.empty()) return {code, guard_->stopped};
  SqlStatus status = failureOf(sqlite3_db_handle(handle_), code);
  // A refusal met while running (a statement prepared again after a change of the schema).
  if (!status.ok() && guard_->denials != denials) status = {SQLITE_AUTH, "not authorized: " + guard_->denial};
  return status;
}

void Statement::reset() { sqlite3_reset(handle_); }

bool Statement::readOnly() const { return sqlite3_stmt_readonly(handle_) != 0; }

int Statement::columnCount() const { return sqlite3_column_count(handle_); }

std::string_view Statement::columnName(int column) const {
  const char* name = sqlite3_column_name(handle_, column);
  return name ? std::string_view(name) : std::string_view();
}

std::string_view Statement::declaredType(int column) const {
  const char* type = sqlite3_column_decltype(handle_, column);
  return type ? std::string_view(type) : std::string_view();
}

int Statement::columnType(int column) const { return sqlite3_column_type(handle_, column); }

bool Statement::isNull(int column) const { return sqlite3_column_type(handle_, column) == SQLITE_NULL; }

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(handle_, column); }

double Statement::real(int column) const { return sqlite3_column_double(handle_, column); }

std::string_view Statement::text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
  if (text == nullptr) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(handle_, column))};
}

std::string_view Statement::blob(int column) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(handle_, column));
  if (bytes == nullptr) return {};
  return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(handle_, column))};
}

// Connection

Connection::Connection() : guard_(std::make_unique<ConnectionGuard>()) {}

Connection::~Connection() { close(); }

Connection::Connection(Connection&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), mode_(other.mode_), control_(std::move(other.control_)),
      guard_(std::move(other.guard_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    mode_ = other.mode_;
    control_ = std::move(other.control_);
    guard_ = std::move(other.guard_);
  }
  return *this;
}

void Connection::close() {
  control_.clear();
  if (guard_) guard_->ownFunctions.reset();
  if (handle_ != nullptr) {
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
  }
}

void Connection::setRules(const AccessRules& rules) { guard_->rules = rules; }

void Connection::setBusyTimeout(int milliseconds) { guard_->busyTimeout = milliseconds; }

void Connection::setLengthLimit(int bytes) {
  if (handle_ != nullptr) sqlite3_limit(handle_, SQLITE_LIMIT_LENGTH, bytes);
}

SqlStatus Connection::statusOf(int code) const { return failureOf(handle_, code); }

SqlStatus Connection::open(const std::string& path, Mode mode, const AccessRules& rules) {
  close();
  if (!guard_) guard_ = std::make_unique<ConnectionGuard>();
  *guard_ = ConnectionGuard{};
  const Bounds& b = bounds();
  // SQLite's heap is bounded for the whole process, once.
  static const bool heapBounded = (sqlite3_hard_heap_limit64(b.heapBytes), true);
  (void)heapBounded;
  const bool reading = mode == Mode::readOnly || mode == Mode::readOnlyWal || mode == Mode::image;
  int flags = mode == Mode::readOnly || mode == Mode::image ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (mode == Mode::newFile) flags |= SQLITE_OPEN_CREATE;
  // A file is never reached through a link (and neither is a file attached to it): a caller's
  // name is resolved to the file's real place before it comes here (ownFiles.h), so that a link
  // met now was put in its place since.
  flags |= SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  sqlite3* database = nullptr;
  forgetRefusal();
  const char* vfs = mode == Mode::image ? imageVfs() : guardedVfs(reading ? FileUse::read : FileUse::write);
  const int code = sqlite3_open_v2(plainFileName(path).c_str(), &database, flags, vfs);
  if (code != SQLITE_OK) {
    SqlStatus status = failureOf(database, code);
    sqlite3_close_v2(database);
    // Looked at only when the open failed: a sound open costs nothing more.
    if ((code & 0xff) == SQLITE_CANTOPEN) {
      if (SqlStatus tooLong = pathTooLong(plainFileName(path), vfs); !tooLong.ok()) return tooLong;
      if (status.message == "unable to open database file") {
        if (SqlStatus mounted = mountedOverTheWorkingFolder(path); !mounted.ok()) return mounted;
      }
    }
    return status;
  }
  handle_ = database;
  mode_ = mode;
  sqlite3_extended_result_codes(handle_, 1);
  sqlite3_busy_handler(handle_, &waitForLock, guard_.get());
  sqlite3_db_config(handle_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(handle_, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  sqlite3_db_config(handle_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(handle_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(handle_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_drop_modules(handle_, nullptr);
  sqlite3_limit(handle_, SQLITE_LIMIT_LENGTH, b.valueBytes);
  sqlite3_limit(handle_, SQLITE_LIMIT_SQL_LENGTH, b.sqlBytes);
  sqlite3_limit(handle_, SQLITE_LIMIT_VDBE_OP, b.programLength);
  for (std::size_t f = 0; f < checkedFunctionCount; ++f) {
    guard_->checkedCalls[f] = {guard_.get(), f};
    sqlite3_create_function_v2(handle_, checkedFunctions[f].name, checkedFunctions[f].arguments,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, &guard_->checkedCalls[f],
                               &checkedFunction, nullptr, nullptr, nullptr);
  }
  sqlite3_progress_handler(handle_, progressInterval, &progress, guard_.get());
  const char* setUp = reading                ? "PRAGMA foreign_keys = ON;"
                      : mode == Mode::newFile ? "PRAGMA foreign_keys = ON; PRAGMA journal_mode = OFF; "
                                                "PRAGMA synchronous = OFF;"
                                              : "PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL; "
                                                "PRAGMA temp_store = MEMORY;";
  const int setUpCode = sqlite3_exec(handle_, setUp, nullptr, nullptr, nullptr);
  if (setUpCode != SQLITE_OK) {
    SqlStatus status = statusOf(setUpCode);
    close();
    return status;
  }
  guard_->rules = rules;
  sqlite3_set_authorizer(handle_, &authorize, guard_.get());
  return {};
}

SqlStatus Connection::compile(const char* sql, int length, sqlite3_stmt*& handle, const char*& tail) {
  handle = nullptr;
  tail = sql;
  // A call whose time is up prepares nothing more; nor does it keep a statement whose preparing
  // used up its time. (The library's own statements, which may have to undo the call's work, are
  // prepared whatever the time.)
  const bool timed = !ownWork(*guard_);
  if (timed && timeIsUp(nullptr)) return {SQLITE_INTERRUPT, outOfTimeText()};
  const std::uint64_t denials = guard_->denials;
  int code = SQLITE_OK;
  bool processBound = false;
  {
    const PrepareMemory memory;
    processBound = memory.processBound();
    forgetRefusal();
    code = sqlite3_prepare_v2(handle_, sql, length, &handle, &tail);
  }
  if (code == SQLITE_OK && timed && timeIsUp(nullptr)) {
    sqlite3_finalize(handle);
    handle = nullptr;
    return {SQLITE_INTERRUPT, outOfTimeText()};
  }
  if (code == SQLITE_OK) return {};
  sqlite3_finalize(handle);
  handle = nullptr;
  // SQLite reports some refusals as plain errors ("not authorized to use function: ...").
  if (guard_->denials != denials) return {SQLITE_AUTH, "not authorized: " + guard_->denial};
  if ((code & 0xff) == SQLITE_NOMEM && !processBound) {
    // A program longer than its bound fails as if memory ran out, and so does a prepare that
    // takes more memory than it may.
    const Bounds& b = bounds();
    return {code, errorText(handle_) + " (a statement may compile to at most " + std::to_string(b.programLength) +
                      " instructions and take at most " + std::to_string(b.prepareBytes) + " bytes to prepare)"};
  }
  return statusOf(code);
}

SqlStatus Connection::prepare(std::string_view sql, Statement& statement) {
  sqlite3_stmt* handle = nullptr;
  const char* tail = nullptr;
  const SqlStatus compiled = compile(sql.data(), static_cast<int>(sql.size()), handle, tail);
  if (!compiled.ok()) return compiled;
  Statement prepared;
  prepared.handle_ = handle;
  prepared.guard_ = guard_.get();
  if (handle == nullptr) return {SQLITE_MISUSE, "no SQL statement"};
  const std::string_view rest = sql.substr(static_cast<std::size_t>(tail - sql.data()));
  if (rest.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
    return {SQLITE_MISUSE, "more than one SQL statement"};
  }
  statement = std::move(prepared);
  return {};
}

SqlStatus Connection::prepareIn(std::string_view sql, std::string_view schema, Statement& statement) {
  ConnectionGuard& guard = *guard_;
  if (guard.schemas.size() == 1) {
    if (!sameName(schema, "main")) return {SQLITE_MISUSE, "no schema " + std::string(schema)};
    return prepare(sql, statement);
  }
  // Which file answers a table named without a schema: the first, in SQLite's order, that has it.
  auto restriction = std::make_shared<FileRestriction>();
  restriction->onlySchema = std::string(schema);
  for (const std::string& name : guard.schemas) {
    Statement tables;
    SqlStatus status =
        prepare("SELECT name FROM \"" + name + "\".sqlite_schema WHERE type IN ('table', 'view')", tables);
    std::vector<std::string> found;
    bool row = true;
    while (status.ok() && row) {
      status = tables.step(row);
      if (status.ok() && row) found.emplace_back(tables.text(0));
    }
    if (!status.ok()) return status;
    restriction->searchOrder.emplace_back(name, std::move(found));
  }
  guard.restriction = restriction.get();
  SqlStatus status = prepare(sql, statement);
  guard.restriction = nullptr;
  if (status.ok()) statement.restriction_ = std::move(restriction);
  return status;
}

SqlStatus Connection::execute(std::string_view sql) {
  Statement statement;
  SqlStatus status = prepare(sql, statement);
  if (!status.ok()) return status;
  bool row = true;
  while (status.ok() && row) status = statement.step(row);
  return status;
}

SqlStatus Connection::executeScript(std::string_view script) {
  if (const std::size_t nul = script.find('\0'); nul != std::string_view::npos) {
    return {SQLITE_MISUSE, "the script holds a NUL byte (at byte " + std::to_string(nul + 1) + ")"};
  }
  // The script's statements share the time of one call (that of the export that runs it).
  const CallTime time;
  // A NUL-terminated copy, prepared with length -1: with a length SQLite copies the rest of the
  // script at every statement, which makes a long script quadratic.
  const std::string text(script);
  const char* next = text.c_str();
  while (*next != '\0') {
    sqlite3_stmt* handle = nullptr;
    const char* tail = nullptr;
    const SqlStatus compiled = compile(next, -1, handle, tail);
    if (!compiled.ok()) return compiled;
    next = tail;
    if (handle == nullptr) continue;  // blanks or a comment
    Statement statement;
    statement.handle_ = handle;
    statement.guard_ = guard_.get();
    bool row = true;
    SqlStatus status;
    while (status.ok() && row) status = statement.step(row);
    if (!status.ok()) return status;
  }
  return {};
}

SqlStatus Connection::attach(const std::string& path, std::string_view name) {
  guard_->ownAttach = true;
  Statement statement;
  SqlStatus status = prepare("ATTACH DATABASE :path AS \"" + std::string(name) + "\"", statement);
  if (status.ok()) {
    statement.bind(":path", std::string_view(plainFileName(path)));
    bool row = false;
    status = statement.step(row);
  }
  guard_->ownAttach = false;
  if ((status.code & 0xff) == SQLITE_CANTOPEN) {
    const bool reading = mode_ == Mode::readOnly || mode_ == Mode::readOnlyWal;
    if (SqlStatus tooLong = pathTooLong(plainFileName(path), guardedVfs(reading ? FileUse::read : FileUse::write));
        !tooLong.ok()) {
      return tooLong;
    }
    if (status.message == "unable to open database file") {
      if (SqlStatus mounted = mountedOverTheWorkingFolder(path); !mounted.ok()) return mounted;
    }
  }
  if (!status.ok()) return status;
  guard_->schemas.emplace_back(name);
  // SQLite attaches a file with synchronous FULL (it may not be changed inside a transaction,
  // where the library attaches its files): make sure of it.
  std::int64_t synchronous = 0;
  if (mode_ == Mode::readWrite) status = readPragma(name, "synchronous", synchronous);
  if (status.ok() && mode_ == Mode::readWrite && synchronous < 2) {
    status = {SQLITE_MISUSE, "the attached file does not sync FULL"};
  }
  if (!status.ok()) {
    // A file that failed to join leaves the connection, and its name free for the next file.
    guard_->ownAttach = true;
    if (execute("DETACH DATABASE \"" + std::string(name) + "\"").ok()) guard_->schemas.pop_back();
    guard_->ownAttach = false;
  }
  return status;
}

SqlStatus Connection::transactionControl(std::string_view sql) {
  guard_->ownTransaction = true;
  SqlStatus status;
  auto found = control_.find(sql);
  if (found == control_.end()) {
    Statement statement;
    status = prepare(sql, statement);
    if (status.ok()) found = control_.emplace(std::string(sql), std::move(statement)).first;
  }
  if (status.ok()) {
    bool row = true;
    while (status.ok() && row) status = found->second.step(row);
    found->second.reset();
  }
  guard_->ownTransaction = false;
  return status;
}

SqlStatus Connection::runOwnPragma(const std::string& sql, std::string* answer) {
  guard_->ownStatement = true;
  Statement statement;
  SqlStatus status = prepare(sql, statement);
  bool row = true;
  while (status.ok() && row) {
    status = statement.step(row);
    if (status.ok() && row && answer != nullptr) *answer = std::string(statement.text(0));
  }
  guard_->ownStatement = false;
  return status;
}

SqlStatus Connection::unresolvedForeignKeys(std::string_view schema, const std::vector<std::string>& tables, int limit,
                                            std::vector<std::vector<std::string>>& rows) {
  guard_->ownStatement = true;
  SqlStatus status;
  for (const std::string& table : tables) {
    if (static_cast<int>(rows.size()) >= limit) break;
    Statement statement;
    status = prepare("SELECT c.\"table\", c.rowid, c.parent, f.\"from\" FROM pragma_foreign_key_check(" +
                         literal(table) + ", " + literal(schema) + ") c JOIN pragma_foreign_key_list(" + literal(table) +
                         ", " + literal(schema) + ") f ON f.id = c.fkid AND f.seq = 0 LIMIT " + std::to_string(limit),
                     statement);
    std::vector<std::vector<std::string>> found;
    bool row = true;
    while (status.ok() && row) {
      status = statement.step(row);
      if (!status.ok() || !row) break;
      found.push_back({std::string(statement.text(0)), std::string(statement.text(1)), std::string(statement.text(2)),
                       std::string(statement.text(3))});
    }
    if (!status.ok()) break;
    for (std::vector<std::string>& r : found) {
      Statement value;
      status = prepare("SELECT " + identifier(r[3]) + " FROM " + identifier(schema) + "." + identifier(r[0]) +
                           " WHERE rowid = " + std::to_string(std::stoll(r[1])),
                       value);
      bool got = false;
      if (status.ok()) status = value.step(got);
      if (!status.ok()) break;
      r.push_back(got ? std::string(value.text(0)) : std::string());
      rows.push_back(std::move(r));
    }
    if (!status.ok()) break;
  }
  guard_->ownStatement = false;
  return status;
}

SqlStatus Connection::unresolvedForeignKeysWhere(std::string_view schema, const std::string& table,
                                                 const std::string& where, const std::function<void(Statement&)>& bind,
                                                 int limit, std::vector<std::vector<std::string>>& rows) {
  guard_->ownStatement = true;
  // The keys: per id its parent and its columns in order (a parent column of NULL: the parent's
  // primary key, column by column).
  struct Key {
    std::string parent;
    std::vector<std::string> from, to;
  };
  std::vector<Key> keys;
  Statement list;
  SqlStatus status = prepare("SELECT id, \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(" + literal(table) +
                                 ", " + literal(schema) + ") ORDER BY id, seq",
                             list);
  std::int64_t lastId = -1;
  for (bool row = true; status.ok();) {
    status = list.step(row);
    if (!status.ok() || !row) break;
    if (list.integer(0) != lastId) keys.push_back({std::string(list.text(1)), {}, {}});
    lastId = list.integer(0);
    keys.back().from.emplace_back(list.text(2));
    keys.back().to.emplace_back(list.isNull(3) ? std::string() : std::string(list.text(3)));
  }
  for (Key& key : keys) {
    if (!status.ok() || static_cast<int>(rows.size()) >= limit) break;
    if (std::find(key.to.begin(), key.to.end(), std::string()) != key.to.end()) {
      Statement primary;
      status = prepare("SELECT name FROM pragma_table_info(" + literal(key.parent) + ", " + literal(schema) +
                           ") WHERE pk > 0 ORDER BY pk",
                       primary);
      std::vector<std::string> columns;
      for (bool row = true; status.ok();) {
        status = primary.step(row);
        if (!status.ok() || !row) break;
        columns.emplace_back(primary.text(0));
      }
      if (!status.ok()) break;
      if (columns.size() == key.from.size()) key.to = columns;
    }
    std::string present, match;
    for (std::size_t k = 0; k < key.from.size(); ++k) {
      present += " AND c." + identifier(key.from[k]) + " IS NOT NULL";
      match += std::string(k == 0 ? "" : " AND ") + "p." + identifier(key.to[k]) + " = c." + identifier(key.from[k]);
    }
    Statement check;
    status = prepare("SELECT c.rowid, c." + identifier(key.from.front()) + " FROM " + identifier(schema) + "." +
                         identifier(table) + " c WHERE (" + where + ")" + present + " AND NOT EXISTS (SELECT 1 FROM " +
                         identifier(schema) + "." + identifier(key.parent) + " p WHERE " + match + ") LIMIT " +
                         std::to_string(limit - static_cast<int>(rows.size())),
                     check);
    if (!status.ok()) break;
    bind(check);
    for (bool row = true; status.ok();) {
      status = check.step(row);
      if (!status.ok() || !row) break;
      rows.push_back({table, std::string(check.text(0)), key.parent, key.from.front(), std::string(check.text(1))});
    }
  }
  guard_->ownStatement = false;
  return status;
}

SqlStatus Connection::beginRead() { return transactionControl("BEGIN"); }
SqlStatus Connection::beginImmediate() {
  SqlStatus status = transactionControl("BEGIN IMMEDIATE");
  if (!status.ok() || mode_ != Mode::readWrite) return status;
  // The file's write transaction has begun with its statements' sub-journals in memory (SQLite
  // decides that once per transaction of a file). From here on every other temporary datum goes to
  // temporary files: SQLite's sorter keeps the rows of an ORDER BY, GROUP BY or window in memory
  // one allocation each when temporary data are kept there, sorts all of them inside one
  // instruction of its program, where the progress handler that bounds a call's time never runs,
  // and frees them one by one after a stop (seconds for a statement stopped at its bound). With
  // temporary files it sorts a few megabytes at a time between the steps and merges them step by
  // step, and frees its memory at once.
  status = runOwnPragma("PRAGMA temp_store = FILE");
  if (!status.ok()) rollback();
  return status;
}
SqlStatus Connection::commit() { return transactionControl("COMMIT"); }
SqlStatus Connection::rollback() { return transactionControl("ROLLBACK"); }
SqlStatus Connection::savepoint() { return transactionControl("SAVEPOINT work"); }
SqlStatus Connection::releaseSavepoint() { return transactionControl("RELEASE work"); }
SqlStatus Connection::rollbackToSavepoint() { return transactionControl("ROLLBACK TO work"); }

bool Connection::inTransaction() const { return handle_ != nullptr && sqlite3_get_autocommit(handle_) == 0; }

SqlStatus Connection::useRollbackJournal(std::string_view schema) {
  const std::string pragma = "PRAGMA \"" + std::string(schema) + "\".journal_mode";
  std::string mode;
  SqlStatus status = runOwnPragma(pragma, &mode);
  if (!status.ok() || !sameName(mode, "wal")) return status;
  status = runOwnPragma(pragma + " = DELETE", &mode);
  if (status.ok() && !sameName(mode, "delete")) {
    return {SQLITE_BUSY, "cannot switch the file from WAL mode to a rollback journal while another connection "
                         "holds it"};
  }
  return status;
}

SqlStatus Connection::readPragma(std::string_view schema, std::string_view pragma, std::int64_t& value) {
  std::string answer;
  const SqlStatus status = runOwnPragma("PRAGMA \"" + std::string(schema) + "\"." + std::string(pragma), &answer);
  value = std::atoll(answer.c_str());
  return status;
}

SqlStatus Connection::readPragma(std::string_view schema, std::string_view pragma, std::string& value) {
  value.clear();
  return runOwnPragma("PRAGMA \"" + std::string(schema) + "\"." + std::string(pragma), &value);
}

SqlStatus Connection::limitPages(std::string_view schema, std::int64_t maximum) {
  return runOwnPragma("PRAGMA \"" + std::string(schema) + "\".max_page_count = " + std::to_string(maximum));
}

bool Connection::fileMoved(std::string_view schema) const {
  int moved = 0;
  const std::string name(schema);
  if (sqlite3_file_control(handle_, name.c_str(), SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
  return moved != 0;
}

bool Connection::hasRowid(std::string_view schema, const std::string& table) const {
  const std::string name(schema);
  return sqlite3_table_column_metadata(handle_, name.c_str(), table.c_str(), "rowid", nullptr, nullptr, nullptr,
                                       nullptr, nullptr) == SQLITE_OK;
}

} // namespace nativeIo
