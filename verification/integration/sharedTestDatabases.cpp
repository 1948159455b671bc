/*
 * Keeps one process-wide set of test database names and folders, and creates databases into it.
 */
#include "verification/integration/sharedTestDatabases.h"

#include "verification/integration/runProject.h"
#include "verification/testSupport/ioTestUtils.h"

namespace suites_integration {

SharedTestDatabases& sharedTestDatabases() {
  static SharedTestDatabases shared;
  return shared;
}

// Goes through the routines in place, so a replacement set by setDesignTableRunRoutines applies
// here too. The names are passed by reference, so a later call can replace them.
void createSharedTestDatabase(int number, int sub, int& status) {
  SharedTestDatabases& s = sharedTestDatabases();
  designTableRunRoutines().createTestDatabase(number, sub, s.testProjectDatabaseName, s.testConfigDatabaseName,
                                              s.testHydraulicDatabaseName, s.testProgramDirectory,
                                              s.testDataDirectory, status, testSupport::databaseNameLength);
}

} // namespace suites_integration
