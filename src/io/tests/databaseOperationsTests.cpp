// The database operations: statements that change data, read back through the reading; queries;
// refused statements; the copy, the dump and the integrity check of tables.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/databaseOperations.h"
#include "io/tests/ioTestSupport.h"
#include "io/tests/testSelection.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"

namespace io {
namespace {

using testing::baseDatabases;
using testing::CapturedMessages;
using testing::expectingFatalError;
using testing::queryText;
using testing::readSelection;

// Reads in binary mode so that comparisons see the bytes as stored, line endings included. A file
// that cannot be opened gives an empty text, not a failure.
std::string fileText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a statement as the suites pass it: blank-padded to 256 characters.
int update(const std::string& database, const std::string& statement) {
  // Starts at -1, so that a returned 0 shows that the call itself set the status.
  int status = -1;
  updateDataF(database, platform::padTo(statement, 256), status);
  return status;
}

TEST(DatabaseOperations, StatementsOfTheSuitesAreReadBack) {
  const testing::databaseFiles files = baseDatabases("statements");
  // A statement without a WHERE clause changes every row of its table, which is why the checks
  // below can look at the numerics of submechanism 2 although no statement names it.
  const std::vector<std::string> statements{
      "Update Projects set Name = 'Test' where ProjectId = 1",
      "UPDATE Sections SET PresentationId = 2 WHERE SectionId = 1",
      "UPDATE HydraulicModels SET CalculationSchemeId = 3",
      "UPDATE HydraulicModels SET uncertaintyChoice = 2",
      "UPDATE Numerics SET Method = 4",
      "UPDATE Numerics SET DsMinNumberOfIterations = 1000",
      "UPDATE Numerics SET DsMaxNumberOfIterations = 20000",
      "UPDATE Numerics SET DsVarCoefficient = 0.05",
      "UPDATE DesignTables SET Beta = 4.25",
  };
  // Each statement is a call of its own, and the changes add up in one file. The single reading
  // afterwards has to show all of them together.
  for (const std::string& statement : statements) EXPECT_EQ(update(files.project, statement), 0) << statement;
  const testing::readOutcome read = readSelection(files, 1);
  ASSERT_EQ(read.status, 0) << read.fatal.message;
  const allData& data = read.data;
  EXPECT_EQ(data.projectName, "Test");
  EXPECT_EQ(data.section.presentationSectionId, 2);
  EXPECT_EQ(data.calculationScheme, 3);
  EXPECT_EQ(data.uncertaintyOption, 2);
  const numerics& settings = data.submechanisms(2).numerics;
  EXPECT_EQ(settings.method, 4);
  EXPECT_EQ(settings.dsMinNumberOfIterations, 1000);
  EXPECT_EQ(settings.dsMaxNumberOfIterations, 20000);
  // Compared exactly: the number written in the SQL text has to come back as the same double as
  // the C++ literal.
  EXPECT_EQ(settings.dsVarCoefficient, 0.05);
  EXPECT_EQ(data.designSettings.designIterationValues(8), 4.25);
}

TEST(DatabaseOperations, DeletedStoredResultsAreGone) {
  const std::string stored = "INSERT INTO BetaResults VALUES (1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0.0), "
                             "(2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.5);"
                             "INSERT INTO AlphaResults VALUES (1, 2, 1, 0, 1.0);";
  const testing::databaseFiles files = testing::buildDatabases(
      "deleted", {std::string(testing::projectContent) + stored, testing::configContent, testing::hydraulicContent()});
  // Establishes that the stored rows are found at all: the root has one child before the deletion.
  // Without this, the empty root below could also come from rows that were never read.
  EXPECT_EQ(readSelection(files, 0, 0, 0, 0).data.combinationRoot.nrChildren, 1);
  EXPECT_EQ(update(files.project, "DELETE FROM AlphaResults"), 0);
  EXPECT_EQ(update(files.project, "DELETE FROM BetaResults"), 0);
  const testing::readOutcome read = readSelection(files, 0, 0, 0, 0);
  EXPECT_EQ(read.data.combinationRoot.betaId, 0);
  // After the deletion the children hold no value at all, which differs from holding an empty
  // list.
  EXPECT_FALSE(read.data.combinationRoot.children.has_value());
}

// Compares the whole database file byte by byte before and after, so a change of any table, of the
// schema or of the file header would show.
TEST(DatabaseOperations, RefusedStatementsLeaveTheFileAsItWas) {
  const testing::databaseFiles files = baseDatabases("refused");
  const std::string before = fileText(files.project);
  // Four kinds of refusal: a change of the schema, two statements in one text, the opening of
  // another database and a change of a database setting. A single DELETE is accepted, as the test
  // above shows; it is the second statement behind the semicolon that differs.
  for (const char* statement : {"DROP TABLE Areas", "DELETE FROM Areas; DELETE FROM Projects",
                                "ATTACH DATABASE 'other.sqlite' AS other", "PRAGMA journal_mode = OFF"}) {
    CapturedMessages messages;
    // Starts at 0, the value of success, so the bad-argument status below must have been set
    // before the fatal error ended the call.
    int status = 0;
    const auto fatal = expectingFatalError([&] { updateDataF(files.project, statement, status); });
    EXPECT_EQ(status, NATIVEIO_STATUS_BAD_ARGUMENT) << statement;
    // Searching backwards from position 0 can only match at the start, so this tests the beginning
    // of the message and leaves the rest, which depends on the statement, open.
    EXPECT_EQ(fatal.message.rfind("Fatal error: Error message: _UpdateData: ", 0), 0u) << fatal.message;
    // The two empty names are reported; the database exists.
    EXPECT_EQ(messages.count("Error: Database file does not exist:"), 2) << statement;
    EXPECT_EQ(fileText(files.project), before) << statement;
  }
}

TEST(DatabaseOperations, QueriesAnswerTheFirstColumnOfTheFirstRow) {
  const testing::databaseFiles files = baseDatabases("queries");
  std::string answer;
  int status = -1;
  // As the combination report asks: the id right-aligned in 10 characters.
  selectDataF(files.project, "select Name from Sections where SectionId = " + platform::formatI(1, 10), answer, status, 80);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(answer, "Section one");
  // The same call serves the configuration database; only the file name decides where the query
  // runs.
  selectDataF(files.config, "select Name from Mechanisms where MechanismId = 1", answer, status, 80);
  EXPECT_EQ(answer, "Mechanism one");
  // No row: blank, and no failure; an open level asks for id -1.
  selectDataF(files.project, "select Name from Sections where SectionId = -1", answer, status, 80);
  EXPECT_EQ(status, 0);
  // The answer still held "Mechanism one" from the query before, so a blank here shows that a
  // query without rows clears it.
  EXPECT_EQ(answer, "");
  // A result of 80 characters keeps the first 80 of the answer.
  const std::string longName = std::string(90, 'x') + "tail";
  // The statement is 143 characters long, 28 before the name, 94 of the name and 21 after it, and
  // so fits the 256 characters that update pads to.
  EXPECT_EQ(update(files.project, "UPDATE Sections SET Name = '" + longName + "' WHERE SectionId = 2"), 0);
  selectDataF(files.project, "select Name from Sections where SectionId = 2", answer, status, 80);
  // The stored name is 90 times x and then "tail", 94 characters in all. Cut at 80 it holds
  // nothing but x, while the query below, which passes no length, returns all 94.
  EXPECT_EQ(answer, std::string(80, 'x'));
  selectDataF(files.project, "select Name from Sections where SectionId = 2", answer, status);
  EXPECT_EQ(answer, longName);

  // A failing query: the fatal error, and no answer.
  answer = "unchanged";
  const auto fatal = expectingFatalError([&] { selectDataF(files.project, "select Name from NoSuchTable", answer, status); });
  EXPECT_NE(status, 0);
  // The text put in beforehand must be gone: a failing query blanks the answer, so a caller cannot
  // mistake an older answer for a new one.
  EXPECT_EQ(answer, "");
  EXPECT_EQ(fatal.message.rfind("Fatal error: Error message: _SelectData: ", 0), 0u) << fatal.message;
}

TEST(DatabaseOperations, ATableIsCopiedAndDumped) {
  const testing::databaseFiles source = baseDatabases("source");
  // A hydraulic database with an empty Regions table.
  const testing::databaseFiles target = testing::buildDatabases("target", {"", "", ""});
  // The name contains double quotes and a comma, the characters that need care in the
  // comma-separated dump further down.
  testing::runSql(source.hydraulic, "INSERT INTO Regions VALUES (4, 'Region \"four\", quoted');");
  int status = -1;
  copyTableF(source.hydraulic, target.hydraulic, "Regions", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(queryText(target.hydraulic, "SELECT group_concat(RegionId || '=' || Name, ';') FROM Regions"),
            "3=Region three;4=Region \"four\", quoted");

  // The dump: a header of column names, the rows in rowid order, texts double-quoted.
  dumpTableDataF(target.hydraulic + "   ", "Regions ", "Regions.csv", "", status);
  // The database and table names were passed with trailing blanks, and the dump still has to find
  // both.
  EXPECT_EQ(status, 0);
  // Quotes inside a text are doubled and the comma stays inside the outer quotes, so the row still
  // has two columns. The number is written without quotes.
  EXPECT_EQ(fileText("Regions.csv"), "RegionId,Name\n3,\"Region three\"\n4,\"Region \"\"four\"\", quoted\"\n");
}

TEST(DatabaseOperations, TheIntegrityCheck) {
  const testing::databaseFiles files = baseDatabases("integrity");
  // A section name longer than its field: a warning, which is no failure.
  testing::runSql(files.project, "UPDATE Sections SET Name = '" + std::string(300, 'n') + "' WHERE SectionId = 1");
  int status = -1;
  checkDataF(files.project, files.config, files.hydraulic, "integrity.txt", 1, 1, 1, 0, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(fileText("integrity.txt").find("Warning: "), std::string::npos);  // the library counted warnings

  // Capturing starts only now, so the count below covers the second check and none of the warnings
  // of the first.
  CapturedMessages messages;
  const auto fatal = expectingFatalError(
      [&] { checkDataF(files.project, "missing.config.sqlite", files.hydraulic, "integrity.txt", 1, 1, 1, 0, status); });
  EXPECT_LT(status, 0);
  // Only the configuration database is missing; the project and hydraulic files exist, and one
  // message is expected.
  EXPECT_EQ(messages.count("Error: Database file does not exist: missing.config.sqlite"), 1);
  EXPECT_EQ(fatal.message.rfind("Fatal error: Error message: _CheckData: ", 0), 0u) << fatal.message;
}

} // namespace
} // namespace io
