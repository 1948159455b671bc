#pragma once
// SQLite directly, without the library's wrappers and rules: to make the hostile files of the
// tests and to look at files from outside the library.

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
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

// The statements that swap the names of two columns in a table's definition, its content left as
// it is: the file then claims each column's values to be the other's.
inline std::string swappedColumnNames(const std::string& table, const std::string& a, const std::string& b) {
  return "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(replace(replace(sql, '" + a +
         " ', 'Swapped '), '" + b + " ', '" + a + " '), 'Swapped ', '" + b + " ') WHERE name = '" + table +
         "'; PRAGMA writable_schema = OFF;";
}

namespace child {
inline sqlite3_vfs* systemFiles = nullptr;

// Deletes a file, or kills the process when the file is a rollback journal: SQLite deletes the
// journal of a commit once every page is in the file, which makes the deletion the commit.
inline int deleteOrDie(sqlite3_vfs*, const char* name, int syncFolder) {
  const std::string deleted = name != nullptr ? name : "";
  if (deleted.size() > 8 && deleted.compare(deleted.size() - 8, 8, "-journal") == 0) ::kill(::getpid(), SIGKILL);
  return systemFiles->xDelete(systemFiles, name, syncFolder);
}
} // namespace child

// How a child that writes a file ends.
enum class ChildEnd {
  killedAtCommit,  // as its commit deletes the journal: the file holds the new state, and a hot
                   // journal beside it the old one
  leftOpen         // it leaves without closing the file: a file in WAL mode keeps its committed
                   // changes in its WAL (and a -shm file beside it)
};

// Runs `sql` on the file in a child process through SQLite alone, which ends as `end` says; ""
// when it did, else what went wrong.
inline std::string writtenByAChild(const std::string& path, const std::string& sql, ChildEnd end) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return "cannot fork";
  if (child == 0) {
    if (end == ChildEnd::killedAtCommit) {
      child::systemFiles = sqlite3_vfs_find(nullptr);
      static sqlite3_vfs dying = *child::systemFiles;
      dying.zName = "dying-at-commit";
      dying.xDelete = child::deleteOrDie;
      sqlite3_vfs_register(&dying, 1);
    }
    sqlite3* database = nullptr;
    if (sqlite3_open(path.c_str(), &database) != SQLITE_OK) ::_exit(2);
    if (sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) ::_exit(3);
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return "the child is lost";
  if (end == ChildEnd::killedAtCommit && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
    return "the child was not killed at its commit (status " + std::to_string(status) + ")";
  }
  if (end == ChildEnd::leftOpen && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    return "the child failed (status " + std::to_string(status) + ")";
  }
  return {};
}

} // namespace nativeIoTests
