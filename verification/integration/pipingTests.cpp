/*
 * Creates the databases of the piping project, then registers one test for each row of a constant
 * table through the registration shared by the mechanism suites.
 */
#include "verification/integration/pipingTests.h"

#include "verification/framework/assertions.h"
#include "verification/integration/mechanismProjectTests.h"

namespace suites_integration {

namespace {

constexpr MechanismProject piping{211, "211", 103, 1e-6, "Incorrect beta"};

// Stays at namespace scope because the table is a template argument of registerMechanismTests,
// which needs an object with static storage; a local array would not compile.
constexpr MechanismTest pipingTestTable[] = {
    {"Test of mechanism uplift 2017", 1, 20, 3.12051990767433},  // testUplift2017
    {"Test of mechanism piping Sellmeijer original", 1, 21, 4.09346804837968},  // testPipingSellmeijer
    {"Test of mechanism piping Sellmeijer 2017", 1, 23, 3.89323212624019},  // testPipingSellmeijer2017
    {"Test of mechanism heave 2017", 1, 25, 3.54677937371288},  // testHeave2017
    {"Test of mechanism uplift 2017 and piping Sellmeijer original", 1, 22, 4.58641960750741},  // testUplift2017AndPipingSellmeijer
    {"Test of mechanism uplift 2017, heave and piping Sellmeijer 2017", 1, 24, 4.63979898729704},  // testUpliftHeavePipingSellmeijer2017
};

} // namespace

void allPipingTests() {
  // A result of 0 counts as created.
  framework::assert_true(createMechanismProject(piping) == 0, "Creating project database");
  registerMechanismTests<piping, pipingTestTable>();
}

} // namespace suites_integration
