// The general operations: the suites' SQL statements read back through the records, statements
// the exports refuse (the file stays byte for byte as it was), query answers, table copies, CSV
// dumps against hand-written files, project files built from scripts, the check of a
// calculation's files and the project runs this system does not have.

#include "native/io/tests/nativeIoTestAccess.h"
#include "native/io/tests/rawDatabase.h"
#include "native/io/tests/readingFixture.h"

#include "native/io/tests/childProcess.h"
#include "platform/fileUnits.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using nativeIoTests::count;
using nativeIoTests::exports;
using nativeIoTests::integerAt;
using nativeIoTests::lastError;
using nativeIoTests::padded;
using nativeIoTests::realAt;
using nativeIoTests::Record;
using nativeIoTests::Row;
using nativeIoTests::selectData;
using nativeIoTests::selected;
using nativeIoTests::textAt;
using nativeIoTests::updateData;

class DatabaseOperations : public ::testing::Test {
protected:
  void SetUp() override { files_ = nativeIoTests::buildReadingFixture(folder_.path()); }

  int read(int section = 7, int mechanism = 31) {
    return nativeIoTests::readAllData(files_.project, files_.configuration, files_.hydraulic, section, mechanism, 2, 3);
  }

  // _DumpTableData with its texts cut after their last non-blank, as the kernel passes them.
  int dump(const std::string& database, const std::string& table, const std::string& output,
           const std::string& option = "") {
    int status = -99;
    exports().dumpTableData(database.data(), table.data(), output.data(), option.data(), &status,
                            static_cast<nativeIoLength>(database.size()), static_cast<nativeIoLength>(table.size()),
                            static_cast<nativeIoLength>(output.size()), static_cast<nativeIoLength>(option.size()));
    return status;
  }

  int copy(const std::string& source, const std::string& target, const std::string& table) {
    const std::string texts[3] = {padded(source), padded(target), padded(table, 80)};
    int status = -99;
    exports().copyTable(texts[0].data(), texts[1].data(), texts[2].data(), &status, 255, 255, 80);
    return status;
  }

  unitTesting::TestFolder folder_{"nativeio-operations"};
  nativeIoTests::FixtureFiles files_;
};

