// Allocations of the driver. Every allocation of this test program is counted per thread, and a
// test can make one allocation of its thread fail (allocationHook.h).
//   - The limit-state wrappers run in every evaluation of a probabilistic method, from several
//     threads at once: once a thread has served one evaluation, further evaluations allocate
//     nothing; the evaluations are made between two readings of the count.
//   - A failed allocation of a work array is the fatal error "Allocation of an array failed -
//     size: " (for the matrices of scheme "NTI" "Allocation of a two dimensional matrix failed -
//     size: ") with its element count, and the routine returns without a result.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/calculationSchemes.h"
#include "calculation/closingScenarios.h"
#include "calculation/hydraulicLimitStates.h"
#include "calculation/limitStateContext.h"
#include "calculation/pluginLimitState.h"
#include "calculation/schemeFBC.h"
#include "calculation/schemeNTI.h"
#include "calculation/tests/calculationTestSupport.h"
#include "calculation/tests/schemeTestSupport.h"
#include "platform/tests/allocationHook.h"

namespace calculation {
namespace {

using allocationHook::threadAllocations;

TEST(HotPaths, LimitStateWrappersDoNotAllocatePerEvaluation) {
  struct Case {
    const char* what;
    probabilistic::ZFunction f;
    int id;
    int typeLoad;
  };
  for (const Case& t : {Case{"plug-in, load type 0", zFuncPlugin, 101, 0},
                        Case{"plug-in, waves", zFuncPlugin, 101, 4},
                        Case{"water level", zFuncWaterLevel, 1, 1},
                        Case{"wave conditions", zFuncWaveConditions, 14, 0}}) {
    SCOPED_TRACE(t.what);
    testing::LimitStateCalculation c({t.id});
    if (t.f == zFuncPlugin) c.plugin(1, "LinearZ");
    c.data.submechanisms(1).hydraulicLoadType = t.typeLoad;
    c.data.submechanisms(1).wavePeriodSequence = 4356;
    c.data.mechanismModel = 14;
    ASSERT_TRUE(setLimitStateContext(c.data, 1));
    std::vector<double> x(testing::LimitStateCalculation::nStrength + 1, 0.0);
    const probabilistic::RealVector view(x.data(), static_cast<std::ptrdiff_t>(x.size()));
    double z = 0.0;
    int errorCode = 0;
    std::string message;
    t.f(view, z, probabilistic::loggingOrdinary, errorCode, message);  // the thread's first evaluation
    const long before = threadAllocations;
    for (int i = 0; i < 100; ++i) t.f(view, z, probabilistic::loggingOrdinary, errorCode, message);
    EXPECT_EQ(threadAllocations - before, 0);
    EXPECT_EQ(errorCode, 0);
    clearLimitStateContext();
  }
}

// Runs `call` in the expected-fatal-error mode with the k-th allocation it makes failing.
template <class Call>
testing::FatalOutcome withAllocationFailing(long k, Call call) {
  return testing::expectingFatalError([&] {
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
  for (long k : {1L, 2L}) {  // the alphas, then the durations
    const auto fatal = withAllocationFailing(k, [&] { storeWindDirectionResult(data, 2.5, alphas, alphas); });
    EXPECT_EQ(fatal.message, "Fatal error: Allocation of an array failed - size: 3") << k;
    EXPECT_EQ(data.closingScenarioResults(1).beta, 1.5) << k;
    EXPECT_TRUE(data.closingScenarioResults(1).alphas.empty()) << k;
  }
}

// Each work array of a scheme in turn: 2 closing situations, 2 wind directions, 59 variables (and
// one time step of "NTI", whose time scales are read before, without allocating).
TEST(AllocationFailure, OfASchemesWorkArraysLeavesNoResult) {
  struct Case {
    const char* scheme;
    void (*run)(io::allData&);
    std::vector<int> sizes;     // in the order the scheme allocates
    std::vector<int> matrices;  // the positions in that order reported as a matrix's
  };
  const std::vector<Case> cases{
      {"FBC", calculateMechanismFBC, {236, 2, 118, 59, 2, 118, 2, 118, 2, 2, 118, 59, 59}, {}},
      // "APT" reports its betas before the wind directions' probability with the count of a vector
      // of variables.
      {"APT", calculateMechanismAPT, {236, 2, 118, 59, 59, 59, 2, 118, 59, 59}, {}},
      {"NTI", calculateMechanismNTI, {236, 2, 118, 59, 59, 2, 2, 118, 1, 59, 59, 59, 59}, {3, 8, 10}},
  };
  for (const Case& c : cases) {
    for (std::size_t k = 1; k <= c.sizes.size(); ++k) {
      SCOPED_TRACE(std::string(c.scheme) + ", allocation " + std::to_string(k));
      testing::SchemeCalculation calculation;
      testing::LoggedDesignPoints log;
      const auto fatal = withAllocationFailing(static_cast<long>(k), [&] { c.run(calculation.data); });
      const bool matrix = std::find(c.matrices.begin(), c.matrices.end(), static_cast<int>(k)) != c.matrices.end();
      EXPECT_EQ(fatal.message, std::string("Fatal error: Allocation of ") +
                                   (matrix ? "a two dimensional matrix" : "an array") +
                                   " failed - size: " + std::to_string(c.sizes[k - 1]));
      EXPECT_TRUE(std::isnan(calculation.data.beta));
      EXPECT_TRUE(log.points().empty());
    }
  }
}

} // namespace
} // namespace calculation
