// Allocations of the driver. Every allocation of this test program is counted per thread, and a
// test can make one allocation of its thread fail (allocationHook.h).
//   - The limit-state wrappers run in every evaluation of a probabilistic method, from several
//     threads at once: once a thread has served one evaluation, further evaluations allocate
//     nothing; the evaluations are made between two readings of the count. The Q-variant's
//     evaluations with the tables prepared at set-up allocate nothing and give the numbers of
//     evaluations that build the tables for themselves, to the last bit.
//   - A failed allocation of a work array is the fatal error "Allocation of an array failed -
//     size: " (for the matrices of scheme "NTI" "Allocation of a two dimensional matrix failed -
//     size: ") with its element count, and the routine returns without a result.
//   - In the preparatory computation a failed allocation of the stochasts or the x-vectors ends
//     its water level without a result, and the next water level is computed.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/calculationSchemes.h"
#include "calculation/closingScenarios.h"
#include "calculation/hydraulicLimitStates.h"
#include "calculation/limitStateContext.h"
#include "calculation/pluginLimitState.h"
#include "calculation/preparatoryComputation.h"
#include "calculation/qvariantLimitStates.h"
#include "calculation/qvariantWaveConditions.h"
#include "calculation/schemeFBC.h"
#include "calculation/schemeNTI.h"
#include "calculation/tests/calculationTestSupport.h"
#include "calculation/tests/qvariantTestSupport.h"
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

using testing::evaluate;
using testing::Evaluation;
using testing::QvariantCalculation;

