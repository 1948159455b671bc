#pragma once
// The tests of the database suite on regions, hydraulic data and database operations: reading the
// regional project databases and the projects on the 2017 hydraulic databases, writing results,
// the integrity check, SQL updates, copying and dumping tables and the reporting of errors of the
// native input/output library. The suite (databaseTests.h) registers each of them in its place;
// they read its module state through databaseSuiteState().

#include <optional>
#include <string>

namespace io {
struct allData;
}

namespace suites_io {

// Registered while the generic test database is the current one.
void canGetLastErrorMessage();
void canDumpTableData();
void canCopyTable();
void verifyWriteBeta();
void verifyWriteAlpha();
void verifyWriteClosingCriterion();
void verifyCheckData();
void verifyUpdateData();
void checkDataForProjectRegion1();
void checkDataForProjectRegion2();
void checkDataForProjectRegion3();
void checkDataForProjectRegion4();
void checkDataForProjectRegion5();
void checkDataForProjectRegion6();
void checkDataForProjectRegion7();
void checkDataForQvariantProjectInRegion3();

// Registered after the suite has made test database 490 the current one.
void verifyReadRegion14SectionImplicData();
void verifyReadRegion17SectionWithStatisticSet1();
void verifyReadRegion17SectionWithStatisticSet2();
void verifyReadRegion17SectionWithSeiches();
void verifyReadRegion17SectionClosingCriterions();
void verifyReadRegion17SectionStationData();
void testErrorHandling();

// Reads section 11 of regional project database 1 and runs the three checks of region 1. Built as
// a test, and registered by no suite.
void verifyReadHrdDataRegion1FromTestDatabase();

// ---- Checks of a record read from a regional project database ------------------------------------
// They assert what the regional tests expect of the hydraulic data, the variable ids of the result
// tables and the input report; none reads a database.

// One value of the hydraulic data of the section's support stations: values(p1, p2, p3, 1, 1) of
// the water-level table at closing-situation position c, location position l and wind-direction
// position w (positions as getIndexOfIntegerValue and getIndexOfRealValue find them). An index
// below 1 is the failure "Missing value in HRD data".
void verifyHrdValue(const io::allData& data, int c, int l, int w, int p3, int p2, int p1, double expected);
// The number of values of closing situation c and location l, over the wind directions with
// results, within 1.0e-6 of `value`, against the expected count; `total` is the number looked at.
void verifyNrOfOccurences(const io::allData& data, int c, int l, double value, int expectedCount, int& total);
void verifyRegion1VariableIds(const io::allData& data);
void verifyRegion1HrdDataValues(const io::allData& data);
// The input report of the record (its calculation time cleared first) against its reference file.
void verifyRegion1ReportFromHrdData(io::allData& data);
void verifyRegion3VariableIds(const io::allData& data);
void verifyRegion3ReportFromHrdData(io::allData& data);
// Values of region 3's hydraulic data at closing situations 1 and 2; no test calls it.
void verifyRegion3HrdDataValues(const io::allData& data);
void verifyRegion7VariableIds(const io::allData& data);

// ---- A reference database that a test changes ---------------------------------------------------
// Before a test changes a reference database it copies it beside itself, and afterwards it copies
// the copy back. Both copies are the platform's file copies, and both are checked: a backup that
// did not happen would let the test destroy the reference file.
struct ReferenceBackup {
  std::string database;  // the file, as the tests name it (Windows paths allowed)
  std::string backup;    // the copy beside it
  std::optional<std::string> original;  // the file's bytes when the backup was made; none: not made
};
// Makes the backup. When the file cannot be read or copied: a failed assertion naming both files
// and the cause, and false; the test must then leave the file alone.
bool backUpReferenceDatabase(ReferenceBackup& reference);
// Copies the backup over the file and asserts that the file is as it was before the backup. Does
// nothing when no backup was made.
void restoreReferenceDatabase(const ReferenceBackup& reference);

} // namespace suites_io
