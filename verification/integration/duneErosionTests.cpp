#include "verification/integration/duneErosionTests.h"

#include "verification/framework/assertions.h"
#include "verification/integration/mechanismProjectTests.h"

namespace suites_integration {

namespace {

constexpr MechanismProject duneErosion{204, "204", 108, 0.001, "Incorrect beta"};

// The expected beta is a 4-byte constant, compared as the 8-byte real it widens to.
constexpr MechanismTest duneErosionTestTable[] = {
    {"Test of mechanism dune erosion", 1, 100, static_cast<double>(4.595698356628418f)},  // testDuneErosion
};

} // namespace

void allDuneErosionTests() {
  framework::assert_true(createMechanismProject(duneErosion) == 0, "Creating project database");
  registerMechanismTests<duneErosion, duneErosionTestTable>();
}

} // namespace suites_integration
