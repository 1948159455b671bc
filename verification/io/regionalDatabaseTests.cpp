// The tests of regions, hydraulic data and database operations of the database suite.
//
// NOT BUILT YET: every body below is empty and is filled by the change that builds these tests
// (the regional and database-operation tests); until then each registration runs an empty test.

#include "verification/io/regionalDatabaseTests.h"

#include "verification/io/databaseTests.h"

namespace suites_io {

void canGetLastErrorMessage() {}
void canDumpTableData() {}
void canCopyTable() {}
void verifyWriteBeta() {}
void verifyWriteAlpha() {}
void verifyWriteClosingCriterion() {}
void verifyCheckData() {}
void verifyUpdateData() {}
void checkDataForProjectRegion1() {}
void checkDataForProjectRegion2() {}
void checkDataForProjectRegion3() {}
void checkDataForProjectRegion4() {}
void checkDataForProjectRegion5() {}
void checkDataForProjectRegion6() {}
void checkDataForProjectRegion7() {}
void checkDataForQvariantProjectInRegion3() {}

void verifyReadRegion14SectionImplicData() {}
void verifyReadRegion17SectionWithStatisticSet1() {}
void verifyReadRegion17SectionWithStatisticSet2() {}
void verifyReadRegion17SectionWithSeiches() {}
void verifyReadRegion17SectionClosingCriterions() {}
void verifyReadRegion17SectionStationData() {}
void testErrorHandling() {}

} // namespace suites_io
