#pragma once

namespace suites_core {

// Suite of suites: the wave-growth, wave-reduction, breakwater and roller-model suites, in that
// order. The main program first hands it the physics test-data folder (setPhysicsTestDataDir).
void allPhysicsTests();

} // namespace suites_core
