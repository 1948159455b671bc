// The test plug-in, loaded by its name and called through the addresses the loader gives, as the
// kernel calls it: its limit states, its layouts and its counters, also from many threads.
#include "native/testmechanism/testMechanismLibrary.h"

#include "platform/dynamicLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Loads the test plug-in by file name before each test and drives it through looked-up function
// addresses, so the exported names and signatures are exercised as well as the arithmetic. The
// counters live inside the library, so setup ends by resetting them; the totals a test checks then
// come from its own calls. The tests cover a hand-calculated linear limit state, the failure and
// layout statuses, and exact results under concurrent calls.
class TestMechanismLibrary : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    library_ = platform::loadLibraryFrom(TRIALDECK_BIN_DIR, "testMechanism.dll", &error);
    ASSERT_NE(library_, nullptr) << error;
    reset_ = find<decltype(&TestMechanism_Reset)>("TestMechanism_Reset");
    counters_ = find<decltype(&TestMechanism_Counters)>("TestMechanism_Counters");
    ASSERT_TRUE(reset_ && counters_);
    reset_();
  }
  // F must match the exported function's real signature, as a lookup by name cannot check it.
  // Tests assert the pointers they reuse before the first call.
  template <class F>
  F find(const char* name) {
    return platform::findFunction<F>(library_, name);
  }
  testMechanismCounters counters() {
    testMechanismCounters c{};
    counters_(&c);
    return c;
  }
  platform::LibraryHandle library_ = nullptr;
  decltype(&TestMechanism_Reset) reset_ = nullptr;
  decltype(&TestMechanism_Counters) counters_ = nullptr;
};

// The load record a submechanism z-call receives.
qm_SubmechanismLoad loadRecord(double level, double waveHeight) {
  qm_SubmechanismLoad load{};
  load.head.waterLevel = level;
  load.head.waveHeight = waveHeight;
  load.head.model = 7;
  // Z-calls receive only the address of `head`, yet TestMechanism_LastLoad is expected to report
  // this size, so pass the header of a complete record, not a standalone one.
  load.blockSize = QM_DATA_BLOCK_SIZE;
  return load;
}

TEST_F(TestMechanismLibrary, LinearLimitStateIsConfiguredByTheXVector) {
  auto initializeReal = find<qm_Initialize_t*>("InitializeReal");
  auto linear = find<qm_ZFunction_t*>("LinearZ");
  ASSERT_TRUE(initializeReal && linear);
  double b = 0.5;
  // One double, announced both by address and by value as the initialise signature requires.
  const int32_t size = 8;
  ASSERT_EQ(initializeReal(&b, &size, size), 0);

  // Positions are 1-based in the contract, hence the "- 1" in each index. X2, X3, a2 and a3 stay 0
  // and add nothing.
  std::vector<double> x(57, 0.0);
  x[41 - 1] = 2.0;   // X1
  x[44 - 1] = 3.0;   // X4
  x[50 - 1] = 1.0;   // a0
  x[51 - 1] = 4.0;   // a1
  x[54 - 1] = -1.0;  // a4
  x[55 - 1] = 10.0;  // aB
  x[56 - 1] = -2.0;  // aH
  x[57 - 1] = 0.25;  // aS
  const qm_SubmechanismLoad load = loadRecord(1.5, 4.0);
  // Shortening n drops terms from the end: 56 loses aS (9 - 1 = 8), 54 also loses aB and aH (1 + 8
  // - 3 = 6), 50 leaves only a0, and 10 leaves nothing. These values are exact in binary, so plain
  // equality works.
  struct Case {
    int32_t n;
    double z;  // by hand
  };
  // All 57: 1 + 4*2 - 1*3 + 10*0.5 - 2*1.5 + 0.25*4 = 9; positions beyond n count 0.
  for (const Case c : {Case{57, 9.0}, Case{56, 8.0}, Case{54, 6.0}, Case{50, 1.0}, Case{10, 0.0}}) {
    double z = -99.0;
    qm_Result result{};
    EXPECT_EQ(linear(&z, x.data(), &c.n, &load.head, &result), 0);
    EXPECT_EQ(z, c.z) << c.n;
    EXPECT_EQ(result.value1, c.z);
    EXPECT_EQ(result.value2, 0.5);
  }
  // The last case of the loop ran with n = 10, so that is the count expected back.
  qm_LoadHeader last{};
  int32_t blockSize = 0, n = 0;
  find<decltype(&TestMechanism_LastLoad)>("TestMechanism_LastLoad")(&last, &blockSize, &n);
  EXPECT_EQ(last.model, 7);
  EXPECT_EQ(blockSize, QM_DATA_BLOCK_SIZE);
  EXPECT_EQ(n, 10);
}

