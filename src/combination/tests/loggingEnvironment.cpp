// Runs the combination unit tests in a working folder with the logging library and the native
// input/output library at hand, with fatal errors that return when a test expects them.
#include "io/tests/ioTestSupport.h"

namespace {
const ::testing::Environment* const loggingEnvironment =
    ::testing::AddGlobalTestEnvironment(new io::testing::IoEnvironment);
}
