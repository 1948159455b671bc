#pragma once
// SQLite directly, without the library's wrappers and rules: to make the hostile files of the
// tests and to look at files from outside the library.

#include <sqlite3.h>

#include <string>

namespace nativeIoTests {

// Runs the statements on the file (created when missing); "" on success, else SQLite's message.
inline std::string rawExecute(const std::string& path, const std::string& sql) {
  sqlite3* database = nullptr;
  std::string message;
  if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    message = sqlite3_errmsg(database);
  } else {
    char* error = nullptr;
    if (sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      message = error != nullptr ? error : "failed";
    }
    sqlite3_free(error);
  }
  sqlite3_close_v2(database);
  return message;
}

// The first column of the first row of a query, as text ("" for none); "error: ..." on failure.
// The connection may write, so that it rolls back what a killed writer left.
inline std::string rawAnswer(const std::string& path, const std::string& sql) {
  sqlite3* database = nullptr;
  std::string answer;
  if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    answer = "error: " + std::string(sqlite3_errmsg(database));
  } else {
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr);
    if (code == SQLITE_OK) code = sqlite3_step(statement);
    if (code == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(statement, 0);
      answer = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    } else if (code != SQLITE_DONE) {
      answer = "error: " + std::string(sqlite3_errmsg(database));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close_v2(database);
  return answer;
}

// SQLite's own check of the whole file: "ok" when it is whole.
inline std::string integrity(const std::string& path) { return rawAnswer(path, "PRAGMA integrity_check"); }

// Drops the STRICT of a table of the file (as an editor of the file could): values of any storage
// class can then be stored in its columns. `alsoReplace` is replaced by `with` in its definition.
inline std::string loosenTable(const std::string& path, const std::string& table, const std::string& alsoReplace = {},
                               const std::string& with = {}) {
  std::string sql = "replace(replace(sql, 'STRICT, ', ''), ') STRICT', ')')";
  if (!alsoReplace.empty()) sql = "replace(" + sql + ", '" + alsoReplace + "', '" + with + "')";
  return rawExecute(path, "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = " + sql +
                              " WHERE name = '" + table + "'; PRAGMA writable_schema = OFF;");
}

} // namespace nativeIoTests
