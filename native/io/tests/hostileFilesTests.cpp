// Files and names that a hostile or careless caller may hand the library: a file with a full-text
// table and a tokenizer address sent to it, names that look like URIs, and edited files whose
// values are of the wrong storage class or NULL where the schema forbids it.

#include "native/io/tests/nativeIoTestAccess.h"
#include "native/io/tests/rawDatabase.h"
#include "native/io/tests/readingFixture.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using nativeIoTests::lastError;
using nativeIoTests::rawExecute;
using nativeIoTests::Record;
using nativeIoTests::selectData;
using nativeIoTests::selected;
using nativeIoTests::updateData;
using nativeIoTests::writeData;

class HostileFiles : public ::testing::Test {
protected:
  void SetUp() override { files_ = nativeIoTests::buildReadingFixture(folder_.path()); }

  int read(int section = 7, int mechanism = 31) {
    return nativeIoTests::readAllData(files_.project, files_.configuration, files_.hydraulic, section, mechanism, 2,
                                      3);
  }

  unitTesting::TestFolder folder_{"nativeio-hostile"};
  nativeIoTests::FixtureFiles files_;
};

// The tokenizer registration would hand out an address inside SQLite, and take one that a later
// query on a full-text table calls through. Within the transaction's one connection, neither
// happens, and the full-text table of a file of another making cannot be read at all.
TEST_F(HostileFiles, NoTokenizerAddressIsGivenOrCalledThrough) {
  ASSERT_EQ(rawExecute(files_.project, "CREATE VIRTUAL TABLE Notes USING fts3(Text);"
                                       "INSERT INTO Notes VALUES ('a note');"),
            "");
  ASSERT_EQ(nativeIoTests::beginTransaction(), 0);
  ASSERT_EQ(writeData(files_.project, {NATIVEIO_RESULT_BETA, 1.5}).status, 0) << lastError();
  EXPECT_EQ(selectData(files_.project, "SELECT hex(fts3_tokenizer('simple'))").status, NATIVEIO_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(selectData(files_.project, "SELECT fts3_tokenizer('simple', X'4141414141414141')").status,
            NATIVEIO_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(selectData(files_.project, "SELECT count(*) FROM Notes WHERE Notes MATCH 'note'").status,
            NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(), "_SelectData: " + files_.project + ": no such module: fts3");
  EXPECT_EQ(nativeIoTests::endTransaction(), NATIVEIO_STATUS_DATABASE_ERROR);
  // The rest of the file reads as before.
  EXPECT_EQ(read(), 0) << lastError();
}

// "file:..." names a file of that name in the working folder, wherever a file name goes in.
TEST_F(HostileFiles, ANameThatLooksLikeAUriIsAFileName) {
  unitTesting::InFolder inFolder(folder_.path());
  for (const char* name : {"project", "config", "hydraulic"}) {
    fs::copy_file(std::string(name) + ".sqlite", "file:" + std::string(name) + ".sqlite");
  }
  const std::string project = unitTesting::readFile("project.sqlite");
  const std::string hydraulic = unitTesting::readFile("hydraulic.sqlite");
  EXPECT_EQ(updateData("file:project.sqlite", "UPDATE Projects SET Name = 'Changed'"), 0) << lastError();
  EXPECT_EQ(selected("file:project.sqlite", "SELECT Name FROM Projects"), "Changed");
  // In a transaction the second file is attached by the library, under its name as given.
  ASSERT_EQ(nativeIoTests::beginTransaction(), 0);
  EXPECT_EQ(writeData("file:project.sqlite", {NATIVEIO_RESULT_BETA, 1.5}).status, 0) << lastError();
  EXPECT_EQ(updateData("file:hydraulic.sqlite", "UPDATE Regions SET Name = 'Attached'"), 0) << lastError();
  EXPECT_EQ(nativeIoTests::endTransaction(), 0) << lastError();
  EXPECT_EQ(selected("file:hydraulic.sqlite", "SELECT Name FROM Regions"), "Attached");
  // URI parameters are part of a name, which then names no file.
  EXPECT_EQ(updateData("file:project.sqlite?mode=rwc", "UPDATE Projects SET Name = 'Other'"),
            NATIVEIO_STATUS_MISSING_FILE);
  EXPECT_EQ(nativeIoTests::readAllData("file:project.sqlite", "file:config.sqlite", "file:hydraulic.sqlite", 7, 31, 2,
                                       3),
            0)
      << lastError();
  Record record(NATIVEIO_TABLE_PROJECT, 1);
  EXPECT_EQ(nativeIoTests::textAt(record.bytes(), NATIVEIO_TABLE_PROJECT, "projectName"), "Changed");

  // A new project file under such a name is built whole, and nothing else is made.
  unitTesting::writeFile("project.sql", nativeIoTests::projectContent());
  const std::string target = "file:new.sqlite", script = nativeIoTests::padded("project.sql");
  int status = -99;
  nativeIoTests::exports().createProjectDatabaseFromSql(target.data(), script.data(), &status,
                                                        static_cast<nativeIoLength>(target.size()), 255);
  EXPECT_EQ(status, 0) << lastError();
  EXPECT_EQ(nativeIoTests::integrity("./file:new.sqlite"), "ok");  // SQLite itself takes "file:" for a URI
  EXPECT_EQ(selected("file:new.sqlite", "SELECT Description FROM Projects"), " Project with a leading blank");
  EXPECT_FALSE(fs::exists("new.sqlite"));
  EXPECT_TRUE(unitTesting::readFile("project.sqlite") == project) << "the file changed";
  EXPECT_TRUE(unitTesting::readFile("hydraulic.sqlite") == hydraulic) << "the file changed";
}

// An edited hydraulic file whose tables are not STRICT (and whose NOT NULLs are gone) may hold any
// value in any column: a value of another storage class than the field's, and a real of the input
// that is no finite number (NULL, an infinity, the text 'NaN'), is refused, naming the record, the
// field and the column; it is never read as 0, cut to an integer or passed on to make a
// distribution, a level or a setting silently wrong. A project or configuration file so edited is
// not one this version made, and is refused as such before anything is read (the values that only
// the kernel's own results may hold, NaN as NULL, are read as NaN).
TEST_F(HostileFiles, AValueOfTheWrongStorageClassOrNoFiniteNumberIsRefusedByName) {
  const struct {
    int file;  // 0 project, 1 configuration, 2 hydraulic
    std::string table, change;
    bool loosened;  // the table's STRICT and NOT NULLs dropped first
    int section;
    std::string text;  // empty: the read succeeds; "{file}" stands for the file changed
  } cases[] = {
      {1, "StrengthVariables", "UPDATE StrengthVariables SET RhoX = 'abc' WHERE VariableId = 5", true, 7,
       "{file}: table StrengthVariables is not this version's: its column InputVariableId is "
       "\"integer default 0\", the version's \"integer not null default 0\""},
      {1, "LoadVariables", "UPDATE LoadVariables SET LoadVariableType = 'six' WHERE VariableId = 3", true, 0,
       "{file}: table LoadVariables is not this version's: its column InputVariableId is "
       "\"integer default 0\", the version's \"integer not null default 0\""},
      {0, "AlphaResults", "UPDATE AlphaResults SET Alpha = 'none'", true, 0,
       "{file}: table AlphaResults is not this version's: its column BetaResultId is "
       "\"integer references betaresults on delete cascade\", the version's "
       "\"integer not null references betaresults on delete cascade\""},
      {0, "Numerics", "UPDATE Numerics SET FormRelaxationFactor = -1e999", true, 7,
       "{file}: table Numerics is not this version's: its column SectionId is "
       "\"integer references sections\", the version's \"integer not null references sections\""},
      {2, "ResultTableValues",
       "UPDATE ResultTableValues SET Value = 'high' WHERE ResultTableId = 1001 AND Index1 = 5 AND Index2 = 1", true, 7,
       "result table 1001: value (column Value) holds the text 'high', not a number"},
      {2, "ResultTableAxisValues",
       "UPDATE ResultTableAxisValues SET Position = 2.5 WHERE ResultTableId = 1001 AND AxisNumber = 1 "
       "AND Position = 5",
       true, 7, "result table 1001: axis value (column Position) holds the real 2.5, not an integer"},
      {2, "WindDirections", "UPDATE WindDirections SET Probability = 'NaN' WHERE WindDirectionId = 2", true, 7,
       "table 15 record 2: probability (column Probability) holds the text 'NaN', not a number"},
      {2, "WindDirections", "UPDATE WindDirections SET Angle = X'00FF' WHERE WindDirectionId = 1", true, 7,
       "table 15 record 1: angle (column Angle) holds a blob of 2 bytes, not a number"},
      {2, "LoadVariableDistributions", "UPDATE LoadVariableDistributions SET DistributionType = 2.5", true, 7,
       "table 31 record 1: distributionType (column DistributionType) holds the real 2.5, not an integer"},
      {2, "ResultTableValues", "UPDATE ResultTableValues SET Value = NULL WHERE ResultTableId = 1003 AND Index1 = 2",
       true, 7, "result table 1003: value (column Value) holds NULL, not a number"},
      {2, "ResultTableAxisValues",
       "UPDATE ResultTableAxisValues SET Value = 1e999 WHERE ResultTableId = 1003 AND Position = 3", true, 7,
       "result table 1003: axis value (column Value) holds the real inf, not a finite number"},
      {2, "LoadVariableDistributions", "UPDATE LoadVariableDistributions SET Parameter2 = -1e999", true, 7,
       "table 31 record 1: parameter2 (column Parameter2) holds the real -inf, not a finite number"},
      // A result that was not computed is stored as NULL and read back as NaN: every field of the
      // kind storedResult of tables 33, 45 and 43.
      {0, "BetaResults", "UPDATE BetaResults SET Beta = NULL WHERE BetaResultId = 9", false, 0, ""},
      {0, "StabilityResults", "UPDATE StabilityResults SET Beta = NULL, WaterLevel = NULL WHERE StabilityResultId = 2",
       false, 7, ""},
      {2, "BetaClosingCriterions", "UPDATE BetaClosingCriterions SET Beta = NULL, ResultValue = NULL", true, 7, ""},
      {2, "AlphaClosingCriterions", "UPDATE AlphaClosingCriterions SET Alpha = NULL, Duration = NULL", true, 7, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    files_ = nativeIoTests::buildReadingFixture(folder_.path());
    const std::string& file = c.file == 0 ? files_.project : c.file == 1 ? files_.configuration : files_.hydraulic;
    if (c.loosened) {
      ASSERT_EQ(nativeIoTests::loosenTable(file, c.table, " NOT NULL", ""), "");
    }
    ASSERT_EQ(rawExecute(file, c.change), "");
    if (c.text.empty()) {
      EXPECT_EQ(read(c.section, c.section == 0 ? 0 : 31), 0) << lastError();
    } else {
      std::string text = c.text;
      if (text.starts_with("{file}")) text.replace(0, 6, file);
      EXPECT_EQ(read(c.section, c.section == 0 ? 0 : 31), NATIVEIO_STATUS_DATABASE_ERROR);
      EXPECT_EQ(lastError(), nativeIoTests::asReported("_ReadAllData: " + text));
    }
  }
}

// A file whose table is a view that calls a function off the library's list: the read is refused
// as a statement would be, and nothing is loaded. (SQLite itself refuses the unsafe ones, such as
// load_extension, in a view of a file: -2, "unsafe use of ...".) A hydraulic file may present its
// tables as views; a project file may not (its tables are written).
TEST_F(HostileFiles, AViewThatCallsAFunctionOffTheListIsRefused) {
  ASSERT_EQ(rawExecute(files_.hydraulic, "ALTER TABLE WindDirections RENAME TO WindDirectionRows; CREATE VIEW "
                                         "WindDirections AS SELECT w.*, sqlite_version() AS Version FROM "
                                         "WindDirectionRows w;"),
            "");
  EXPECT_EQ(read(), NATIVEIO_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(lastError(),
            "_ReadAllData: " + files_.hydraulic + ": not authorized: function sqlite_version is not allowed");
  EXPECT_EQ(nativeIoTests::count(NATIVEIO_TABLE_PROJECT), -1000 + NATIVEIO_STATUS_BAD_ARGUMENT);
}

// A NULL where the schema has a text that may not be NULL reads as an empty text.
TEST_F(HostileFiles, ANullTextReadsAsEmpty) {
  ASSERT_EQ(nativeIoTests::loosenTable(files_.hydraulic, "WindDirections", "Name TEXT NOT NULL", "Name TEXT"), "");
  ASSERT_EQ(rawExecute(files_.hydraulic, "UPDATE WindDirections SET Name = NULL WHERE WindDirectionId = 1"), "");
  ASSERT_EQ(read(), 0) << lastError();
  Record record(NATIVEIO_TABLE_WIND_DIRECTIONS, 1);
  EXPECT_EQ(nativeIoTests::textAt(record.bytes(), NATIVEIO_TABLE_WIND_DIRECTIONS, "name"), "");
}

} // namespace
