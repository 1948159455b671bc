// The integrity check: the report of files with known faults, written as the report should read,
// its number of warnings as the status, and the failures that are no warnings.

#include "native/io/tests/nativeIoTestAccess.h"
#include "native/io/tests/readingFixture.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nativeIoTests::lastError;
using nativeIoTests::padded;

// Both tests share one temporary folder and one report path. Each builds its database files in
// that folder, calls check() and compares the status, the last-error text and the report file.
class IntegrityCheck : public ::testing::Test {
protected:
  // Returns the status as the library set it: the number of warnings when a report was written, a
  // NATIVEIO_STATUS code when the check failed.
  int check(const nativeIoTests::FixtureFiles& files, int section, int mechanism) {
    // The padded copies are named because the call receives bare pointers into them. Their order
    // is that of the export's arguments, and the four lengths of 255 in the call match the default
    // width of padded().
    const std::string texts[4] = {padded(files.project), padded(files.configuration), padded(files.hydraulic),
                                  padded(report_)};
    // Alternative and layer are fixed here and appear again as text in header(), so the two must
    // change together. The status starts at -99, so a call that never sets it cannot pass for a
    // count.
    int alternative = 2, layer = 3, status = -99;
    nativeIoTests::exports().checkData(texts[0].data(), texts[1].data(), texts[2].data(), texts[3].data(), &section,
                                       &mechanism, &alternative, &layer, &status, 255, 255, 255, 255);
    return status;
  }

  // The paths stand here without padding: the report must show them with the blanks of the
  // arguments removed.
  std::string header(const nativeIoTests::FixtureFiles& files, int section, int mechanism) const {
    return "Integrity check\n"
           "Project database:       " + files.project + "\n"
           "Configuration database: " + files.configuration + "\n"
           "Hydraulic database:     " + files.hydraulic + "\n"
           "Selection:              section " + std::to_string(section) + ", mechanism " + std::to_string(mechanism) +
           ", alternative 2, layer 3\n\n";
  }

  // Declared before report_, whose initializer uses it; members are initialized in the order of
  // declaration.
  unitTesting::TestFolder folder_{"nativeio-check"};
  std::string report_ = (folder_ / "quellmark_integrity.txt").string();
};

// With foreign keys off, SQLite accepts rows that name absent parents even where the schema
// forbids them.
TEST_F(IntegrityCheck, ReportsWhatTheReadingReliesOnButDoesNotCheck) {
  // Faults the reading takes without a word, and one it refuses (a station that is not there).
  const nativeIoTests::FixtureFiles files = nativeIoTests::buildReadingFixture(
      folder_.path(),
      "PRAGMA foreign_keys = OFF;"
      "UPDATE Projects SET Name = 'A project name longer than 32 bytes' WHERE ProjectId = 6;"
      "UPDATE Sections SET Station2Id = 555 WHERE SectionId = 7;"
      "INSERT INTO Numerics (SectionId, SubMechanismId) VALUES (7, 399);"
      "INSERT INTO AlphaResults VALUES (10, 77, 2, 0, 0.5);"
      "INSERT INTO BetaResults VALUES (12, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0);"
      "DELETE FROM HydraulicModels;",
      "PRAGMA foreign_keys = OFF;"
      "UPDATE StationSupports SET WaterLevelVariableId = 9 WHERE StationId = 101 AND Position = 2;"
      "INSERT INTO AlphaClosingCriterions VALUES (35, 99, 1, 0.5, 0.0);"
      "UPDATE ClosingSituations SET Name = 'A closing situation named at length' WHERE ClosingSituationId = 3;");
  // Nine of the twelve warnings come from the statements above and three from the fixture itself.
  EXPECT_EQ(check(files, 7, 31), 12) << lastError();
  // A positive status is a count, not a failure, so the error text stays clear.
  EXPECT_EQ(lastError(), "No errors");
  // The whole text is compared, so the order of the warnings and the closing count are tested too.
  EXPECT_EQ(unitTesting::readFile(report_),
            header(files, 7, 31) +
                "Warning: section 7, mechanism 31 has no HydraulicModels row: its calculation scheme is read as 0\n"
                "Warning: Numerics of section 7 name submechanism 399, which the section does not compute\n"
                "Warning: the selection cannot be read: section 7 names station 555, which the hydraulic database "
                "does not hold\n"
                // From the fixture: a rise target and lake alphas of variables that are not there.
                "Warning: load-variable distribution 10 names rise target 2, which is no load variable\n"
                "Warning: support 2 of station 101 names water-level variable 9, which is no load variable\n"
                "Warning: lake result 1 has an alpha of load variable 41, which is no load variable\n"
                "Warning: lake result 3 has an alpha of load variable 7, which is no load variable\n"
                "Warning: AlphaResults 10 belongs to stored result 77, which is not stored\n"
                "Warning: stored result 12 names parent 40, which is not stored\n"
                "Warning: AlphaClosingCriterions 35 belongs to beta row 99, which is not stored\n"
                "Warning: Projects 6: Name is 35 bytes long; the reading keeps the first 32\n"
                "Warning: ClosingSituations 3: Name is 35 bytes long; the reading keeps the first 32\n"
                "\n"
                "Warnings: 12\n");

  // A selection that is not there: no checks of it.
  EXPECT_EQ(check(files, 99, 77), 11);
  // The second call wrote to the same path; that the text starts with the new header shows that
  // the report was replaced, not appended to.
  const std::string report = unitTesting::readFile(report_);
  // Only the part before the first file-wide warning is compared. The three warnings about
  // selection 7, 31 give way to two, and the nine file-wide ones remain: 2 + 9 = 11.
  EXPECT_EQ(report.substr(0, report.find("Warning: load-variable")),
            header(files, 99, 77) + "Warning: section 99 is not in the project database\n"
                                    "Warning: mechanism 77 is not in the configuration database\n");
}

TEST_F(IntegrityCheck, FailsOnlyForFilesItCannotCheckOrAReportItCannotWrite) {
  const nativeIoTests::FixtureFiles files = nativeIoTests::buildReadingFixture(folder_.path());
  nativeIoTests::FixtureFiles missing = files;
  missing.configuration = (folder_ / "missing.sqlite").string();
  EXPECT_EQ(check(missing, 7, 31), NATIVEIO_STATUS_MISSING_FILE);
  EXPECT_EQ(lastError(), "_CheckData: database file does not exist: " + missing.configuration);
  nativeIoTests::FixtureFiles swapped = files;
  // The file exists and opens, so only its content can tell that it is in the wrong place.
  swapped.hydraulic = files.project;
  EXPECT_EQ(check(swapped, 7, 31), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(), "_CheckData: " + files.project + " is a project database, not a hydraulic database");
  // Neither failure may leave a report behind. This must be asked before report_ is given another
  // path.
  EXPECT_FALSE(std::filesystem::exists(report_));
  // The folder "no" is never created, so the report cannot be opened, while the databases are the
  // good ones again.
  report_ = (folder_ / "no" / "report.txt").string();
  EXPECT_EQ(check(files, 7, 31), NATIVEIO_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(lastError(), "_CheckData: cannot write " + report_ + ": No such file or directory");
}

} // namespace
