// The read exports as the kernel calls them: the status and last-error text of every failure,
// records that stay valid while others are fetched, the combination read of a section below 1,
// the defaults of optional rows, data that the kernel could not place, and a file whose writer
// died inside a transaction.

#include "native/io/tests/nativeIoTestAccess.h"
#include "native/io/tests/rawDatabase.h"
#include "native/io/tests/readingFixture.h"

#include "native/io/database/sqliteDatabase.h"

#include "platform/fixedText.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nativeIoTests::count;
using nativeIoTests::exports;
using nativeIoTests::integerAt;
using nativeIoTests::realAt;
using nativeIoTests::reals;
using nativeIoTests::lastError;
using nativeIoTests::readAllData;
using nativeIoTests::Record;

// A record fetched as the kernel fetches it, into a variable of its own.
void* fetch(int table, int index) {
  // Both start at values that a good call replaces: a status left at -99 shows that the export
  // wrote none. The check does not stop the caller, who gets whatever pointer came back, owns it,
  // and gives it to freeData when done.
  void* record = nullptr;
  int status = -99;
  exports().getData(&table, &index, &record, &status);
  EXPECT_EQ(status, 0) << lastError();
  return record;
}

// Google Test makes a new object of this class for each test, so the three files are built afresh
// in SetUp and a change made by one test does not reach the next. Tests that try several edited
// files build a further fixture per case in a folder of their own.
class InputReading : public ::testing::Test {
protected:
  void SetUp() override { files_ = nativeIoTests::buildReadingFixture(folder_.path()); }

  // Gives back the status of the export unchecked, so that a test can ask for success or failure.
  // The defaults are the combination most tests use: section 7, mechanism 31, alternative 2, layer
  // 3. A section of 0 asks for the combination read.
  int read(int section, int mechanism = 31, int alternative = 2, int layer = 3) {
    return readAllData(files_.project, files_.configuration, files_.hydraulic, section, mechanism, alternative, layer);
  }

  unitTesting::TestFolder folder_{"nativeio-reading"};
  nativeIoTests::FixtureFiles files_;
};

