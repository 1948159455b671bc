// Registers the working-folder environment (a fresh folder with the logging library at hand, and
// fatal errors that may return) before GoogleTest's own main runs the failure-mechanism tests.
#include "probabilistic/tests/probabilisticTestSupport.h"

namespace {
const ::testing::Environment* const loggingEnvironment =
    ::testing::AddGlobalTestEnvironment(new probabilistic::testing::LoggingEnvironment);
}
