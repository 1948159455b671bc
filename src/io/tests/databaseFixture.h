#pragma once
// Small SQL-scripted databases for the unit tests of the database module: the three files of a
// selection (project, configuration, hydraulic), each built in the working folder from the schema
// script of its kind (native/io/schema/) followed by a few INSERTs of the test, then read and
// written through the native input/output library as the kernel reads and writes them.

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace io::testing {

// The text of a file of the source tree, e.g. "native/io/schema/project.sql".
inline std::string sourceFile(const std::string& relativePath) {
  std::ifstream in(std::string(TRIALDECK_SOURCE_DIR) + "/" + relativePath);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty()) << relativePath;
  return text.str();
}

// Runs an SQL script on a file (created when missing); a failure fails the test.
inline void runSql(const std::string& file, const std::string& script) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK) << file;
  char* error = nullptr;
  const int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << file << ": " << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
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

// The names of the three files of a selection.
struct databaseFiles {
  std::string project;
  std::string config;
  std::string hydraulic;
};

// The content of the three files: INSERTs after the schema.
struct databaseContent {
  std::string project;
  std::string config;
  std::string hydraulic;
};

// Builds the three files "<stem>.project.sqlite", "<stem>.config.sqlite" and
// "<stem>.hydraulic.sqlite" anew in the working folder.
inline databaseFiles buildDatabases(const std::string& stem, const databaseContent& content) {
  const databaseFiles files{stem + ".project.sqlite", stem + ".config.sqlite", stem + ".hydraulic.sqlite"};
  const struct {
    const std::string& file;
    const char* kind;
    const std::string& sql;
  } builds[] = {{files.project, "project", content.project},
                {files.config, "config", content.config},
                {files.hydraulic, "hydraulic", content.hydraulic}};
  for (const auto& build : builds) {
    std::filesystem::remove(build.file);
    // A new file that no one else reads yet: built in one transaction, without journal or syncs.
    runSql(build.file, "PRAGMA foreign_keys = ON; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;\n" +
                           sourceFile(std::string("native/io/schema/") + build.kind + ".sql") + build.sql +
                           "\nCOMMIT;");
  }
  return files;
}

} // namespace io::testing
