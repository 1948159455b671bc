// The team sizer on simulated machines: every loop's wall time is the work of its items divided by
// the speed-up that the machine gives the team the sizer chose, so the tests see what the sizer
// decides, loop after loop, without a thread or a clock.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "probabilistic/heldLoop.h"
#include "probabilistic/teamSizing.h"

namespace probabilistic {
namespace {

// The speed-up of a team over one thread, per team size.
using SpeedUps = std::map<int, double>;

struct Simulated {
  double wall = 0.0;      // of all loops
  double bestWall = 0.0;  // of the same loops, each on the best team the work allows
  int lastThreads = 0;
  int largestThreads = 0;
};

// Runs `loops` loops of `items` items of itemSeconds work each, sized by `team` for maxThreads, the
// items of a loop handed out as a held loop hands them: the calling thread alone takes probeItems,
// then twice as many as its last run alone, a probed team the items the sizer gives it, and the
// rest is sized again.
// A loop on a team takes teamStall seconds more: its threads wait for cores that other work holds.
// The first loop takes firstLoopExtra seconds more: what a process does once (its first touch of
// the memory, the first calls into the libraries). With stallEvery > 0, only every stallEvery-th
// loop on a team takes teamStall more, and says it was held up (a worker kept an item without a
// core).
// With tellsRun, each of the `loops` is a run of its method that tells the sizer the items it still
// needs after each of its loops.
Simulated simulate(TeamSizer& team, const SpeedUps& speedUp, int loops, int items, double itemSeconds,
                   int maxThreads, int largestAllowed = 1 << 30, double teamStall = 0.0,
                   double firstLoopExtra = 0.0, int stallEvery = 0, bool tellsRun = false) {
  Simulated s;
  double best = 0.0;
  for (const auto& [threads, factor] : speedUp) {
    if (threads <= std::min(maxThreads, largestAllowed)) best = std::max(best, factor);
  }
  int alone = 0;
  int teamLoops = 0;
  for (int loop = 1; loop <= loops; ++loop) {
    for (int left = items; left > 0;) {
      const int threads = team.threadsFor(left, maxThreads);
      int taken = std::min(left, team.itemsFor(threads));
      if (threads == 1 && maxThreads > 1) {
        alone = alone == 0 ? probeItems : std::min(items, 2 * alone);
        taken = std::min(left, alone);
      } else if (threads > 1) {
        alone = 0;
      }
      teamLoops += threads > 1 ? 1 : 0;
      const bool stalled = threads > 1 && (stallEvery == 0 || teamLoops % stallEvery == 0);
      double wall = taken * itemSeconds / speedUp.at(threads) + (stalled ? teamStall : 0.0);
      if (loop == 1 && left == items) wall += firstLoopExtra;
      team.record(taken, threads, wall, maxThreads, stalled && stallEvery > 0, tellsRun ? left - taken : 0);
      s.wall += wall;
      s.lastThreads = threads;
      s.largestThreads = std::max(s.largestThreads, threads);
      left -= taken;
    }
    s.bestWall += items * itemSeconds / best;
  }
  return s;
}

struct MachineCase {
  const char* name;
  SpeedUps speedUp;
  int best;
};

// Machines from idle to every core taken by other work, with the team that is best on each.
const MachineCase idleMachine{"idle", {{1, 1.0}, {2, 1.95}, {4, 3.8}, {8, 7.2}}, 8};
const MachineCase someCoresBusy{"some cores busy", {{1, 1.0}, {2, 1.9}, {4, 3.5}, {8, 2.5}}, 4};
const MachineCase mostCoresBusy{"most cores busy", {{1, 1.0}, {2, 1.8}, {4, 1.5}, {8, 1.2}}, 2};
const MachineCase everyCoreBusy{"every core busy", {{1, 1.0}, {2, 0.9}, {4, 0.7}, {8, 0.4}}, 1};

// Loops of 41 items of 20 us (a FORM gradient of a costly limit state, 820 us of work): whatever
// team is best, the sizer ends on it, and all the loops together take at most 10 % longer than on
// the best team throughout, the measuring included.
TEST(TeamSizer, EndsOnTheBestTeamAndCostsLittleToFindIt) {
  const MachineCase cases[] = {
      idleMachine, someCoresBusy, mostCoresBusy, everyCoreBusy,
      {"a team barely better", {{1, 1.0}, {2, 1.05}, {4, 1.08}, {8, 1.12}}, 8},
  };
  for (const MachineCase& c : cases) {
    SCOPED_TRACE(c.name);
    TeamSizer team;
    const Simulated s = simulate(team, c.speedUp, 3000, 41, 20e-6, 8);
    EXPECT_EQ(s.lastThreads, c.best);
    EXPECT_EQ(team.choice(8), c.best);
    EXPECT_LE(s.wall, 1.10 * s.bestWall) << "measuring cost " << (s.wall / s.bestWall - 1.0) * 100.0 << " %";
  }
  // A thread count that is not a power of two is a team size of its own.
  TeamSizer team;
  const Simulated s = simulate(team, {{1, 1.0}, {2, 1.9}, {4, 3.6}, {6, 5.2}}, 3000, 41, 20e-6, 6);
  EXPECT_EQ(s.lastThreads, 6);
}

// What a process's first calculations give the sizer to learn from: a few runs of a method, a few
// dozen loops. At eight threads the loops together take at most 10 % longer than at the best of
// one, two and four threads, each sized from the first loop on, on a machine whose best team is
// any of them: what eight threads spend on measuring sizes that the machine cannot run is small.
// Also when the process's first loop costs a millisecond more than its items (the first eight
// cheap directions of a fresh process were measured at 1.2 ms, the next sixteen at 0.15 ms): one
// thread is not judged by it.
TEST(TeamSizer, EightThreadsLoseLittleToTheBestSmallerTeamFromTheFirstLoopOn) {
  const MachineCase machines[] = {
      idleMachine, {"eight no better than four", {{1, 1.0}, {2, 1.9}, {4, 3.4}, {8, 3.3}}, 4},
      someCoresBusy, mostCoresBusy, everyCoreBusy,
  };
  struct Work {
    const char* name;
    int loops;
    int items;
    double itemSeconds;
  };
  const Work works[] = {
      {"FORM gradients of a costly state", 18, 41, 20e-6},
      {"batches of cheap directions", 15, 200, 12e-6},
      {"batches of costly directions", 3, 200, 440e-6},
  };
  for (const Work& w : works) {
    for (const MachineCase& c : machines) {
      for (const double firstLoopExtra : {0.0, 1e-3}) {
        SCOPED_TRACE(std::string(w.name) + ", " + c.name + (firstLoopExtra > 0.0 ? ", a costly first loop" : ""));
        const auto wallOn = [&](int threads) {
          TeamSizer team;
          return simulate(team, c.speedUp, w.loops, w.items, w.itemSeconds, threads, 1 << 30, 0.0, firstLoopExtra).wall;
        };
        const double bestSmaller = std::min({wallOn(1), wallOn(2), wallOn(4)});
        const double eight = wallOn(8);
        EXPECT_LE(eight, 1.10 * bestSmaller) << "eight threads over the best smaller team: " << eight / bestSmaller;
      }
    }
  }
}

// Every core taken by other work: a loop on a team waits some 4 ms (a time slice of the other
// work) for its threads to get a core. After the first probe that showed it, probes wait until
// what they cost is a small share of the time, however cheap their few items: 200 loops of
// 820 us on one thread take at most 10 % longer, where probing at the doubled intervals alone
// costs some 14 %.
TEST(TeamSizer, AProbeThatCostMuchWaitsLongerForTheNext) {
  const SpeedUps busy{{1, 1.0}, {2, 1.9}, {4, 3.5}, {8, 6.0}};
  TeamSizer team;
  const Simulated s = simulate(team, busy, 200, 41, 20e-6, 8, 1 << 30, 4e-3);
  const double alone = 200 * 41 * 20e-6;
  EXPECT_LE(s.wall, 1.10 * alone) << "probing cost " << (s.wall / alone - 1.0) * 100.0 << " %";
  EXPECT_EQ(team.choice(8), 1);
}

// A machine that becomes busy, and quiet again: the sizer leaves a team that got slower at once
// (it keeps measuring the team it runs), and finds a team that got faster within two of its
// longest intervals between probes.
TEST(TeamSizer, MeasuresAgainAfterTheMachineChanges) {
  const SpeedUps idle{{1, 1.0}, {2, 1.95}, {4, 3.8}, {8, 7.2}};
  const SpeedUps busy{{1, 1.0}, {2, 1.9}, {4, 3.5}, {8, 2.5}};
  TeamSizer team;
  simulate(team, idle, 5000, 41, 20e-6, 8);
  ASSERT_EQ(team.threadsFor(41, 8), 8);
  ASSERT_EQ(team.probeInterval(), maxProbeInterval) << "a choice that stays is measured ever less often";

  // Busy: the loops of eight are slower; within a few spells four run, for good.
  const Simulated toBusy = simulate(team, busy, 40, 41, 20e-6, 8);
  EXPECT_EQ(toBusy.lastThreads, 4);
  const Simulated busyLater = simulate(team, busy, 2000, 41, 20e-6, 8);
  EXPECT_EQ(busyLater.lastThreads, 4);
  EXPECT_LE(busyLater.wall, 1.10 * busyLater.bestWall);

  // Quiet again: eight are tried again and kept. The loops of four take 216 us, and a spell
  // spellSeconds: five loops; probes at most maxProbeInterval spells apart, alternately of the
  // larger and the smaller team.
  const int bound = (2 * maxProbeInterval + 4) * 5;
  int loops = 0;
  while (team.threadsFor(41, 8) != 8 && loops < 10 * bound) {
    simulate(team, idle, 1, 41, 20e-6, 8);
    ++loops;
  }
  EXPECT_LE(loops, bound);
  const Simulated idleLater = simulate(team, idle, 2000, 41, 20e-6, 8);
  EXPECT_EQ(idleLater.lastThreads, 8);
}

// One spell held up by other work on the machine (a thread that lost its core for a while) does
// not make the sizer leave the best team: a size's rate is the better of its last two spells. Two
// in a row do.
TEST(TeamSizer, KeepsTheBestTeamThroughOneSlowSpell) {
  const SpeedUps idle{{1, 1.0}, {2, 1.95}, {4, 3.8}, {8, 7.2}};
  TeamSizer team;
  simulate(team, idle, 3000, 41, 20e-6, 8);
  ASSERT_EQ(team.threadsFor(41, 8), 8);
  const auto slowLoop = [&team] { team.record(41, 8, 5e-3, 8); };  // 5 ms where 114 us is usual
  slowLoop();
  EXPECT_EQ(team.choice(8), 8);
  simulate(team, idle, 20, 41, 20e-6, 8);
  slowLoop();
  simulate(team, idle, 20, 41, 20e-6, 8);
  EXPECT_EQ(team.choice(8), 8) << "slow spells apart";
  slowLoop();
  slowLoop();
  EXPECT_EQ(team.choice(8), 4) << "two slow spells in a row";
}

// A process that does not get its cores (at the lowest priority beside other work that comes and
// goes): a team is as fast as on an idle machine, but every few of its loops wait for a worker
// without a core for 100 ms, many spells of work; one thread never waits so. Such loops say they
// were held up, and the sizer ends on one thread within a few of them, and probes a team so
// seldom that all the loops take little more than on one thread (here 20 s of work).
TEST(TeamSizer, LeavesATeamWhoseLoopsWaitForWorkersWithoutACore) {
  const SpeedUps idle{{1, 1.0}, {2, 1.95}, {4, 3.8}, {8, 7.2}};
  for (const int every : {2, 5, 20}) {
    TeamSizer team;
    simulate(team, idle, 3000, 41, 20e-6, 8);
    ASSERT_EQ(team.threadsFor(41, 8), 8);
    const Simulated starved = simulate(team, idle, 25000, 41, 20e-6, 8, 1 << 30, 0.1, 0.0, every);
    const double alone = 25000 * 41 * 20e-6;
    EXPECT_LE(starved.wall, 1.25 * alone) << "a stall every " << every << " loops on a team";
    EXPECT_EQ(team.choice(8), 1) << "a stall every " << every << " loops on a team";
  }
}

// A run of 5000 items of 20 us (100 ms of work on one thread) in a fresh process, which tells the
// sizer the items it still needs after each loop: it opens with the largest team, so that on an
// idle machine it takes at most 10 % longer than on eight threads throughout, its one-thread loops
// before the opening and its measuring included (growing one size at a time, the same run spends
// much of its time on smaller teams). Where a smaller team is best, the opening costs at most
// maxProbeShare more than growing.
TEST(TeamSizer, ALongRunThatTellsItsItemsOpensWithTheLargestTeam) {
  const MachineCase machines[] = {idleMachine, someCoresBusy, mostCoresBusy, everyCoreBusy};
  for (const MachineCase& c : machines) {
    SCOPED_TRACE(c.name);
    TeamSizer told;
    const Simulated opened = simulate(told, c.speedUp, 1, 5000, 20e-6, 8, 1 << 30, 0.0, 0.0, 0, true);
    TeamSizer untold;
    const Simulated grown = simulate(untold, c.speedUp, 1, 5000, 20e-6, 8);
    if (c.best == 8) {
      EXPECT_LE(opened.wall, 1.10 * opened.bestWall) << "opened over the best team: " << opened.wall / opened.bestWall;
      EXPECT_LT(opened.wall, grown.wall);
    } else {
      EXPECT_LE(opened.wall, (1.0 + maxProbeShare) * grown.wall)
          << "opened " << opened.wall * 1e3 << " ms, grown " << grown.wall * 1e3 << " ms";
    }
    EXPECT_EQ(opened.lastThreads, c.best);
  }
}

// A process that does not get its cores (every loop on a team waits 100 ms for a worker without a
// core, and says it was held up), whose first long run opens with the largest team: the opening
// costs one such wait, as the first probe of a team grown one size at a time does, and the run goes
// on on one thread.
TEST(TeamSizer, AnOpeningOnAMachineWithoutCoresCostsOneWait) {
  const SpeedUps idle = idleMachine.speedUp;
  TeamSizer told;
  const Simulated opened = simulate(told, idle, 1, 20000, 20e-6, 8, 1 << 30, 0.1, 0.0, 1, true);
  const double alone = 20000 * 20e-6;
  EXPECT_LE(opened.wall, alone + 0.1 + 0.01) << "opened: " << opened.wall << " s, alone " << alone << " s";
  EXPECT_EQ(opened.lastThreads, 1);
  TeamSizer untold;
  const Simulated grown = simulate(untold, idle, 1, 20000, 20e-6, 8, 1 << 30, 0.1, 0.0, 1);
  EXPECT_LE(opened.wall, grown.wall + 0.01) << "grown: " << grown.wall << " s";
}

// A run opens only where it needs openingWork or more, and only where no team has been measured:
// shorter runs and runs that do not tell grow one size at a time, and a process whose teams are
// measured goes on choosing by their rates. The first loop of all says too little to open on.
TEST(TeamSizer, OpensOnlyForARunWorthItBeforeAnyTeamIsMeasured) {
  const double item = 20e-6;
  const long worth = static_cast<long>(std::ceil(openingWork / item));
  for (const long runItems : {worth - 1, worth, 0L}) {
    SCOPED_TRACE(::testing::Message() << runItems << " items still needed");
    TeamSizer team;
    team.record(8, 1, 8 * item, 8, false, runItems);
    EXPECT_EQ(team.probe(), 0) << "after the first loop of all";
    team.record(16, 1, 16 * item, 8, false, runItems);
    const bool opens = runItems >= worth;
    EXPECT_EQ(team.probe(), opens ? 8 : 0);
    EXPECT_EQ(team.opening(), opens);
    EXPECT_EQ(team.threadsFor(1000, 8), opens ? 8 : 1);
  }
  // Sized for four once the processors are counted: the opening takes four.
  TeamSizer counted;
  counted.record(8, 1, 8 * item, 8, false, worth);
  counted.record(16, 1, 16 * item, 8, false, worth);
  ASSERT_EQ(counted.probe(), 8);
  counted.record(16, 1, 16 * item, 4, false, worth);
  EXPECT_EQ(counted.threadsFor(1000, 4), 4);
  // Loops whose work allows fewer threads than the count: the opening takes as many as they allow,
  // and that size is its probe.
  TeamSizer cheap;
  const double cheapItem = 100e-9;
  const long cheapWorth = static_cast<long>(std::ceil(openingWork / cheapItem));
  cheap.record(8, 1, 8 * cheapItem, 8, false, cheapWorth);
  cheap.record(16, 1, 16 * cheapItem, 8, false, cheapWorth);
  ASSERT_TRUE(cheap.opening());
  EXPECT_EQ(cheap.threadsFor(2048, 8), 4) << "205 us of work: four threads of minWorkPerThread";
  cheap.record(2048, 4, 2048 * cheapItem / 3.8, 8, false, cheapWorth);
  EXPECT_EQ(cheap.probe(), 4);
  EXPECT_EQ(cheap.threadsFor(2048, 8), 4);
  // Teams measured before: no opening, whatever the run needs.
  TeamSizer measured;
  simulate(measured, idleMachine.speedUp, 200, 41, item, 8);
  ASSERT_GT(measured.rate(8), 0.0);
  measured.record(41, measured.threadsFor(41, 8), 41 * item / 7.2, 8, false, 100 * worth);
  EXPECT_FALSE(measured.opening());
}

// A loop is shared out only when each thread gets minWorkPerThread of work, whatever the teams
// measured: cheap loops stay on the calling thread, and a loop of medium work takes at most the
// team its work justifies. The work of an item is learnt from the loops; before, one thread.
TEST(TeamSizer, SharesALoopOnlyAsFarAsItsWorkGoes) {
  const SpeedUps idle{{1, 1.0}, {2, 1.95}, {4, 3.8}, {8, 7.2}};
  TeamSizer team;
  EXPECT_EQ(team.threadsFor(41, 8), 1) << "the work of an item is not known yet";
  // 41 items of 2 us: 82 us, less than two threads' minimum.
  const Simulated cheap = simulate(team, idle, 2000, 41, 2e-6, 8);
  EXPECT_EQ(cheap.lastThreads, 1);
  EXPECT_EQ(cheap.largestThreads, 1) << "never a team";
  // 5 us: 205 us, four threads of 51 us.
  const Simulated medium = simulate(team, idle, 3000, 41, 5e-6, 8, 4);
  EXPECT_EQ(medium.lastThreads, 4);
  EXPECT_LE(medium.wall, 1.10 * medium.bestWall);
  EXPECT_EQ(team.threadsFor(3, 8), 1) << "15 us of work";
  EXPECT_EQ(team.threadsFor(1, 8), 1);
  EXPECT_EQ(team.threadsFor(41, 1), 1);
  // Sized for two threads: never more, and the best of one and two once both ran on this work.
  const Simulated two = simulate(team, idle, 300, 41, 5e-6, 2);
  EXPECT_EQ(two.largestThreads, 2);
  EXPECT_EQ(two.lastThreads, 2);
  team.reset();
  EXPECT_EQ(team.threadsFor(41, 8), 1);
}

// A probe that finds nothing better doubles the spells until the next, up to maxProbeInterval; one
// that finds a better team starts over.
TEST(TeamSizer, ProbesLessOftenWhileTheChoiceStays) {
  const SpeedUps idle{{1, 1.0}, {2, 1.95}, {4, 3.8}, {8, 7.2}};
  TeamSizer team;
  int lastInterval = team.probeInterval();
  int probes = 0;
  bool grew = true;
  // Loops of 41 items of 20 us at 7.2: 114 us; 3000 of them take some 340 spells.
  for (int loop = 1; loop <= 3000; ++loop) {
    const bool probing = team.probe() != 0;
    simulate(team, idle, 1, 41, 20e-6, 8);
    if (probing && team.probe() == 0) ++probes;
    if (team.probeInterval() < lastInterval && team.threadsFor(41, 8) == 8) grew = false;
    lastInterval = team.probeInterval();
  }
  EXPECT_TRUE(grew) << "the interval shrank while eight stayed best";
  EXPECT_EQ(team.probeInterval(), maxProbeInterval);
  // Three probes measure two, four and eight; then one after 1, 2, 4, ... 64 spells (seven), then
  // one per 64 of the remaining 200-odd spells.
  EXPECT_LE(probes, 3 + 7 + 4) << "a probe per doubled interval";
  // Eight got slower than four: four take over, measured by their own spells...
  simulate(team, {{1, 1.0}, {2, 1.95}, {4, 3.8}, {8, 3.0}}, 30, 41, 20e-6, 8);
  EXPECT_EQ(team.threadsFor(41, 8), 4);
  // Two best: found by its probe.
  TeamSizer fresh;
  simulate(fresh, {{1, 1.0}, {2, 3.0}, {4, 2.0}, {8, 1.5}}, 200, 41, 20e-6, 8);
  EXPECT_EQ(fresh.threadsFor(41, 8), 2);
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
  EXPECT_EQ(team.threadsFor(41, 8), 1) << "adaptive again: the work of an item is not known";
}

} // namespace
} // namespace probabilistic
