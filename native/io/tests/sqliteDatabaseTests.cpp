// The SQLite wrappers that the library and the test-utilities library share: what the access
// rules let a statement do, and how a file is built whole or not at all.

#include "native/io/database/databaseFiles.h"
#include "native/io/database/sqliteDatabase.h"

#include "platform/stagingFiles.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nativeIo::AccessRules;
using nativeIo::Connection;
using nativeIo::DatabaseKind;

class SqliteDatabase : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(nativeIo::buildDatabaseFile(
                    path_, nativeIo::schemaAndContent(DatabaseKind::project,
                                                      "INSERT INTO Areas VALUES (1, '1', 'Area');"
                                                      "INSERT INTO Projects VALUES (1, 1, 'Sprint', '');"))
                    .ok());
  }

  unitTesting::TestFolder folder_{"nativeio-sqlite"};
  std::string path_ = (folder_ / "project.sqlite").string();
};

TEST_F(SqliteDatabase, StatementsDoOnlyWhatTheRulesAllow) {
  const AccessRules& read = nativeIo::readOnlyRules;
  const AccessRules& change = nativeIo::contentScriptRules;
  const AccessRules& schema = nativeIo::schemaScriptRules;
  const std::string other = (folder_ / "other.sqlite").string();
  const struct {
    std::string sql;
    const AccessRules& rules;
    bool allowed;
  } cases[] = {
      {"SELECT Name FROM Projects", read, true},
      {"UPDATE Projects SET Name = 'Test' WHERE ProjectId = 1", read, false},
      {"UPDATE Projects SET Name = 'Test' WHERE ProjectId = 1", change, true},
      {"DELETE FROM Projects", change, true},
      {"UPDATE SchemaInfo SET Version = 2", change, false},
      {"DELETE FROM SchemaInfo", change, false},
      {"INSERT INTO SchemaInfo VALUES ('project', 1)", schema, true},
      {"CREATE TABLE Extra (A INTEGER) STRICT", change, false},
      {"CREATE TABLE Extra (A INTEGER) STRICT", schema, true},
      {"CREATE TRIGGER Renamed AFTER UPDATE ON Projects BEGIN SELECT 1; END", schema, false},
      {"CREATE VIEW Names AS SELECT Name FROM Projects", schema, false},
      {"CREATE TEMP TABLE Scratch (A INTEGER)", schema, false},
      {"DROP TABLE Projects", schema, false},
      {"ALTER TABLE Projects ADD COLUMN Extra TEXT", schema, false},
      {"PRAGMA foreign_keys = ON", read, true},
      {"PRAGMA journal_mode = WAL", change, false},
      {"PRAGMA writable_schema = ON", schema, false},
      {"ATTACH DATABASE '" + other + "' AS other", schema, false},
      {"VACUUM", change, false},
      {"VACUUM INTO '" + other + "'", change, false},
      {"BEGIN", change, false},
      {"SELECT load_extension('x')", change, false},
      {"SELECT 1; SELECT 2", read, false},
      {"SELECT 1; ", read, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    Connection connection;
    ASSERT_TRUE(connection.open(path_, Connection::Mode::readWrite, c.rules).ok());
    EXPECT_EQ(connection.execute(c.sql).ok(), c.allowed);
  }
  EXPECT_FALSE(fs::exists(other)) << "no statement reached another file";
}

TEST_F(SqliteDatabase, AFailedBuildLeavesTheFileAsItWasAndNothingBeside) {
  const auto before = unitTesting::readFile(path_);
  const nativeIo::SqlStatus status = nativeIo::buildDatabaseFile(
      path_, nativeIo::schemaAndContent(DatabaseKind::project, "INSERT INTO Areas VALUES (1, '1', 'Area');"
                                                               "INSERT INTO NoSuchTable VALUES (1);"));
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message.find("NoSuchTable"), std::string::npos) << status.message;
  EXPECT_EQ(unitTesting::readFile(path_), before);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_.path())) ++files;
  EXPECT_EQ(files, 1) << "the temporary file is gone";
}

// What builds that died left in the folder goes with the next build there, of any file, unless a
// build is under way in the folder (it holds the folder's lock); only in a folder laid out for the
// program's runs.
TEST_F(SqliteDatabase, ABuildRemovesWhatBuildsThatDiedLeftInItsFolder) {
  const std::vector<std::string> left{"project.sqlite.trialdeck-staging-a1B2c3",
                                      "project.sqlite.trialdeck-staging-a1B2c3-journal",
                                      "other.sqlite.trialdeck-staging-d4E5f6"};
  for (const auto& name : left) unitTesting::writeFile(folder_ / name, "half a file");
  const auto schema = nativeIo::schemaAndContent(DatabaseKind::project, "");
  ASSERT_TRUE(nativeIo::buildDatabaseFile(path_, schema).ok());
  for (const auto& name : left) EXPECT_TRUE(fs::exists(folder_ / name)) << name << " (no layout of the program's)";
  unitTesting::writeFile(folder_ / platform::preparedLayoutMark, "");
  {
    const int folder = ::open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_SH), 0);  // a build under way
    ASSERT_TRUE(nativeIo::buildDatabaseFile(path_, schema).ok());
    ::close(folder);
    for (const auto& name : left) EXPECT_TRUE(fs::exists(folder_ / name)) << name;
  }
  ASSERT_TRUE(nativeIo::buildDatabaseFile(path_, schema).ok());
  for (const auto& name : left) EXPECT_FALSE(fs::exists(folder_ / name)) << name;
}

