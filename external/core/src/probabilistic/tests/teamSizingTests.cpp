// The team sizer: what it decides from the figures it is told, on a machine whose idle processors
// and clock the tests set, so that no verdict depends on the load of the machine running them.

#include <cmath>

#include <gtest/gtest.h>

#include "platform/threadTeam.h"
#include "probabilistic/teamSizing.h"
#include "probabilisticTestSupport.h"

namespace probabilistic {
namespace {

// A loop takes a team only where each thread gets minWorkPerThread of work and its items are worth
// sharing: cheap loops stay on the calling thread, and a loop of medium work takes at most the team
// its work allows. Before the work of an item is known, one thread.
TEST(TeamSizer, SharesALoopOnlyAsFarAsItsWorkGoes) {
  const platform::testing::IdleProcessors idle(8);
  TeamSizer team;
  EXPECT_EQ(team.threadsFor(41, 8), 1) << "the work of an item is not known yet";
  testing::learnItems(team, 20e-6);
  struct Case {
    int items, maxThreads, threads;
    const char* why;
  };
  for (const Case& c : {Case{41, 8, 8, "820 us"}, Case{12, 8, 4, "240 us: four threads of 60 us"},
                        Case{5, 8, 2, "100 us: two threads of 50 us"}, Case{4, 8, 1, "80 us"},
                        Case{1, 8, 1, "one item"}, Case{41, 1, 1, "one thread asked"}, Case{41, 3, 3, "three asked"}}) {
    EXPECT_EQ(team.threadsFor(c.items, c.maxThreads), c.threads) << c.items << " items at most " << c.maxThreads << ": "
                                                                  << c.why;
  }
  EXPECT_EQ(team.threadsFor(100000, 8, 0.99 * minTeamItemSeconds), 1) << "items too cheap to share, however many";
  EXPECT_EQ(team.threadsFor(100, 8, minTeamItemSeconds), 8);
  team.reset();
  EXPECT_EQ(team.threadsFor(41, 8), 1);
}

// A loop takes a team only where its tail is at most tailShare of its work on one thread: the tail
// measured counts whole for tailWait times its length, then falls as the time since grows; and a
// team larger than the machine's idle processors expects at least busyTail, so that work which
// cannot pay that takes no more than the idle processors.
TEST(TeamSizer, ATeamWaitsForItsTailNoMoreThanAShareOfItsWork) {
  double now = 100.0;
  const testing::SizerClock clock(&now);
  const double item = 20e-6;
  TeamSizer team;
  testing::learnItems(team, item);
  {
    const platform::testing::IdleProcessors idle(8);
    EXPECT_EQ(team.threadsFor(1000, 8), 8) << "20 ms of work, no tail measured";
    team.recordTeam(item, 2e-3);  // a tail of 2 ms
    const double excess = 2e-3 - 2 * item;
    EXPECT_DOUBLE_EQ(team.tailSeconds(), excess) << "beyond an item under way at most";
    const int needs = static_cast<int>(std::ceil(excess / tailShare / item));  // items
    EXPECT_EQ(team.threadsFor(needs - 10, 8), 1);
    EXPECT_EQ(team.threadsFor(needs + 10, 8), 8);
    now += tailWait * excess;
    EXPECT_NEAR(team.tailSeconds(), excess, 1e-12) << "whole for tailWait times its length";
    EXPECT_EQ(team.threadsFor(needs - 10, 8), 1);
    now += tailWait * excess;
    EXPECT_NEAR(team.tailSeconds(), excess / 2, 1e-12) << "half at twice that time";
    EXPECT_EQ(team.threadsFor(needs - 10, 8), 8);
    team.recordTeam(item, 0.5e-3);
    EXPECT_NEAR(team.tailSeconds(), excess / 2, 1e-12) << "a shorter tail leaves the longer one";
  }
  TeamSizer fresh;
  testing::learnItems(fresh, item);
  const int worthBusy = static_cast<int>(busyTail / tailShare / item);
  struct Case {
    int idle, items, threads;
    const char* why;
  };
  for (const Case& c : {Case{0, worthBusy - 10, 1, "every core busy: a team of less work waits too long"},
                        Case{0, worthBusy + 10, 8, "work that pays a busy tail"},
                        Case{1, worthBusy - 10, 1, "one idle processor: the calling thread's"},
                        Case{3, worthBusy - 10, 3, "three threads on three idle processors"},
                        Case{3, worthBusy + 10, 8, "beyond them where the work pays"}}) {
    const platform::testing::IdleProcessors idle(c.idle);
    EXPECT_EQ(fresh.threadsFor(c.items, 8), c.threads) << c.idle << " idle, " << c.items << " items: " << c.why;
  }
}

// Until a run starts after the one the sizer first measured in, its figures are those of a cold
// process, and a team expects busyTail whatever the idle processors: a first run takes a team only
// for work enough to pay a busy machine's tail.
TEST(TeamSizer, AFirstRunTakesATeamOnlyForWorkThatPaysABusyTail) {
  const platform::testing::IdleProcessors idle(8);
  const double item = 20e-6;
  const int worthBusy = static_cast<int>(busyTail / tailShare / item);
  TeamSizer team;
  team.startRun();
  for (int run = 0; run < 2; ++run) team.recordAlone(256, 256 * item);  // in its first run
  EXPECT_EQ(team.threadsFor(100, 8), 1) << "2 ms of work in the first run";
  EXPECT_EQ(team.threadsFor(worthBusy - 10, 8), 1);
  EXPECT_EQ(team.threadsFor(worthBusy + 10, 8), 8);
  team.startRun();
  EXPECT_EQ(team.threadsFor(100, 8), 8) << "2 ms of work in a later run, on an idle machine";
}

// The work of an item is what the loops showed last: the first run alone of all tells nothing (it
// pays for a process's first touches); within a run the least figure holds (a cold process's items
// grow dearer where they first touch memory, never cheaper than their work); a run's first figure
// counts whole, dearer or cheaper, so that what earlier runs measured never holds a loop below what
// its own items show; and a team loop's calling thread tells what its own items took (none:
// nothing). The wall time, whatever the processor time: items that wait (a limit state that asks
// another program) are worth a team as much as items that compute.
TEST(TeamSizer, TheWorkOfAnItemIsWhatTheLoopsShowedLast) {
  TeamSizer team;
  team.startRun();
  team.recordAlone(8, 8e-3);
  EXPECT_EQ(team.itemSeconds(), 0.0) << "the first run alone of all";
  team.recordAlone(16, 16e-6);
  EXPECT_DOUBLE_EQ(team.itemSeconds(), 1e-6);
  team.recordAlone(32, 32 * 17e-6);
  EXPECT_DOUBLE_EQ(team.itemSeconds(), 1e-6) << "a dearer run alone of the same run";
  team.recordTeam(30e-6, 0.0);
  EXPECT_DOUBLE_EQ(team.itemSeconds(), 1e-6) << "a dearer team loop of the same run";
  team.recordAlone(64, 64 * 0.5e-6);
  EXPECT_DOUBLE_EQ(team.itemSeconds(), 0.5e-6) << "a cheaper run alone of the same run";
  team.startRun();
  team.recordAlone(8, 8 * 20e-6);
  EXPECT_DOUBLE_EQ(team.itemSeconds(), 20e-6) << "a new run's first figure, dearer";
  team.startRun();
  team.recordTeam(30e-6, 0.0);
  EXPECT_DOUBLE_EQ(team.itemSeconds(), 30e-6) << "a team loop's own items, first in its run";
  team.recordTeam(0.0, 0.0);
  EXPECT_DOUBLE_EQ(team.itemSeconds(), 30e-6) << "a team loop whose calling thread took none";
  team.startRun();
  team.recordAlone(8, 8 * 0.1e-6);
  EXPECT_DOUBLE_EQ(team.itemSeconds(), 0.1e-6) << "a new run's first figure, cheaper";
}

// The items a thread takes at a time: as many as take chunkSeconds, no more than leave
// minItemsPerThread runs a thread, one while the work is unknown; and at least the items that share
// a page of storage, where every thread keeps togetherRuns runs.
TEST(TeamSizer, CheapItemsGoOutAFewAtATime) {
  TeamSizer team;
  EXPECT_EQ(team.chunkFor(10000, 8), 1);
  EXPECT_EQ(team.chunkFor(10000, 8, 16), 16);
  testing::learnItems(team, 0.1e-6);
  EXPECT_EQ(team.chunkFor(10000, 8), 20) << "2 us of work";
  EXPECT_EQ(team.chunkFor(10000, 8, 16), 20);
  EXPECT_EQ(team.chunkFor(320, 8), 10) << "four runs a thread";
  EXPECT_EQ(team.chunkFor(20, 8), 1);
  testing::learnItems(team, 20e-6);
  EXPECT_EQ(team.chunkFor(10000, 8), 1);
  EXPECT_EQ(team.chunkFor(10000, 8, 16), 16) << "a page of storage";
  EXPECT_EQ(team.chunkFor(2048, 8, 16), 8) << "32 runs a thread";
  EXPECT_EQ(team.chunkFor(200, 8, 16), 1);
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
