// SQLite wrappers; see sqliteDatabase.h.

#include "native/io/database/sqliteDatabase.h"

#include <strings.h>
#include <utility>

namespace nativeIo {

namespace {

constexpr int busyTimeoutMilliseconds = 10000;

bool named(const char* name, const char* expected) {
  return name != nullptr && ::strcasecmp(name, expected) == 0;
}

bool isSchemaTable(const char* table) {
  return named(table, "sqlite_master") || named(table, "sqlite_schema") ||
         named(table, "sqlite_temp_master") || named(table, "sqlite_temp_schema");
}

SqlStatus statusOf(sqlite3* database, int code) {
  if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE) return {};
  return {code, errorText(database)};
}

} // namespace

std::string errorText(sqlite3* database) {
  if (database == nullptr) return "out of memory";
  const char* message = sqlite3_errmsg(database);
  return message ? message : "unknown SQLite error";
}

// Statement

Statement::~Statement() { sqlite3_finalize(handle_); }

Statement::Statement(Statement&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

namespace {
int parameterIndex(sqlite3_stmt* statement, std::string_view name) {
  const std::string key(name);
  return sqlite3_bind_parameter_index(statement, key.c_str());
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

SqlStatus Statement::step(bool& row) {
  const int code = sqlite3_step(handle_);
  row = code == SQLITE_ROW;
  return statusOf(sqlite3_db_handle(handle_), code);
}

void Statement::reset() { sqlite3_reset(handle_); }

bool Statement::readOnly() const { return sqlite3_stmt_readonly(handle_) != 0; }

int Statement::columnCount() const { return sqlite3_column_count(handle_); }

std::string_view Statement::columnName(int column) const {
  const char* name = sqlite3_column_name(handle_, column);
  return name ? std::string_view(name) : std::string_view();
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

Connection::~Connection() { close(); }

Connection::Connection(Connection&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), control_(std::move(other.control_)), rules_(other.rules_) {
  if (handle_ != nullptr) sqlite3_set_authorizer(handle_, &Connection::authorize, this);
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    control_ = std::move(other.control_);
    rules_ = other.rules_;
    if (handle_ != nullptr) sqlite3_set_authorizer(handle_, &Connection::authorize, this);
  }
  return *this;
}

void Connection::close() {
  control_.clear();
  if (handle_ != nullptr) {
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
  }
}

SqlStatus Connection::open(const std::string& path, Mode mode, const AccessRules& rules) {
  close();
  int flags = mode == Mode::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (mode == Mode::create || mode == Mode::newFile) flags |= SQLITE_OPEN_CREATE;
  flags |= SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  sqlite3* database = nullptr;
  const int code = sqlite3_open_v2(path.c_str(), &database, flags, nullptr);
  if (code != SQLITE_OK) {
    SqlStatus status{code, errorText(database)};
    sqlite3_close_v2(database);
    return status;
  }
  handle_ = database;
  sqlite3_extended_result_codes(handle_, 1);
  sqlite3_busy_timeout(handle_, busyTimeoutMilliseconds);
  sqlite3_db_config(handle_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(handle_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(handle_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(handle_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  const char* setUp =
      mode == Mode::readOnly  ? "PRAGMA foreign_keys = ON;"
      : mode == Mode::newFile ? "PRAGMA foreign_keys = ON; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                              : "PRAGMA foreign_keys = ON; PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL;";
  const int setUpCode = sqlite3_exec(handle_, setUp, nullptr, nullptr, nullptr);
  if (setUpCode != SQLITE_OK) {
    SqlStatus status = statusOf(handle_, setUpCode);
    close();
    return status;
  }
  rules_ = rules;
  sqlite3_set_authorizer(handle_, &Connection::authorize, this);
  return {};
}

SqlStatus Connection::prepare(std::string_view sql, Statement& statement) {
  sqlite3_stmt* handle = nullptr;
  const char* tail = nullptr;
  const int code = sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &handle, &tail);
  if (code != SQLITE_OK) {
    sqlite3_finalize(handle);
    return statusOf(handle_, code);
  }
  Statement prepared;
  prepared.handle_ = handle;
  if (handle == nullptr) return {SQLITE_MISUSE, "no SQL statement"};
  const std::string_view rest = sql.substr(static_cast<std::size_t>(tail - sql.data()));
  if (rest.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
    return {SQLITE_MISUSE, "more than one SQL statement"};
  }
  statement = std::move(prepared);
  return {};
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
  // A NUL-terminated copy, prepared with length -1: with a length SQLite copies the rest of the
  // script at every statement, which makes a long script quadratic.
  const std::string text(script);
  const char* next = text.c_str();
  while (*next != '\0') {
    sqlite3_stmt* handle = nullptr;
    const char* tail = nullptr;
    const int code = sqlite3_prepare_v2(handle_, next, -1, &handle, &tail);
    if (code != SQLITE_OK) {
      sqlite3_finalize(handle);
      return statusOf(handle_, code);
    }
    next = tail;
    if (handle == nullptr) continue;  // blanks or a comment
    Statement statement;
    statement.handle_ = handle;
    bool row = true;
    SqlStatus status;
    while (status.ok() && row) status = statement.step(row);
    if (!status.ok()) return status;
  }
  return {};
}

SqlStatus Connection::attach(const std::string& path, std::string_view name) {
  ownAttach_ = true;
  Statement statement;
  SqlStatus status = prepare("ATTACH DATABASE :path AS " + std::string(name), statement);
  if (status.ok()) {
    statement.bind(":path", std::string_view(path));
    bool row = false;
    status = statement.step(row);
  }
  ownAttach_ = false;
  return status;
}

SqlStatus Connection::transactionControl(std::string_view sql) {
  ownTransaction_ = true;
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
  ownTransaction_ = false;
  return status;
}

SqlStatus Connection::beginRead() { return transactionControl("BEGIN"); }
SqlStatus Connection::beginImmediate() { return transactionControl("BEGIN IMMEDIATE"); }
SqlStatus Connection::commit() { return transactionControl("COMMIT"); }
SqlStatus Connection::rollback() { return transactionControl("ROLLBACK"); }
SqlStatus Connection::savepoint() { return transactionControl("SAVEPOINT work"); }
SqlStatus Connection::releaseSavepoint() { return transactionControl("RELEASE work"); }
SqlStatus Connection::rollbackToSavepoint() { return transactionControl("ROLLBACK TO work"); }

bool Connection::inTransaction() const { return handle_ != nullptr && sqlite3_get_autocommit(handle_) == 0; }

SqlStatus Connection::flush() {
  // sqlite3_db_cacheflush leaves the connection's error message as it was ("not an error"): the
  // code's own text says what failed.
  const int code = sqlite3_db_cacheflush(handle_);
  if (code == SQLITE_OK) return {};
  return {code, sqlite3_errstr(code)};
}

bool Connection::hasRowid(const std::string& table) const {
  return sqlite3_table_column_metadata(handle_, "main", table.c_str(), "rowid", nullptr, nullptr, nullptr, nullptr,
                                       nullptr) == SQLITE_OK;
}

int Connection::authorize(void* self, int action, const char* a, const char* b, const char* database,
                          const char* trigger) {
  (void)b;
  (void)database;
  (void)trigger;
  const Connection& connection = *static_cast<const Connection*>(self);
  const AccessRules& rules = connection.rules_;
  auto allowIf = [](bool allowed) { return allowed ? SQLITE_OK : SQLITE_DENY; };
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
      return allowIf(rules.read);
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      if (isSchemaTable(a)) return allowIf(rules.defineSchema);
      if (named(a, "SchemaInfo")) return allowIf(rules.writeSchemaInfo);
      return allowIf(rules.changeData);
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_REINDEX:  // part of creating an index
      return allowIf(rules.defineSchema);
    case SQLITE_PRAGMA:
      return allowIf(rules.foreignKeysPragma && named(a, "foreign_keys"));
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
      return allowIf(connection.ownAttach_);
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
      return allowIf(connection.ownTransaction_);
    default:
      // Triggers, views, virtual tables, DROP, ALTER, ANALYZE and temporary objects.
      return SQLITE_DENY;
  }
}

} // namespace nativeIo