TEST_F(SqliteDatabase, SchemaInfoTellsTheKindOfAFile) {
  Connection connection;
  ASSERT_TRUE(connection.open(path_, Connection::Mode::readOnly, nativeIo::readOnlyRules).ok());
  EXPECT_TRUE(nativeIo::checkSchemaInfo(connection, "main", DatabaseKind::project, "p").ok());
  EXPECT_EQ(nativeIo::checkSchemaInfo(connection, "main", DatabaseKind::hydraulic, "p").message,
            "p is a project database, not a hydraulic database");

  const std::string empty = (folder_ / "empty.sqlite").string();
  ASSERT_TRUE(nativeIo::buildDatabaseFile(empty, {}).ok());
  ASSERT_TRUE(connection.open(empty, Connection::Mode::readOnly, nativeIo::readOnlyRules).ok());
  EXPECT_EQ(nativeIo::checkSchemaInfo(connection, "main", DatabaseKind::project, "e").message,
            "e is not a project database (it has no SchemaInfo)");

  Connection changer;
  ASSERT_TRUE(changer.open(path_, Connection::Mode::readWrite, nativeIo::schemaScriptRules).ok());
  ASSERT_TRUE(changer.execute("UPDATE SchemaInfo SET Version = 7").ok());
  ASSERT_TRUE(connection.open(path_, Connection::Mode::readOnly, nativeIo::readOnlyRules).ok());
  EXPECT_EQ(nativeIo::checkSchemaInfo(connection, "main", DatabaseKind::project, "p").message,
            "p has schema version 7; this library reads version 1");
}

// A file of `levels` rows (Level REAL), beside the project file.
std::string levelsFile(const unitTesting::TestFolder& folder, const std::string& name, double level) {
  const std::string path = (folder / name).string();
  Connection builder;
  EXPECT_TRUE(builder.open(path, Connection::Mode::newFile, nativeIo::schemaScriptRules).ok());
  EXPECT_TRUE(builder.executeScript("CREATE TABLE Levels (Level REAL) STRICT; INSERT INTO Levels VALUES (" +
                                    std::to_string(level) + ");")
                  .ok());
  return path;
}

// A statement sent for one file keeps that restriction when SQLite prepares it again by itself
// (after the schema changed): a table name that another file now answers is refused then too.
TEST_F(SqliteDatabase, AStatementPreparedAgainStillReachesOnlyItsFile) {
  for (const std::string sql : {"SELECT Level FROM Levels", "SELECT count(*) FROM Levels"}) {
    SCOPED_TRACE(sql);
    const std::string levels = levelsFile(folder_, "levels" + std::to_string(sql.size()) + ".sqlite", 2.5);
    ASSERT_TRUE(nativeIo::buildDatabaseFile(path_, nativeIo::schemaAndContent(DatabaseKind::project, "")).ok());
    Connection connection;
    ASSERT_TRUE(connection.open(path_, Connection::Mode::readWrite, nativeIo::schemaScriptRules).ok());
    ASSERT_TRUE(connection.attach(levels, "file2").ok());
    nativeIo::Statement statement;
    ASSERT_TRUE(connection.prepareIn(sql, "file2", statement).ok());
    // The main file gets a table of the same name, which SQLite looks up before the attached file,
    // and the attached file's schema changes, so that SQLite prepares the statement again.
    ASSERT_TRUE(connection.execute("CREATE TABLE main.Levels (Level REAL) STRICT").ok());
    ASSERT_TRUE(connection.execute("INSERT INTO main.Levels VALUES (7.5), (8.5)").ok());
    ASSERT_TRUE(connection.execute("CREATE TABLE file2.Other (A INTEGER) STRICT").ok());
    bool row = false;
    const nativeIo::SqlStatus status = statement.step(row);
    EXPECT_EQ(status.code, SQLITE_AUTH) << "the statement read " << (row ? statement.text(0) : "nothing");
    EXPECT_NE(status.message.find("Levels, which is not in the file the statement was sent for"), std::string::npos)
        << status.message;
  }
}

// A file whose attaching fails after SQLite attached it (its synchronous setting cannot be read
// here) is detached again: the next file of the transaction gets the same schema name.
TEST_F(SqliteDatabase, AFailedAttachLeavesTheNameFree) {
  const std::string first = levelsFile(folder_, "first.sqlite", 2.5);
  const std::string second = levelsFile(folder_, "second.sqlite", 3.5);
  Connection connection;
  ASSERT_TRUE(connection.open(path_, Connection::Mode::readWrite, nativeIo::contentScriptRules).ok());
  ASSERT_TRUE(connection.beginImmediate().ok());
  // Once, reading the pragma is refused (this authorizer replaces the connection's own).
  int refusals = 1;
  sqlite3_set_authorizer(
      connection.handle(),
      [](void* left, int action, const char* a, const char*, const char*, const char*) {
        int& count = *static_cast<int*>(left);
        if (action != SQLITE_PRAGMA || a == nullptr || std::string(a) != "synchronous" || count == 0) return SQLITE_OK;
        --count;
        return SQLITE_DENY;
      },
      &refusals);
  EXPECT_EQ(connection.attach(first, "file2").code, SQLITE_AUTH);
  const nativeIo::SqlStatus status = connection.attach(second, "file2");
  ASSERT_TRUE(status.ok()) << status.message;
  nativeIo::Statement statement;
  ASSERT_TRUE(connection.prepareIn("SELECT Level FROM Levels", "file2", statement).ok());
  bool row = false;
  ASSERT_TRUE(statement.step(row).ok());
  ASSERT_TRUE(row);
  EXPECT_EQ(statement.real(0), 3.5);
  EXPECT_TRUE(connection.commit().ok());
}

} // namespace