// Each statement that the suites send, then the field that the next read delivers.
TEST_F(DatabaseOperations, TheSuitesStatementsChangeWhatTheNextReadDelivers) {
  const struct {
    std::string statement;
    int table;
    const char* field;
    int element;
    double expected;        // for numbers
    std::string text = {};  // for texts
  } cases[] = {
      {"Update Projects set Name = 'Test' where ProjectId = 6", NATIVEIO_TABLE_PROJECT, "projectName", 0, 0, "Test"},
      {"Update Projects set Name = 'Sprint' where ProjectId = 6", NATIVEIO_TABLE_PROJECT, "projectName", 0, 0,
       "Sprint"},
      {"UPDATE Sections SET PresentationId = 2 WHERE SectionId = 7", NATIVEIO_TABLE_SECTION, "presentationSectionId",
       0, 2},
      {"UPDATE HydraulicModels SET CalculationSchemeId = 3", NATIVEIO_TABLE_CALCULATION_SCHEME, "calculationScheme",
       0, 3},
      {"UPDATE HydraulicModels SET uncertaintyChoice = 0", NATIVEIO_TABLE_CALCULATION_SCHEME, "uncertaintyOption", 0,
       0},
      {"UPDATE Numerics SET Method = 1", NATIVEIO_TABLE_NUMERICS, "method", 0, 1},
      {"UPDATE Numerics SET DsMinNumberOfIterations = 300", NATIVEIO_TABLE_NUMERICS, "dsMinNumberOfIterations", 0,
       300},
      {"UPDATE Numerics SET DsMaxNumberOfIterations = 300", NATIVEIO_TABLE_NUMERICS, "dsMaxNumberOfIterations", 0,
       300},
      {"UPDATE Numerics SET DsVarCoefficient = 0.2", NATIVEIO_TABLE_NUMERICS, "dsVarCoefficient", 0, 0.2},
      {"UPDATE DesignTables SET Beta =      4.200000", NATIVEIO_TABLE_DESIGN_SETTINGS, "designIterationValues", 7,
       4.2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    ASSERT_EQ(updateData(files_.project, c.statement), 0) << lastError();
    ASSERT_EQ(read(), 0) << lastError();
    Record record(c.table, 1);
    const nativeIo::Field* field = nativeIo::findField(*nativeIo::findLayout(c.table), c.field);
    if (field->kind == nativeIo::FieldKind::text) {
      EXPECT_EQ(textAt(record.bytes(), c.table, c.field), c.text);
    } else if (nativeIo::heldAsReal(field->kind)) {
      EXPECT_EQ(realAt(record.bytes(), c.table, c.field, c.element), c.expected);
    } else {
      EXPECT_EQ(integerAt(record.bytes(), c.table, c.field, c.element), c.expected);
    }
  }
  // Emptying the stored results, alphas first, as the combination tests do.
  ASSERT_EQ(read(0, 0), 0) << lastError();
  EXPECT_EQ(count(NATIVEIO_TABLE_STORED_RESULTS), 3);
  EXPECT_EQ(updateData(files_.project, "DELETE FROM AlphaResults"), 0) << lastError();
  EXPECT_EQ(updateData(files_.project, "DELETE FROM BetaResults"), 0) << lastError();
  ASSERT_EQ(read(0, 0), 0) << lastError();
  EXPECT_EQ(count(NATIVEIO_TABLE_STORED_RESULTS), 0);
}

// Hostile statements: each is refused (-3) or fails (-2) with the file byte for byte as it was, on
// a file with a rollback journal and on one in WAL mode (which keeps its mode), alone and in the
// library's transaction (where the call fails the transaction and nothing is committed).
TEST_F(DatabaseOperations, HostileStatementsLeaveTheFileByteForByte) {
  const std::string other = (folder_ / "other.sqlite").string();
  const std::string beyondSqlBound = "'" + std::string(NATIVEIO_MAX_SQL_BYTES, 'x') + "'";
  const struct {
    bool query;  // sent to _SelectData, else to _UpdateData
    std::string sql;
    int status;
    std::string text = {};  // the reason after "<file>: ", where it is checked
  } cases[] = {
      {false, "DELETE FROM Projects; DROP TABLE Areas", NATIVEIO_STATUS_BAD_ARGUMENT,
       "more than one SQL statement: DELETE FROM Projects; DROP TABLE Areas"},
      {false, "ATTACH DATABASE '" + other + "' AS other", NATIVEIO_STATUS_BAD_ARGUMENT,
       "the statement does what this export may not do (ATTACH and DETACH): ATTACH DATABASE '" + other +
           "' AS other"},
      {false, "PRAGMA journal_mode = WAL", NATIVEIO_STATUS_BAD_ARGUMENT},
      {false, "PRAGMA foreign_keys = OFF", NATIVEIO_STATUS_BAD_ARGUMENT},
      {false, "DROP TABLE Projects", NATIVEIO_STATUS_BAD_ARGUMENT,
       "the statement does what this export may not do (changing the schema): DROP TABLE Projects"},
      {false, "UPDATE SchemaInfo SET Version = 2", NATIVEIO_STATUS_BAD_ARGUMENT},
      {false, "WITH x AS (SELECT 1) REPLACE INTO SchemaInfo VALUES ('project', 2)", NATIVEIO_STATUS_BAD_ARGUMENT},
      {false, "CREATE TABLE Extra (A INTEGER)", NATIVEIO_STATUS_BAD_ARGUMENT},
      {false, "CREATE VIRTUAL TABLE Notes USING fts4(Text)", NATIVEIO_STATUS_BAD_ARGUMENT},
      {false, "CREATE TRIGGER Spy AFTER UPDATE ON Projects BEGIN DELETE FROM Areas; END",
       NATIVEIO_STATUS_BAD_ARGUMENT},
      {false, "ALTER TABLE Projects ADD COLUMN Extra TEXT", NATIVEIO_STATUS_BAD_ARGUMENT},
      {false, "VACUUM", NATIVEIO_STATUS_BAD_ARGUMENT},
      {false, "ANALYZE", NATIVEIO_STATUS_BAD_ARGUMENT},
      {false, "REINDEX", NATIVEIO_STATUS_BAD_ARGUMENT},
      {false, "BEGIN", NATIVEIO_STATUS_BAD_ARGUMENT},
      {false, "SELECT Name FROM Projects", NATIVEIO_STATUS_BAD_ARGUMENT,
       "not an INSERT, UPDATE or DELETE statement: SELECT Name FROM Projects"},
      // Functions outside the list, in any place of a statement.
      {false, "UPDATE Projects SET Name = load_extension('libm.so.6')", NATIVEIO_STATUS_BAD_ARGUMENT,
       "the statement does what this export may not do (function load_extension is not allowed): UPDATE Projects "
       "SET Name = load_extension('libm.so.6')"},
      {false, "UPDATE Projects SET Description = writefile('" + other + "', Name)", NATIVEIO_STATUS_BAD_ARGUMENT,
       "the statement does what this export may not do (function writefile is not allowed): UPDATE Projects SET "
       "Description = writefile('" + other + "', Name)"},
      {false, "INSERT INTO Areas VALUES (2, '2', 'Two') RETURNING fts3_tokenizer('simple')",
       NATIVEIO_STATUS_BAD_ARGUMENT},
      {false, "DELETE FROM Projects WHERE ProjectId IN (SELECT cid FROM pragma_table_info('Projects'))",
       NATIVEIO_STATUS_BAD_ARGUMENT},
      {true, "SELECT hex(fts3_tokenizer('simple'))", NATIVEIO_STATUS_BAD_ARGUMENT,
       "the statement does what this export may not do (function fts3_tokenizer is not allowed): SELECT "
       "hex(fts3_tokenizer('simple'))"},
      {true, "SELECT fts3_tokenizer('simple', X'4141414141414141')", NATIVEIO_STATUS_BAD_ARGUMENT},
      {true, "SELECT load_extension('libm.so.6')", NATIVEIO_STATUS_BAD_ARGUMENT},
      {true, "SELECT readfile('/etc/passwd')", NATIVEIO_STATUS_BAD_ARGUMENT,
       "the statement does what this export may not do (function readfile is not allowed): SELECT "
       "readfile('/etc/passwd')"},
      {true, "SELECT name FROM pragma_table_info('Projects')", NATIVEIO_STATUS_BAD_ARGUMENT,
       "the statement does what this export may not do (changing the schema): SELECT name FROM "
       "pragma_table_info('Projects')"},
      {true, "SELECT count(*) FROM pragma_database_list", NATIVEIO_STATUS_BAD_ARGUMENT},
      {true, "PRAGMA table_info(Projects)", NATIVEIO_STATUS_BAD_ARGUMENT},
      {true, "PRAGMA main.journal_mode", NATIVEIO_STATUS_BAD_ARGUMENT},
      {true, "ATTACH DATABASE '" + other + "' AS other", NATIVEIO_STATUS_BAD_ARGUMENT},
      {true, "DELETE FROM Projects", NATIVEIO_STATUS_BAD_ARGUMENT,
       "the statement does what this export may not do (changing main.Projects): DELETE FROM Projects"},
      {true, "SELECT 1; DELETE FROM Projects", NATIVEIO_STATUS_BAD_ARGUMENT},
      // Statements that fail: no module of a virtual table is there, and no value or statement may
      // exceed the library's bounds.
      {true, "SELECT count(*) FROM json_each('[1, 2]')", NATIVEIO_STATUS_DATABASE_ERROR,
       "no such table: json_each"},
      {true, "SELECT length(zeroblob(100000000))", NATIVEIO_STATUS_DATABASE_ERROR},
      {false, "UPDATE Projects SET Description = zeroblob(100000000)", NATIVEIO_STATUS_DATABASE_ERROR,
       "string or blob too big (a text or blob may hold at most " + std::to_string(NATIVEIO_MAX_VALUE_BYTES) +
           " bytes, an SQL statement " + std::to_string(NATIVEIO_MAX_SQL_BYTES) + ")"},
      {true, "SELECT length(" + beyondSqlBound + ")", NATIVEIO_STATUS_DATABASE_ERROR},
      {false, "UPDATE Projects SET Nme = 'x'", NATIVEIO_STATUS_DATABASE_ERROR, "no such column: Nme"},
      {false, "INSERT INTO Projects VALUES (6, 9, 'Twice', '')", NATIVEIO_STATUS_DATABASE_ERROR}};

  // The fixture's project file, and a copy in WAL mode.
  const std::string wal = (folder_ / "wal.sqlite").string();
  fs::copy_file(files_.project, wal);
  ASSERT_EQ(nativeIoTests::rawExecute(wal, "PRAGMA journal_mode = WAL"), "");
  const auto walMode = [](const std::string& file) { return unitTesting::readFile(file).substr(18, 2) == "\2\2"; };
  ASSERT_TRUE(walMode(wal));
  Row criterion{NATIVEIO_RESULT_CLOSING_CRITERION, 0.0, 0.0, {4, 6}};
  criterion.keys[9] = 27;
  for (const std::string& file : {files_.project, wal}) {
    for (const bool inTransaction : {false, true}) {
      const std::string before = unitTesting::readFile(file);
      for (const auto& c : cases) {
        SCOPED_TRACE(file + (inTransaction ? " in a transaction: " : ": ") + c.sql.substr(0, 100));
        if (inTransaction) {
          ASSERT_EQ(nativeIoTests::beginTransaction(), 0);
          // A file of the transaction holds what the transaction wrote; its connection holds a
          // second file. A file in WAL mode comes in with the hostile statement itself.
          if (file == files_.project) {
            ASSERT_EQ(nativeIoTests::writeData(file, {NATIVEIO_RESULT_BETA, 1.5}).status, 0) << lastError();
            ASSERT_EQ(nativeIoTests::writeData(files_.hydraulic, criterion).status, 0) << lastError();
          }
        }
        const int status = c.query ? selectData(file, c.sql).status : updateData(file, c.sql);
        EXPECT_EQ(status, c.status);
        const std::string prefix = (c.query ? "_SelectData: " : "_UpdateData: ") + file + ": ";
        if (!c.text.empty()) {
          EXPECT_EQ(lastError(), nativeIoTests::asReported(prefix + c.text));
        }
        if (inTransaction) {
          EXPECT_EQ(nativeIoTests::endTransaction(), NATIVEIO_STATUS_DATABASE_ERROR);
        }
        EXPECT_TRUE(unitTesting::readFile(file) == before) << "the file changed";
      }
      EXPECT_EQ(walMode(file), file == wal);
    }
  }
  EXPECT_EQ(updateData(files_.project, ""), NATIVEIO_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(lastError(), "_UpdateData: no SQL statement");
  EXPECT_FALSE(fs::exists(other));
  // A statement that works changes a file in WAL mode as it is.
  EXPECT_EQ(updateData(wal, "UPDATE Projects SET Name = 'Wal'"), 0) << lastError();
  EXPECT_EQ(selected(wal, "SELECT Name FROM Projects"), "Wal");
  EXPECT_TRUE(walMode(wal));
}

TEST_F(DatabaseOperations, AQueryAnswersTheFirstColumnOfItsFirstRow) {
  const struct {
    std::string database;
    std::string query;
    std::string answer;
  } cases[] = {
      // The combination report's look-ups, the id right-justified in 10 characters.
      {files_.project, "select Name from Sections where SectionId =          7", "Section seven"},
      {files_.configuration, "select Name from Mechanisms where MechanismId =         31", "Mechanism thirty-one"},
      {files_.configuration, "select Name from MainMechanisms where MainMechanismId =          4", "Main four"},
      // A level that does not apply or is open finds no row.
      {files_.project, "select Name from Sections where SectionId =         -1", ""},
      {files_.project, "SELECT count(*) FROM Sections", "2"},
      {files_.hydraulic, "SELECT Parameter1 FROM LoadVariableDistributions WHERE LoadVariableDistributionId = 10",
       "0.0007"},
      {files_.hydraulic, "SELECT Angle FROM WindDirections WHERE WindDirectionId = 2", "67.5"},
      {files_.project, "SELECT Station2Id FROM Sections WHERE SectionId = 8", ""},
      {files_.project, "SELECT x'0aff'", "X'0AFF'"},
      {files_.project, "SELECT Description FROM Projects", " Project with a leading blank"},
      {files_.project, "SELECT hex(zeroblob(150))", std::string(255, '0')}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(selected(c.database, c.query), c.answer);
  }
  // The answer is blank-padded to its 255 characters and ends in a NUL.
  const std::string name = padded(files_.project), query = "SELECT Name FROM Sections WHERE SectionId = 8";
  char* answer = nullptr;
  int status = -99;
  exports().selectData(name.data(), query.data(), &answer, &status, 255, static_cast<nativeIoLength>(query.size()));
  ASSERT_EQ(status, 0);
  EXPECT_EQ(std::string(answer, NATIVEIO_ANSWER_LENGTH + 1), padded("Section eight") + '\0');
}

// Each thread has an answer and a last-error text of its own: a call on another thread leaves the
// text that a caller is still reading, and the outcome of the caller's last call, as they were.
TEST_F(DatabaseOperations, EveryThreadHasItsOwnAnswerAndLastErrorText) {
  const auto ask = [&](const std::string& query) {
    const std::string name = padded(files_.project);
    char* answer = nullptr;
    int status = -99;
    exports().selectData(name.data(), query.data(), &answer, &status, 255, static_cast<nativeIoLength>(query.size()));
    EXPECT_EQ(status, 0) << lastError();
    return answer;
  };
  const char* mine = ask("SELECT Name FROM Sections WHERE SectionId = 7");
  ASSERT_NE(mine, nullptr);
  std::thread other([&] {
    const char* theirs = ask("SELECT Name FROM Sections WHERE SectionId = 8");
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(std::string(theirs, NATIVEIO_ANSWER_LENGTH), padded("Section eight"));
  });
  other.join();
  EXPECT_EQ(std::string(mine, NATIVEIO_ANSWER_LENGTH), padded("Section seven"));

  // A failure here, then a success and a failure of another kind on other threads.
  const std::string failed = "_UpdateData: " + files_.project + ": the statement does what this export may not do "
                             "(changing the schema): DROP TABLE Areas";
  EXPECT_EQ(updateData(files_.project, "DROP TABLE Areas"), NATIVEIO_STATUS_BAD_ARGUMENT);
  std::string before, afterSuccess, afterFailure;
  std::thread succeeding([&] {
    before = lastError();
    EXPECT_EQ(selected(files_.project, "SELECT count(*) FROM Areas"), "1");
    afterSuccess = lastError();
  });
  succeeding.join();
  std::thread failing([&] {
    EXPECT_EQ(selectData(files_.project, "SELECT Nme FROM Projects").status, NATIVEIO_STATUS_DATABASE_ERROR);
    afterFailure = lastError();
  });
  failing.join();
  EXPECT_EQ(before, "No errors");
  EXPECT_EQ(afterSuccess, "No errors");
  EXPECT_EQ(afterFailure, "_SelectData: " + files_.project + ": no such column: Nme");
  EXPECT_EQ(lastError(), nativeIoTests::asReported(failed));
}

TEST_F(DatabaseOperations, CopiesTheCommonColumnsOfATableInOneTransaction) {
  const std::string target = (folder_ / "target.sqlite").string();
  fs::copy_file(files_.hydraulic, target);
  const std::string table = "AlphaClosingCriterions";
  ASSERT_EQ(updateData(target, "DELETE FROM " + padded(table, 80)), 0) << lastError();
  ASSERT_EQ(copy(files_.hydraulic, target, "alphaclosingcriterions"), 0) << lastError();
  const std::string sourceDump = (folder_ / "source.csv").string(), targetDump = (folder_ / "target.csv").string();
  ASSERT_EQ(dump(files_.hydraulic, table, sourceDump), 0) << lastError();
  ASSERT_EQ(dump(target, table, targetDump), 0) << lastError();
  EXPECT_EQ(unitTesting::readFile(targetDump), unitTesting::readFile(sourceDump));

  // A copy that meets a row already there copies nothing.
  const std::string before = unitTesting::readFile(target);
  EXPECT_EQ(copy(files_.hydraulic, target, table), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_TRUE(unitTesting::readFile(target) == before) << "the file changed";

  // A file of another making: its columns are matched by name, whatever their order and case.
  const std::string outside = (folder_ / "outside.sqlite").string();
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open(outside.c_str(), &database), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(database, "CREATE TABLE regions (Extra REAL, name TEXT, REGIONID INTEGER);"
                                   "INSERT INTO regions VALUES (1.5, 'Lakes', 99), (2.5, 'Coast', 98);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(database);
  ASSERT_EQ(copy(outside, target, "Regions"), 0) << lastError();
  EXPECT_EQ(selected(target, "SELECT group_concat(RegionId || ':' || Name, ' ') FROM Regions"),
            "17:Europoort 98:Coast 99:Lakes");

  const struct {
    std::string source, target, table;
    int status;
    std::string text;
  } failures[] = {
      {files_.hydraulic, target, "NoSuchTable", NATIVEIO_STATUS_BAD_ARGUMENT, target + " has no table NoSuchTable"},
      {files_.project, target, "Areas", NATIVEIO_STATUS_BAD_ARGUMENT, target + " has no table Areas"},
      {outside, target, "Tracks", NATIVEIO_STATUS_BAD_ARGUMENT, outside + " has no table Tracks"},
      {target, target, table, NATIVEIO_STATUS_BAD_ARGUMENT, "source and target are the same file: " + target},
      {files_.hydraulic, target, "SchemaInfo", NATIVEIO_STATUS_BAD_ARGUMENT,
       target + ": the statement does what this export may not do (changing SchemaInfo): INSERT INTO SchemaInfo"},
      {(folder_ / "missing.sqlite").string(), target, table, NATIVEIO_STATUS_MISSING_FILE,
       "database file does not exist: " + (folder_ / "missing.sqlite").string()}};
  const std::string unchanged = unitTesting::readFile(target);
  for (const auto& f : failures) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(copy(f.source, f.target, f.table), f.status);
    EXPECT_EQ(lastError(), nativeIoTests::asReported("_CopyTable: " + f.text));
    EXPECT_TRUE(unitTesting::readFile(target) == unchanged) << "the file changed";
  }
}

TEST_F(DatabaseOperations, DumpsATableAsTheHandWrittenCsv) {
  ASSERT_EQ(updateData(files_.hydraulic, "INSERT INTO Regions VALUES (18, 'Say \"hi\", twice')"), 0) << lastError();
  const struct {
    std::string table;
    std::string csv;
  } cases[] = {
      {"Regions", "RegionId,Name\n"
                  "17,\"Europoort\"\n"
                  "18,\"Say \"\"hi\"\", twice\"\n"},
      // Rows in row-id order, not in the order they were inserted; reals with 17 digits.
      {"windDirections", "WindDirectionId,Name,Angle,Probability\n"
                         "1,\" NOORD\",0,0.017510165000000001\n"
                         "2,\"O.N.O.\",67.5,0.060971724999999997\n"},
      // NULL as nothing.
      {"ClosingScenarioRules",
       "ClosingScenarioRuleId,ScenarioKey,ClosingSituationId,WindDirectionId,RuleId,RuleData1,RuleData2,RuleData3,"
       "RuleData4,Probability\n"
       "1,5,2,,1,11,12,13,14,0.25\n"
       "2,4,1,2,2,21,22,23,24,0.5\n"
       "3,4,1,1,3,31,32,33,34,0.75\n"
       "4,1,3,,4,41,42,43,44,1\n"},
      // A table without row ids in the order of its key.
      {"ResultTableValues", "ResultTableId,Index5,Index4,Index3,Index2,Index1,Value\n"
                            "1001,1,1,1,1,5,11.5\n1001,1,1,1,1,7,12.5\n1001,1,1,1,2,5,21.5\n"
                            "1001,1,1,1,2,7,22.5\n1001,1,1,1,3,5,31.5\n1001,1,1,1,3,7,32.5\n"
                            "1002,1,1,1,1,1,0.75\n1003,1,1,1,1,1,4.25\n1003,1,1,1,1,2,4.5\n"
                            "1003,1,1,1,1,3,4.75\n1004,1,1,1,1,1,8.5\n"}};
  unitTesting::InFolder inFolder(folder_.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    // An existing file of that name is replaced whole.
    unitTesting::writeFile("HLCD Regions.csv", "an older dump that is longer than the new one\n" + c.csv + c.csv);
    ASSERT_EQ(dump(files_.hydraulic, c.table, "HLCD Regions.csv"), 0) << lastError();
    EXPECT_EQ(unitTesting::readFile("HLCD Regions.csv"), c.csv);
  }
  const struct {
    std::string table, output, option;
    int status;
    std::string text;
  } failures[] = {
      {"NoSuchTable", "x.csv", "", NATIVEIO_STATUS_BAD_ARGUMENT, files_.hydraulic + " has no table NoSuchTable"},
      {"Regions", "x.csv", "all", NATIVEIO_STATUS_BAD_ARGUMENT, "unknown option \"all\": the dump has none"},
      {"Regions", "no/such/folder/x.csv", "", NATIVEIO_STATUS_BAD_ARGUMENT,
       "cannot write no/such/folder/x.csv: No such file or directory"},
      {"Regions", "", "", NATIVEIO_STATUS_BAD_ARGUMENT, "no output file named"},
      {"Regions", "hydraulic.sqlite", "", NATIVEIO_STATUS_BAD_ARGUMENT,
       "the output file hydraulic.sqlite is the database " + files_.hydraulic + ", which it would replace"}};
  const std::string hydraulic = unitTesting::readFile(files_.hydraulic);
  for (const auto& f : failures) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(dump(files_.hydraulic, f.table, f.output, f.option), f.status);
    EXPECT_EQ(lastError(), nativeIoTests::asReported("_DumpTableData: " + f.text));
  }
  // Nor a file that the open transaction writes.
  ASSERT_EQ(nativeIoTests::beginTransaction(), 0);
  ASSERT_EQ(nativeIoTests::writeData(files_.project, {NATIVEIO_RESULT_BETA, 1.5}).status, 0) << lastError();
  EXPECT_EQ(dump(files_.hydraulic, "Regions", "project.sqlite"), NATIVEIO_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(lastError(), "_DumpTableData: the output file project.sqlite is the database " + files_.project +
                             ", which it would replace");
  EXPECT_EQ(nativeIoTests::endTransaction(), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_TRUE(unitTesting::readFile(files_.hydraulic) == hydraulic) << "the file changed";
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_.path())) ++files;
  EXPECT_EQ(files, 4) << "the three databases and the one dump; nothing half-written";
}

// SQLite takes a file under the name of a database's journal, WAL, shared memory or super-journal
// for that database's: a dump over the hot journal beside a file would lose the rollback it holds.
// The library writes no file under such a name: a dump, a project file built from a script and a
// write into a database so named are refused by name, and what lies there stays as it was.
TEST_F(DatabaseOperations, NoFileIsWrittenUnderANameThatSQLiteKeepsBesideADatabase) {
  unitTesting::writeFile((folder_ / "project.sql").string(), nativeIoTests::projectContent());
  const std::string script = padded((folder_ / "project.sql").string());
  const struct {
    std::string name, kind;
  } names[] = {{files_.project + "-journal", "journal"},
               {files_.configuration + "-wal", "WAL"},
               {files_.hydraulic + "-shm", "shared memory"},
               {files_.project + "-mj0A1B2C93F", "super-journal"},
               {(folder_ / "elsewhere.sqlite-journal").string(), "journal"}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    const std::string lying = "what lies beside the database";
    unitTesting::writeFile(n.name, lying);
    const std::string refusal = n.name + ": SQLite keeps a database's " + n.kind +
                                " under such a name, and would take the file for it; the library writes no file of "
                                "that name";
    EXPECT_EQ(dump(files_.hydraulic, "Regions", n.name), NATIVEIO_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(lastError(), nativeIoTests::asReported("_DumpTableData: " + refusal));
    int status = -99;
    exports().createProjectDatabaseFromSql(n.name.data(), script.data(), &status,
                                           static_cast<nativeIoLength>(n.name.size()), 255);
    EXPECT_EQ(status, NATIVEIO_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(lastError(), nativeIoTests::asReported("_CreateProjectDatabaseFromSql: " + refusal));
    EXPECT_EQ(unitTesting::readFile(n.name), lying);
    // A database file so named is not written either.
    fs::copy_file(files_.project, n.name, fs::copy_options::overwrite_existing);
    const std::string database = unitTesting::readFile(n.name);
    EXPECT_EQ(updateData(n.name, "UPDATE Projects SET Name = 'Changed'"), NATIVEIO_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(lastError(), nativeIoTests::asReported("_UpdateData: " + refusal));
    EXPECT_TRUE(unitTesting::readFile(n.name) == database) << "the file changed";
    fs::remove(n.name);
  }
}

TEST_F(DatabaseOperations, BuildsAProjectFileFromAScriptWholeOrNotAtAll) {
  const std::string target = (folder_ / "temp.sqlite").string();
  const std::string script = (folder_ / "project.sql").string();
  const auto create = [&](const std::string& database, const std::string& sql) {
    const std::string name = database, scriptName = padded(sql);
    int status = -99;
    exports().createProjectDatabaseFromSql(name.data(), scriptName.data(), &status,
                                           static_cast<nativeIoLength>(name.size()), 255);
    return status;
  };
  unitTesting::writeFile(script, nativeIoTests::projectContent());
  ASSERT_EQ(create(target, script), 0) << lastError();
  ASSERT_EQ(nativeIoTests::readAllData(target, files_.configuration, files_.hydraulic, 7, 31, 2, 3), 0) << lastError();
  Record project(NATIVEIO_TABLE_PROJECT, 1);
  EXPECT_EQ(textAt(project.bytes(), NATIVEIO_TABLE_PROJECT, "projectDescription"), " Project with a leading blank");

  const std::string before = unitTesting::readFile(target);
  const struct {
    std::string content;
    int status;
    std::string text;
  } failures[] = {
      {"INSERT INTO Areas VALUES (1, '1', 'Area');\nINSERT INTO Nowhere VALUES (1);\n",
       NATIVEIO_STATUS_DATABASE_ERROR, script + ": no such table: Nowhere"},
      {"CREATE TABLE Extra (A INTEGER);\n", NATIVEIO_STATUS_BAD_ARGUMENT, script + ": not authorized: changing the schema"},
      {"INSERT INTO SchemaInfo VALUES ('project', 2);\n", NATIVEIO_STATUS_BAD_ARGUMENT,
       script + ": not authorized: changing SchemaInfo"},
      // A NUL byte would silently end the script before its last statement.
      {"INSERT INTO Areas VALUES (1, '1', 'Area');\n\0\nINSERT INTO Nowhere VALUES (1);\n"s,
       NATIVEIO_STATUS_BAD_ARGUMENT, script + " holds a NUL byte (at byte 44), which is no SQL"}};
  for (const auto& f : failures) {
    SCOPED_TRACE(f.content);
    unitTesting::writeFile(script, f.content);
    EXPECT_EQ(create(target, script), f.status);
    EXPECT_EQ(lastError(), "_CreateProjectDatabaseFromSql: " + f.text);
    EXPECT_TRUE(unitTesting::readFile(target) == before) << "the file changed";
  }
  const std::string missing = (folder_ / "missing.sql").string();
  EXPECT_EQ(create(target, missing), NATIVEIO_STATUS_MISSING_FILE);
  EXPECT_EQ(lastError(), "_CreateProjectDatabaseFromSql: SQL script does not exist: " + missing);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_.path())) ++files;
  EXPECT_EQ(files, 5) << "three databases, the script and the target; no temporary file left";
}

TEST_F(DatabaseOperations, ChecksTheFilesOfACalculationAndRunsNoProjects) {
  const auto init = [](const std::string& project, const std::string& configuration, const std::string& hydraulic,
                       nativeIoLength length) {
    int status = -99;
    exports().initConnections(project.data(), configuration.data(), hydraulic.data(), &status,
                              length ? length : static_cast<nativeIoLength>(project.size()),
                              length ? length : static_cast<nativeIoLength>(configuration.size()),
                              length ? length : static_cast<nativeIoLength>(hydraulic.size()));
    return status;
  };
  // Trimmed names with their own lengths, and texts of 255 characters.
  EXPECT_EQ(init(files_.project, files_.configuration, files_.hydraulic, 0), 0) << lastError();
  EXPECT_EQ(init(padded(files_.project), padded(files_.configuration), padded(files_.hydraulic), 255), 0)
      << lastError();
  EXPECT_EQ(lastError(), "No errors");
  const std::string missing = (folder_ / "missing.sqlite").string();
  EXPECT_EQ(init(files_.project, missing, files_.hydraulic, 0), NATIVEIO_STATUS_MISSING_FILE);
  EXPECT_EQ(lastError(), "_InitConnections: database file does not exist: " + missing);
  EXPECT_EQ(init(files_.project, files_.hydraulic, files_.hydraulic, 0), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(),
            "_InitConnections: " + files_.hydraulic + " is a hydraulic database, not a configuration database");

  const std::string name = "Overtopping_Overslagdebiet";
  nativeIoLogical success = -1;
  exports().runProject(name.data(), &success, static_cast<nativeIoLength>(name.size()));
  EXPECT_EQ(success, 0);
  EXPECT_EQ(lastError(),
            "_RunProject: this system stores no named projects; \"Overtopping_Overslagdebiet\" is not run");
}

// ---- A write lost for lack of room --------------------------------------------------------------

// A write of the library's that a disk without room loses (a CSV dump, a change of a project through
// SQLite) fails the call, which says so, and is noted as lost for lack of room with its file's name
// where the program that loaded the library notes its own writes lost so (platform::firstRoomFailure
// of this test program): the program's run then stops with status 5, to go on once there is room,
// rather than fail a test on a disk that was full.
TEST_F(DatabaseOperations, AWriteLostForLackOfRoomIsNotedWithItsFile) {
  const fs::path disk = folder_ / "disk";
  fs::create_directories(disk);
  const struct {
    const char* what;
    std::function<int()> write;
    std::string file;  // the start of the name noted
  } cases[] = {
      {"a CSV dump",
       [&] { return !nativeIoTests::fillDisk(disk.string()).empty() ? dump(files_.hydraulic, "Regions", (disk / "regions.csv").string()) : -98; },
       (disk / "regions.csv").string()},
      {"a change of a project",
       [&] {
         fs::copy_file(files_.project, disk / "project.sqlite");
         if (nativeIoTests::fillDisk(disk.string()).empty()) return -98;
         return updateData((disk / "project.sqlite").string(), "UPDATE Projects SET Name = 'Written'");
       },
       (disk / "project.sqlite").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answer = nativeIoTests::onASmallDisk(disk.string(), "size=1m", [&]() -> std::string {
      const int status = c.write();
      if (status == -98) return "the disk could not be filled";
      const platform::RoomFailure noted = platform::firstRoomFailure();
      return std::to_string(status != 0) + " " + noted.file + " " + std::strerror(noted.error) + "\n" + lastError();
    });
    if (answer.starts_with("skip: ")) GTEST_SKIP() << answer.substr(6);
    const std::string noted = answer.substr(0, answer.find('\n'));
    EXPECT_TRUE(noted.starts_with("1 " + c.file) && noted.ends_with(std::strerror(ENOSPC))) << answer;
    // What the call says is the lack of room, not the library's bound of a file's growth.
    EXPECT_NE(answer.find(std::strerror(ENOSPC), noted.size()), std::string::npos) << answer;
    EXPECT_EQ(answer.find("may grow a file by at most"), std::string::npos) << answer;
  }
}


// The syncs of one file in this process fail with an error of the system, where the test sets them to.
namespace failingSyncs {
std::string file;  // the file's path, as the system names it ("": every sync is made)
int error = 0;

bool fail(int descriptor) {
  if (file.empty()) return false;
  char name[4096];
  const ssize_t size = ::readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), name, sizeof name);
  if (size <= 0 || std::string_view(name, static_cast<std::size_t>(size)) != file) return false;
  errno = error;
  return true;
}
} // namespace failingSyncs

} // namespace

// The test program's own syncs, which the program exports (its link options), so that SQLite, which
// the library it loads shares with it, calls them: a network file system (NFS) takes the bytes of a
// write into its cache and tells that the disk or the quota had no room for them only as they are
// synced.
extern "C" int fdatasync(int descriptor) {
  return failingSyncs::fail(descriptor) ? -1 : static_cast<int>(::syscall(SYS_fdatasync, descriptor));
}
extern "C" int fsync(int descriptor) {
  return failingSyncs::fail(descriptor) ? -1 : static_cast<int>(::syscall(SYS_fsync, descriptor));
}

namespace {

// A sync of the library's that finds no room for what was written (on a network file system, where
// a full quota or disk is told at the sync and not at the write) is a write lost for lack of room as
// any other: the call fails, says why, and the loss is noted with the file's name. Both of the
// library's ways to sync: SQLite's syncs through the library's files (a journal, before SQLite writes
// the pages it saved there), and the library's own sync of a file that it took a WAL into.
TEST_F(DatabaseOperations, ASyncThatFindsNoRoomIsNotedAsAWriteLost) {
  const std::string project = fs::weakly_canonical(files_.project).string();
  const struct {
    const char* what;
    bool walLeft;       // a writer left the project in WAL mode with a committed change in the WAL
    std::string syncs;  // the file whose syncs fail
    int error;
  } cases[] = {
      {"a change of a project: its journal's sync", false, project + "-journal", EDQUOT},
      {"a WAL taken into a project: the project's sync", true, project, ENOSPC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(nativeIoTests::rawExecute(project, std::string("PRAGMA journal_mode = ") + (c.walLeft ? "WAL" : "DELETE")),
              "");
    if (c.walLeft) {
      ASSERT_EQ(nativeIoTests::writtenByAChild(project, "UPDATE Projects SET Name = 'In the WAL'",
                                               nativeIoTests::ChildEnd::leftOpen),
                "");
    }
    const std::string answer = nativeIoTests::inAChildWithin(60, [&]() -> std::string {
      failingSyncs::file = c.syncs;
      failingSyncs::error = c.error;
      const int status = updateData(project, "UPDATE Projects SET Name = 'Written'");
      failingSyncs::file.clear();
      const platform::RoomFailure noted = platform::firstRoomFailure();
      return std::to_string(status != 0) + " " + noted.file + " " + std::strerror(noted.error) + "\n" + lastError();
    });
    const std::string noted = answer.substr(0, answer.find('\n'));
    EXPECT_TRUE(noted.starts_with("1 " + project) && noted.ends_with(std::strerror(c.error))) << answer;
    if (!c.walLeft) {
      EXPECT_EQ(noted, "1 " + c.syncs + " " + std::strerror(c.error)) << answer;
    }
    // What the call says is the lack of room, not only SQLite's "disk I/O error".
    EXPECT_NE(answer.find(std::strerror(c.error), noted.size()), std::string::npos) << answer;
  }
}

// The growth of a shared-memory file, which SQLite makes a byte of zero at the end of each 4 KiB of
// a region of 32 KiB at a time (so that no page of its map lies past the file's end), fails from
// here on in this process at the `at`-th such byte with the error given (the writes of one byte
// to a file named "...-shm", through SQLite's system calls).
namespace failingSharedMemoryGrowth {
int at = 0, made = 0, error = 0;
using PositionedWrite = ssize_t (*)(int, const void*, std::size_t, off_t);
PositionedWrite systemPositionedWrite = nullptr;

ssize_t positionedWrite(int descriptor, const void* data, std::size_t size, off_t offset) {
  char name[4096];
  const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), name, sizeof name);
  if (size == 1 && length > 4 && std::string_view(name, static_cast<std::size_t>(length)).ends_with("-shm") &&
      ++made == at) {
    errno = error;
    return -1;
  }
  return systemPositionedWrite(descriptor, data, size, offset);
}

bool start(int failingAt, int failingWith) {
  at = failingAt;
  error = failingWith;
  sqlite3_vfs* files = sqlite3_vfs_find(nullptr);
  systemPositionedWrite = reinterpret_cast<PositionedWrite>(files->xGetSystemCall(files, "pwrite64"));
  return systemPositionedWrite != nullptr &&
         files->xSetSystemCall(files, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&positionedWrite)) == SQLITE_OK;
}
} // namespace failingSharedMemoryGrowth

