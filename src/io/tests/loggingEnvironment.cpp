// Runs the input-data unit tests in a working folder with the logging library at hand, with
// fatal errors that return when a test expects them.
#include "io/tests/ioTestSupport.h"

namespace {
const ::testing::Environment* const loggingEnvironment =
    ::testing::AddGlobalTestEnvironment(new probabilistic::testing::LoggingEnvironment);
}
