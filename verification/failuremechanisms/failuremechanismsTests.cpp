/*
 * Hands the Q-variant load suite to the framework as a whole suite, not test by test.
 */
#include "verification/failuremechanisms/failuremechanismsTests.h"

#include "verification/failuremechanisms/QvariantTests.h"
#include "verification/framework/testRun.h"

namespace suites_failuremechanisms {

void allFailureMechanismTests() { framework::run_tests(allQvariantTests); }

} // namespace suites_failuremechanisms
