/*
 * Runs the mechanism suite and supplies the database and comparison helpers that its registration
 * routines share. The routines are linked through one shared folders object: the suite entry fills
 * in the program and data folders, and database creation takes these and keeps the three database
 * names there. Each creation replaces the names of the project before it, so a project's tests
 * have to run before the next project is created.
 */
#include "verification/integration/mechanismProjectTests.h"

#include "calculation/calculationDriver.h"
#include "io/settingsInput.h"
#include "verification/framework/assertions.h"
#include "verification/integration/duneErosionTests.h"
#include "verification/integration/macroStability2017Tests.h"
#include "verification/integration/overtoppingTvoTests.h"
#include "verification/integration/pipingTests.h"
#include "verification/integration/runProject.h"
#include "verification/integration/runProjectTests.h"
#include "verification/integration/sharedTestFolders.h"
#include "verification/integration/structuresConstructiveFailure2017Tests.h"
#include "verification/integration/structuresNotClosing2017Tests.h"
#include "verification/integration/structuresOvertopping2017Tests.h"
#include "verification/testSupport/ioTestUtils.h"

#include <limits>

namespace suites_integration {

// Steps: (1) the program folder; (2) the data folder, the general reference set (when no root of
// the reference databases exists this is one failed assertion, not a stop before every test at
// every restart); (3) the seven registration routines, in this order.
void allMechanismProjectTests() {
  SharedTestFolders& shared = sharedTestFolders();
  shared.testProgramDirectory = testSupport::testProgramFolder;
  testSupport::suiteHydraulicDataPath(0, shared.testDataDirectory);
  // Both folders must be set by now, because these routines create their databases from them.
  allOvertoppingTvoTests();
  allMacroStability2017Tests();
  allPipingTests();
  allStructuresOvertopping2017Tests();
  allStructuresNotClosing2017Tests();
  allStructuresConstructiveFailure2017Tests();
  allDuneErosionTests();
}

void createSharedTestDatabase(int number, int sub, int& status) {
  SharedTestFolders& s = sharedTestFolders();
  designTableRunRoutines().createTestDatabase(number, sub, s.testProjectDatabaseName, s.testConfigDatabaseName,
                                              s.testHydraulicDatabaseName, s.testProgramDirectory,
                                              s.testDataDirectory, status, testSupport::databaseNameLength);
}

// Asserts nothing itself, so the registration routine has to check the returned status.
int createMechanismProject(const MechanismProject& project) {
  int status = 0;
  createSharedTestDatabase(project.testDatabase, 0, status);
  return status;
}

// The margin is a parameter of its own because project.margin may not apply: the overtopping TVO
// project holds 0.0 there and passes one per section.
void calculateAndCompareBeta(const MechanismProject& project, int sectionId, double expectedBeta, double margin) {
  io::calculationSettings settings;
  fillTestProjectSettings(settings, sectionId, project.mechanismId, project.projectId);
  calculation::calculationResults results;
  results.beta = std::numeric_limits<double>::quiet_NaN();
  designTableRunRoutines().calculate(true, nullptr, &results, settings);
  // With expected beta 3.16616 and margin 0.0001, a difference of about 0.0003 is still accepted.
  framework::assert_comparable_double(expectedBeta, results.beta, margin, project.message);
}

} // namespace suites_integration
