#pragma once
// The three database files of a selection (project, configuration, hydraulic) built from SQL: each
// file from the schema script of its kind (native/io/schema/) followed by the rows given. Nothing
// here depends on a test framework, so that a program of its own (the runner of the corpus of
// earlier inputs) builds its files exactly as the unit tests build theirs (databaseFixture.h).

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifndef TRIALDECK_SOURCE_DIR
#error "TRIALDECK_SOURCE_DIR names the source tree that holds the schema scripts"
#endif

namespace io::testing {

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

// The text of a file of the source tree, e.g. "native/io/schema/project.sql"; empty when it cannot
// be read.
inline std::string sourceText(const std::string& relativePath) {
  std::ifstream in(std::string(TRIALDECK_SOURCE_DIR) + "/" + relativePath);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs an SQL script (any number of statements) on a file, created when missing, on a connection
// of its own; the reason when it could not be opened or a statement failed, else "".
inline std::string executeSql(const std::string& file, const std::string& script) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    const std::string reason = file + ": cannot be opened: " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return reason;
  }
  char* error = nullptr;
  const int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
  const std::string reason = rc == SQLITE_OK ? "" : file + ": " + (error ? error : sqlite3_errstr(rc));
  sqlite3_free(error);
  sqlite3_close(db);
  return reason;
}

// Builds the three files "<stem>.project.sqlite", "<stem>.config.sqlite" and
// "<stem>.hydraulic.sqlite" anew in the working folder. `error` receives the first failure (a
// schema script that cannot be read, a statement refused), or "" when all three were built.
inline databaseFiles buildDatabaseFiles(const std::string& stem, const databaseContent& content, std::string& error) {
  const databaseFiles files{stem + ".project.sqlite", stem + ".config.sqlite", stem + ".hydraulic.sqlite"};
  const struct {
    const std::string& file;
    const char* kind;
    const std::string& sql;
  } builds[] = {{files.project, "project", content.project},
                {files.config, "config", content.config},
                {files.hydraulic, "hydraulic", content.hydraulic}};
  error.clear();
  for (const auto& build : builds) {
    std::filesystem::remove(build.file);
    const std::string schemaScript = std::string("native/io/schema/") + build.kind + ".sql";
    const std::string schema = sourceText(schemaScript);
    if (schema.empty() && error.empty()) error = schemaScript + " cannot be read";
    // A new file that no one else reads yet: built in one transaction, without journal or syncs.
    const std::string failed = executeSql(
        build.file, "PRAGMA foreign_keys = ON; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;\n" + schema +
                        build.sql + "\nCOMMIT;");
    if (!failed.empty() && error.empty()) error = failed;
  }
  return files;
}

} // namespace io::testing
