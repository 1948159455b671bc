#pragma once
// The tests of the database suite on regions, hydraulic data and database operations: reading the
// regional project databases and the projects on the 2017 hydraulic databases, writing results,
// the integrity check, SQL updates, copying and dumping tables and the reporting of errors of the
// native input/output library. The suite (databaseTests.h) registers each of them in its place;
// they read its module state through databaseSuiteState().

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

} // namespace suites_io
