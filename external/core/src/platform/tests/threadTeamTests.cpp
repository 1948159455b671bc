#include "platform/threadTeam.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using platform::runOnTeam;
using platform::teamThreadNumber;
using platform::teamThreads;

// What the items of one loop saw.
struct Seen {
  explicit Seen(int first, int last) : runs(static_cast<std::size_t>(std::max(0, last - first + 1))), first(first) {}
  std::vector<std::atomic<int>> runs;  // per item, counted as the item ends
  int first;
  std::mutex lock;
  std::map<int, std::thread::id> threadOfNumber;
  bool numbersInTeam = true;  // every item's thread number below its team's size
  bool oneThreadANumber = true;
  int teamSize = 0;           // the largest teamThreads() an item saw
  void item(int k) {
    {
      std::lock_guard<std::mutex> guard(lock);
      const int number = teamThreadNumber();
      teamSize = std::max(teamSize, teamThreads());
      numbersInTeam = numbersInTeam && number >= 0 && number < teamThreads();
      const auto [known, added] = threadOfNumber.emplace(number, std::this_thread::get_id());
      oneThreadANumber = oneThreadANumber && (added || known->second == std::this_thread::get_id());
    }
    endLate();
    ++runs[static_cast<std::size_t>(k - first)];
  }
  // An item that ends a little later than it could: a loop that returned before its items ended
  // would be seen with an item not counted.
  static void endLate() {
    for (int i = 0; i < 3; ++i) std::this_thread::yield();
  }
};

// Every item runs once, and has ended when the loop returns, on a thread numbered within its team, a number always on the same thread;
// start runs once on the calling thread, as number 0, before that thread takes an item; outside the loop the calling thread is
// number 0 of a team of one. Whatever the team, the items and how many threads have cores.
TEST(ThreadTeam, EveryItemRunsOnceOnOneThreadOfItsTeam) {
  struct Range {
    int first, last;
  };
  const Range ranges[] = {{1, 0}, {5, 5}, {1, 3}, {-3, 40}, {1, 2000}};
  const int manyThreads = platform::processorCount() + 2;  // more threads than cores: they take turns
  for (const int threads : {1, 2, 3, 8, manyThreads}) {
    for (const Range& r : ranges) {
      SCOPED_TRACE(testing::Message() << threads << " threads, items " << r.first << " to " << r.last);
      Seen seen(r.first, r.last);
      int starts = 0;
      bool startFirstOnCaller = true;
      const std::thread::id caller = std::this_thread::get_id();
      runOnTeam(
          threads, r.first, r.last, [&](int k) { seen.item(k); },
          [&] {
            ++starts;
            std::lock_guard<std::mutex> guard(seen.lock);  // the workers may have begun
            startFirstOnCaller = startFirstOnCaller && std::this_thread::get_id() == caller &&
                                 teamThreadNumber() == 0 && seen.threadOfNumber.count(0) == 0;
          });
      EXPECT_EQ(starts, 1);
      EXPECT_TRUE(startFirstOnCaller);
      for (std::size_t i = 0; i < seen.runs.size(); ++i) EXPECT_EQ(seen.runs[i], 1) << "item " << r.first + int(i);
      EXPECT_TRUE(seen.numbersInTeam);
      EXPECT_TRUE(seen.oneThreadANumber);
      if (seen.threadOfNumber.count(0) != 0) {
        EXPECT_EQ(seen.threadOfNumber[0], caller);
      }
      const bool shared = threads > 1 && r.last > r.first;  // a single item is not worth a team
      if (!seen.runs.empty()) {
        EXPECT_EQ(seen.teamSize, shared ? threads : 1);
      }
      EXPECT_EQ(teamThreadNumber(), 0);
      EXPECT_EQ(teamThreads(), 1);
    }
  }
}

// A loop ends once its items are done, without the workers that never start: with every worker
// held back, the calling thread does every item, and the loop returns.
TEST(ThreadTeam, ALoopEndsWithoutTheWorkersThatNeverStart) {
  for (const int threads : {2, 4, 8}) {
    Seen seen(1, 100);
    {
      const platform::testing::WorkersHeld held;
      runOnTeam(threads, 1, 100, [&](int k) { seen.item(k); }, [] {});
    }
    for (std::size_t i = 0; i < seen.runs.size(); ++i) EXPECT_EQ(seen.runs[i], 1) << "item " << i + 1;
    EXPECT_EQ(seen.threadOfNumber.size(), 1u) << threads << " threads: an item ran on a held worker";
    EXPECT_EQ(seen.threadOfNumber.count(0), 1u);
  }
}