// The tables prepared at set-up and the tables each evaluation builds for itself give the same
// numbers to the last bit: z, the code and message, and every x-value handed back. Without the
// prepared tables an evaluation allocates; with them it does not.
TEST_F(QvariantLimitStates, CachedMatrixGivesIdenticalEvaluations) {
  struct Variant {
    const char* what;
    std::function<void(QvariantCalculation&)> change;
  };
  const std::vector<Variant> variants = {
      {"one location", [](QvariantCalculation&) {}},
      {"two locations, the second with higher waves",
       [](QvariantCalculation& q) {
         q.setTables({1, 2, 4, 7}, {11, 12});
         q.setTableAt(2, 2, QvariantCalculation::table(2, [](double d, double u) { return 0.3 + 0.002 * d + 0.04 * u; }));
         q.data().section.relativePosition = 30.0;
       }},
      {"significant wave period, reduced waves",
       [](QvariantCalculation& q) {
         q.setTables({1, 2, 3, 7}, {11});
         q.data().windWaves(1).waveReductionFactor = 0.8;
       }},
      {"model uncertainties", [](QvariantCalculation& q) {
         q.setVariables(QvariantCalculation::nStrength, true);
         hydraulics::testing::shapeModelFactors(q.data().allHydraulicData);
         (*q.data().allHydraulicData.uncertaintyModelFactor)(1, 1, 4) = {1, 1, 1.1, 0.1};
       }},
      {"a table of another size: the error", [](QvariantCalculation& q) {
         q.setTableAt(3, 1, hydraulics::testing::makeTable(4, {{QvariantCalculation::dischargeAxis, {0.0, 300.0}}},
                                                           [](const hydraulics::testing::tableIndices&) { return 3.0; }));
       }},
  };
  // Inside the tables, below and above them in hQ and in u.
  const std::vector<std::array<double, 3>> points = {
      {2.0, 150.0, 5.0}, {2.37, 42.0, 13.0}, {0.4, 150.0, 5.0}, {5.5, 150.0, 25.0}, {3.0, 250.0, -2.0}};
  for (const Variant& v : variants) {
    for (const probabilistic::ZFunction f : {zFuncQvariant, zFuncQvariantWaveParameters}) {
      SCOPED_TRACE(std::string(v.what) + (f == zFuncQvariant ? ", Q-variant" : ", wave parameters"));
      QvariantCalculation q(f == zFuncQvariant ? 5 : 4);
      v.change(q);
      resolveZEvaluationLog("NoSuchLibrary.dll");  // the trace of the log would allocate
      ASSERT_TRUE(q.setUp(f));
      for (const auto& [hQ, d, u] : points) {
        std::vector<double> cached = q.point(hQ, d, u);
        std::vector<double> uncached = cached;
        evaluate(f, cached);  // the thread's first evaluation
        cached = q.point(hQ, d, u);
        const long before = allocationHook::threadAllocations;
        const Evaluation a = evaluate(f, cached);
        const long cachedAllocations = allocationHook::threadAllocations - before;
        clearQvariantWaveConditions();
        const long middle = allocationHook::threadAllocations;
        const Evaluation b = evaluate(f, uncached);
        const long uncachedAllocations = allocationHook::threadAllocations - middle;
        prepareQvariantWaveConditions(q.data(), q.data().submechanisms(1).wavePeriodSequence);

        EXPECT_EQ(std::bit_cast<std::uint64_t>(a.z), std::bit_cast<std::uint64_t>(b.z)) << a.z << " " << b.z;
        EXPECT_EQ(a.errorCode, b.errorCode);
        EXPECT_EQ(a.message, b.message);
        for (std::size_t i = 0; i < cached.size(); ++i) {
          EXPECT_EQ(std::bit_cast<std::uint64_t>(cached[i]), std::bit_cast<std::uint64_t>(uncached[i])) << i + 1;
        }
        if (a.errorCode == 0) {
          EXPECT_EQ(cachedAllocations, 0);
        }
        EXPECT_GT(uncachedAllocations, 0);
        if (std::string(v.what).find("error") != std::string::npos) {
          EXPECT_EQ(a.errorCode, -1);
          EXPECT_EQ(a.message, "constructWaveParMatrix: Size of data values differs. Expecting 12. Found: 2");
          EXPECT_TRUE(std::isnan(a.z));
        } else {
          EXPECT_EQ(a.errorCode, 0);
        }
      }
      clearLimitStateContext();
    }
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

TEST(AllocationFailure, OfThePreparatoryStochastsOrXVectorsEndsItsWaterLevel) {
  // The allocations of the first water level in turn, up to the x-vectors (the probabilistic
  // computation comes after them); the earlier ones belong to the log and the routine stack.
  const std::string project = testing::preparatoryProjectDatabase("preparatoryAllocation");
  const std::string stochasts = "Fatal error: Allocation of an array failed - size: 5";
  const std::string xVectors = "Fatal error: Allocation of x vector in Prep. failed - size: 10";
  int stochastFailures = 0;
  int xVectorFailures = 0;
  for (long k = 1; k <= 200 && xVectorFailures < 2; ++k) {
    SCOPED_TRACE(k);
    testing::PreparatoryCalculation calculation(999, {3.0, 4.0});
    calculation.data.projectDbFileName = project;
    calculation.load();
    testing::FatalOutcome fatal;
    try {
      fatal = withAllocationFailing(k, [&] { calculatePreparatory(calculation.data, 1, 102, 0, 1); });
    } catch (const std::bad_alloc&) {
      allocationHook::allocationToFail = 0;
      continue;  // an allocation of the log or the routine stack, not of the computation
    }
    if (fatal.message != stochasts && fatal.message != xVectors) continue;
    (fatal.message == stochasts ? stochastFailures : xVectorFailures) += 1;
    const io::allData& data = calculation.data;
    EXPECT_TRUE(std::isnan(data.kelvastParameters(1).beta));
    EXPECT_EQ(data.kelvastParameters(1).waterLevel, 3.0);
    EXPECT_NEAR(data.kelvastParameters(2).beta, 2.6 / std::sqrt(2.35), 1e-9) << "the next level is computed";
  }
  EXPECT_GE(stochastFailures, 1);
  EXPECT_EQ(xVectorFailures, 2) << "the x-vector and the previous x-values";
}

TEST(HotPaths, QvariantWaterLevelEvaluationsDoNotAllocate) {
  QvariantCalculation q(3);
  resolveZEvaluationLog("NoSuchLibrary.dll");
  ASSERT_TRUE(q.setUp(zFuncQvariantWaterLevel));
  std::vector<double> x = q.point();
  evaluate(zFuncQvariantWaterLevel, x);
  const long before = allocationHook::threadAllocations;
  for (int i = 0; i < 10; ++i) evaluate(zFuncQvariantWaterLevel, x);
  EXPECT_EQ(allocationHook::threadAllocations - before, 0);
  clearLimitStateContext();
}

} // namespace
} // namespace calculation
