#pragma once
// Reading the built test databases in the tests: one query on one file, its first column of every
// row joined by "|", through SQLite directly (the library's own connections refuse PRAGMAs).

#include <sqlite3.h>

#include <string>

namespace testDatabasesTesting {

// The rows of `sql` on the file `path` opened read-only: the first column of each row, joined by
// "|" ("" for no rows); "error: <message>" when the file cannot be opened or the query fails.
inline std::string query(const std::string& path, const std::string& sql) {
  sqlite3* database = nullptr;
  std::string result;
  if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    result = "error: " + std::string(database ? sqlite3_errmsg(database) : "out of memory");
    sqlite3_close(database);
    return result;
  }
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr);
  for (bool first = true; code == SQLITE_OK || code == SQLITE_ROW; first = false) {
    code = sqlite3_step(statement);
    if (code != SQLITE_ROW) break;
    const unsigned char* text = sqlite3_column_text(statement, 0);
    result += (first ? "" : "|") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
  }
  if (code != SQLITE_DONE) result = "error: " + std::string(sqlite3_errmsg(database));
  sqlite3_finalize(statement);
  sqlite3_close(database);
  return result;
}

// "ok" when the file passes SQLite's integrity check and has no row that breaks a foreign key;
// otherwise what the checks report.
inline std::string soundness(const std::string& path) {
  const std::string integrity = query(path, "PRAGMA integrity_check");
  const std::string foreignKeys = query(path, "PRAGMA foreign_key_check");
  if (integrity == "ok" && foreignKeys.empty()) return "ok";
  return "integrity: " + integrity + "; foreign keys: " + foreignKeys;
}

// The kind of database the file's SchemaInfo names.
inline std::string kind(const std::string& path) { return query(path, "SELECT Kind FROM SchemaInfo"); }

} // namespace testDatabasesTesting
