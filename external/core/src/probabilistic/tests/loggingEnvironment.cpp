// Registers the working-folder environment of the probabilistic unit tests (see
// probabilisticTestSupport.h) before GoogleTest's own main runs them.
#include <unistd.h>

#include "probabilisticTestSupport.h"

namespace {
const ::testing::Environment* const loggingEnvironment =
    ::testing::AddGlobalTestEnvironment(new probabilistic::testing::LoggingEnvironment);
}
