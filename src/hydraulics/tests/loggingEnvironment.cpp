// Runs the unit tests of the hydraulic loads in a working folder with the logging library at hand,
// with fatal errors that return when a test expects them.
#include "hydraulicsTestSupport.h"

namespace {
const ::testing::Environment* const loggingEnvironment =
    ::testing::AddGlobalTestEnvironment(new probabilistic::testing::LoggingEnvironment);
}
