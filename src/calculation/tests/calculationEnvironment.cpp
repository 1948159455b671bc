// Runs the driver's unit tests in a working folder with the logging library and the native
// input/output library at hand, the latter tracing the design points it is handed, with fatal
// errors that return when a test expects them.
#include "calculation/tests/schemeTestSupport.h"

namespace {
const ::testing::Environment* const calculationEnvironment =
    ::testing::AddGlobalTestEnvironment(new calculation::testing::TracingEnvironment);
}
