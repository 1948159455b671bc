#pragma once

namespace suites_failuremechanisms {

// Suite entry: the interpolation in the hydraulic result tables and the neighbouring wind
// directions, then the foreland suite.
void allHydraulicLoadsTests();

} // namespace suites_failuremechanisms
