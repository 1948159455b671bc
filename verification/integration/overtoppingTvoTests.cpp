#include "verification/integration/overtoppingTvoTests.h"

#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"
#include "verification/integration/mechanismProjectTests.h"

namespace suites_integration {

namespace {

// The margin of this project differs per section; see the passes.
constexpr MechanismProject overtoppingTvo{202, "202", 101, 0.0, "Incorrect beta"};

// One test calculates five sections, each pass with its own margin; a pass outside its margin is
// one failed assertion, and the later passes still run.
struct OvertoppingPass {
  int sectionId;
  double expectedBeta;
  double margin;
};
constexpr OvertoppingPass overtoppingPasses[] = {
    {1, 3.16719313511004, 1e-7},
    {2, 3.16834156438794, 1e-7},
    {101, 3.16616032904705, 0.0001},
    {108, 3.1697411845467, 0.001},
    {109, 3.48101591810725, 0.0001},
};

void testOvertoppingTvo() {
  for (const OvertoppingPass& pass : overtoppingPasses) {
    calculateAndCompareBeta(overtoppingTvo, pass.sectionId, pass.expectedBeta, pass.margin);
  }
}

} // namespace

void allOvertoppingTvoTests() {
  framework::assert_true(createMechanismProject(overtoppingTvo) == 0, "Creating project database");
  framework::run_test(testOvertoppingTvo, "Test of mechanism overtopping TVO", 1);
}

} // namespace suites_integration
