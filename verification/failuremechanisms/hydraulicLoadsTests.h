#pragma once

namespace suites_failuremechanisms {

// Suite entry: runs the foreland suite.
void allHydraulicLoadsTests();

} // namespace suites_failuremechanisms
