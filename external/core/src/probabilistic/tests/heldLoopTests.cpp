// The held loop: where it stops, what it hands on and when it evaluates ahead. The stop is tested on
// the item a thread takes, with the threads' interleaving simulated on one thread (an item taken
// while another is under way is taken inside that item's evaluation), so the tests are exact at any
// load; the loop on a real team is tested for what holds however its threads get the cores.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "feedback/feedback.h"
#include "platform/threadTeam.h"
#include "probabilistic/heldLoop.h"
#include "probabilisticTestSupport.h"

namespace probabilistic {
namespace {

struct Interleaving {
  const char* name;
  std::set<int> failing;                     // items whose evaluation fails
  std::map<int, std::vector<int>> meanwhile;  // items other threads take while an item is under way
  std::set<int> evaluatedBefore;             // items a loop before this one evaluated
  std::vector<int> evaluated;                // the items this loop evaluates, in order
  int stop;                                  // the first item that failed
};

// Ten items taken in increasing order, as a team's threads take them: an item taken after the
// failure of an earlier one is known is never evaluated; one taken while the failing item was
// still under way is evaluated (its thread could not know).
TEST(HeldLoop, StartsNoItemAfterTheFailureIsKnown) {
  const Interleaving cases[] = {
      {"one thread", {4}, {}, {}, {1, 2, 3, 4}, 4},
      {"two items taken while the failing one runs", {4}, {{4, {5, 6}}}, {}, {1, 2, 3, 4, 5, 6}, 4},
      {"an item taken meanwhile fails as well", {4, 5}, {{4, {5}}}, {}, {1, 2, 3, 4, 5}, 4},
      {"a later item fails first", {6}, {{4, {5, 6}}}, {}, {1, 2, 3, 4, 5, 6}, 6},
      {"no failure", {}, {{2, {3}}}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, INT_MAX},
      {"an item evaluated before failed", {3}, {}, {3, 5}, {1, 2}, 3},
  };
  for (const Interleaving& c : cases) {
    SCOPED_TRACE(c.name);
    HeldLoop loop;
    loop.assign(10);
    loop.startBlock(10);
    LoopStop stop;
    std::vector<int> evaluated;
    std::set<int> taken;
    const auto failed = [&](int k) { return c.failing.count(k) > 0; };
    std::function<void(int)> evaluate;
    std::function<void(int)> take = [&](int k) {
      taken.insert(k);
      loop.take(k, stop, evaluate, failed);
    };
    evaluate = [&](int k) {
      evaluated.push_back(k);
      if (const auto found = c.meanwhile.find(k); found != c.meanwhile.end()) {
        for (int other : found->second) take(other);
      }
    };
    {
      // What a loop before evaluated: no interleaving there.
      LoopStop earlier;
      for (int k : c.evaluatedBefore) loop.take(k, earlier, [](int) {}, [](int) { return false; });
    }
    for (int k = 1; k <= 10; ++k) {
      if (taken.count(k) == 0) take(k);
    }
    EXPECT_EQ(evaluated, c.evaluated);
    EXPECT_EQ(stop.item(), c.stop);
    for (int k = 1; k <= 10; ++k) {
      const bool expected = c.evaluatedBefore.count(k) > 0 ||
                            std::find(c.evaluated.begin(), c.evaluated.end(), k) != c.evaluated.end();
      EXPECT_EQ(loop.evaluated(k), expected) << "item " << k;
    }
  }
}

// Generated blocks, on teams of two to four threads, each used up to a stop: the last item evaluated
// is at or after the stop and no later than max(sure, stop + (before + stop)/aheadShare, expected -
// before), each item evaluated once. With `expects`, a quarter of the blocks says nothing (0) and
// the others say before expecting to use an item that they expect the run's items up to some place
// around the block (expect); on a team (at least two threads' minItemsPerThread items) the first
// loop then reaches the expected item.
void checkEvaluatedAhead(unsigned seed, bool expects) {
  if (platform::processorCount() < 2) GTEST_SKIP() << "one processor: no team";
  std::mt19937 random(seed);
  const auto draw = [&](int lowest, int highest) { return std::uniform_int_distribution<int>(lowest, highest)(random); };
  testing::FixedTeams teams;
  for (int c = 0; c < 300; ++c) {
    const int count = draw(1, 400);
    const long before = draw(0, 1) == 0 ? 0 : draw(1, 20000);
    const long sure = draw(-50, 450);
    const long expected = !expects || draw(0, 3) == 0 ? 0 : before + draw(-50, 450);
    const int stop = draw(1, count);
    const int threads = draw(2, 4);
    SCOPED_TRACE(::testing::Message() << count << " items, " << before << " before, sure " << sure << ", expected "
                                      << expected << ", stop " << stop << ", " << threads << " threads");
    HeldLoop loop;
    loop.assign(count);
    loop.startBlock(count, before, sure);
    std::atomic<int> evaluations{0};
    for (int k = 1; k <= stop; ++k) {
      if (expects && loop.asksAt(k)) loop.expect(expected);
      loop.use(k, evaluationTeam(), threads, [&](int) { ++evaluations; }, [](int) { return false; });
    }
    const long ahead = std::max({sure, stop + (before + stop) / aheadShare, expected > 0 ? expected - before : 0});
    const int most = static_cast<int>(std::min<long>(count, ahead));
    int last = 0;
    for (int k = 1; k <= count; ++k) {
      if (loop.evaluated(k)) last = k;
    }
    EXPECT_GE(last, stop);
    EXPECT_LE(last, most);
    if (expected > 0 && expected - before >= 2 * minItemsPerThread) {
      EXPECT_GE(last, std::min<long>(count, expected - before)) << "the first loop reaches what is expected";
    }
    EXPECT_EQ(evaluations, last) << "each item once, none skipped";
  }
}

// A method that stops at item s of a block has had evaluated the items it surely uses (up to
// `sure`) and, beyond them, no more than one in aheadShare of the items of the run up to s: a loop
// from item k takes no item past max(sure, k + (before + k)/aheadShare), and k <= s.
TEST(HeldLoop, EvaluatesAheadNoMoreThanAShareOfTheItemsUsed) { checkEvaluatedAhead(90, false); }

// What the method expects to use (expect, said before it uses an item) lets a loop evaluate ahead
// as far: a loop from item k takes no item past max(sure, k + (before + k)/aheadShare, expected -
// before), and on a team the first loop reaches the expected item. The items are evaluated once
// each, whatever the method expects.
TEST(HeldLoop, EvaluatesAheadAsFarAsTheMethodExpects) { checkEvaluatedAhead(17, true); }

// Items take a team once two stretches on the calling thread have told their work (the first of all
// tells nothing: it pays for a process's first touches), on as many threads as the loop may have
// where the work left pays even a busy machine's tail. A stretch is probeItems items, then twice as
// many, or fewer where they have taken probeSeconds by its 1st, 2nd, 4th ... item: items of a
// millisecond take a team from the third item on, items of 40 us after two stretches of probeItems
// and 2 * probeItems at the latest (sooner where the machine slows them). Decided by a lower bound
// of the time alone: an item never takes less than its sleep.
TEST(HeldLoop, CostlyItemsTakeATeamOnceTheirWorkIsKnown) {
  const int threads = std::min(4, platform::processorCount());
  if (threads < 2) GTEST_SKIP() << "one processor: no team";
  const platform::testing::IdleProcessors idle(0);
  struct Case {
    std::chrono::microseconds item;
    int items, earliest, latest;  // the first item of a team
  };
  for (const Case& c : {Case{std::chrono::microseconds(1000), 100, 3, 3},
                        Case{std::chrono::microseconds(40), 1000, 3, probeItems + 2 * probeItems + 1}}) {
    SCOPED_TRACE(::testing::Message() << "items of " << c.item.count() << " us");
    TeamSizer sizer;
    HeldLoop loop;
    loop.assign(c.items);
    loop.startBlock(c.items);
    int firstTeamAt = 0;
    int firstTeam = 0;
    for (int k = 1; k <= c.items && firstTeam == 0; ++k) {
      loop.use(
          k, sizer, threads, [&](int) { std::this_thread::sleep_for(c.item); }, [](int) { return false; },
          [&](int) {
            if (loop.preparedThreads() > 1) {
              firstTeamAt = k;
              firstTeam = loop.preparedThreads();
            }
          },
          [] {});
    }
    EXPECT_GE(firstTeamAt, c.earliest);
    EXPECT_LE(firstTeamAt, c.latest);
    EXPECT_EQ(firstTeam, threads);
  }
}

// A loop starts on the team that the figure of the loops before it gives, and grows where its own
// items show more work: items the sizer took for 10 us (1 ms of work in all, which on a machine
// with two idle processors takes two threads) that sleep a millisecond each wake every worker the
// loop may have once the calling thread has measured its first. With the workers held back the
// calling thread takes every item, and an item never takes less than its sleep, whatever the load.
TEST(HeldLoop, ALoopGrowsItsTeamAsItsOwnItemsShowMoreWork) {
  const int threads = std::min(4, platform::processorCount());
  if (threads < 3) GTEST_SKIP() << "fewer than three processors: no team to grow";
  const platform::testing::IdleProcessors idle(2);
  TeamSizer sizer;
  testing::learnItems(sizer, 10e-6);
  ASSERT_EQ(sizer.threadsFor(100, threads), 2);
  HeldLoop loop;
  loop.assign(100);
  loop.startBlock(100);
  const unsigned wakesBefore = platform::testing::workerWakes();
  {
    const platform::testing::WorkersHeld held;
    loop.use(
        1, sizer, threads, [&](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); },
        [](int) { return false; });
  }
  ASSERT_TRUE(loop.evaluated(100)) << "the block ran as one loop on a team";
  EXPECT_EQ(platform::testing::workerWakes() - wakesBefore, static_cast<unsigned>(threads - 1));
  EXPECT_GE(sizer.itemSeconds(), 1e-3) << "the figure its own items showed";
}

// A block of rounds: a team takes an item per thread, as many threads as the sizer gives (fixed
// here), maxThreads and the processors allow, so a method that stops at item s has had evaluated
// the items up to s and beyond them only those of the round s falls in; on one thread none. What
// prepare(last) is told is the loop's team: one thread per item up to `last`. Generated blocks,
// stops and teams.
TEST(HeldLoop, ARoundTakesAnItemPerThreadOfItsTeam) {
  std::mt19937 random(61);
  const auto draw = [&](int lowest, int highest) { return std::uniform_int_distribution<int>(lowest, highest)(random); };
  for (int c = 0; c < 200; ++c) {
    const int count = draw(1, 80);
    const int stop = draw(1, count);
    const int maxThreads = draw(1, 12);
    const int fixed = draw(1, 8);
    const int round = std::min({fixed, maxThreads, platform::processorCount()});
    SCOPED_TRACE(::testing::Message() << count << " items, stop " << stop << ", " << maxThreads
                                      << " threads, teams of " << fixed);
    const testing::FixedTeams teams(fixed);
    HeldLoop loop;
    loop.assign(count);
    loop.startRounds(count);
    std::vector<std::atomic<int>> evaluations(static_cast<std::size_t>(count + 1));
    for (int k = 1; k <= stop; ++k) {
      loop.use(
          k, evaluationTeam(), maxThreads, [&](int j) { ++evaluations[static_cast<std::size_t>(j)]; },
          [&](int j) { return j == stop; },
          [&](int last) {
            EXPECT_EQ(last - k + 1, std::min(round, count - k + 1)) << "item " << k;
            EXPECT_EQ(loop.preparedThreads(), last - k + 1) << "item " << k;
          },
          [] {});
    }
    const int roundEnd = std::min(count, (stop + round - 1) / round * round);
    for (int j = 1; j <= count; ++j) {
      const int expectedMost = j <= roundEnd ? 1 : 0;
      EXPECT_LE(evaluations[static_cast<std::size_t>(j)], expectedMost) << "item " << j;
      if (j <= stop) {
        EXPECT_EQ(evaluations[static_cast<std::size_t>(j)], 1) << "item " << j;
      }
    }
  }
}

// A fatal error raised inside an item's evaluation stops the loop there too.
TEST(HeldLoop, AFatalErrorInsideAnEvaluationStopsTheLoop) {
  HeldLoop loop;
  loop.assign(5);
  loop.startBlock(5);
  LoopStop stop;
  std::vector<int> evaluated;
  const auto evaluate = [&](int k) {
    evaluated.push_back(k);
    if (k == 2) feedback::fatalErrorTxt("no z at item 2");
  };
  for (int k = 1; k <= 5; ++k) loop.take(k, stop, evaluate, [](int) { return false; });
  EXPECT_EQ(evaluated, (std::vector<int>{1, 2}));
  EXPECT_EQ(stop.item(), 2);
  loop.startBlock(5);  // drops what item 2 held, unused
}

// The lines a run printed that start with `prefix`, in order.
std::vector<std::string> linesWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> itemWarnings(int from, int to) {
  std::vector<std::string> lines;
  for (int k = from; k <= to; ++k) lines.push_back("Warning: item " + std::to_string(k));
  return lines;
}

// On one thread (a method's thread count of 1, or a team of one however many threads the method
// has), each item is evaluated just before it is used: nothing beyond the item where the method
// stops.
TEST(HeldLoop, OnOneThreadEvaluatesEachItemJustBeforeItIsUsed) {
  for (int maxThreads : {1, 4}) {
    SCOPED_TRACE(::testing::Message() << maxThreads << " threads");
    testing::FixedTeams one(1);
    HeldLoop loop;
    loop.assign(20);
    loop.startBlock(20);
    std::vector<std::string> events;
    bool firstThread = false;
    for (int k = 1; k <= 6; ++k) {
      loop.use(
          k, evaluationTeam(), maxThreads, [&](int j) { events.push_back("evaluate " + std::to_string(j)); },
          [](int j) { return j == 6; }, [&] { firstThread = true; });
      events.push_back("use " + std::to_string(k));
    }
    std::vector<std::string> expected;
    for (int k = 1; k <= 6; ++k) {
      expected.push_back("evaluate " + std::to_string(k));
      expected.push_back("use " + std::to_string(k));
    }
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(loop.evaluated(7));
    EXPECT_FALSE(firstThread) << "no team started";
  }
}

// On a team: the items up to where the method stops are each evaluated once, what they reported is
// handed on in item order as the method uses them, and what items beyond the stop reported is
// dropped with them. The loop runs on a team of the size asked for (whether its threads run at
// once is the machine's affair), and the calling thread's work for the team runs once.
TEST(HeldLoop, OnATeamHandsOnWhatTheItemsReportedInTheirOrder) {
  testing::FixedTeams whole;
  const int threads = std::min(4, platform::processorCount());
  if (threads < 2) GTEST_SKIP() << "one processor: no team";
  HeldLoop loop;
  loop.assign(40);
  std::atomic<int> evaluations[41];
  int firstBlock[41] = {};
  std::atomic<int> team{0};
  int firstThreadRuns = 0;
  bool firstOnCaller = true;
  const auto evaluate = [&](int k) {
    ++evaluations[k];
    team = std::max(team.load(), platform::teamThreads());
    feedback::warningMessageInt("item", k);
  };
  const auto onFirstThread = [&] {
    ++firstThreadRuns;
    firstOnCaller = firstOnCaller && platform::teamThreadNumber() == 0;
  };
  const testing::PrintedOutput printed = testing::printedBy("heldLoop.log", [&] {
    loop.startBlock(40);
    for (int k = 1; k <= 12; ++k) {
      loop.use(k, evaluationTeam(), threads, evaluate, [](int j) { return j == 12; }, onFirstThread);
    }
    for (int k = 1; k <= 40; ++k) firstBlock[k] = evaluations[k];
    loop.startBlock(40);  // the method went on with a new block: items 13 and on are dropped
    for (int k = 1; k <= 3; ++k) {
      loop.use(k, evaluationTeam(), threads, evaluate, [](int) { return false; }, onFirstThread);
    }
  });
  std::vector<std::string> expected = itemWarnings(1, 12);
  const std::vector<std::string> second = itemWarnings(1, 3);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(linesWith(printed.log, "Warning: item"), expected);
  EXPECT_EQ(linesWith(printed.console, "Warning: item"), expected);
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(firstBlock[k], 1) << "item " << k;
  EXPECT_EQ(team, threads);
  EXPECT_EQ(firstThreadRuns, 2) << "once per team";
  EXPECT_TRUE(firstOnCaller);
}

// Cheap items go out a few at a time; a loop of them still evaluates each item once, hands on what
// the items up to the stop reported in their order, and starts none after the failed one once its
// failure is known (a thread that took a run of items before it stops within the run).
TEST(HeldLoop, CheapItemsGoOutAFewAtATimeAndStopWhereOneThreadWould) {
  const int threads = std::min(4, platform::processorCount());
  if (threads < 2) GTEST_SKIP() << "one processor: no team";
  testing::FixedTeams whole;
  TeamSizer& team = evaluationTeam();
  testing::learnItems(team, 100e-9, 1000);
  ASSERT_GT(team.chunkFor(400, threads), 4);
  HeldLoop loop;
  loop.assign(400);
  std::atomic<int> evaluations[401];
  for (std::atomic<int>& e : evaluations) e = 0;
  const int stop = 150;
  const testing::PrintedOutput printed = testing::printedBy("heldLoopChunks.log", [&] {
    loop.startBlock(400);
    for (int k = 1; k <= stop; ++k) {
      loop.use(
          k, team, threads,
          [&](int j) {
            ++evaluations[j];
            feedback::warningMessageInt("item", j);
          },
          [&](int j) { return j == stop; });
    }
    loop.startBlock(400);  // what items beyond the stop held is dropped
  });
  EXPECT_EQ(linesWith(printed.console, "Warning: item"), itemWarnings(1, stop));
  for (int k = 1; k <= 400; ++k) EXPECT_LE(evaluations[k], 1) << "item " << k;
  for (int k = 1; k <= stop; ++k) EXPECT_EQ(evaluations[k], 1) << "item " << k;
}

// A run's first run alone tells the sizer what its items took, whatever the runs before it
// measured. Items that sleep 1 ms, after a figure of 10 us: a lower bound of the time alone,
// whatever the load.
TEST(HeldLoop, TellsTheSizerTheWorkItsOwnItemsShowed) {
  TeamSizer sizer;
  testing::learnItems(sizer, 10e-6);
  HeldLoop loop;
  loop.assign(16);
  loop.startBlock(16);
  for (int k = 1; k <= probeItems; ++k) {
    loop.use(k, sizer, 2, [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); },
             [](int) { return false; });
  }
  EXPECT_GE(sizer.itemSeconds(), 1e-3) << "a new run's first run alone counts";
}

