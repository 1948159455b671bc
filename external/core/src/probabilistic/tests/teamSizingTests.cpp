// The team sizer on simulated machines: every loop's wall time, processor time and tail follow
// from the work of its items, the team the sizer chose and what the machine gives that team, and
// the sizer's clock is the simulated time, so the tests see what the sizer decides, loop after loop,
// without a thread or a clock.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "probabilistic/heldLoop.h"
#include "probabilistic/teamSizing.h"
#include "probabilisticTestSupport.h"

namespace probabilistic {
namespace {

// A machine, as a team of each size finds it: its idle processors give a thread each a whole
// processor, the others half of one (other work has the rest).
struct Machine {
  const char* name;
  int idle = 8;                        // idle processors (platform::idleProcessors)
  std::map<int, double> cpuRatio{};    // processor time of an item on a team of that size over one thread's (1 unless given)
  double tail = 10e-6;                 // the tail of a team no larger than idle
  double busyTail = 4e-3;              // of a larger one: its workers share their cores
  double ratio(int threads) const {
    const auto found = cpuRatio.find(threads);
    return threads <= 1 || found == cpuRatio.end() ? 1.0 : found->second;
  }
  // The processors' worth that `threads` threads get.
  double cores(int threads) const { return std::min(threads, idle) + 0.5 * std::max(0, threads - idle); }
};

struct Totals {
  double wall = 0.0;
  double cpu = 0.0;
  double aloneWall = 0.0;  // of the same items on the calling thread alone
  double aloneCpu = 0.0;
  int loopsOn(int threads) const {
    const auto found = loops.find(threads);
    return found == loops.end() ? 0 : found->second;
  }
  std::map<int, int> loops;  // per team size
};

// Runs `runs` runs of `blocks` blocks of `items` items of itemSeconds work each on `machine`, as a
// held loop asks the sizer: a team takes the rest of the block; the calling thread alone takes
// probeItems, then twice as many as the last time. The simulated clock is `now`.
void simulate(TeamSizer& team, const Machine& machine, int runs, int blocks, int items, double itemSeconds,
              int maxThreads, double& now, Totals& t) {
  const testing::IdleProcessors idle(machine.idle);
  for (int run = 0; run < runs; ++run) {
    team.startRun();
    for (int block = 0; block < blocks; ++block) {
      int alone = 0;
      for (int left = items; left > 0;) {
        const int threads = team.threadsFor(left, maxThreads);
        int taken = left;
        double wall = 0.0;
        double cpu = 0.0;
        double tail = 0.0;
        if (threads <= 1) {
          alone = alone == 0 ? probeItems : 2 * alone;
          taken = std::min(left, alone);
          cpu = taken * itemSeconds;
          wall = cpu / machine.cores(1);
        } else {
          cpu = taken * itemSeconds * machine.ratio(threads);
          tail = threads <= machine.idle ? machine.tail : machine.busyTail;
          wall = cpu / machine.cores(threads) + tail;
        }
        now += wall;
        team.record(taken, threads, wall, cpu, tail);
        t.wall += wall;
        t.cpu += cpu;
        t.aloneWall += taken * itemSeconds / machine.cores(1);
        t.aloneCpu += taken * itemSeconds;
        ++t.loops[threads];
        left -= taken;
      }
    }
  }
}

struct Work {
  const char* name;
  int blocks, items;
  double itemSeconds;
};

// Whatever the machine and the work, the loops together take at most 10 % more wall time than on
// the calling thread alone and at most 15 % more processor time, what the sizer spends on finding
// out included; and where a team pays (costly items on a free machine, a busy machine for work
// long beside its tail) they take at most two thirds of the wall time alone.
TEST(TeamSizer, NeverCostsMuchMoreThanOneThreadAndGainsWhereATeamPays) {
  const Machine machines[] = {
      {"free", 8},
      {"free, sharing costs processor time", 8, {{2, 1.05}, {4, 1.3}, {8, 1.9}}},
      {"free, any team costs too much", 8, {{2, 1.4}, {4, 1.6}, {8, 2.2}}},
      {"every core busy", 0},
      {"every core busy, long time slices", 0, {}, 10e-6, 30e-3},
      {"three cores idle", 3},
  };
  const Work works[] = {
      {"costly items, one block a run", 1, 5000, 20e-6},
      {"directions of 400 us in batches of 200", 5, 200, 400e-6},
      {"cheap samples, blocks of 2048", 10, 2048, 0.3e-6},
      {"FORM gradients of a cheap limit state", 40, 5, 0.05e-6},
      {"FORM gradients of a costly limit state", 40, 41, 20e-6},
      {"medium samples", 5, 2048, 5e-6},
  };
  for (const Machine& machine : machines) {
    for (const Work& work : works) {
      SCOPED_TRACE(std::string(machine.name) + ": " + work.name);
      TeamSizer team;
      double now = 100.0;
      const testing::SizerClock clock(&now);
      Totals t;
      simulate(team, machine, 20, work.blocks, work.items, work.itemSeconds, 8, now, t);
      EXPECT_LE(t.wall, 1.10 * t.aloneWall);
      EXPECT_LE(t.cpu, 1.15 * t.aloneCpu);
      const double runWork = work.blocks * work.items * work.itemSeconds;
      const bool pays = machine.ratio(2) <= cpuAllowance &&
                        (machine.idle >= 2 ? runWork >= 10e-3 : work.items * work.itemSeconds >= 20 * machine.busyTail);
      if (pays) {
        EXPECT_LE(t.wall, 0.67 * t.aloneWall) << "a team that pays was not taken";
      }
    }
  }
}

// Two threads first, then the largest size the work allows, then the sizes below one that cost
// more: a team ends on the largest size whose processor time per item stays within cpuAllowance of
// one thread's; a size that costs more runs again only now and then, less often each time (after
// retryFirst, then twice as long, up to retryMost).
TEST(TeamSizer, EndsOnTheLargestTeamWhoseItemsCostNoMoreAndTriesALargerOneLessAndLessOften) {
  struct Case {
    std::map<int, double> ratio;
    int best;
  };
  const Case cases[] = {
      {{}, 8}, {{{8, 1.3}}, 4}, {{{4, 1.2}, {8, 1.5}}, 2}, {{{2, 1.3}, {4, 1.5}, {8, 2.0}}, 1}, {{{6, 1.2}}, 4},
  };
  for (const Case& c : cases) {
    const int maxThreads = c.ratio.count(6) ? 6 : 8;
    SCOPED_TRACE(::testing::Message() << "best " << c.best << " of " << maxThreads);
    TeamSizer team;
    double now = 100.0;
    const testing::SizerClock clock(&now);
    Totals t;
    // Blocks of 2048 items of 1 us: 2 ms a block alone.
    simulate(team, {"", 8, c.ratio}, 200, 5, 2048, 1e-6, maxThreads, now, t);
    const auto most = std::max_element(t.loops.begin(), t.loops.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(most->first, c.best) << "the size of most loops";
    const int worse = c.best == maxThreads ? 0 : c.best == 1 ? 2 : c.best == 4 ? maxThreads : 2 * c.best;
    if (worse > 0) {
      // Some 2 ms of simulated time a block, 1000 blocks: about 2 s, in which a size that costs too
      // much runs after 0.1, 0.3, 0.7, 1.5 s...
      EXPECT_LE(t.loopsOn(worse), 6) << "the size beyond the best ran " << t.loopsOn(worse) << " times";
      EXPECT_GE(t.loopsOn(worse), 2) << "it was never tried again";
    }
  }
}

// A loop takes a team only where each thread gets minWorkPerThread of work: cheap loops stay on
// the calling thread, and a loop of medium work takes at most the team its work allows. Before the
// work of an item is known, one thread.
TEST(TeamSizer, SharesALoopOnlyAsFarAsItsWorkGoes) {
  const testing::IdleProcessors idle(8);
  TeamSizer team;
  EXPECT_EQ(team.threadsFor(41, 8), 1) << "the work of an item is not known yet";
  testing::learnItems(team, 20e-6);
  for (const int threads : {2, 4}) {  // each size measured, at no more processor time than one thread
    team.record(1000, threads, 20e-3 / threads, 20e-3);
  }
  EXPECT_EQ(team.threadsFor(41, 8), 8);
  EXPECT_EQ(team.threadsFor(12, 8), 4) << "240 us: four threads of 60 us";
  EXPECT_EQ(team.threadsFor(5, 8), 2) << "100 us: two threads of 50 us";
  EXPECT_EQ(team.threadsFor(4, 8), 1) << "80 us";
  EXPECT_EQ(team.threadsFor(1, 8), 1);
  EXPECT_EQ(team.threadsFor(41, 1), 1);
  EXPECT_EQ(team.threadsFor(41, 3), 3) << "three threads: 2 measured, 3 the next size to try";
  team.reset();
  EXPECT_EQ(team.threadsFor(41, 8), 1);
}

// A loop takes a team only where its tail is at most tailShare of its work on one thread: the tail
// measured counts whole for tailWait times its length, then falls as the time since grows; and a
// team larger than the machine's idle processors expects at least busyTail.
TEST(TeamSizer, ATeamWaitsForItsTailNoMoreThanAShareOfItsWork) {
  double now = 100.0;
  const testing::SizerClock clock(&now);
  TeamSizer team;
  testing::learnItems(team, 1e-6);
  {
    const testing::IdleProcessors idle(8);
    EXPECT_EQ(team.threadsFor(1000, 8), 2) << "1 ms of work, no tail measured";
    team.record(1000, 2, 0.5e-3 + 2e-3, 1e-3, 2e-3);  // a tail of 2 ms
    const double excess = 2e-3 - 2e-6;
    EXPECT_DOUBLE_EQ(team.tailSeconds(), excess) << "beyond an item under way at most";
    const int needs = static_cast<int>(std::ceil(excess / tailShare / 1e-6));  // items
    EXPECT_EQ(team.threadsFor(needs - 10, 8), 1);
    EXPECT_GT(team.threadsFor(needs + 10, 8), 1);
    now += tailWait * excess;
    EXPECT_NEAR(team.tailSeconds(), excess, 1e-12) << "whole for tailWait times its length";
    EXPECT_EQ(team.threadsFor(needs - 10, 8), 1);
    now += tailWait * excess;
    EXPECT_NEAR(team.tailSeconds(), excess / 2, 1e-12) << "half at twice that time";
    EXPECT_GT(team.threadsFor(needs - 10, 8), 1);
  }
  TeamSizer fresh;
  testing::learnItems(fresh, 1e-6);
  const int worthBusy = static_cast<int>(busyTail / tailShare / 1e-6);
  const testing::IdleProcessors none(0);
  EXPECT_EQ(fresh.threadsFor(worthBusy - 10, 8), 1) << "every core busy: a team of less work waits too long";
  EXPECT_EQ(fresh.threadsFor(worthBusy + 10, 8), 2);
  const testing::IdleProcessors three(3);
  EXPECT_EQ(fresh.threadsFor(worthBusy - 10, 8), 2) << "two threads fit on three idle processors";
}

// Until a run starts after the one the sizer first learnt from, its figures are those of a cold
// process, and a team expects busyTail whatever the idle processors: a first run takes a team only
// for work enough to pay a busy machine's tail.
TEST(TeamSizer, AFirstRunTakesATeamOnlyForWorkThatPaysABusyTail) {
  const testing::IdleProcessors idle(8);
  const int worthBusy = static_cast<int>(busyTail / tailShare / 1e-6);
  TeamSizer team;
  team.startRun();
  for (int run = 0; run < 2; ++run) team.record(256, 1, 256e-6, 256e-6);  // items of 1 us, in its first run
  EXPECT_EQ(team.threadsFor(1000, 8), 1) << "1 ms of work in the first run";
  EXPECT_EQ(team.threadsFor(worthBusy - 10, 8), 1);
  EXPECT_EQ(team.threadsFor(worthBusy + 10, 8), 2);
  team.startRun();
  EXPECT_EQ(team.threadsFor(1000, 8), 2) << "1 ms of work in a later run, on an idle machine";
}

// In a first run a team is weighed by the least work of an item measured: items that grow dearer
// mid-run pay for a cold process's first touches (draws that meet pages of a table no draw read
// before), which one thread pays once and a team does not share out. Items that cost as much in
// every run alone are worth a team from the first run on.
TEST(TeamSizer, AFirstRunWeighsATeamByTheLeastWorkOfAnItemItMeasured) {
  const testing::IdleProcessors idle(8);
  const int worthBusy = static_cast<int>(busyTail / tailShare / 20e-6);  // items of 20 us that pay a busy tail
  TeamSizer cold;
  cold.startRun();
  cold.record(8, 1, 8e-3, 8e-3);                     // the first of all
  cold.record(16, 1, 16 * 0.05e-6, -1.0);            // items of 0.05 us
  cold.record(256, 1, 256 * 20e-6, 256 * 20e-6);     // then 20 us: first touches
  EXPECT_DOUBLE_EQ(cold.itemSeconds(), 20e-6);
  EXPECT_EQ(cold.threadsFor(2 * worthBusy, 8), 1) << "0.1 ms of work by its cheapest items";
  cold.startRun();
  EXPECT_EQ(cold.threadsFor(2 * worthBusy, 8), 2) << "in a later run the learnt work counts";

  TeamSizer costly;
  costly.startRun();
  costly.record(8, 1, 8e-3, 8e-3);
  costly.record(16, 1, 16 * 20e-6, -1.0);
  costly.record(32, 1, 32 * 20e-6, 32 * 20e-6);
  EXPECT_EQ(costly.threadsFor(worthBusy - 10, 8), 1);
  EXPECT_EQ(costly.threadsFor(worthBusy + 10, 8), 2) << "items of 20 us in every run alone";
}

// A run alone reads the processor clock where its work makes the reading worth its cost, and in a
// first run only where a team may still take the work ahead, by a figure of an item from a run
// alone after the first of all: a short first run reads none.
TEST(TeamSizer, AFirstRunReadsTheProcessorClockOnlyWhereATeamMayFollow) {
  const double teamWork = busyTail / tailShare;  // the least work of a team loop in a first run
  struct Case {
    int runsAlone;  // runs alone recorded before
    bool later;     // in a run after the first
    double work, workLeft;
    bool reads;
  };
  for (const Case& c : {Case{1, false, 1e-3, 2 * teamWork, false}, Case{2, false, 1e-3, 0.5 * teamWork, false},
                        Case{2, false, 1e-3, teamWork, true}, Case{2, false, 0.5 * cpuTimedWork, 2 * teamWork, false},
                        Case{1, true, 1e-3, 1e-3, true}, Case{1, true, 0.5 * cpuTimedWork, 1e-3, false}}) {
    TeamSizer team;
    team.startRun();
    for (int run = 0; run < c.runsAlone; ++run) team.record(256, 1, 256e-6, 256e-6);
    if (c.later) team.startRun();
    EXPECT_EQ(team.timesProcessor(c.work, c.workLeft), c.reads)
        << c.runsAlone << " run(s) alone, " << (c.later ? "a later run: " : "the first run: ") << c.work << " s, "
        << c.workLeft << " s ahead";
  }
}

// What a loop on one thread tells of the work of an item: its wall time per item, a lower figure at
// once (the first items of a process and of a run pay for their first touches), a higher one in
// proportion to its items, up to learnedItems; a team's wall time times its threads only where it
// is lower.
TEST(TeamSizer, LearnsTheWorkOfAnItemFromLowerFiguresAtOnceAndHigherOnesByTheirItems) {
  TeamSizer team;
  team.record(8, 1, 8e-3, 8e-3);
  EXPECT_DOUBLE_EQ(team.itemSeconds(), 1e-3);
  team.record(16, 1, 16e-6, 16e-6);
  EXPECT_DOUBLE_EQ(team.itemSeconds(), 1e-6);
  team.record(8, 1, 8 * 33e-6, 8 * 33e-6);
  EXPECT_DOUBLE_EQ(team.itemSeconds(), 1e-6 + 32e-6 * 8 / learnedItems);
  team.record(learnedItems, 1, learnedItems * 3e-6, learnedItems * 3e-6);
  EXPECT_DOUBLE_EQ(team.itemSeconds(), 3e-6);
  team.record(1000, 4, 1e-3, 4e-3);  // 4 us an item on a team: not what the work costs alone
  EXPECT_DOUBLE_EQ(team.itemSeconds(), 3e-6);
  team.record(1000, 4, 1e-3 / 4, 1e-3);  // 1 us: the work got cheaper
  EXPECT_DOUBLE_EQ(team.itemSeconds(), 1e-6);
  // The wall time, whatever the processor time: items that wait (a limit state that asks another
  // program) are worth a team as much as items that compute.
  TeamSizer waits;
  waits.record(100, 1, 1e-3, 1e-6);
  EXPECT_DOUBLE_EQ(waits.itemSeconds(), 1e-5);
}

// A team's processor time over one thread's is learnt from loops of its size, except one that made
// workers (their start is in its time) or whose processor time was not measured.
TEST(TeamSizer, TheProcessorTimeOfATeamIsThatOfItsOwnLoops) {
  TeamSizer team;
  testing::learnItems(team, 1e-6, 1000);
  team.record(1000, 4, 0.3e-3, 1.5e-3, 0.0, true);
  EXPECT_EQ(team.cpuRatio(4), 0.0) << "a loop that made workers";
  team.record(1000, 4, 0.3e-3);
  EXPECT_EQ(team.cpuRatio(4), 0.0) << "a loop whose processor time was not measured";
  team.record(1000, 4, 0.3e-3, 1.2e-3);
  EXPECT_DOUBLE_EQ(team.cpuRatio(4), 1.2);
  team.record(1000, 4, 0.3e-3, 1.0e-3);
  EXPECT_DOUBLE_EQ(team.cpuRatio(4), 1.0) << "the lower of the last figure and the one before";
  team.record(1000, 4, 0.3e-3, 1.3e-3);
  EXPECT_DOUBLE_EQ(team.cpuRatio(4), 1.0) << "one figure above the one before";
  team.record(1000, 4, 0.3e-3, 1.4e-3);
  EXPECT_DOUBLE_EQ(team.cpuRatio(4), 1.3) << "two in a row";
  EXPECT_EQ(team.cpuRatio(2), 0.0);
}

// A team is weighed against one thread's processor time per item, which neither the first run
// alone of all (a process's first touches of the memory swell it) nor a run shorter than
// cpuTimedWork tells; once it is older than oneThreadAge, loops run on the calling thread until a
// run alone has measured it again.
TEST(TeamSizer, WeighsATeamAgainstARecentProcessorTimeOfOneThread) {
  double now = 100.0;
  const testing::SizerClock clock(&now);
  const testing::IdleProcessors idle(8);
  TeamSizer team;
  team.startRun();
  team.record(1000, 1, 1e-3, 1e-3);
  EXPECT_EQ(team.threadsFor(1000, 8), 1) << "the first run alone of all";
  team.startRun();
  team.record(20, 1, 20e-6, 20e-6);
  EXPECT_EQ(team.threadsFor(1000, 8), 1) << "a run alone of 20 us";
  team.record(30, 1, 30e-6, 30e-6);
  EXPECT_EQ(team.threadsFor(1000, 8), 2);
  now += oneThreadAge * 1.01;
  EXPECT_EQ(team.threadsFor(1000, 8), 1) << "one thread's figure grew old";
  team.record(30, 1, 30e-6, 30e-6);
  EXPECT_EQ(team.threadsFor(1000, 8), 2);
}

// A team whose items cost far less processor time than one thread's figure says that figure is not
// the work's (a cold process's first items, another limit state's): weighed against it, a team of
// any cost would look cheap. Loops run alone until a run alone has measured it anew, and the team
// is weighed against that.
TEST(TeamSizer, MeasuresOneThreadAnewWhereATeamLooksFarCheaperThanIt) {
  double now = 100.0;
  const testing::SizerClock clock(&now);
  const testing::IdleProcessors idle(8);
  TeamSizer team;
  team.startRun();
  team.record(1000, 1, 1e-3, 1e-3);
  team.startRun();
  team.record(1000, 1, 20e-3, 20e-3);  // 20 us an item, swollen by first touches
  ASSERT_EQ(team.threadsFor(1000, 8), 2);
  team.record(1000, 2, 0.2e-3, 0.4e-3);  // 0.4 us an item: twice the work's 0.2 us
  EXPECT_EQ(team.threadsFor(1000, 8), 1) << "one thread's figure is not the work's";
  EXPECT_EQ(team.cpuRatio(2), 0.0) << "nor is a ratio to it";
  team.record(200, 1, 40e-6, 40e-6);
  ASSERT_EQ(team.threadsFor(1000, 8), 2) << "measured anew";
  team.record(1000, 2, 0.2e-3, 0.4e-3);
  EXPECT_DOUBLE_EQ(team.cpuRatio(2), 2.0);
  EXPECT_EQ(team.threadsFor(1000, 8), 1) << "two threads cost twice one thread's processor time";
  // On either side of half of one thread's figure: below it the figure is measured again, above it
  // a team a little cheaper than one thread (another code path, a warmer cache) is a ratio kept.
  for (const auto& [ratio, stale] : {std::pair{0.45, true}, std::pair{0.55, false}}) {
    TeamSizer sizer;
    testing::learnItems(sizer, 0.2e-6, 1000);
    sizer.record(1000, 2, 0.1e-3, 1000 * 0.2e-6 * ratio);
    EXPECT_DOUBLE_EQ(sizer.cpuRatio(2), stale ? 0.0 : ratio) << ratio;
    EXPECT_EQ(sizer.threadsFor(1000, 8) > 1, !stale) << ratio;
  }
}

// Of the sizes measured, the largest whose items cost no more than one thread's is kept, whatever
// lies between it and the smaller ones; none beyond one that cost too much is tried until that one
// is due again; one never measured below it is tried; and no team at all where two threads cost
// too much.
TEST(TeamSizer, ChoosesAmongTheSizesMeasured) {
  double now = 100.0;
  const testing::SizerClock clock(&now);
  const testing::IdleProcessors idle(8);
  struct Case {
    std::map<int, double> ratio;  // of the sizes measured
    int chosen;
  };
  const Case cases[] = {
      {{{2, 1.0}, {8, 1.0}}, 8},             // 4 never measured: 8 kept
      {{{2, 1.0}}, 8},                       // the largest never measured next
      {{{2, 1.0}, {8, 1.3}}, 4},             // below the one that cost too much
      {{{2, 1.0}, {4, 1.2}, {8, 1.0}}, 2},   // nothing beyond one that cost too much
      {{{2, 1.3}}, 1},
      {{{2, 1.3}, {8, 1.0}}, 1},
  };
  for (const Case& c : cases) {
    TeamSizer team;
    testing::learnItems(team, 1e-6, 1000);
    for (const auto& [threads, ratio] : c.ratio) team.record(1000, threads, 1e-3 / threads, 1e-3 * ratio);
    EXPECT_EQ(team.threadsFor(100000, 8), c.chosen) << c.ratio.size() << " sizes measured, first " << c.ratio.begin()->first;
  }
}

// A size is left on its first loop that costs too much, and later on two such loops in a row: one
// loop alone may meet something else (on a free machine a team of 8 cost 1.06 to 1.08 times one
// thread's time per item, and now and then a loop 1.12 to 1.2). A size tried again after it was left
// is judged by its new loop where that costs less.
TEST(TeamSizer, LeavesASizeOnTwoCostlyLoopsInARow) {
  double now = 100.0;
  const testing::SizerClock clock(&now);
  const testing::IdleProcessors idle(8);
  struct Loop {
    double later;  // seconds since the loop before
    double ratio;  // of the loop on 8 threads
    int after;     // the team of the next loop
  };
  const std::vector<Loop> oneCostly = {{0.0, 1.07, 8}, {0.0, 1.2, 8}, {0.0, 1.07, 8}, {0.0, 1.2, 8}, {0.0, 1.2, 4}};
  const std::vector<Loop> leftThenCheaper = {{0.0, 1.3, 4}, {0.0, 1.0, 4}, {0.15, 1.05, 8}, {0.0, 1.07, 8}};
  for (const auto& loops : {oneCostly, leftThenCheaper}) {
    TeamSizer team;
    testing::learnItems(team, 1e-6, 1000);
    team.record(1000, 2, 1e-3 / 2, 1e-3);
    ASSERT_EQ(team.threadsFor(100000, 8), 8);
    int k = 0;
    for (const Loop& loop : loops) {
      now += loop.later;
      const int threads = team.threadsFor(100000, 8);
      team.record(1000, threads, 1e-3 / threads, 1e-3 * (threads == 8 ? loop.ratio : 1.0));
      EXPECT_EQ(team.threadsFor(100000, 8), loop.after) << "after loop " << k << " at " << loop.ratio;
      ++k;
    }
  }
}

// Fixed teams, for tests: the given size at most the thread count and the items; 0 sizes again.
TEST(TeamSizer, FixedTeamsTakeTheirSize) {
  TeamSizer team;
  setFixedTeams(3);
  EXPECT_EQ(team.threadsFor(41, 8), 3);
  EXPECT_EQ(team.threadsFor(2, 8), 2);
  EXPECT_EQ(team.threadsFor(41, 2), 2);
  setFixedTeams(1);
  EXPECT_EQ(team.threadsFor(41, 8), 1);
  setFixedTeams(0);
  EXPECT_EQ(team.threadsFor(41, 8), 1) << "sized by the work again: the work of an item is not known";
}

} // namespace
} // namespace probabilistic