TEST_F(TestMechanismLibrary, FailingAndNanVariantsAndLayoutChecks) {
  const qm_SubmechanismLoad load = loadRecord(0.0, 0.0);
  const double x[1] = {0.0};
  const int32_t n = 1;
  // A recognisable start value shows that FailingZ leaves z alone.
  double z = 5.0;
  qm_Result result{};
  EXPECT_EQ(find<qm_ZFunction_t*>("FailingZ")(&z, x, &n, &load.head, &result), 1);
  EXPECT_EQ(z, 5.0);
  // The text is 33 characters long and followed by blank padding, not a terminator, so the length
  // is given explicitly.
  EXPECT_EQ(std::string(result.message, 33), "test mechanism: requested failure");
  EXPECT_EQ(result.message[33], ' ');
  EXPECT_EQ(find<qm_ZFunction_t*>("NanZ")(&z, x, &n, &load.head, &result), 0);
  EXPECT_TRUE(std::isnan(z));

  // Layouts whose counts do not fit in the announced size are refused with status 2.
  std::vector<unsigned char> block(QM_DATA_BLOCK_SIZE, 0);
  const int32_t count = 2;
  std::memcpy(block.data(), &count, sizeof count);
  struct Case {
    const char* name;
    int32_t size;
    qm_status status;
  };
  // With a count of 2, the smallest fitting sizes are 4 + 2*16 = 36, 4 + 8 + 2*24 = 60 and, as the
  // zeroed block gives m = 0, 4 + 2*(8 + 8 + 4) = 44. One byte less must be refused.
  for (const Case c : {Case{"InitializeProfile", 36, 0}, Case{"InitializeProfile", 35, 2},
                       Case{"InitializeOvertopping", 60, 0}, Case{"InitializeOvertopping", 59, 2},
                       Case{"InitializeStability", 44, 0}, Case{"InitializeStability", 43, 2},
                       Case{"InitializeFailing", QM_DATA_BLOCK_SIZE, 1}}) {
    EXPECT_EQ(find<qm_Initialize_t*>(c.name)(block.data(), &c.size, c.size), c.status) << c.name << " " << c.size;
  }
  // Refused and failing calls count too: one per case above.
  EXPECT_EQ(counters().initializeCalls, 7);
  EXPECT_EQ(find<qm_Finalize_t*>("Finalize")(), 0);
  EXPECT_EQ(find<qm_Finalize_t*>("FinalizeFailing")(), 1);
  EXPECT_EQ(counters().finalizeCalls, 2);
}

// Eight threads each make 100 000 calls at once through the loaded library: every result is
// exact and the counters add up.
TEST_F(TestMechanismLibrary, ConcurrentCallsGiveExactResultsAndConsistentCounters) {
  auto linear = find<qm_ZFunction_t*>("LinearZ");
  ASSERT_NE(linear, nullptr);
  constexpr int threads = 8;
  constexpr int callsPerThread = 100000;
  // One slot per thread, so no two threads write the same element and no lock is needed.
  std::vector<long> wrong(threads, 0);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    // `t` is captured by value because the loop goes on changing it while the threads run.
    pool.emplace_back([&, t] {
      std::vector<double> x(57, 0.0);
      x[50 - 1] = t;      // a0
      x[51 - 1] = 1.0;    // a1
      const qm_SubmechanismLoad load = loadRecord(0.0, 0.0);
      const int32_t n = 57;
      for (int i = 0; i < callsPerThread; ++i) {
        x[41 - 1] = i;  // X1: z = t + i, exact in doubles
        double z = 0.0;
        qm_Result result{};
        if (linear(&z, x.data(), &n, &load.head, &result) != 0 || z != t + static_cast<double>(i)) ++wrong[t];
      }
    });
  }
  // Joining first makes every slot and counter final before it is read.
  for (std::thread& thread : pool) thread.join();
  for (int t = 0; t < threads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  const testMechanismCounters c = counters();
  EXPECT_EQ(c.zCalls, static_cast<int64_t>(threads) * callsPerThread);
  // How far the calls overlap depends on scheduling, so only the bounds can be checked.
  EXPECT_GE(c.maxConcurrentZ, 1);
  EXPECT_LE(c.maxConcurrentZ, threads);
}

} // namespace
