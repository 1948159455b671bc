#pragma once

namespace suites_failuremechanisms {

// Suite entry: runs the Q-variant load suite.
void allFailureMechanismTests();

} // namespace suites_failuremechanisms