TEST_F(InputReading, FailuresGiveTheirStatusAndTextAndLeaveNothingRead) {
  // Only a path: no file is made under it, which the last check of this test depends on.
  const std::string missing = (folder_ / "missing.sqlite").string();
  const std::string textFile = (folder_ / "notes.txt").string();
  // The file exists, so it passes the test for missing files and has to be refused for its
  // content.
  unitTesting::writeFile(textFile, "these are no database pages");
  // Each row swaps one or two arguments of a good call. The second row has two bad names at once,
  // and its text lists both, with the empty one shown as "(no name)"; so the check for missing
  // files goes on after the first it finds.
  const struct {
    const char* what;
    std::string project, configuration, hydraulic;
    int section, mechanism;
    int status;
    std::string text;
  } cases[] = {
      {"missing file", missing, files_.configuration, files_.hydraulic, 7, 31, NATIVEIO_STATUS_MISSING_FILE,
       "_ReadAllData: database file does not exist: " + missing},
      {"two missing files", files_.project, missing, "", 7, 31, NATIVEIO_STATUS_MISSING_FILE,
       "_ReadAllData: database file does not exist: " + missing + ", (no name)"},
      {"wrong kind", files_.configuration, files_.project, files_.hydraulic, 7, 31, NATIVEIO_STATUS_DATABASE_ERROR,
       "_ReadAllData: " + files_.configuration + " is a configuration database, not a project database"},
      {"wrong kind of hydraulic file", files_.project, files_.configuration, files_.project, 7, 31,
       NATIVEIO_STATUS_DATABASE_ERROR,
       "_ReadAllData: " + files_.project + " is a project database, not a hydraulic database"},
      {"no database", files_.project, files_.configuration, textFile, 7, 31, NATIVEIO_STATUS_DATABASE_ERROR,
       "_ReadAllData: " + textFile + ": file is not a database"},
      // A broken file is named as itself, also when it is the first one opened.
      {"no project database", textFile, files_.configuration, files_.hydraulic, 7, 31,
       NATIVEIO_STATUS_DATABASE_ERROR, "_ReadAllData: " + textFile + " is not a database file"},
      {"no configuration database", files_.project, textFile, files_.hydraulic, 7, 31,
       NATIVEIO_STATUS_DATABASE_ERROR, "_ReadAllData: " + textFile + ": file is not a database"},
      {"unknown section", files_.project, files_.configuration, files_.hydraulic, 99, 31,
       NATIVEIO_STATUS_BAD_ARGUMENT, "_ReadAllData: unknown section 99"},
      {"unknown mechanism", files_.project, files_.configuration, files_.hydraulic, 7, 77,
       NATIVEIO_STATUS_BAD_ARGUMENT, "_ReadAllData: unknown mechanism 77"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A good read comes before each failing one, so that there is something loaded for the failure
    // to drop. Without it the count below would be refused anyway and would prove nothing.
    ASSERT_EQ(read(7), 0) << lastError();
    EXPECT_EQ(readAllData(c.project, c.configuration, c.hydraulic, c.section, c.mechanism, 2, 3), c.status);
    // Must come before the count, which fails too and puts its own text in place of this one.
    EXPECT_EQ(lastError(), c.text);
    // A count has no status of its own: a failure comes back as -1000 plus the status, far below
    // zero, and cannot be taken for a table of 0 records. The refusal shows that the input of the
    // good read is gone, not merely left as it was.
    EXPECT_EQ(count(NATIVEIO_TABLE_SECTION), -1000 + NATIVEIO_STATUS_BAD_ARGUMENT) << "an earlier read stays";
    EXPECT_EQ(lastError(), "_GetCount: no input has been read");
  }
  EXPECT_FALSE(fs::exists(missing)) << "a read never creates a file";
}

TEST_F(InputReading, RefusesTablesAndIndexesThatAreNotThere) {
  ASSERT_EQ(read(7), 0) << lastError();
  // A call that succeeds resets the text, so an error of an earlier call does not linger.
  EXPECT_EQ(lastError(), "No errors");
  EXPECT_EQ(count(35), -1000 + NATIVEIO_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(lastError(), "_GetCount: unknown table id 35");
  // Indexes run from 1 to the count, so with one record both 0 and 2 are outside. Number sets are
  // different: the index given for them is a key that another record names, hence the text about
  // key 15 in place of a range. Table 33 is known but empty after the read of a section, where 44
  // is no table at all.
  const struct {
    int table, index;
    std::string text;
  } cases[] = {{NATIVEIO_TABLE_SECTION, 0, "_GetData: index 0 is outside table 9, which holds 1 records"},
               {NATIVEIO_TABLE_SECTION, 2, "_GetData: index 2 is outside table 9, which holds 1 records"},
               {NATIVEIO_TABLE_RESULT_VALUES, 5, "_GetData: index 5 is outside table 28, which holds 4 records"},
               {NATIVEIO_TABLE_NUMBER_SETS, 15, "_GetData: table 32 holds no number set of key 15"},
               {NATIVEIO_TABLE_STORED_RESULTS, 1, "_GetData: index 1 is outside table 33, which holds 0 records"},
               {44, 1, "_GetData: unknown table id 44"}};
  for (const auto& c : cases) {
    Record record(c.table, c.index);
    EXPECT_EQ(record.status(), NATIVEIO_STATUS_BAD_ARGUMENT) << c.text;
    // A refused fetch gives a null record besides the status, so there is nothing to read or to
    // free.
    EXPECT_EQ(record.bytes(), nullptr);
    EXPECT_EQ(lastError(), c.text);
  }
}

TEST_F(InputReading, RecordsStayValidWhileOthersAreFetchedAndAreFreedToNull) {
  // Names as the kernel may give them: a Windows-style relative path in the working folder.
  unitTesting::InFolder inFolder(folder_.path());
  // The copy lies at sub/project.sqlite, while the read below names it with a backslash. On a
  // system where a backslash is an ordinary character of a file name, that read succeeds only if
  // the library turns it into a separator.
  fs::create_directories("sub");
  fs::copy_file(files_.project, "sub/project.sqlite");
  ASSERT_EQ(readAllData("sub\\project.sqlite", files_.configuration, files_.hydraulic, 7, 31, 2, 3), 0)
      << lastError();

  // The kernel holds a load-variable distribution while it fetches the sets the record names.
  void* distribution = fetch(NATIVEIO_TABLE_LOAD_DISTRIBUTIONS, 2);
  // The key of the set stands in the distribution record, so that record has to be fetched first
  // and still be readable here. The next line reads it again, after one more fetch.
  void* table = fetch(NATIVEIO_TABLE_NUMBER_SETS, integerAt(distribution, 31, "distributionTableSetId"));
  void* uncertainty = fetch(NATIVEIO_TABLE_NUMBER_SETS, integerAt(distribution, 31, "uncertaintyParametersSetId"));
  ASSERT_TRUE(distribution && table && uncertainty);
  EXPECT_EQ(reals(table, 4), (std::vector<double>{200.0, 0.1, 16000.0, 0.2}));
  // The table is freed while the other two records are held; the check of the uncertainty set that
  // follows shows that freeing one leaves the others whole. freeData takes the address of the
  // pointer, which is how it can set it to null.
  exports().freeData(&table);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(reals(uncertainty, 2), (std::vector<double>{1000.0, 0.0}));
  exports().freeData(&uncertainty);

  // A copy outlives the next read, which replaces the tables it came from.
  ASSERT_EQ(read(0), 0) << lastError();
  EXPECT_EQ(integerAt(distribution, 31, "loadVariableId"), 3);
  // Compared exactly, with no tolerance: the value is stored as a double and copied as one, so no
  // rounding is allowed for.
  EXPECT_EQ(realAt(distribution, 31, "parameter1"), 0.0007);
  exports().freeData(&distribution);
  EXPECT_EQ(distribution, nullptr);
  exports().freeData(&distribution);  // null again: harmless
  exports().freeData(nullptr);
  // Neither call with a null counts as a failure, so the text is still that of a success.
  EXPECT_EQ(lastError(), "No errors");
}

TEST_F(InputReading, SectionBelowOneReadsTheVariablesAndTheStoredResultsOnly) {
  // The mechanism, alternative and layer are 0 as well: this read takes no selection, and stored
  // results of several alternatives come back together.
  ASSERT_EQ(read(0, 0, 0, 0), 0) << lastError();
  for (int table : {NATIVEIO_TABLE_SECTION, NATIVEIO_TABLE_SUBMECHANISMS, NATIVEIO_TABLE_WIND_DIRECTIONS,
                    NATIVEIO_TABLE_RESULT_TABLES, NATIVEIO_TABLE_RESULT_VALUES, NATIVEIO_TABLE_MECHANISM}) {
    // A count of 0, not a refusal: the tables are known and a read has taken place, it just put
    // nothing in them. Before a read the same call would give -1000 plus a status.
    EXPECT_EQ(count(table), 0) << "table " << table;
  }
  // Two variables of each kind, though the highest ids are 5 and 3. The alpha vectors below are as
  // long as the highest ids and not as these counts, so ids without a variable keep a place that
  // holds 0.
  EXPECT_EQ(count(NATIVEIO_TABLE_STRENGTH_VARIABLES), 2);
  EXPECT_EQ(count(NATIVEIO_TABLE_LOAD_VARIABLES), 2);
  // Stops the test on another count, since the loop below takes exactly three records.
  ASSERT_EQ(count(NATIVEIO_TABLE_STORED_RESULTS), 3);
  // Alpha vectors of 5 strength and 3 load variables: strength k at k, load k at 5 + k.
  const struct {
    // Row 6 shows the placing: 0.6 belongs to strength variable 5 and stands fifth, 0.8 belongs to
    // load variable 3 and stands at 5 + 3 = 8, the last place. In row 9 the -1.0 stands second,
    // for strength variable 2.
    int betaId, parent, secondParent, alternative;
    double probability, beta;
    std::vector<double> alphas;
  } expected[] = {{5, 0, 0, 0, 100.0, 0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
                  {6, 5, 0, 2, 40.0, 2.5, {0, 0, 0, 0, 0.6, 0, 0, 0.8}},
                  {9, 5, 6, 5, 100.0, 3.5, {0, -1.0, 0, 0, 0, 0, 0, 0}}};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("stored result " + std::to_string(k + 1));
    // The index is the place of the record, not its id: indexes 1, 2 and 3 give the results 5, 6
    // and 9, in rising order of id.
    Record result(NATIVEIO_TABLE_STORED_RESULTS, k + 1);
    ASSERT_EQ(result.status(), 0);
    EXPECT_EQ(integerAt(result.bytes(), 33, "betaId"), expected[k].betaId);
    EXPECT_EQ(integerAt(result.bytes(), 33, "parentBetaId"), expected[k].parent);
    EXPECT_EQ(integerAt(result.bytes(), 33, "secondParentBetaId"), expected[k].secondParent);
    EXPECT_EQ(integerAt(result.bytes(), 33, "alternativeId"), expected[k].alternative);
    EXPECT_EQ(realAt(result.bytes(), 33, "probability"), expected[k].probability);
    EXPECT_EQ(realAt(result.bytes(), 33, "beta"), expected[k].beta);
    // The vector is not part of the result record, which holds the key of a number set. Result 5
    // has zeros throughout, and still has to name a set that can be fetched.
    Record alphas(NATIVEIO_TABLE_NUMBER_SETS, integerAt(result.bytes(), 33, "alphaSetId"));
    ASSERT_EQ(alphas.status(), 0);
    EXPECT_EQ(reals(alphas.bytes(), 8), expected[k].alphas);
  }
  // Record 2 is result 6. The five values checked here all differ (7, 31, 3, 8 and 4), so two of
  // these fields that were swapped would show.
  Record sixth(NATIVEIO_TABLE_STORED_RESULTS, 2);
  EXPECT_EQ(integerAt(sixth.bytes(), 33, "sectionId"), 7);
  EXPECT_EQ(integerAt(sixth.bytes(), 33, "mechanismId"), 31);
  EXPECT_EQ(integerAt(sixth.bytes(), 33, "layerId"), 3);
  EXPECT_EQ(integerAt(sixth.bytes(), 33, "presentationSectionId"), 8);
  EXPECT_EQ(integerAt(sixth.bytes(), 33, "mainMechanismId"), 4);
}

TEST_F(InputReading, OptionalRowsThatAreMissingGiveTheirDefaults) {
  // Section 8 with mechanism 32 is the sparse side of the fixture, where section 7 has the
  // optional rows.
  ASSERT_EQ(read(8, 32, 1, 1), 0) << lastError();
  // Single records of zeros.
  for (int table : {NATIVEIO_TABLE_DESIGN_SETTINGS, NATIVEIO_TABLE_SWELL, NATIVEIO_TABLE_FORELAND_MODEL,
                    NATIVEIO_TABLE_CALCULATION_SCHEME, NATIVEIO_TABLE_DAM, NATIVEIO_TABLE_PREPARATORY_SUBMECHANISM,
                    NATIVEIO_TABLE_SECTION_DATA_FILE, NATIVEIO_TABLE_PREPARATORY_TEXTS}) {
    SCOPED_TRACE("table " + std::to_string(table));
    // One record although the file has no row for it: these tables give a record of defaults, in
    // contrast to the lists further down, which are simply empty.
    ASSERT_EQ(count(table), 1);
    Record record(table, 1);
    // The size comes from the layout of the table, so the comparison covers the whole record byte
    // by byte, text fields included. A text padded with blanks would fail here, and so would bytes
    // left unset.
    const int size = nativeIo::findLayout(table)->size;
    EXPECT_EQ(std::vector<unsigned char>(record.bytes(), record.bytes() + size), std::vector<unsigned char>(size, 0));
  }
  EXPECT_EQ(count(NATIVEIO_TABLE_MECHANISM_TEXTS), 0);
  EXPECT_EQ(count(NATIVEIO_TABLE_PROFILE_POINTS), 0);
  EXPECT_EQ(count(NATIVEIO_TABLE_FETCH_AREAS), 0);
  EXPECT_EQ(count(NATIVEIO_TABLE_STABILITY_RESULTS), 0);
  // Every wind direction is computed, with set-up 0, reduction factor 1 and no fetch areas.
  ASSERT_EQ(count(NATIVEIO_TABLE_WIND_WAVES), 2);
  ASSERT_EQ(count(NATIVEIO_TABLE_FETCHES), 2);
  // Both tables have a record for each of the two wind directions, at the same index, though no
  // row was stored. The value -1 of isUsed stands for true. The reduction factor is 1 and not 0
  // because a factor of 1 changes nothing, so a record of plain zeros would not do here.
  for (int w = 1; w <= 2; ++w) {
    Record wave(NATIVEIO_TABLE_WIND_WAVES, w);
    EXPECT_EQ(integerAt(wave.bytes(), 16, "isUsed"), -1);
    EXPECT_EQ(realAt(wave.bytes(), 16, "setupHeight"), 0.0);
    EXPECT_EQ(realAt(wave.bytes(), 16, "waveReductionFactor"), 1.0);
    Record fetches(NATIVEIO_TABLE_FETCHES, w);
    EXPECT_EQ(integerAt(fetches.bytes(), 17, "nrFetchAreas"), 0);
  }
  // One station: the second block is zeros, and only the first station's seiches come.
  Record section(NATIVEIO_TABLE_SECTION, 1);
  // The seiche checked below carries this same number, 147, as its stationId: the two are matched
  // by hrdLocationId.
  EXPECT_EQ(integerAt(section.bytes(), 9, "station1.hrdLocationId"), 147);
  EXPECT_EQ(integerAt(section.bytes(), 9, "station2.id"), 0);
  ASSERT_EQ(count(NATIVEIO_TABLE_SEICHES), 1);
  Record seiche(NATIVEIO_TABLE_SEICHES, 1);
  EXPECT_EQ(integerAt(seiche.bytes(), 24, "stationId"), 147);
  EXPECT_EQ(count(NATIVEIO_TABLE_SUBMECHANISMS), 1);
}

// Data the kernel could not place fail the read with a text naming the row.
TEST_F(InputReading, DataTheKernelCannotPlaceFailTheRead) {
  // Each row gives SQL for the project file and for the hydraulic file, where an empty one changes
  // nothing, then the section to read and the text expected. Switching foreign_keys off lets an
  // UPDATE leave a reference that names nothing. Some rows sit just inside another check: strength
  // variable 4 is below the highest id, 5, yet no variable has it; 5000000000 is a good integer
  // for SQLite but above 2147483647, the most that 4 bytes hold. In the last row the circle runs
  // through both parent columns: 9 names 6 as second parent, and 6 names 9 as parent.
  const struct {
    const char* project;
    const char* hydraulic;
    int section;
    std::string text;
  } cases[] = {
      {"UPDATE Sections SET Station2Id = 555 WHERE SectionId = 7;", "", 7,
       "section 7 names station 555, which the hydraulic database does not hold"},
      {"INSERT INTO SectionSubMechanisms VALUES (7, 399, 0, 0, 0);", "", 7,
       "section 7 names submechanism 399, which the configuration database does not hold"},
      {"UPDATE SectionSubMechanisms SET IsPreparatory = 1 WHERE SubMechanismId = 312;", "", 7,
       "section 7 has 2 preparatory submechanisms for mechanism 31; one is the most"},
      {"UPDATE FaultTrees SET Branch2SubMechanismId = 321 WHERE FaultTreeId = 71;", "", 7,
       "fault tree 71 of section 7 names submechanism 321, which is not a branch it can have there"},
      {"UPDATE FaultTrees SET Branch1FaultTreeId = 73 WHERE FaultTreeId = 72;", "", 7,
       "fault tree 72 of section 7 names fault tree 73, which is not a branch it can have there"},
      {"UPDATE FaultTrees SET Branch1FaultTreeId = 72 WHERE FaultTreeId = 71;", "", 7,
       "fault tree 71 of section 7: branch 1 names submechanism 311 and fault tree 72; a branch is one of them"},
      {"INSERT INTO WindWaves (SectionId, WindDirectionId) VALUES (7, 5);", "", 7,
       "WindWaves of section 7 names wind direction 5, which the hydraulic database does not hold"},
      {"INSERT INTO StrengthDistributions (SectionId, VariableId, DistributionType) VALUES (7, 6, 1);", "", 7,
       "table 19 record 3: variableId 6 is no strength variable (the highest id is 5)"},
      {"UPDATE DesignTables SET LoadVariableId = 9;", "", 7,
       "table 10 record 1: loadDesignVariableId 9 is no load variable (the highest id is 3)"},
      {"", "UPDATE LoadVariableDistributions SET LoadVariableId = 4 WHERE LoadVariableDistributionId = 11;", 7,
       "table 31 record 1: loadVariableId 4 is no load variable (the highest id is 3)"},
      {"UPDATE Sections SET PresentationId = 5000000000 WHERE SectionId = 7;", "", 7,
       "table 9 record 1: the value 5000000000 of presentationSectionId does not fit in 4 bytes"},
      {"", "DELETE FROM ResultTableValues WHERE ResultTableId = 1001 AND Index1 = 7 AND Index2 = 3;", 7,
       "result table 1001 holds 5 values where its axes make 6 (a table over fewer input variables gives its "
       "other axes one point)"},
      {"", "DELETE FROM ResultTableAxes WHERE ResultTableId = 1003 AND AxisNumber = 2;", 7,
       "result table 1003 has 4 axes that are not numbered 1 to 4"},
      {"", "DELETE FROM ResultTableAxes WHERE ResultTableId = 1003;", 7, "result table 1003 has no axis"},
      {"", "UPDATE ResultTableValues SET Index1 = 9 WHERE ResultTableId = 1003 AND Index1 = 3;", 7,
       "result table 1003 has a value at Index1 = 9, which is no point of its axis 1"},
      // A file whose references the writer did not keep (found by the fuzzer).
      {"", "PRAGMA foreign_keys = OFF; UPDATE ResultTableAxisValues SET AxisNumber = 126 "
           "WHERE ResultTableId = 1003 AND AxisNumber = 1 AND Position = 1;",
       7, "result table 1003 has a value of axis 126, which it does not have"},
      {"", "PRAGMA foreign_keys = OFF; UPDATE ResultTables SET WindDirectionId = 9 WHERE ResultTableId = 1003;", 7,
       "result table 1003 names a wind direction or a result variable that the hydraulic database does not hold"},
      {"INSERT INTO AlphaResults VALUES (9, 9, 0, 4, 0.5);", "", 0,
       "AlphaResults of result 9 name load variable 4, which the configuration database does not hold"},
      // Stored results whose parents or levels name nothing, or that are their own ancestors.
      {"UPDATE BetaResults SET ParentBetaResultId = 8 WHERE BetaResultId = 9;", "", 0,
       "BetaResults row 9: ParentBetaResultId 8 names no stored result"},
      {"UPDATE BetaResults SET SectionId = 8 WHERE BetaResultId = 6;", "", 0, ""},
      {"UPDATE BetaResults SET SectionId = 70 WHERE BetaResultId = 6;", "", 0,
       "BetaResults row 6: SectionId 70 names no section of the project database"},
      {"UPDATE BetaResults SET MainMechanismId = 5 WHERE BetaResultId = 9;", "", 0,
       "BetaResults row 9: MainMechanismId 5 names no main mechanism of the configuration database"},
      {"PRAGMA foreign_keys = OFF; UPDATE AlphaResults SET BetaResultId = 7 WHERE AlphaResultId = 3;", "", 0,
       "AlphaResults row 3: BetaResultId 7 names no stored result"},
      {"INSERT INTO AlphaResults VALUES (4, 9, 4, 0, 0.5);", "", 0,
       "AlphaResults row 4: StrengthVariableId 4 names no strength variable of the configuration database"},
      {"UPDATE BetaResults SET ParentBetaResultId = 9 WHERE BetaResultId = 9;", "", 0,
       "BetaResults row 9: ParentBetaResultId 9 makes the stored result its own ancestor"},
      {"UPDATE BetaResults SET ParentBetaResultId = 9 WHERE BetaResultId = 6; "
       "UPDATE BetaResults SET ParentBetaResultId = 0, SecondParentBetaResultId = 6 WHERE BetaResultId = 9;", "", 0,
       "BetaResults row 9: SecondParentBetaResultId 6 makes the stored result its own ancestor"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A folder and a set of files per case, so that the changes do not add up: an earlier bad row
    // would otherwise be reported in place of the one under test.
    const unitTesting::TestFolder folder("nativeio-baddata");
    const nativeIoTests::FixtureFiles files = nativeIoTests::buildReadingFixture(folder.path(), c.project, c.hydraulic);
    // An empty text: read as it is (section 8 is one of the project's).
    EXPECT_EQ(readAllData(files.project, files.configuration, files.hydraulic, c.section, 31, 2, 3),
              c.text.empty() ? 0 : NATIVEIO_STATUS_DATABASE_ERROR);
    if (!c.text.empty()) {
      EXPECT_EQ(lastError(), "_ReadAllData: " + c.text);
    }
  }
}

// Names are cut to their fields however long they are stored, where every other text keeps the
// bound of a value. Every column of the three files that holds a name (from the schemas: the text
// columns Name, Description and Label) is given a text of its own of 100 000 characters at once: the
// read delivers their first characters in every record that takes one.
TEST_F(InputReading, NamesOfAnyLengthAreCutToTheirFieldsAndOtherTextsKeepTheBoundOfAValue) {
  // SQLite writes two hex digits per byte, so 50 000 zero bytes become 100 000 times the character
  // 0. The statement stays short, and the test can build the same text itself to compare with.
  const std::string filler = "hex(zeroblob(50000))";  // 100 000 characters
  std::map<std::string, std::string> stored;          // "Table.Column": the text it holds
  for (const std::string* file : {&files_.project, &files_.configuration, &files_.hydraulic}) {
    // Asks the file itself for its columns, so a name column added to a schema is covered without
    // a change here. The answer is a single text such as "Areas.Name,Projects.Description", which
    // the loop below splits at the commas and then at the first point.
    std::stringstream columns(nativeIoTests::rawAnswer(
        *file, "SELECT group_concat(m.name || '.' || p.name, ',') FROM sqlite_schema m, pragma_table_info(m.name) p "
               "WHERE m.type = 'table' AND p.name IN ('Name', 'Description', 'Label') AND p.type = 'TEXT'"));
    std::string sql;
    for (std::string column; std::getline(columns, column, ',');) {
      const std::string table = column.substr(0, column.find('.'));
      const std::string name = column.substr(column.find('.') + 1);
      // The text starts with the name of its own column, so a field filled from the wrong column
      // fails the comparison. There is no WHERE: the rows of a table all get the same text, and it
      // does not matter which record is looked at later.
      sql += "UPDATE " + table + " SET " + name + " = '" + column + " ' || " + filler + ";\n";
      stored[column] = column + " " + std::string(100000, '0');
    }
    ASSERT_EQ(nativeIoTests::rawExecute(*file, sql), "");
  }
  // If the query found nothing, the loop above would change nothing and the read would succeed on
  // ordinary short names.
  ASSERT_GE(stored.size(), 15u) << "the schemas were not read";
  ASSERT_EQ(read(7), 0) << lastError();
  // Pairs a field of a record with the column it is filled from, which may lie in another table:
  // the name of a result table comes from ResultVariables, and the track name of a station from
  // Tracks.
  const struct {
    int table, index;
    std::string_view field;
    std::string column;
  } names[] = {{NATIVEIO_TABLE_AREA, 1, "areaName", "Areas.Name"},
               {NATIVEIO_TABLE_PROJECT, 1, "projectDescription", "Projects.Description"},
               {NATIVEIO_TABLE_MECHANISM, 1, "mechanismName", "Mechanisms.Name"},
               {NATIVEIO_TABLE_STRENGTH_VARIABLES, 1, "name", "StrengthVariables.Name"},
               {NATIVEIO_TABLE_LOAD_VARIABLES, 2, "name", "LoadVariables.Name"},
               {NATIVEIO_TABLE_SUBMECHANISMS, 1, "name", "SubMechanisms.Name"},
               {NATIVEIO_TABLE_FAULT_TREES, 1, "name", "FaultTrees.Name"},
               {NATIVEIO_TABLE_SECTION, 1, "name", "Sections.Name"},
               {NATIVEIO_TABLE_SECTION, 1, "description", "Sections.Description"},
               {NATIVEIO_TABLE_SECTION, 1, "station1.name", "Stations.Name"},
               {NATIVEIO_TABLE_SECTION, 1, "station1.trackName", "Tracks.Name"},
               {NATIVEIO_TABLE_WIND_DIRECTIONS, 1, "name", "WindDirections.Name"},
               {NATIVEIO_TABLE_HYDRAULIC_INPUT_VARIABLES, 1, "name", "InputVariables.Name"},
               {NATIVEIO_TABLE_HYDRAULIC_RESULT_VARIABLES, 1, "label", "ResultVariables.Label"},
               {NATIVEIO_TABLE_RESULT_TABLES, 1, "name", "ResultVariables.Name"},
               {NATIVEIO_TABLE_CLOSING_SITUATIONS, 1, "name", "ClosingSituations.Name"}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.column);
    // Has to come before stored is indexed below, since operator[] of a map adds an empty text for
    // a key it lacks.
    ASSERT_EQ(stored.count(n.column), 1u);
    Record record(n.table, n.index);
    ASSERT_EQ(record.status(), 0) << lastError();
    // The width is taken from the layout, so the expected text follows the field. In a name of 255
    // bytes, "StrengthVariables.Name " takes 23 and leaves 232 zeros.
    const nativeIo::Field& field = *nativeIo::findField(*nativeIo::findLayout(n.table), n.field);
    EXPECT_EQ(nativeIoTests::textAt(record.bytes(), n.table, n.field),
              stored[n.column].substr(0, static_cast<std::size_t>(field.width)));
  }
  // A cut keeps whole characters: 500 two-byte characters fill 127 of them into 255 bytes.
  const unitTesting::TestFolder folder("nativeio-utf8");
  // Fresh files, because those of the fixture now hold the long names.
  const nativeIoTests::FixtureFiles utf8 = nativeIoTests::buildReadingFixture(folder.path());
  // 500 zero bytes give 1000 digits, or 500 pairs "00", and each pair becomes one é of two bytes.
  // Variable 2 is the first record of its table.
  ASSERT_EQ(nativeIoTests::rawExecute(utf8.configuration, "UPDATE StrengthVariables SET Name = "
                                                          "replace(hex(zeroblob(500)), '00', 'é') WHERE VariableId = 2"),
            "");
  ASSERT_EQ(readAllData(utf8.project, utf8.configuration, utf8.hydraulic, 7, 31, 2, 3), 0) << lastError();
  {
    Record variable(NATIVEIO_TABLE_STRENGTH_VARIABLES, 1);
    std::string expected;
    // 127 characters take 254 bytes. One more would need bytes 255 and 256, so the last byte of
    // the field stays out of the text and does not hold half a character.
    for (int i = 0; i < 127; ++i) expected += "é";
    EXPECT_EQ(nativeIoTests::textAt(variable.bytes(), NATIVEIO_TABLE_STRENGTH_VARIABLES, "name"), expected);
  }
}

// Texts that are not names (units, file and export names, types, numbers written as texts) keep
// the bound of a value; a name keeps the bound of a name.
TEST_F(InputReading, TextsBeyondTheirBoundsAreRefusedByTableAndRecord) {
  // The text tells which bound was passed: this one is for values, and the last case below expects
  // the one for names. Both are put together from the constants, so a changed bound needs no
  // change here.
  const std::string valueBound = "string or blob too big (a text or blob may hold at most " +
                                 std::to_string(NATIVEIO_MAX_VALUE_BYTES) + " bytes, an SQL statement " +
                                 std::to_string(NATIVEIO_MAX_SQL_BYTES) + ")";
  // Two digits per byte make this just longer than the bound: for an even bound N, 2 * (N / 2 + 1)
  // = N + 2. The name in the last case is closer still, N digits and an 'x', one byte too many.
  const std::string beyondValue = "hex(zeroblob(" + std::to_string(NATIVEIO_MAX_VALUE_BYTES / 2 + 1) + "))";
  const struct {
    // Chooses the file that the SQL changes: the configuration file if true, the hydraulic file if
    // false. The record in the text is counted by place and not by id, so variable 2 is record 1
    // and variable 5 is record 2.
    bool configuration;
    std::string sql;
    std::string text;
  } cases[] = {
      {true, "UPDATE StrengthVariables SET Unit = " + beyondValue + " WHERE VariableId = 2",
       "table 5, record 1: " + valueBound},
      {true, "UPDATE StrengthVariables SET TimeScale = " + beyondValue + " WHERE VariableId = 5",
       "table 5, record 2: " + valueBound},
      {true, "UPDATE SubMechanisms SET DllName = " + beyondValue + " WHERE SubMechanismId = 311",
       "table 6, record 1: " + valueBound},
      {false, "UPDATE Stations SET Type = " + beyondValue + " WHERE StationId = 101",
       "table 9, record 1: " + valueBound},
      {true, "UPDATE StrengthVariables SET Name = hex(zeroblob(" + std::to_string(NATIVEIO_MAX_NAME_BYTES / 2) +
                 ")) || 'x' WHERE VariableId = 2",
       "table 5, record 1: string or blob too big (a name may hold at most " + std::to_string(NATIVEIO_MAX_NAME_BYTES) +
           " bytes, any other text or blob " + std::to_string(NATIVEIO_MAX_VALUE_BYTES) + ")"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    // New files per case: a text that is too long and stayed behind would stop the next read
    // first.
    const unitTesting::TestFolder folder("nativeio-bounds");
    const nativeIoTests::FixtureFiles files = nativeIoTests::buildReadingFixture(folder.path());
    ASSERT_EQ(nativeIoTests::rawExecute(c.configuration ? files.configuration : files.hydraulic, c.sql), "");
    EXPECT_EQ(readAllData(files.project, files.configuration, files.hydraulic, 7, 31, 2, 3),
              NATIVEIO_STATUS_DATABASE_ERROR);
    EXPECT_EQ(lastError(), "_ReadAllData: " + c.text);
    // The refusal of one text drops the whole read, including tables that have nothing wrong in
    // them.
    EXPECT_EQ(count(NATIVEIO_TABLE_STRENGTH_VARIABLES), -1000 + NATIVEIO_STATUS_BAD_ARGUMENT) << "nothing is read";
  }
}

// A process killed inside a write transaction leaves a journal; the next read rolls it back and
// sees the last committed state.
TEST_F(InputReading, ReadsTheLastCommittedStateAfterAWriterDied) {
  // The writer has to be a process of its own, since it is to die without any cleaning up. It
  // opens its connection after the fork, because SQLite does not allow a connection to be carried
  // over one.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    nativeIo::Connection connection;
    // _exit ends the child at once, without the exit handlers and buffered output it inherited
    // from the test program, and without going on to the parent's part of this test. The codes 1,
    // 2 and 3 tell which step failed; the parent prints them.
    if (!connection.open(files_.project, nativeIo::Connection::Mode::readWrite, nativeIo::contentScriptRules).ok()) ::_exit(1);
    if (!connection.beginImmediate().ok()) ::_exit(2);
    if (!connection.execute("UPDATE Projects SET Name = 'Half written'").ok()) ::_exit(3);
    // Make sure the change reaches the file while the journal holds the old pages.
    connection.execute("UPDATE Sections SET Description = zeroblob(60000) WHERE SectionId = 8");
    // Writes the changed pages to the database file without committing, so the file on disk is now
    // half changed and only the journal can undo it. SIGKILL cannot be caught, so no destructor
    // gets to roll back after it.
    sqlite3_db_cacheflush(connection.handle());
    ::kill(::getpid(), SIGKILL);
  }
  int childStatus = 0;
  // Waiting also makes sure that the locks of the child are gone. SQLite takes a journal for one
  // left behind only when no living writer holds its lock.
  ASSERT_EQ(::waitpid(child, &childStatus, 0), child);
  // Killed by a signal is the only good end here; an ordinary exit means that one of the steps
  // above failed.
  ASSERT_TRUE(WIFSIGNALED(childStatus)) << "the writer ended by itself: " << WEXITSTATUS(childStatus);
  // Without a journal there would be nothing to roll back, and the checks below would pass without
  // testing recovery.
  ASSERT_TRUE(fs::exists(files_.project + "-journal")) << "the writer left no journal";

  ASSERT_EQ(read(7), 0) << lastError();
  Record project(NATIVEIO_TABLE_PROJECT, 1);
  // Reads the text that starts at byte 4 of the record up to its first zero byte. Empty is the
  // committed state; 'Half written' must not appear.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(project.bytes()) + 4), "");
  // Rolling back ends with the deletion of the journal, so even a read changes files here and
  // needs leave to write in the folder.
  EXPECT_FALSE(fs::exists(files_.project + "-journal"));
}

TEST(TemporaryFiles, AreNewEmptyFilesWhoseNameFitsTheText) {
  // One byte more than the length passed. The export fills the text with blanks and is not relied
  // on to end it with a zero, so the strings are made with an explicit length of 255 and then
  // trimmed.
  char name[256];
  exports().createTempFile(name, 255);
  const std::string created = platform::trimRight(std::string(name, 255));
  ASSERT_FALSE(created.empty()) << lastError();
  // Also shows that the file exists, as file_size throws for one that does not.
  EXPECT_EQ(fs::file_size(created), 0u);
  char second[256];
  // Called while the first file is still there, so that its name is taken and another has to be
  // found.
  exports().createTempFile(second, 255);
  EXPECT_NE(platform::trimRight(std::string(second, 255)), created);
  // These files lie outside a test folder, so the test has to remove them itself.
  fs::remove(created);
  fs::remove(platform::trimRight(std::string(second, 255)));

  // Four bytes are too few for the name. The text then comes back all blank and not cut, since a
  // cut name would point to some other file.
  char tooShort[4];
  exports().createTempFile(tooShort, 4);
  EXPECT_EQ(std::string(tooShort, 4), "    ");
  // rfind with position 0 asks whether the text starts with these words; what follows them is not
  // compared.
  EXPECT_EQ(lastError().rfind("_CreateTempFile: the name ", 0), 0u) << lastError();
}

} // namespace