// In the child of a fork the parent's workers are not there: the child's loops start their own and
// end, also when a parent's worker was about to look at a loop when the fork was made.
TEST(ThreadTeam, AChildOfAForkRunsItsLoops) {
  std::vector<std::atomic<int>> runs(65);
  for (int l = 0; l < 20; ++l) runOnTeam(4, 1, 64, [&](int k) { ++runs[static_cast<std::size_t>(k)]; }, [] {});
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(60);  // a loop waiting for a worker that is not there fails the test, not the run
    Seen seen(1, 100);
    for (int l = 0; l < 3; ++l) runOnTeam(4, 1, 100, [&](int k) { seen.item(k); }, [] {});
    const bool thrice = std::all_of(seen.runs.begin(), seen.runs.end(), [](const auto& n) { return n == 3; });
    _exit(thrice ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the child's loops " << (WIFSIGNALED(status) ? "did not end" : "left items undone");
}

// An exception in an item or in start reaches the calling thread once the items handed out are
// done; the next loop runs every item again. (How many items a team started before the exception
// was seen is the machine's scheduling.)
TEST(ThreadTeam, AnExceptionReachesTheCallerAndTheTeamRunsOn) {
  std::atomic<int> runs{0};
  EXPECT_THROW(runOnTeam(
                   4, 1, 1000,
                   [&](int k) {
                     if (k == 7) throw std::runtime_error("item 7");
                     Seen::endLate();
                     ++runs;
                   },
                   [] {}),
               std::runtime_error);
  EXPECT_GE(runs.load(), 6) << "items handed out before the one that threw had not ended";

  runs = 0;
  EXPECT_THROW(runOnTeam(4, 1, 1000, [&](int) { ++runs; }, [] { throw std::runtime_error("start"); }),
               std::runtime_error);

  Seen seen(1, 500);
  runOnTeam(4, 1, 500, [&](int k) { seen.item(k); }, [] {});
  for (std::size_t i = 0; i < seen.runs.size(); ++i) EXPECT_EQ(seen.runs[i], 1) << "item " << i + 1;
}

// A loop started inside an item, or while another thread's loop runs, runs on its own calling
// thread, every item once, as number 0 of a team of one; the outer item's numbers come back after.
TEST(ThreadTeam, ALoopInsideAnItemOrBesideAnotherRunsOnItsCallingThread) {
  std::atomic<int> inner{0};
  std::atomic<bool> innerOnItsThread{true};
  std::atomic<bool> outerNumbersBack{true};
  runOnTeam(
      4, 1, 16,
      [&](int) {
        const std::thread::id outer = std::this_thread::get_id();
        const int number = teamThreadNumber();
        const int threads = teamThreads();
        runOnTeam(
            4, 1, 5,
            [&](int) {
              ++inner;
              if (std::this_thread::get_id() != outer || teamThreadNumber() != 0 || teamThreads() != 1) {
                innerOnItsThread = false;
              }
            },
            [] {});
        if (teamThreadNumber() != number || teamThreads() != threads) outerNumbersBack = false;
      },
      [] {});
  EXPECT_EQ(inner.load(), 16 * 5);
  EXPECT_TRUE(innerOnItsThread.load());
  EXPECT_TRUE(outerNumbersBack.load());

  // Two threads run loops at the same time, over and over.
  constexpr int loops = 200;
  constexpr int items = 50;
  std::atomic<int> wrong{0};
  const auto runLoops = [&] {
    for (int l = 0; l < loops; ++l) {
      std::vector<std::atomic<int>> runs(items + 1);
      runOnTeam(3, 1, items, [&](int k) { ++runs[static_cast<std::size_t>(k)]; }, [] {});
      for (int k = 1; k <= items; ++k) {
        if (runs[static_cast<std::size_t>(k)] != 1) ++wrong;
      }
    }
  };
  std::thread other(runLoops);
  runLoops();
  other.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A worker starts away from the processor of the thread that makes it, and then may run wherever
// that thread may, as may a worker that moved off the processor of a loop's calling thread. The
// items sleep, so that the workers get a core even where there is one.
TEST(ThreadTeam, AWorkerMayRunWhereverTheCallingThreadMay) {
  cpu_set_t callers;
  ASSERT_EQ(sched_getaffinity(0, sizeof callers, &callers), 0);
  std::atomic<int> itemsOnWorkers{0};
  std::atomic<int> narrowed{0};
  for (int loop = 0; loop < 1000 && itemsOnWorkers < 20; ++loop) {
    runOnTeam(
        4, 1, 8,
        [&](int) {
          if (teamThreadNumber() != 0) {
            cpu_set_t mask;
            if (sched_getaffinity(0, sizeof mask, &mask) != 0 || !CPU_EQUAL(&mask, &callers)) ++narrowed;
            ++itemsOnWorkers;
          }
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        },
        [] {});
  }
  ASSERT_GE(itemsOnWorkers.load(), 20) << "the workers took almost no item in 1000 loops";
  EXPECT_EQ(narrowed.load(), 0);
}

// A thread narrowed to one processor (as taskset narrows a process) counts one.
TEST(ThreadTeam, ProcessorsAreThoseTheThreadMayRunOn) {
  EXPECT_GE(platform::processorCount(), 1);
  int narrowed = 0;
  std::thread([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return;
    int first = 0;
    while (!CPU_ISSET(first, &set)) ++first;
    CPU_ZERO(&set);
    CPU_SET(first, &set);
    if (sched_setaffinity(0, sizeof set, &set) == 0) narrowed = platform::processorCount();
  }).join();
  EXPECT_EQ(narrowed, 1);
}

} // namespace
