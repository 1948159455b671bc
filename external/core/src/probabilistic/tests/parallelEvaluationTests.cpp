// The threads of the methods: crude Monte Carlo and importance sampling share the evaluations of a
// block over the threads and must give the bits of one thread, and no method runs more threads
// than the processors the process may run on.

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <omp.h>

#include <gtest/gtest.h>

#include "probabilistic/parallelEvaluation.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/samplingSupport.h"
#include "probabilisticTestSupport.h"
#include "samplingTestSupport.h"

namespace probabilistic {
namespace {

using testing::expectingFatalError;

// What the limit states below saw: the threads that evaluated and the number of evaluations.
struct Seen {
  std::mutex lock;
  std::set<std::thread::id> threads;
  long evaluations = 0;
  void reset() {
    std::lock_guard<std::mutex> guard(lock);
    threads.clear();
    evaluations = 0;
  }
  void record() {
    std::lock_guard<std::mutex> guard(lock);
    threads.insert(std::this_thread::get_id());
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
  std::size_t threads = 0;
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
  o.threads = seen.threads.size();
  deallocateProbabilisticData(data);
  return o;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct SamplingCase {
  int methodId;
  const char* name;
};

class SharedSamples : public ::testing::TestWithParam<SamplingCase> {};

// One, two and four threads (at most the processors there are): the same beta, alphas, x and
// convergence, and the limit state's error reported for the same sample. The run converges inside
// a block, so that the threads evaluate samples beyond the stop, which must change nothing.
TEST_P(SharedSamples, GiveTheBitsOfOneThreadWhateverTheThreadCount) {
  // Every block shared out, however busy the machine running the test.
  testing::FixedTeams fixed;
  for (int designPointOption : {3, 4}) {
    SCOPED_TRACE(::testing::Message() << "design-point option " << designPointOption);
    const Outcome one = runSampling(GetParam().methodId, 1, designPointOption);
    ASSERT_TRUE(one.converged);
    ASSERT_TRUE(one.fatal);  // some sample could not be evaluated
    EXPECT_EQ(one.threads, 1u);
    for (int threads : {2, 4}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads");
      const Outcome many = runSampling(GetParam().methodId, threads, designPointOption);
      EXPECT_TRUE(sameBits(many.beta, one.beta)) << many.beta << " against " << one.beta;
      EXPECT_EQ(many.converged, one.converged);
      for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(sameBits(many.alpha(i), one.alpha(i))) << "alpha " << i;
        EXPECT_TRUE(sameBits(many.x(i), one.x(i))) << "x " << i;
      }
      EXPECT_EQ(many.fatalMessage, one.fatalMessage);
      if (omp_get_num_procs() >= 2) {
        EXPECT_GT(many.threads, 1u) << "the blocks were never shared out";
        EXPECT_GT(many.evaluations, one.evaluations) << "no sample evaluated beyond the stop";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, SharedSamples,
                         ::testing::Values(SamplingCase{methodCrudeMonteCarlo, "CrudeMonteCarlo"},
                                           SamplingCase{methodImportanceSampling, "ImportanceSampling"}),
                         [](const ::testing::TestParamInfo<SamplingCase>& info) { return info.param.name; });

// The linear limit state of the sampling tests, recording its threads: cheap, not worth sharing
// out, so the whole run stays on the calling thread.
void zCheap(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  seen.record();
  testing::zLinear(x, z, loggingSwitch, errorCode, message);
}

TEST(SharedSamples, CheapLimitStateStaysOnTheCallingThread) {
  ProbabilisticData data;
  testing::setUpLinear(data);
  data.maxThreads = 4;
  data.cmcMinSamples = data.cmcMaxSamples = 5000;
  platform::Array<double> alpha(3, 0.0), x(3, 0.0);
  x(2) = 1.0;
  // Cheap in an optimised build; an unoptimised or instrumented one can make a block of it worth
  // sharing out (the rule is about time, not about the function).
  {
    int n = 0;
    platform::Array<int> index;
    initPointerToStochast(data, n, index);
    platform::Array<double> u(n, 0.5);
    double z = 0.0;
    int errorCode = 0;
    std::string message;
    constexpr int calls = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
      evaluateZFunction(data, testing::zLinear, u, IndexVector(index.data(), n), n, x, z, errorCode, message);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds / calls * samplesPerBlock > minWorkPerThread) {
      GTEST_SKIP() << "the limit state is not cheap in this build";
    }
  }
  double beta = 0.0;
  int flag = 0;
  bool converged = false;
  seen.reset();
  evaluationTeam().reset();  // nothing learnt from the costly limit states of other tests
  calculateLimitStateFunction(data, zCheap, methodCrudeMonteCarlo, alpha, beta, x, flag, converged);
  EXPECT_EQ(seen.threads.size(), 1u);
  EXPECT_EQ(seen.evaluations, 5000 + 2);  // the origin, every sample, the design point
  deallocateProbabilisticData(data);
}

// The linear limit state at about 5 microseconds an evaluation: worth a team of four.
void zLinearWorking(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  seen.record();
  work(5);
  testing::zLinear(x, z, loggingSwitch, errorCode, message);
}

// A team that fell to one thread (its last fall a loop of 2 ms, hold 8: a trial after 16 ms) is
// tried again during a run of 20 000 samples of 5 us on the calling thread (about 100 ms): the
// blocks' time on the calling thread counts, not only the probes that start them (8 samples of 256,
// 3 ms in all).
TEST(SharedSamples, AFallenTeamIsTriedAgainAfterTheTimeOfBlocksOnTheCallingThread) {
  if (omp_get_num_procs() < 2) GTEST_SKIP() << "one processor: no team to try";
  ProbabilisticData data;
  testing::setUpLinear(data);
  data.maxThreads = 4;
  data.cmcMinSamples = data.cmcMaxSamples = 20000;
  platform::Array<double> alpha(3, 0.0), x(3, 0.0);
  TeamSizer& team = evaluationTeam();
  team.reset();
  team.record(256, 1, 256 * 5e-6, 256 * 5e-6, 4);
  // Slower than one thread: three loops while the team settles, then twice.
  for (int loop = 1; loop <= 5; ++loop) team.record(256, 2, 2e-3, 1e-3, 4);
  ASSERT_EQ(team.limit(), 1);
  ASSERT_EQ(team.hold(), 2 * initialHold);
  double beta = 0.0;
  int flag = 0;
  bool converged = false;
  seen.reset();
  calculateLimitStateFunction(data, zLinearWorking, methodCrudeMonteCarlo, alpha, beta, x, flag, converged);
  EXPECT_GT(seen.threads.size(), 1u) << "the team was never tried again";
  EXPECT_EQ(seen.evaluations, 20000 + 2);
  team.reset();
  deallocateProbabilisticData(data);
}

// While the direction team gives a batch one thread (here: a team that fell to one thread and will
// not try more before its loops took maxHold seconds), directional sampling with several threads searches each
// direction just before it consumes it: the same directions as one thread, and none beyond the stop.
TEST(SharedDirections, OnOneThreadNoDirectionIsSearchedBeyondTheStop) {
  struct Run {
    double beta = 0.0;
    bool converged = false;
    long evaluations = 0;
    std::size_t threads = 0;
  };
  auto run = [](int maxThreads) {
    ProbabilisticData data;
    testing::setUpLinear(data);
    data.maxThreads = maxThreads;
    data.dsMinDirections = 20;
    data.dsMaxDirections = 1000;
    data.dsVarCoefFailure = data.dsVarCoefNonFailure = 0.2;
    platform::Array<double> alpha(3, 0.0), x(3, 0.0);
    int flag = 0;
    Run r;
    seen.reset();
    calculateLimitStateFunction(data, zCheap, methodDirectionalSampling, alpha, r.beta, x, flag, r.converged);
    r.evaluations = seen.evaluations;
    r.threads = seen.threads.size();
    deallocateProbabilisticData(data);
    return r;
  };
  const Run one = run(1);
  ASSERT_TRUE(one.converged);
  TeamSizer& team = directionTeam();
  team.reset();
  while (team.hold() < maxHold) team.record(200, 2, 1.0, 1.0, 4);  // slower than one thread: 1 s each
  ASSERT_EQ(team.limit(), 1);
  const Run many = run(4);
  team.reset();
  EXPECT_TRUE(sameBits(many.beta, one.beta)) << many.beta << " against " << one.beta;
  EXPECT_TRUE(many.converged);
  EXPECT_EQ(many.evaluations, one.evaluations);
  EXPECT_EQ(many.threads, 1u);
}

// ---- The team of a loop -----------------------------------------------------------------------

// Loops of a team that has just grown until they took teamSettleSeconds: those that follow are
// judged.
void recordUntilSettled(TeamSizer& team, int items, int threads, double wall, double work, int maxThreads) {
  for (double t = 0.0; t < teamSettleSeconds; t += wall) team.record(items, threads, wall, work, maxThreads);
}

// What a sizer does with the loops it is told of: one thread until an item's work is known, as
// many threads as give each minWorkPerThread of work, a smaller team after a loop that was slower
// than one thread, and the larger team tried again after `hold` loops.
TEST(TeamSizer, SizesTheTeamByTheWorkAndWhatTheLastLoopsAchieved) {
  TeamSizer team;
  EXPECT_EQ(team.threadsFor(41, 8), 1) << "the work of an item is not known yet";
  team.record(41, 1, 41 * 2e-6, 41 * 2e-6, 8);  // 2 us an item: 82 us in all
  EXPECT_EQ(team.threadsFor(41, 8), 1);
  team.record(41, 1, 41 * 5e-6, 41 * 5e-6, 8);  // 5 us: 205 us, four threads of 51 us
  EXPECT_EQ(team.threadsFor(41, 8), 4);
  EXPECT_EQ(team.threadsFor(41, 2), 2) << "never more than the method's thread count";
  team.record(41, 1, 41 * 20e-6, 41 * 20e-6, 8);
  EXPECT_EQ(team.threadsFor(41, 8), 8);
  EXPECT_EQ(team.threadsFor(3, 8), 1) << "60 us of work: not worth a second thread";
  {
    TeamSizer costly;
    costly.record(1, 1, 1e-3, 1e-3, 8);
    EXPECT_EQ(costly.threadsFor(3, 8), 3) << "never more threads than items";
    EXPECT_EQ(costly.threadsFor(1, 8), 1);
  }

  // A team on a busy machine, loops of 82 items (1.64 ms of work). A team that has grown is judged
  // only once its loops took teamSettleSeconds: the threads it woke need a moment to spread.
  const auto settle = [&team](int threads, double wall) {
    recordUntilSettled(team, 82, threads, wall, 1.64e-3, 8);
  };
  settle(8, 1.4e-3);
  EXPECT_EQ(team.limit(), 0) << "a team that grew is not judged at once";
  // 8 threads finish only a little sooner than one would (a speed-up below minTeamSpeedUp). Once is
  // a passing hold-up; twice in a row halves the team.
  team.record(82, 8, 1.4e-3, 1.64e-3, 8);
  EXPECT_EQ(team.limit(), 0);
  team.record(256, 8, 1e-3, 5.12e-3, 8);  // a speed-up of 5.1
  team.record(82, 8, 1.4e-3, 1.64e-3, 8);
  EXPECT_EQ(team.limit(), 0) << "slow loops apart are passing hold-ups";
  team.record(82, 8, 1.4e-3, 1.64e-3, 8);
  EXPECT_EQ(team.limit(), 4);
  EXPECT_EQ(team.hold(), 2 * initialHold);
  EXPECT_EQ(team.threadsFor(82, 8), 4);
  // A loop too small to be shared says nothing about the team (but its time counts).
  team.record(41, 4, 0.1e-3, 0.1e-3, 8);
  EXPECT_EQ(team.limit(), 4);
  team.record(82, 1, 1.64e-3, 1.64e-3, 8);  // the item's work as before, 1.64 ms more
  // Four threads do better than one; once the loops since the fall took hold (8) times the 1.4 ms
  // of the loop that fell, all eight are tried again: 11.2 ms, of which 1.74 ms went before.
  int loops = 0;
  while (team.limit() == 4 && loops < 100) {
    team.record(82, 4, 0.6e-3, 1.64e-3, 8);
    ++loops;
  }
  EXPECT_EQ(loops, 16);  // 1.74 + 16 * 0.6 = 11.34 ms
  EXPECT_EQ(team.limit(), 0);
  EXPECT_EQ(team.threadsFor(82, 8), 8);
  // The trial fails, once settled: back to four, and the next trial waits twice as long.
  settle(8, 2.4e-3);
  team.record(82, 8, 2.4e-3, 1.64e-3, 8);
  team.record(82, 8, 2.4e-3, 1.64e-3, 8);
  EXPECT_EQ(team.limit(), 4);
  EXPECT_EQ(team.hold(), 4 * initialHold);
  // Still slower than one thread on four: two, then one; a loop on one thread is never judged.
  team.record(82, 4, 2e-3, 1.64e-3, 8);
  team.record(82, 4, 2e-3, 1.64e-3, 8);
  EXPECT_EQ(team.limit(), 2);
  team.record(82, 2, 2e-3, 1.64e-3, 8);
  team.record(82, 2, 2e-3, 1.64e-3, 8);
  EXPECT_EQ(team.limit(), 1);
  EXPECT_EQ(team.hold(), std::min(16 * initialHold, maxHold));
  EXPECT_EQ(team.threadsFor(82, 8), 1);
  // Loops on one thread of 1.64 ms each: the trial after hold times the 2 ms of the fall.
  const double due = team.hold() * 2e-3;
  loops = 0;
  while (team.limit() == 1 && loops < 1000) {
    team.record(82, 1, 1.64e-3, 1.64e-3, 8);
    ++loops;
  }
  EXPECT_EQ(loops, static_cast<int>(std::ceil(due / 1.64e-3 - 1e-9)));
  EXPECT_EQ(team.limit(), 0) << "the whole team is tried";
  EXPECT_EQ(team.threadsFor(82, 8), 8);
  // The trial does better than half its size would: kept, and the hold halves.
  const int hold = team.hold();
  settle(8, 0.3e-3);
  for (int loop = 1; loop <= 4; ++loop) team.record(82, 8, 0.3e-3, 1.64e-3, 8);  // one spell of 1.2 ms
  EXPECT_EQ(team.limit(), 0);
  EXPECT_EQ(team.hold(), hold / 2);
  team.record(82, 8, 1.6e-3, 1.64e-3, 8);
  team.record(82, 8, 1.6e-3, 1.64e-3, 8);
  EXPECT_EQ(team.limit(), 4);

  // Off, the whole thread count, whatever the limit and the work; reset forgets everything.
  setAdaptiveTeams(false);
  EXPECT_EQ(team.threadsFor(41, 8), 8);
  EXPECT_EQ(TeamSizer().threadsFor(41, 8), 8);
  EXPECT_EQ(TeamSizer().threadsFor(3, 8), 3);
  setAdaptiveTeams(true);
  EXPECT_EQ(team.threadsFor(41, 8), 4);
  team.reset();
  EXPECT_EQ(team.threadsFor(41, 8), 1);
  EXPECT_EQ(team.limit(), 0);

  // Sizing for one thread learns the item's work but nothing of teams.
  team.record(41, 1, 41 * 20e-6, 41 * 20e-6, 1);
  EXPECT_EQ(team.threadsFor(41, 1), 1);
  EXPECT_EQ(team.threadsFor(41, 8), 8);
}

// On a machine where some cores are busy, a team can finish sooner than one thread and still later
// than half of it would: it is halved after two such loops in a row, and the half team kept if it
// does better. Where it does worse (every core busy, so that every team gets a part of a core per
// thread), the fall is undone and the larger team kept for a while; then it is judged again, so
// that a machine that has become less busy is noticed. Loops on one thread and the time alone on
// the rest of a block count towards the next trial of the whole team, so that a team that fell is
// tried again after the same time however few threads ran since.
TEST(TeamSizer, HalvesATeamSlowerThanHalfItsSizeUnlessItsHalfDoesWorseAndTriesItAgainAfterTheTimeOfAnyLoop) {
  TeamSizer team;
  team.record(256, 1, 256 * 20e-6, 256 * 20e-6, 8);  // 20 us an item: 5.12 ms
  ASSERT_EQ(team.threadsFor(256, 8), 8);
  const double work = 5.12e-3;
  const auto run = [&](int threads, double speedUp, int loops) {
    ASSERT_EQ(team.threadsFor(256, 8), threads);
    for (int loop = 1; loop <= loops; ++loop) team.record(256, threads, work / speedUp, work, 8);
  };
  // Loops of a kept team until its exemption ends; the number of loops it took.
  const auto loopsKept = [&](int threads, double speedUp) {
    int loops = 0;
    while (team.keptTeam() == threads && loops < 1000) {
      team.record(256, threads, work / speedUp, work, 8);
      ++loops;
    }
    return loops;
  };
  struct Step {
    int threads;
    double speedUp;  // work over wall time
    int limitAfter;  // after that many loops
    int keptAfter;   // -1: not looked at
    int loops = 2;
  };
  const auto follow = [&](const Step& step) {
    SCOPED_TRACE(::testing::Message() << step.threads << " threads, speed-up " << step.speedUp);
    run(step.threads, step.speedUp, step.loops);
    EXPECT_EQ(team.limit(), step.limitAfter);
    if (step.keptAfter >= 0) {
      EXPECT_EQ(team.keptTeam(), step.keptAfter);
    }
  };
  run(8, 4.2, 5);  // 6.1 ms: the team has settled
  // Every core busy: four threads do worse than eight, so eight stay, judged by minTeamSpeedUp alone.
  const Step allBusy[] = {
      {8, 4.2, 0, 0},  // better than half its size: kept
      {8, 3.5, 4, 0},  // better than one thread, worse than four would do: halved...
      {4, 2.1, 0, 8},  // ...but four do worse still: the fall is undone
      {8, 3.0, 0, 8},  // eight kept
  };
  for (const Step& step : allBusy) follow(step);
  EXPECT_EQ(team.hold(), initialHold) << "an undone fall leaves the hold as it was";
  EXPECT_EQ(team.keptHold(), initialHold);
  // Kept until the loops since the fall was undone took initialHold times the loop that fell
  // (5.12/3.5 ms): the two above, then two more (4 * 1.71 >= 4 * 1.46 ms).
  EXPECT_EQ(loopsKept(8, 3.0), 2);
  // Judged by half its size again: halved, undone again, and kept twice as long.
  run(8, 3.5, 2);
  EXPECT_EQ(team.limit(), 4);
  run(4, 2.1, 2);
  EXPECT_EQ(team.limit(), 0);
  EXPECT_EQ(team.keptTeam(), 8);
  EXPECT_EQ(team.keptHold(), 2 * initialHold);
  EXPECT_EQ(loopsKept(8, 3.0), 7);  // 7 * 1.71 >= 8 * 1.46 ms

  // Some cores free: four do better than eight, and the fall stands; two do worse than four.
  const Step someBusy[] = {
      {8, 2.3, 4, 0},
      {4, 3.5, 4, 0},         // the fall stands
      {4, 1.9, 2, 0},
      {2, 1.3, 4, 4},         // worse than four did: back to four
      {4, 1.2, 2, -1, 4},     // settled after two loops, then below minTeamSpeedUp: halved,
      {2, 1.2, 1, -1},        // whatever the half team does
  };
  for (const Step& step : someBusy) follow(step);
  // Three falls: the hold doubled three times, and the trial waits for hold times the 4.27 ms of the
  // loop that fell last, whatever ran since: a loop on one thread (0.16 ms, a probe of 8 samples),
  // then the 248 samples of the rest of the block alone (4.96 ms).
  ASSERT_EQ(team.hold(), 8 * initialHold);
  const double due = team.hold() * 5.12e-3 / 1.2;
  int blocks = 0;
  while (team.limit() == 1 && blocks < 1000) {
    team.record(8, 1, 8 * 20e-6, 8 * 20e-6, 8);
    team.recordAlone(248 * 20e-6);
    ++blocks;
  }
  EXPECT_EQ(blocks, static_cast<int>(std::ceil(due / 5.12e-3 - 1e-9)));
  EXPECT_EQ(team.threadsFor(256, 8), 8) << "the whole team is tried";
  team.recordAlone(1.0);
  EXPECT_EQ(team.threadsFor(256, 8), 8) << "time alone lifts a limit, it never sets one";
}

// Short loops are judged together until they took judgeSeconds: a loop held up by threads that had
// to wake, and a short one after it, are not two slow spells; loops that stay slow are.
TEST(TeamSizer, ShortLoopsAreJudgedTogetherOverAMillisecond) {
  TeamSizer team;
  team.record(41, 1, 0.82e-3, 0.82e-3, 8);
  recordUntilSettled(team, 41, 8, 0.13e-3, 0.82e-3, 8);
  team.record(41, 8, 1.2e-3, 1.8e-3, 8);   // a speed-up of 1.5, a spell of its own: slow
  team.record(41, 8, 0.3e-3, 0.93e-3, 8);  // 3.1: slow alone, but 0.3 ms
  for (int loop = 1; loop <= 6; ++loop) team.record(41, 8, 0.13e-3, 0.82e-3, 8);
  EXPECT_EQ(team.limit(), 0) << "the short loop is judged with the ones after it: a speed-up of 5.4";
  for (int loop = 1; loop <= 15; ++loop) team.record(41, 8, 0.14e-3, 0.42e-3, 8);  // a speed-up of 3
  EXPECT_EQ(team.limit(), 0) << "one slow spell of eight loops";
  team.record(41, 8, 0.14e-3, 0.42e-3, 8);
  EXPECT_EQ(team.limit(), 4) << "two";
}

// A team that fell when sized for four threads says nothing of a team of eight: a method run with
// another thread count after it starts afresh, knowing only the work of an item.
TEST(TeamSizer, WhatWasLearntOfATeamHoldsForItsThreadCountOnly) {
  TeamSizer team;
  team.record(256, 1, 5.12e-3, 5.12e-3, 4);
  ASSERT_EQ(team.threadsFor(256, 4), 4);
  // The first two loops, 9.3 ms, while the team settles; then two slow ones.
  for (int loop = 1; loop <= 4; ++loop) team.record(256, 4, 5.12e-3 / 1.1, 5.12e-3, 4);
  ASSERT_EQ(team.limit(), 2);
  ASSERT_EQ(team.hold(), 2 * initialHold);
  EXPECT_EQ(team.threadsFor(256, 4), 2);
  EXPECT_EQ(team.threadsFor(256, 8), 8);
  team.record(256, 8, 5.12e-3 / 6.0, 5.12e-3, 8);
  EXPECT_EQ(team.limit(), 0);
  EXPECT_EQ(team.hold(), initialHold);
  EXPECT_EQ(team.threadsFor(256, 8), 8) << "the work of an item is kept";
}

// A loop run by runTeamLoop: every item once, the first thread's work before any item of the
// calling thread, on the team the sizer gives (one thread until an item's work is known, then as
// many as the work justifies), and the sizer told of the loop.
TEST(TeamSizer, RunTeamLoopRunsEveryItemOnceAndTellsTheSizer) {
  TeamSizer team;
  for (int loop = 1; loop <= 3; ++loop) {
    SCOPED_TRACE(::testing::Message() << "loop " << loop);
    std::vector<int> counts(20, 0);
    int teamSize = 0;
    std::mutex lock;
    bool firstDone = false;
    bool itemBeforeFirst = false;
    const std::thread::id caller = std::this_thread::get_id();
    const int expected = team.threadsFor(20, 4);
    EXPECT_EQ(expected, loop == 1 ? 1 : (team.limit() == 0 ? 4 : team.limit()));
    runTeamLoop(
        team, 4, 1, 20,
        [&](int k) {
          work(200);
          std::lock_guard<std::mutex> guard(lock);
          if (std::this_thread::get_id() == caller && !firstDone) itemBeforeFirst = true;
          ++counts[static_cast<std::size_t>(k - 1)];
          teamSize = std::max(teamSize, omp_get_num_threads());
        },
        [&] { firstDone = true; });
    EXPECT_TRUE(firstDone);
    EXPECT_FALSE(itemBeforeFirst);
    for (int c : counts) EXPECT_EQ(c, 1);
    EXPECT_EQ(teamSize, expected);
    EXPECT_GT(team.itemSeconds(), 150e-6);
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
// process that may run on one or two processors: the limit state is evaluated on at most that many.
TEST(ThreadCount, NeverExceedsTheProcessorsOfTheAffinityMask) {
  for (int processors : {1, 2}) {
    if (omp_get_num_procs() < processors) continue;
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
  }
}

} // namespace
} // namespace probabilistic