// A disk or a quota that has no room for the growth of a WAL-mode project's shared-memory file, met
// at any of the bytes by which SQLite grows it (as a full disk stops it, and each of them by a
// failure of that write of the system's, ENOSPC or EDQUOT): the write fails, saying that the disk or
// the quota is full, not SQLite's bare "disk I/O error", and the loss is noted with the
// shared-memory file's name, as at every other write the library loses for lack of room.
TEST_F(DatabaseOperations, ASharedMemoryFileThatFindsNoRoomToGrowIsNotedAsAWriteLost) {
  const fs::path disk = folder_ / "disk";
  fs::create_directories(disk);
  const std::string project = fs::weakly_canonical(files_.project).string();
  const auto written = [](const std::string& path) -> std::string {
    const int status = updateData(path, "UPDATE Projects SET Name = 'Written'");
    const platform::RoomFailure noted = platform::firstRoomFailure();
    return std::to_string(status != 0) + " " + noted.file + " " + std::strerror(noted.error) + "\n" + lastError();
  };
  struct Case {
    std::string what;
    std::string project;
    int error;
    std::function<std::string()> run;
  };
  std::vector<Case> cases{{"a full disk", (disk / "project.sqlite").string(), ENOSPC, [&] {
    return nativeIoTests::onASmallDisk(disk.string(), "size=1m", [&]() -> std::string {
      const std::string copy = (disk / "project.sqlite").string();
      fs::copy_file(files_.project, copy);
      if (nativeIoTests::rawExecute(copy, "PRAGMA journal_mode = WAL") != "") return "WAL mode failed";
      if (nativeIoTests::fillDisk(disk.string()).empty()) return "the disk could not be filled";
      return written(copy);
    });
  }}};
  for (const int error : {ENOSPC, EDQUOT}) {
    for (int at = 1; at <= 8; ++at) {
      cases.push_back({std::string(std::strerror(error)) + " at byte " + std::to_string(at), project, error, [&, error, at] {
        return nativeIoTests::inAChildWithin(60, [&]() -> std::string {
          if (!failingSharedMemoryGrowth::start(at, error)) return "the writes could not be taken over";
          return written(project);
        });
      }});
    }
  }
  ASSERT_EQ(nativeIoTests::rawExecute(project, "PRAGMA journal_mode = WAL"), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answer = c.run();
    if (answer.starts_with("skip: ")) {
      std::printf("%s: %s\n", c.what.c_str(), answer.c_str());
      continue;
    }
    const std::string noted = answer.substr(0, answer.find('\n'));
    EXPECT_EQ(noted, "1 " + c.project + "-shm " + std::strerror(c.error)) << answer;
    EXPECT_NE(answer.find(std::strerror(c.error), noted.size()), std::string::npos) << answer;
  }
  EXPECT_EQ(selected(project, "SELECT Name FROM Projects"), nativeIoTests::rawAnswer(files_.project, "SELECT Name FROM Projects"));
}

} // namespace
