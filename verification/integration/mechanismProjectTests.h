#pragma once
// The mechanism suite: whole calculations per failure mechanism on numbered test projects.
//
// allMechanismProjectTests sets the shared program folder ("..\..\bin\") and data folder (the
// general reference hydraulic databases) and calls the seven registration routines of the
// mechanisms directly, so that all their tests form its one suite run. Each registration routine
// has the test-utilities library create the databases of its test project and then registers its
// tests, which the runner runs at once: a test always finds the databases created just before it.
// A test calculates one section of the project through the calculation in place (runProject.h,
// designTableRunRoutines; the real performCalculation in the program) and compares the beta it
// hands back with a fixed expected value, the expected value first, within a relative margin.
//
// The expected betas hold for the reference test projects and mechanism plug-ins they were made
// with. Here the projects hold no calculation input, so the calculation stops with a fatal error,
// which ends the program; the runner records the test as crashed and resumes after it.

#include "verification/framework/testRun.h"

#include <cstddef>
#include <iterator>
#include <utility>

namespace suites_integration {

// Suite entry.
void allMechanismProjectTests();

// The test project of one registration routine: the number of its test database (also its project
// id), its mechanism, and the relative margin and message of its beta comparisons.
struct MechanismProject {
  int testDatabase;
  const char* projectId;
  int mechanismId;
  double margin;
  const char* message;
};

// One test of a registration routine: one section of its project calculated and its beta compared.
struct MechanismTest {
  const char* description;
  int level;
  int sectionId;
  double expectedBeta;
};

// Creates test database `number`, variant `sub`, in the shared folders (sharedTestFolders.h) through
// the creation routine in place (runProject.h, designTableRunRoutines), and keeps the names of its
// three databases as the shared names. `status` is the library's: 0 when they were created.
void createSharedTestDatabase(int number, int sub, int& status);

// Creates the databases of `project` (sub number 0) into the shared names (sharedTestFolders.h)
// and returns the library's status: 0 when they were created.
int createMechanismProject(const MechanismProject& project);

// One calculation and its comparison: the settings of section `sectionId` of the project
// (fillTestProjectSettings), the whole calculation with a new log, and
// assert_comparable_double(expectedBeta, computed beta, margin, project.message). A calculation
// that hands back no beta fails the comparison (its beta stays not-a-number).
void calculateAndCompareBeta(const MechanismProject& project, int sectionId, double expectedBeta, double margin);

// The test routine of row `row` of `tests`: each row is a routine of its own, as the runner needs.
template <const MechanismProject& project, const auto& tests, std::size_t row>
void mechanismTest() {
  calculateAndCompareBeta(project, tests[row].sectionId, tests[row].expectedBeta, project.margin);
}

// Registers the rows of `tests` in their order, each with its description and level.
template <const MechanismProject& project, const auto& tests>
void registerMechanismTests() {
  [&]<std::size_t... row>(std::index_sequence<row...>) {
    (framework::run_test(mechanismTest<project, tests, row>, tests[row].description, tests[row].level), ...);
  }(std::make_index_sequence<std::size(tests)>{});
}

} // namespace suites_integration
