// A failed allocation of a work array of the driver is the fatal error with its element count,
// and the routine returns without a result. This test program replaces operator new
// (allocationHook.h) so that a test can make one allocation of the calling thread fail.

#include <gtest/gtest.h>

#include "calculation/closingScenarios.h"
#include "calculation/tests/schemeTestSupport.h"
#include "io/tests/inputDataBuilder.h"
#include "platform/tests/allocationHook.h"

namespace calculation {
namespace {

using testing::expectingFatalError;

// Runs `call` in the expected-fatal-error mode with the k-th allocation it makes failing.
template <class Call>
testing::FatalOutcome withAllocationFailing(long k, Call call) {
  return expectingFatalError([&] {
    allocationHook::allocationToFail = k;
    call();
    allocationHook::allocationToFail = 0;
  });
}

TEST(AllocationFailure, OfAStoredWindDirectionResultKeepsTheEntry) {
  io::allData data;
  io::testing::setWindDirections(data, {0.0});
  io::testing::setStrengthVariables(data, {1, 2});
  io::testing::setLoadVariables(data, {1});
  data.closingScenarioResults = platform::Array<io::designPointResult>(1);
  data.closingScenarioResults(1).beta = 1.5;
  data.currentWindDirection = 1;
  data.designSettings.designMethod = 5;
  const platform::Array<double> alphas{0.6, 0.8, 0.0};
  for (long k : {1L, 2L}) {
    const auto fatal = withAllocationFailing(k, [&] { storeWindDirectionResult(data, 2.5, alphas, alphas); });
    EXPECT_EQ(fatal.message, "Fatal error: Allocation of an array failed - size: 3") << k;
    EXPECT_EQ(data.closingScenarioResults(1).beta, 1.5) << k;
    EXPECT_TRUE(data.closingScenarioResults(1).alphas.empty()) << k;
  }
}

} // namespace
} // namespace calculation
