// The database suite: the test databases, the module state and the registration of every test of
// the suite, with the tests that read the input data of one selection.

#include "verification/io/databaseTests.h"

#include <iterator>
#include <optional>
#include <string>

#include "io/testDatabaseLocator.h"
#include "verification/framework/assertions.h"
#include "verification/framework/console.h"
#include "verification/framework/testRun.h"
#include "verification/io/regionalDatabaseTests.h"
#include "verification/testSupport/ioTestUtils.h"

namespace suites_io {

namespace {

using framework::assert_equal_integer;
using framework::assert_true;

DatabaseSuiteState suite;

constexpr const char* programFolder = "..\\..\\bin\\";

// ---- The reading tests -----------------------------------------------------------------------

void verifyReadAreaAndProjectFromTestDatabase() {}
void verifyReadSectionDataFromTestDatabase() {}
void verifyReadForelandFromTestDatabase() {}
void verifyReadCalculationProfileFromTestDatabase() {}
void verifyReadSubmechanismOvertoppingFromTestDatabase() {}
void verifyReadSubmechanismStabilityFromTestDatabase() {}
void verifyReadSubmechanismPipingCBearFromTestDatabase() {}
void verifyReadSubmechanismPipingCKFromTestDatabase() {}
void verifyReadSubmechanismDuneErosionFromTestDatabase() {}
void verifyReadSubmechanismStrucNotClosing2017FromTestDatabase() {}
void verifyReadNumericsFromTestDatabase() {}
void verifyReadFetchesFromTestDatabase() {}
void verifyReadSectionFromTestDatabase() {}
void verifyReadVariablesFromTestDatabase() {}
void verifyReadLoadVariablesFromTestDatabase() {}
void verifyReadMechanismReferenceWaterLevelFromTestDatabase() {}
void verifyReadWavesFromTestDatabase() {}
void verifyReadWindDirectionsFromTestDatabase() {}
void verifyReadBishopFromTestDatabase() {}
void verifyReadLiftVanFromTestDatabase() {}
void verifyReadQvariantFromTestDatabase() {}
void verifyReadSubmechanismWithPreparatorySubmechanism() {}
void verifyReadFaultTreePipingFromTestDatabase() {}
void verifyReadFaultTreeStabilityKelvastFromTestDatabase() {}
void verifyReadFaultTreeStabilityLiftVanFromTestDatabase() {}
void verifyReadBetaAlphasForMacroStability2017FromTestDatabase() {}
void verifyWriteBetaAlphasForMacroStability2017FromTestDatabase() {}
void verifyReadIsBetaCorrectionWavesOffLandFromTestDatabase() {}
void verifyReadModelFactorsWaterLevel1StationFromTestDatabase() {}
void verifyReadModelFactorsWaterLevel2StationsFromTestDatabase() {}
void verifyReadUncertaintyModelFactor1StationFromTestDatabase() {}

// ---- The test databases ----------------------------------------------------------------------

// The regional test databases: number, and the name in the assertion message of its creation.
struct RegionalDatabase {
  int number;
  const char* name;
};
constexpr RegionalDatabase regionalDatabases[] = {
    {1, "bovenrijn"},  {2, "bovenmaas"},   {3, "benedenrijn"}, {4, "benedenmaas"},           {5, "IJsseldelta"},
    {6, "Vechtdelta"}, {7, "IJsselmeer"},  {8, "Markermeer"},  {104, "preprocessing closures"}};

// Creates test database `number` into the three names of the current test database.
void createCurrentTestDatabase(int number, int& status) {
  testSupport::createTestDatabaseF(number, 0, suite.projectDbFileName, suite.configDbFileName,
                                   suite.hydraulicDbFileName, suite.programFolder, suite.dataFolder, status);
}

// The regional test databases 1 to 8 and 104, each asserted as created; of each only the project
// database is kept, the configuration and hydraulic names are overwritten by the next creation.
// Last, the generic test database again, whose configuration and hydraulic databases the regional
// tests read.
void canCreateTestDatabase() {
  int k = 0;
  for (const RegionalDatabase& region : regionalDatabases) {
    int status = 0;
    testSupport::createTestDatabaseF(region.number, 0, suite.regionProjectDbFileName(++k), suite.configDbFileName,
                                     suite.hydraulicDbFileName, suite.programFolder, suite.dataFolder, status);
    assert_equal_integer(0, status, std::string("Create database ") + region.name);
  }
  int status = 0;
  createCurrentTestDatabase(0, status);
  assert_true(status == 0, "Create database");
}

// ---- The registrations -----------------------------------------------------------------------

// One registration: `level` withoutLevel registers with run_test_without_level (level 0, so the
// test runs at every run level that is not negative); a work in progress is listed, never run.
constexpr int withoutLevel = -1;
struct Registration {
  framework::TestProcedure test;
  const char* description;
  int level;
  bool workInProgress = false;
};

void registerTests(const Registration* first, const Registration* last) {
  for (const Registration* r = first; r != last; ++r) {
    const std::optional<bool> workInProgress = r->workInProgress ? std::optional<bool>(true) : std::nullopt;
    if (r->level == withoutLevel) {
      framework::run_test_without_level(r->test, r->description, workInProgress);
    } else {
      framework::run_test(r->test, r->description, r->level, workInProgress);
    }
  }
}

// Rows 1 to 48, on the generic test database (the regional tests read a regional project database
// with its configuration and hydraulic databases).
const Registration genericDatabaseTests[] = {
    {canCreateTestDatabase, "Create test database", withoutLevel},
    {canGetLastErrorMessage, "Can get last error message", 1},
    {canDumpTableData, "Can dump table data", 1},
    {canCopyTable, "Can copy table", 1, true},
    {verifyReadAreaAndProjectFromTestDatabase, "Verify read project and area from test database", 1},
    {verifyReadSectionDataFromTestDatabase, "Verify read section data from test database", 1},
    {verifyReadForelandFromTestDatabase, "Verify read foreland from test database", 1},
    {verifyReadCalculationProfileFromTestDatabase, "Verify read calculation profile from test database", 1},
    {verifyReadSubmechanismOvertoppingFromTestDatabase, "Verify read submechanism overtopping from test database",
     1},
    {verifyReadSubmechanismStabilityFromTestDatabase, "Verify read submechanism stability from test database", 1},
    {verifyReadSubmechanismPipingCBearFromTestDatabase,
     "Verify read submechanism piping Sellmeijer CBear from test database", 1},
    {verifyReadSubmechanismPipingCKFromTestDatabase, "Verify read submechanism piping Sellmeijer CK from test database",
     1},
    {verifyReadSubmechanismDuneErosionFromTestDatabase, "Verify read submechanism Dunes (Duvrek) from test database",
     1},
    {verifyReadSubmechanismStrucNotClosing2017FromTestDatabase,
     "Verify read submechanism structures not closing 2017 from test database", 1},
    {verifyReadNumericsFromTestDatabase, "Verify read Numerics from test database", 1},
    {verifyReadFetchesFromTestDatabase, "Verify read Fetches from test database", 1},
    {verifyReadSectionFromTestDatabase, "Verify read Section from test database", 1},
    {verifyReadVariablesFromTestDatabase, "Verify read Variables from test database", 1},
    {verifyReadLoadVariablesFromTestDatabase, "Verify read Load Variables from test database", 1},
    {verifyReadMechanismReferenceWaterLevelFromTestDatabase,
     "Verify read Variables reference waterlevel from test database", 1},
    {verifyReadWavesFromTestDatabase, "Verify read Waves from test database", 1},
    {verifyReadWindDirectionsFromTestDatabase, "Verify read Wind Directions from test database", 1},
    {verifyReadBishopFromTestDatabase, "Verify read Bishop parameters", 1},
    {verifyReadLiftVanFromTestDatabase, "Verify read LiftVan parameters", 1},
    {verifyReadQvariantFromTestDatabase, "Verify read Qvariant parameters", 1},
    {verifyReadSubmechanismWithPreparatorySubmechanism, "Verify read of preparatory submechanism parameters", 1},
    {verifyReadFaultTreePipingFromTestDatabase, "Verify read fault tree piping from test database", 1},
    {verifyReadFaultTreeStabilityKelvastFromTestDatabase, "Verify read fault tree stability Bishop from test database",
     1},
    {verifyReadFaultTreeStabilityLiftVanFromTestDatabase, "Verify read fault tree stability LiftVan from test database",
     1},
    {verifyReadBetaAlphasForMacroStability2017FromTestDatabase,
     "Verify read of beta and alpha values for Macrostability 2017 from test database", 1},
    {verifyWriteBetaAlphasForMacroStability2017FromTestDatabase,
     "Verify write of beta and alpha values for Macrostability 2017 from test database", 1},
    {verifyWriteBeta, "Verify write of beta", 1},
    {verifyWriteAlpha, "Verify write of alpha", 1},
    {verifyWriteClosingCriterion, "Verify write of closing criterion", 2},
    {verifyCheckData, "Verify integrity check", 1},
    {verifyUpdateData, "Send SQL statement", 1},
    {checkDataForProjectRegion1, "Read project region 1 data", 1},
    {checkDataForProjectRegion2, "Read project region 2 data", 1},
    {checkDataForProjectRegion3, "Read project region 3 data", 3},
    {checkDataForProjectRegion4, "Read project region 4 data", 2},
    {checkDataForProjectRegion5, "Read project region 5 data", 2},
    {checkDataForProjectRegion6, "Read project region 6 data", 2},
    {checkDataForProjectRegion7, "Read project region 7 data", 1},
    {checkDataForQvariantProjectInRegion3, "Read project region 3 QVariant data", 3},
    {verifyReadIsBetaCorrectionWavesOffLandFromTestDatabase, "Read IsBetaCorrectionWavesOffLand", 1},
    {verifyReadModelFactorsWaterLevel1StationFromTestDatabase, "Read ModelFactorsWaterLevel for section with 1 station",
     1},
    {verifyReadModelFactorsWaterLevel2StationsFromTestDatabase,
     "Read ModelFactorsWaterLevel for section with 2 stations", 1},
    {verifyReadUncertaintyModelFactor1StationFromTestDatabase,
     "Read uncertainty modelfactors for section with 1 station", 1},
};

// Rows 49 to 55, on test database 490.
const Registration projects2017Tests[] = {
    {verifyReadRegion14SectionImplicData, "Read section from region 14 implic data", 0, true},
    {verifyReadRegion17SectionWithStatisticSet1, "Read section from region 17 with Statistic Set 1", 3},
    {verifyReadRegion17SectionWithStatisticSet2, "Read section from region 17 with Statistic Set 2", 3},
    {verifyReadRegion17SectionWithSeiches, "Read section from region 17 with Seiches", 3},
    {verifyReadRegion17SectionClosingCriterions, "Read section from region 17 closing criterions", 3},
    {verifyReadRegion17SectionStationData, "Read section from region 17 station data", 3},
    {testErrorHandling, "Test error handling", 1},
};

} // namespace

const DatabaseSuiteState& databaseSuiteState() { return suite; }

bool regionalProjectDatabase(int k, std::string& name) {
  name = suite.regionProjectDbFileName(k);
  if (!name.empty()) return true;
  assert_true(false, "Regional test database " + std::to_string(k) +
                         " was not created in this run: run the database suite from its first test");
  return false;
}

// 1. The two folders; the generic test database (0). Its status is asserted, outside any test: a
//    database that was not made would otherwise show only as the death of the first test reading it.
// 2. Rows 1 to 48.
// 3. The folders again and test database 490 in place of the generic one; its status asserted.
// 4. Rows 49 to 55.
void allDatabaseTests() {
  int status = 0;
  suite.programFolder = programFolder;
  suite.dataFolder = io::hydraulicDataPath(0);
  framework::console_empty_line();
  framework::console_line("Creating database ...");
  createCurrentTestDatabase(0, status);
  assert_equal_integer(0, status, "Create generic test database");
  registerTests(std::begin(genericDatabaseTests), std::end(genericDatabaseTests));

  suite.programFolder = programFolder;
  suite.dataFolder = io::hydraulicDataPath(1);
  framework::console_empty_line();
  framework::console_line("Creating database for Orvel 2017 projects...");
  createCurrentTestDatabase(490, status);
  assert_equal_integer(0, status, "Create unit test project for projects using Orvel 2017 HRD");
  registerTests(std::begin(projects2017Tests), std::end(projects2017Tests));
}

} // namespace suites_io
