// Runs the driver's unit tests in a working folder with the logging library, the native
// input/output library and the project's plug-ins at hand, with fatal errors that return when a
// test expects them.
#include "calculation/tests/calculationTestSupport.h"

namespace {
const ::testing::Environment* const calculationEnvironment =
    ::testing::AddGlobalTestEnvironment(new calculation::testing::CalculationEnvironment);
}
