#pragma once
// Small SQL-scripted databases for the unit tests of the database module: the three files of a
// selection (project, configuration, hydraulic), each built in the working folder from the schema
// script of its kind (native/io/schema/) followed by a few INSERTs of the test (scriptedDatabases.h),
// then read and written through the native input/output library as the kernel reads and writes them.

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "io/tests/scriptedDatabases.h"

namespace io::testing {

// The text of a file of the source tree, e.g. "native/io/schema/project.sql".
inline std::string sourceFile(const std::string& relativePath) {
  const std::string text = sourceText(relativePath);
  EXPECT_FALSE(text.empty()) << relativePath;
  return text;
}

// Runs an SQL script on a file (created when missing); a failure fails the test.
inline void runSql(const std::string& file, const std::string& script) {
  const std::string error = executeSql(file, script);
  EXPECT_EQ(error, "") << file;
}

// The first column of the first row of a query; empty when there is no row.
inline std::string queryText(const std::string& file, const std::string& query) {
  sqlite3* db = nullptr;
  std::string answer;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
      answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return answer;
}

// The first column of the first row of a query as the real SQLite holds (no text conversion on
// the way); NaN when there is no row or the value is NULL.
inline double queryReal(const std::string& file, const std::string& query) {
  sqlite3* db = nullptr;
  double answer = std::numeric_limits<double>::quiet_NaN();
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
      answer = sqlite3_column_double(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return answer;
}

// Builds the three files "<stem>.project.sqlite", "<stem>.config.sqlite" and
// "<stem>.hydraulic.sqlite" anew in the working folder; a failure fails the test.
inline databaseFiles buildDatabases(const std::string& stem, const databaseContent& content) {
  std::string error;
  const databaseFiles files = buildDatabaseFiles(stem, content, error);
  EXPECT_EQ(error, "") << stem;
  return files;
}

} // namespace io::testing
