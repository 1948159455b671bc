/*
 * Registers the overtopping tests of one project, first creating its databases and then passing a
 * constant table of sections and expected betas to the shared registration template.
 */
#include "verification/integration/structuresOvertopping2017Tests.h"

#include "verification/framework/assertions.h"
#include "verification/integration/mechanismProjectTests.h"

namespace suites_integration {

namespace {

constexpr MechanismProject structuresOvertopping{213, "213", 110, 0.001, "Computed and expected beta do not agree"};

// The last row expects practically the beta of Z11 alone, 4.1097, although Z12 by itself has
// -1.96, a failure probability of about 0.975. The combination is therefore not "any one of them
// fails", which could never give a beta above the lowest of the three.
constexpr MechanismTest structuresOvertoppingTestTable[] = {
    {"Test of mechanism Structures Overtopping/Overflow 2017 Z11", 1, 41, 4.10965319299065},  // testStructuresOvertopping2017Z11
    {"Test of mechanism Structures Overtopping/Overflow 2017 Z12 (Erosion)", 1, 42, -1.95996278699167},  // testStructuresOvertopping2017Z12
    {"Test of mechanism Structures Overtopping/Overflow 2017 Z13 (Insufficient Storage Capacity)", 1, 43, 10.0009899917462},  // testStructuresOvertopping2017Z13
    {"Test of mechanism Structures Overtopping/Overflow 2017 Z11+Z12+Z13", 1, 44, 4.10965319299082},  // testStructuresOvertopping2017Z11Z12Z13
};

} // namespace

void allStructuresOvertopping2017Tests() {
  framework::assert_true(createMechanismProject(structuresOvertopping) == 0, "Creating project database");
  registerMechanismTests<structuresOvertopping, structuresOvertoppingTestTable>();
}

} // namespace suites_integration