// A team loop whose worker keeps its item long after the calling thread ran out (it sleeps, as a
// worker without a core would) tells the sizer its tail: loops of less work than that tail over
// tailShare stay on the calling thread after it.
TEST(HeldLoop, TellsTheSizerTheTailOfItsLoop) {
  if (platform::processorCount() < 2) GTEST_SKIP() << "one processor: no team";
  const platform::testing::IdleProcessors idle(2);
  TeamSizer sizer;
  testing::learnItems(sizer, 100e-6, 64);
  HeldLoop loop;
  loop.assign(64);
  loop.startBlock(64);
  std::atomic<bool> workerTook{false};
  std::atomic<int> callerItems{0};
  loop.use(
      1, sizer, 2,
      [&](int) {
        if (platform::teamThreadNumber() == 0) {
          ++callerItems;
          return;
        }
        if (workerTook.exchange(true)) return;
        // Kept until the calling thread has taken every other item, and 30 ms more.
        for (int i = 0; i < 10000 && callerItems < 63; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
      },
      [](int) { return false; }, [](int) {}, [](int, int) {},
      [&] {
        // The calling thread takes no item before a worker has one, if a worker starts at all.
        for (int i = 0; i < 10000 && !workerTook; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
  if (!workerTook) GTEST_SKIP() << "no worker started within 10 s";
  ASSERT_TRUE(loop.evaluated(64)) << "the block ran as one loop on a team";
  const double now = platform::wallSeconds();  // the tail as of now, however long the checks take
  const testing::SizerClock clock(&now);
  EXPECT_GE(sizer.tailSeconds(), 30e-3 - 2 * sizer.itemSeconds());
  const int needs = static_cast<int>(std::ceil(sizer.tailSeconds() / tailShare / 100e-6));  // items of 100 us
  EXPECT_EQ(sizer.threadsFor(needs - 1, 2, 100e-6), 1);
  EXPECT_EQ(sizer.threadsFor(needs + 1, 2, 100e-6), 2);
}

} // namespace
} // namespace probabilistic
