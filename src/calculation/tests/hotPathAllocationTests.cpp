// The limit-state wrappers run in every evaluation of a probabilistic method, from several threads
// at once: once a thread has served one evaluation, further evaluations allocate nothing. Every
// allocation of this test program is counted per thread, and the evaluations are made between two
// readings of the count.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/hydraulicLimitStates.h"
#include "calculation/limitStateContext.h"
#include "calculation/pluginLimitState.h"
#include "calculation/tests/calculationTestSupport.h"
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

} // namespace
} // namespace calculation
