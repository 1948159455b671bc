// The threads of the methods: crude Monte Carlo and importance sampling share the evaluations of a
// block over a team and must give the bits of one thread, a method kept on one thread evaluates
// nothing beyond its stop, and no method runs more threads than the processors the process may run
// on.

#include <sched.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/testFolder.h"
#include "platform/threadTeam.h"
#include "probabilistic/heldLoop.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/sampleBlocks.h"
#include "probabilistic/samplingSupport.h"
#include "probabilisticTestSupport.h"
#include "samplingTestSupport.h"

namespace probabilistic {
namespace {

using testing::expectingFatalError;

// What the limit states below saw: the threads that evaluated, the largest team an evaluation ran
// in (whether its threads ran at once or one after the other) and the number of evaluations.
struct Seen {
  std::mutex lock;
  std::set<std::thread::id> threads;
  int team = 0;
  long evaluations = 0;
  void reset() {
    std::lock_guard<std::mutex> guard(lock);
    threads.clear();
    team = 0;
    evaluations = 0;
  }
  void record() {
    std::lock_guard<std::mutex> guard(lock);
    threads.insert(std::this_thread::get_id());
    team = std::max(team, platform::teamThreads());
    ++evaluations;
  }
} seen;

// Waits about `microseconds` on the calling thread, as a costly limit state would.
void work(int microseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
  while (std::chrono::steady_clock::now() < until) {
  }
}

// z = 2 - (x1 + x2 + x3)/sqrt(3) + x1*x2/10, costing about 5 microseconds (enough that a block is
// shared out), pf about 0.02. A sample with x1 above 3.3 cannot be evaluated: error code 3 and a
// message that names the sample; z is then left as computed.
void zCostly(RealVector x, double& z, int, int& errorCode, std::string& message) {
  seen.record();
  work(5);
  errorCode = 0;
  z = 2.0 - (x(1) + x(2) + x(3)) / std::sqrt(3.0) + x(1) * x(2) / 10.0;
  if (x(1) > 3.3) {
    errorCode = 3;
    char text[64];
    std::snprintf(text, sizeof text, "no z at x1 = %.17g", x(1));
    message = text;
  }
}

struct Outcome {
  double beta = 0.0;
  platform::Array<double> alpha;
  platform::Array<double> x;
  bool converged = false;
  std::string fatalMessage;
  bool fatal = false;
  long evaluations = 0;
  int team = 0;
};

Outcome runSampling(int methodId, int maxThreads, int designPointOption) {
  ProbabilisticData data;
  testing::setUpStandardNormals(data, 4);
  setStochasticParameter(data, 4, 0, 0.25, 0.0, 0.0, 0.0);  // deterministic, passed through to x
  data.maxThreads = maxThreads;
  data.designPointOption = designPointOption;
  data.cmcMinSamples = data.isMinSamples = 300;
  data.cmcMaxSamples = data.isMaxSamples = 20000;
  data.cmcVarCoefFailure = data.isVarCoefFailure = 0.1;
  data.isMultiplicationFactor = 1.6;
  Outcome o;
  o.alpha.assign(4, 0.0);
  o.x.assign(4, 0.0);
  o.x(4) = 0.25;
  seen.reset();
  int flag = 0;
  const testing::FatalOutcome fatal = expectingFatalError([&] {
    calculateLimitStateFunction(data, zCostly, methodId, o.alpha, o.beta, o.x, flag, o.converged);
  });
  o.fatal = fatal.occurred;
  o.fatalMessage = fatal.message;
  o.evaluations = seen.evaluations;
  o.team = seen.team;
  deallocateProbabilisticData(data);
  return o;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct SamplingCase {
  int methodId;
  const char* name;
};

class SharedSamples : public ::testing::TestWithParam<SamplingCase> {};

// One to eight threads (at most the processors there are): the same beta, alphas, x and
// convergence, and the limit state's error reported for the same sample. The run converges inside
// a block, so that a team may evaluate samples beyond the stop, which must change nothing.
TEST_P(SharedSamples, GiveTheBitsOfOneThreadWhateverTheThreadCount) {
  // Every block shared out, however busy the machine running the test.
  testing::FixedTeams fixed;
  for (int designPointOption : {3, 4}) {
    SCOPED_TRACE(::testing::Message() << "design-point option " << designPointOption);
    const Outcome one = runSampling(GetParam().methodId, 1, designPointOption);
    ASSERT_TRUE(one.converged);
    ASSERT_TRUE(one.fatal);  // some sample could not be evaluated
    EXPECT_EQ(one.team, 1);
    for (int threads : {2, 3, 4, 8}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads");
      const Outcome many = runSampling(GetParam().methodId, threads, designPointOption);
      EXPECT_TRUE(sameBits(many.beta, one.beta)) << many.beta << " against " << one.beta;
      EXPECT_EQ(many.converged, one.converged);
      for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(sameBits(many.alpha(i), one.alpha(i))) << "alpha " << i;
        EXPECT_TRUE(sameBits(many.x(i), one.x(i))) << "x " << i;
      }
      EXPECT_EQ(many.fatalMessage, one.fatalMessage);
      EXPECT_EQ(many.team, std::min(threads, platform::processorCount())) << "the blocks were not given to a team";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, SharedSamples,
                         ::testing::Values(SamplingCase{methodCrudeMonteCarlo, "CrudeMonteCarlo"},
                                           SamplingCase{methodImportanceSampling, "ImportanceSampling"}),
                         [](const ::testing::TestParamInfo<SamplingCase>& info) { return info.param.name; });

// Crude Monte Carlo's and importance sampling's stop alike: at least `least` samples, at most
// `most`, and both sides' variation coefficients below `target`.
void stopBothSamplings(ProbabilisticData& data, int least, int most, double target) {
  data.cmcMinSamples = data.isMinSamples = least;
  data.cmcMaxSamples = data.isMaxSamples = most;
  data.cmcVarCoefFailure = data.cmcVarCoefNonFailure = target;
  data.isVarCoefFailure = data.isVarCoefNonFailure = target;
}

// The linear limit state of the sampling tests, recording its threads.
void zCheap(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  seen.record();
  testing::zLinear(x, z, loggingSwitch, errorCode, message);
}

// A method and, for FORM, the start method that finds its start point: the gradient alone (1), the
// ray search (4, 8) or the sphere search (5).
struct MethodRun {
  int methodId;
  int startMethod = 1;
};

// While a method's loops get one thread however many the method has (the team sizer's choice on a
// busy machine or a cheap limit state, fixed here), it evaluates each sample, direction or point
// of a start-point search just before it uses it: the same evaluations as with one thread, none
// beyond the stop.
TEST(OneThreadOfMany, EvaluatesNothingBeyondTheStop) {
  struct Run {
    double beta = 0.0;
    bool converged = false;
    long evaluations = 0;
  };
  const MethodRun methodRuns[] = {{methodDirectionalSampling}, {methodCrudeMonteCarlo}, {methodImportanceSampling},
                                  {methodFORM, 4}, {methodFORM, 8}, {methodFORM, 5}};
  for (const MethodRun& m : methodRuns) {
    const int methodId = m.methodId;
    SCOPED_TRACE(::testing::Message() << "method " << methodId << ", start method " << m.startMethod);
    auto run = [&](int maxThreads) {
      ProbabilisticData data;
      testing::setUpLinear(data);
      data.maxThreads = maxThreads;
      data.startMethod = m.startMethod;
      for (int i = 1; i <= 3; ++i) data.startVector(i) = 1.0;
      data.dsMinDirections = 20;
      data.dsMaxDirections = 1000;
      data.dsVarCoefFailure = data.dsVarCoefNonFailure = 0.2;
      stopBothSamplings(data, 100, 100000, 0.2);
      data.isMultiplicationFactor = 1.5;
      platform::Array<double> alpha(3, 0.0), x(3, 0.0);
      int flag = 0;
      Run r;
      seen.reset();
      calculateLimitStateFunction(data, zCheap, methodId, alpha, r.beta, x, flag, r.converged);
      r.evaluations = seen.evaluations;
      deallocateProbabilisticData(data);
      return r;
    };
    testing::FixedTeams one(1);
    const Run single = run(1);
    ASSERT_TRUE(single.converged);
    const Run many = run(8);
    EXPECT_TRUE(sameBits(many.beta, single.beta)) << many.beta << " against " << single.beta;
    EXPECT_TRUE(many.converged);
    EXPECT_EQ(many.evaluations, single.evaluations);
  }
}

// ---- Evaluations ahead of the use --------------------------------------------------------------

// The directions a directional-sampling run searched: every point of a line search lies on its
// direction, which (the variables standard normal, so x = u) is x/|x|; directions drawn at random
// differ far beyond the rounding of the points along one.
struct Directions {
  std::mutex lock;
  std::set<std::vector<long long>> seen;
  long count() {
    std::lock_guard<std::mutex> guard(lock);
    return static_cast<long>(seen.size());
  }
} directions;

// z = b - (x1 + x2)/sqrt(2) with x1, x2 standard normal: pf = Phi(-b). b is set per case.
double levelOfAhead = 1.0;
void zAhead(RealVector x, double& z, int, int& errorCode, std::string&) {
  seen.record();
  const double length = std::sqrt(x(1) * x(1) + x(2) * x(2));
  if (length > 0.0) {
    std::lock_guard<std::mutex> guard(directions.lock);
    directions.seen.insert({std::llround(1e9 * x(1) / length), std::llround(1e9 * x(2) / length)});
  }
  errorCode = 0;
  z = levelOfAhead - (x(1) + x(2)) / std::sqrt(2.0);
}

// A run on a team evaluates the limit state no more than a few percent beyond one thread: the
// samples (directions) the method surely uses, those up to its least number, and beyond them at
// most one in aheadShare of those it used when a loop started (heldLoop.h), whatever the team. The
// runs stop by convergence at many places, inside blocks, and give the bits of one thread.
TEST(ThreadsOfARun, EvaluateNoMoreThanAFewPercentBeyondOneThread) {
  std::mt19937 random(90);
  for (int c = 0; c < 24; ++c) {
    const int methodId = std::array<int, 3>{methodCrudeMonteCarlo, methodImportanceSampling,
                                            methodDirectionalSampling}[static_cast<std::size_t>(c % 3)];
    const int least = std::uniform_int_distribution<int>(5, 400)(random);
    const double target = std::uniform_real_distribution<double>(0.05, 0.2)(random);
    const int threads = std::uniform_int_distribution<int>(2, 4)(random);
    const int seed = std::uniform_int_distribution<int>(1, 30000)(random);
    levelOfAhead = std::uniform_real_distribution<double>(0.5, 2.0)(random);
    SCOPED_TRACE(::testing::Message() << "method " << methodId << ", least " << least << ", target " << target
                                      << ", " << threads << " threads, seed " << seed << ", level " << levelOfAhead);
    struct Run {
      double beta = 0.0;
      bool converged = false;
      long evaluations = 0;
      long directions = 0;
    };
    const auto run = [&](int maxThreads) {
      ProbabilisticData data;
      testing::setUpStandardNormals(data, 2);
      data.maxThreads = maxThreads;
      data.cmcSeedOption = data.isSeedOption = data.dsSeedOption = seed;
      stopBothSamplings(data, least, 200000, target);
      data.dsMinDirections = least;
      data.dsMaxDirections = 20000;
      data.dsVarCoefFailure = data.dsVarCoefNonFailure = target;
      platform::Array<double> alpha(2, 0.0), x(2, 0.0);
      int flag = 0;
      Run r;
      seen.reset();
      directions.seen.clear();
      calculateLimitStateFunction(data, zAhead, methodId, alpha, r.beta, x, flag, r.converged);
      r.evaluations = seen.evaluations;
      r.directions = directions.count();
      deallocateProbabilisticData(data);
      return r;
    };
    const Run one = run(1);
    ASSERT_TRUE(one.converged);
    Run many;
    {
      testing::FixedTeams teams;  // every loop on a team, however busy the machine
      many = run(threads);
    }
    EXPECT_TRUE(sameBits(many.beta, one.beta)) << many.beta << " against " << one.beta;
    EXPECT_GE(many.evaluations, one.evaluations);
    if (methodId == methodDirectionalSampling) {
      // A direction's line search takes a varying number of evaluations: its directions count.
      EXPECT_LE(many.directions - one.directions, one.directions / aheadShare);
    } else {
      // One evaluation per sample, beside those at the origin and the design point.
      EXPECT_LE(many.evaluations - one.evaluations, one.evaluations / aheadShare);
    }
  }
}

// The samples a side needs before its variation coefficient can fall below its target: N =
// (1/u - 1)/target^2, u Wilson's upper bound of the fraction count/samples at expectationErrors
// standard errors, the larger root u >= q of (q - u)^2 = z^2 u (1 - u)/samples (checked in long
// double); never more than the fraction itself asks, (1/q - 1)/target^2, and fewer as more samples
// hit the side. No sample says nothing (0); a target that is not positive is never met.
TEST(ExpectedSamples, AreThoseOfTheUpperBoundOfTheSidesFraction) {
  const long double z2 = static_cast<long double>(expectationErrors) * expectationErrors;
  for (const double samples : {1.0, 10.0, 1000.0, 1e5}) {
    for (const double target : {0.05, 0.1, 0.3}) {
      double fewer = std::numeric_limits<double>::infinity();
      const std::set<double> counts{0.0, std::min(1.0, samples), std::min(2.0, samples), std::floor(samples / 100.0),
                                    std::floor(samples / 2.0), samples - 1.0, samples};  // increasing
      for (const double count : counts) {
        SCOPED_TRACE(::testing::Message() << count << " of " << samples << " samples, target " << target);
        const double needed = samplesForCoefficient(count, samples, target);
        ASSERT_TRUE(std::isfinite(needed));
        const long double u = 1.0L / (1.0L + static_cast<long double>(needed) * target * target);
        const long double q = static_cast<long double>(count) / samples;
        EXPECT_GE(u, q - 1e-12L);
        const long double residual = (q - u) * (q - u) - z2 * u * (1.0L - u) / samples;
        EXPECT_LE(std::fabs(static_cast<double>(residual)), 1e-9 * static_cast<double>(z2 * u / samples + u * u));
        if (count > 0.0) {
          EXPECT_LE(needed, (samples / count - 1.0) / (target * target) * (1.0 + 1e-12));
        }
        EXPECT_LE(needed, fewer) << "more hits, no more samples";
        fewer = needed;
      }
    }
  }
  EXPECT_EQ(samplesForCoefficient(3.0, 0.0, 0.1), 0.0);
  EXPECT_EQ(samplesForCoefficient(3.0, 10.0, 0.0), std::numeric_limits<double>::infinity());
  // As a sample of a run of 100 to 5000 samples.
  EXPECT_EQ(expectedSample(std::numeric_limits<double>::infinity(), 100, 5000), 5000);
  EXPECT_EQ(expectedSample(std::numeric_limits<double>::quiet_NaN(), 100, 5000), 5000);
  EXPECT_EQ(expectedSample(1234.2, 100, 5000), 1235);
  EXPECT_EQ(expectedSample(12.0, 100, 5000), 100);
  EXPECT_EQ(expectedSample(0.0, 100, 5000), 100);
}

// A run whose counts say it cannot have converged for many samples yet (no sample has failed)
// expects to use them, and a team takes its blocks whole: a few loops per block of samples, where
// evaluating ahead only what the run surely uses and a share of the used would take some hundred
// loops for the 20000 samples. The bits are those of one thread.
TEST(ThreadsOfARun, ARunThatCannotHaveConvergedSharesItsBlocksOutWhole) {
  if (platform::processorCount() < 2) GTEST_SKIP() << "one processor: no team";
  for (int methodId : {methodCrudeMonteCarlo, methodImportanceSampling}) {
    SCOPED_TRACE(::testing::Message() << "method " << methodId);
    const auto run = [&](int maxThreads, double& beta) {
      ProbabilisticData data;
      testing::setUpStandardNormals(data, 2);
      data.maxThreads = maxThreads;
      stopBothSamplings(data, 100, 20000, 0.1);
      data.isMultiplicationFactor = 1.5;
      platform::Array<double> alpha(2, 0.0), x(2, 0.0);
      int flag = 0;
      bool converged = true;
      levelOfAhead = 12.0;  // beta 12: no sample of 20000 fails
      seen.reset();
      calculateLimitStateFunction(data, zAhead, methodId, alpha, beta, x, flag, converged);
      EXPECT_FALSE(converged);
      deallocateProbabilisticData(data);
      return seen.evaluations;
    };
    double oneBeta = 0.0;
    const long one = run(1, oneBeta);
    testing::FixedTeams two(2);
    double twoBeta = 0.0;
    const unsigned wakesBefore = platform::testing::workerWakes();
    const long many = run(2, twoBeta);
    const unsigned loops = platform::testing::workerWakes() - wakesBefore;  // a worker woken a loop
    EXPECT_TRUE(sameBits(twoBeta, oneBeta)) << twoBeta << " against " << oneBeta;
    EXPECT_EQ(many, one);
    const unsigned blocks = (20000 + samplesPerBlock - 1) / samplesPerBlock;
    EXPECT_LE(loops, 2 * blocks) << "team loops of a run of 20000 samples";
  }
}

// A run that stops early and surely uses only a few samples (directions) has loops that the rule
// of evaluating ahead cuts short (heldLoop.h), and takes no team for a loop that gives a thread
// fewer than minItemsPerThread items: such a run, a few hundred items long, stays on the calling
// thread however well a team did before.
TEST(ThreadsOfARun, ASmallRunTakesTheCallingThreadAlone) {
  for (int methodId : {methodCrudeMonteCarlo, methodImportanceSampling, methodDirectionalSampling}) {
    SCOPED_TRACE(::testing::Message() << "method " << methodId);
    // The sizer has seen items of a millisecond, and an idle machine.
    TeamSizer& team = methodId == methodDirectionalSampling ? directionTeam() : evaluationTeam();
    team.reset();
    const platform::testing::IdleProcessors idle(4);
    testing::learnItems(team, 1e-3, 10);
    ASSERT_GT(team.threadsFor(1000, 4), 1);

    ProbabilisticData data;
    testing::setUpStandardNormals(data, 2);
    data.maxThreads = 4;
    data.cmcMinSamples = data.isMinSamples = data.dsMinDirections = minItemsPerThread;
    data.cmcVarCoefFailure = data.cmcVarCoefNonFailure = 0.25;
    data.isVarCoefFailure = data.isVarCoefNonFailure = 0.25;
    data.dsVarCoefFailure = data.dsVarCoefNonFailure = 0.25;
    platform::Array<double> alpha(2, 0.0), x(2, 0.0);
    double beta = 0.0;
    int flag = 0;
    bool converged = false;
    levelOfAhead = 0.5;
    seen.reset();
    platform::resetLargestTeam();
    calculateLimitStateFunction(data, zAhead, methodId, alpha, beta, x, flag, converged);
    EXPECT_TRUE(converged);
    EXPECT_LT(seen.evaluations, methodId == methodDirectionalSampling ? 20 * 2 * minItemsPerThread * aheadShare
                                                                      : 2 * minItemsPerThread * aheadShare)
        << "a run this short";
    EXPECT_EQ(platform::largestTeam(), 1);
    EXPECT_EQ(seen.threads.size(), 1u);
    deallocateProbabilisticData(data);
    team.reset();
  }
}

// ---- Never more threads than processors --------------------------------------------------------

// Narrows the calling thread's affinity to its first `count` processors for the life of the object.
class AffinityLimit {
public:
  explicit AffinityLimit(int count) {
    sched_getaffinity(0, sizeof previous_, &previous_);
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
      if (CPU_ISSET(cpu, &previous_)) {
        CPU_SET(cpu, &narrowed);
        ++taken;
      }
    }
    applied_ = sched_setaffinity(0, sizeof narrowed, &narrowed) == 0;
  }
  ~AffinityLimit() { sched_setaffinity(0, sizeof previous_, &previous_); }
  bool applied() const { return applied_; }

private:
  cpu_set_t previous_;
  bool applied_ = false;
};

// FORM (its gradient), directional sampling and crude Monte Carlo asked for eight threads on a
// process that may run on one or two processors (a thread narrowed before its first calculation, as
// taskset narrows a process before it starts): the limit state is evaluated on at most that many.
TEST(ThreadCount, NeverExceedsTheProcessorsOfTheAffinityMask) {
  for (int processors : {1, 2}) {
    if (platform::processorCount() < processors) continue;
    std::thread([&] {
      AffinityLimit limit(processors);
      ASSERT_TRUE(limit.applied());
      for (int methodId : {methodFORM, methodDirectionalSampling, methodCrudeMonteCarlo}) {
        SCOPED_TRACE(::testing::Message() << processors << " processors, method " << methodId);
        ProbabilisticData data;
        testing::setUpStandardNormals(data, 3);
        data.maxThreads = 8;
        data.dsMinDirections = data.dsMaxDirections = 600;
        data.cmcMinSamples = data.cmcMaxSamples = 1500;
        platform::Array<double> alpha(3, 0.0), x(3, 0.0);
        double beta = 0.0;
        int flag = 0;
        bool converged = false;
        seen.reset();
        expectingFatalError(
            [&] { calculateLimitStateFunction(data, zCostly, methodId, alpha, beta, x, flag, converged); });
        EXPECT_GE(seen.threads.size(), 1u);
        EXPECT_LE(seen.threads.size(), static_cast<std::size_t>(processors));
        deallocateProbabilisticData(data);
      }
    }).join();
  }
}

// ---- The CPU quota ------------------------------------------------------------------------------

// The system files of a host whose control groups (version 2) give the process a quota of
// `processors` CPUs, under `root` (platform::testing::SystemFilesAt).
void writeQuota(const unitTesting::TestFolder& root, int processors) {
  std::filesystem::create_directories(root / "proc/self");
  std::filesystem::create_directories(root.path() / "sys/fs/cgroup/box");
  unitTesting::writeFile(root / "proc/self/mountinfo",
                         "31 22 0:28 / /sys/fs/cgroup rw,relatime shared:9 - cgroup2 cgroup2 rw,nsdelegate\n");
  unitTesting::writeFile(root / "proc/self/cgroup", "0::/box\n");
  unitTesting::writeFile(root.path() / "sys/fs/cgroup/box/cpu.max", std::to_string(processors * 100000) + " 100000\n");
}

int affinityCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// Runs a method asked for maxThreads threads on a thread of its own, whose processor count
// (platform::recentProcessorCount) is not taken yet, on the linear limit state recording its threads.
void runOnAFreshThread(const MethodRun& m, int maxThreads) {
  std::thread([&] {
    ProbabilisticData data;
    testing::setUpLinear(data);
    data.maxThreads = maxThreads;
    data.startMethod = m.startMethod;
    for (int i = 1; i <= 3; ++i) data.startVector(i) = 1.0;
    data.dsMinDirections = data.dsMaxDirections = 300;
    data.cmcMinSamples = data.cmcMaxSamples = 3000;
    data.isMinSamples = data.isMaxSamples = 3000;
    platform::Array<double> alpha(3, 0.0), x(3, 0.0);
    double beta = 0.0;
    int flag = 0;
    bool converged = false;
    calculateLimitStateFunction(data, zCheap, m.methodId, alpha, beta, x, flag, converged);
    deallocateProbabilisticData(data);
  }).join();
}

const MethodRun heldLoopMethods[] = {{methodFORM},
                                     {methodFORM, 4},
                                     {methodFORM, 5},
                                     {methodCrudeMonteCarlo},
                                     {methodImportanceSampling},
                                     {methodDirectionalSampling}};

// A run whose loops the sizer keeps on the calling thread (fixed here; on a cheap state a short run
// is kept there by the work of its items) counts no processors, however many threads it was asked
// for, FORM's start-point searches included: the quota of the process is not read. Seen through the files: a quota read during the run
// is kept, so the count taken after the files changed would still be the quota the run read.
TEST(ThreadCount, ARunOnTheCallingThreadReadsNoQuota) {
  if (affinityCount() < 2) GTEST_SKIP() << "one processor: any quota gives one";
  for (const MethodRun& m : heldLoopMethods) {
    SCOPED_TRACE(::testing::Message() << "method " << m.methodId << ", start method " << m.startMethod);
    const unitTesting::TestFolder root("quotaUnread");
    writeQuota(root, 1);
    const platform::testing::SystemFilesAt files(root.path().string());  // the quota not read yet
    {
      testing::FixedTeams one(1);
      seen.reset();
      runOnAFreshThread(m, 8);
      EXPECT_EQ(seen.threads.size(), 1u);
    }
    writeQuota(root, 2);
    EXPECT_EQ(platform::processorCount(), 2) << "the run read the quota of the files before";
  }
}

// A run whose loops take a team keeps it to the CPU quota of the process: asked for eight threads
// and given teams of eight, on a host whose quota is two processors, no loop runs on more than two.
TEST(ThreadCount, ARunOnATeamKeepsToTheQuota) {
  if (affinityCount() < 3) GTEST_SKIP() << "two processors or fewer: a quota of two changes nothing";
  const unitTesting::TestFolder root("quotaTeams");
  writeQuota(root, 2);
  for (const MethodRun& m : heldLoopMethods) {
    SCOPED_TRACE(::testing::Message() << "method " << m.methodId << ", start method " << m.startMethod);
    const platform::testing::SystemFilesAt files(root.path().string());
    testing::FixedTeams teams(8);
    seen.reset();
    platform::resetLargestTeam();
    runOnAFreshThread(m, 8);
    EXPECT_EQ(platform::largestTeam(), 2);
    EXPECT_LE(seen.team, 2);
  }
}

} // namespace
} // namespace probabilistic
