#include "platform/threadTeam.h"

#include "platform/clocks.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::runOnTeam;

// The processors the calling thread may run on (its affinity mask).
int maskProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}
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
// number 0 of a team of one. A team has as many threads as asked, but no more than the processors the calling thread may
// run on. Whatever the team, the items and how many threads have cores.
TEST(ThreadTeam, EveryItemRunsOnceOnOneThreadOfItsTeam) {
  struct Range {
    int first, last;
  };
  const Range ranges[] = {{1, 0}, {5, 5}, {1, 3}, {-3, 40}, {1, 2000}};
  const int manyThreads = maskProcessors() + 2;  // more threads than processors: a thread a processor
  // After the larger teams, a smaller one: the workers made for them take no part in its loops.
  for (const int threads : {1, 2, 3, 8, manyThreads, 2}) {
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
        EXPECT_EQ(seen.teamSize, shared ? std::min(threads, maskProcessors()) : 1);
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

// The items of a loop not handed out yet: with every worker held back the calling thread takes them
// in order, so its start() sees all of them and item k those after it; outside a loop, and in a loop
// on the calling thread alone, there are none.
TEST(ThreadTeam, ItemsLeftAreThoseNotHandedOutYet) {
  EXPECT_EQ(platform::loopItemsLeft(), 0);
  const bool team = maskProcessors() > 1;  // else every loop runs on the calling thread alone
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    int atStart = -1;
    std::vector<int> left;
    {
      const platform::testing::WorkersHeld held;
      runOnTeam(
          threads, 1, 10, [&](int) { left.push_back(platform::loopItemsLeft()); },
          [&] { atStart = platform::loopItemsLeft(); });
    }
    const bool shared = team && threads > 1;
    EXPECT_EQ(atStart, shared ? 10 : 0);
    ASSERT_EQ(left.size(), 10u);
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(left[static_cast<std::size_t>(k - 1)], shared ? 10 - k : 0) << "item " << k;
  }
  EXPECT_EQ(platform::loopItemsLeft(), 0);
}

// Whether an item of loops of sleeping items ran on a thread other than the calling one, within
// 1000 loops: the items sleep, so that a worker gets a core even where there is one.
bool aWorkerTakesPart(int threads) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> elsewhere{false};
  for (int loop = 0; loop < 1000 && !elsewhere; ++loop) {
    runOnTeam(
        threads, 1, 8,
        [&](int) {
          if (std::this_thread::get_id() != caller) elsewhere = true;
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        },
        [] {});
  }
  return elsewhere;
}

// In the child of a fork the parent's workers are not there: the child's loops start workers of
// their own and end, also when a parent's worker was about to look at a loop when the fork was made.
TEST(ThreadTeam, AChildOfAForkRunsItsLoopsOnATeamOfItsOwn) {
  if (maskProcessors() < 2) GTEST_SKIP() << "one processor: no worker";
  std::vector<std::atomic<int>> runs(65);
  for (int l = 0; l < 20; ++l) runOnTeam(4, 1, 64, [&](int k) { ++runs[static_cast<std::size_t>(k)]; }, [] {});
  ASSERT_TRUE(aWorkerTakesPart(4)) << "the parent's workers took no item";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(60);  // a loop waiting for a worker that is not there fails the test, not the run
    Seen seen(1, 100);
    for (int l = 0; l < 3; ++l) runOnTeam(4, 1, 100, [&](int k) { seen.item(k); }, [] {});
    const bool thrice = std::all_of(seen.runs.begin(), seen.runs.end(), [](const auto& n) { return n == 3; });
    _exit(!thrice ? 1 : !aWorkerTakesPart(4) ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the child's loops "
      << (WIFSIGNALED(status)             ? "did not end"
          : WEXITSTATUS(status) == 1      ? "left items undone"
                                          : "ran on its calling thread alone: it got no team");
}

// The state of thread `id` of this process (R running, S sleeping, ...) by /proc.
char threadState(pid_t id) {
  std::ifstream stat("/proc/self/task/" + std::to_string(id) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t end = line.rfind(')');
  return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
}

// A fork made while the parent's loop holds an item's exception (a worker's item failed, and the
// worker went back to sleep) leaves the child a team that hands it its own exceptions: its first
// failing item reaches its calling thread.
TEST(ThreadTeam, AChildOfAForkMadeAfterAnItemFailedGetsItsOwnExceptions) {
  if (maskProcessors() < 2) GTEST_SKIP() << "one processor: no worker";
  std::atomic<pid_t> failedOn{0};
  pid_t child = -1;
  bool workerSlept = false;
  EXPECT_THROW(runOnTeam(
                   4, 1, 1000,
                   [&](int) {
                     pid_t none = 0;
                     if (teamThreadNumber() != 0 && failedOn.compare_exchange_strong(none, gettid())) {
                       throw std::runtime_error("the parent's item");
                     }
                   },
                   [&] {
                     // The items go to the workers only while this runs.
                     const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                     while (failedOn == 0 && std::chrono::steady_clock::now() < until) {
                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                     }
                     // Asleep, the worker has left the loop: the exception is kept.
                     while (failedOn != 0 && !(workerSlept = threadState(failedOn) == 'S') &&
                            std::chrono::steady_clock::now() < until) {
                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                     }
                     if (!workerSlept) return;
                     child = fork();
                     if (child == 0) {
                       alarm(60);
                       bool thrown = false;
                       try {
                         runOnTeam(
                             4, 1, 100, [](int k) { if (k == 50) throw std::runtime_error("the child's item"); },
                             [] {});
                       } catch (const std::runtime_error& e) {
                         thrown = std::string(e.what()) == "the child's item";
                       }
                       _exit(thrown ? 0 : 1);
                     }
                   }),
               std::runtime_error);
  ASSERT_TRUE(workerSlept) << "no worker took an item, or it did not go back to sleep, in 60 s";
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the child's failing item " << (WIFSIGNALED(status) ? "never ended its loop" : "did not reach its caller");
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

// An exception ends the handing out: with the workers held back the calling thread takes the items
// in order, so that an item that throws is the last one started, and a start that throws starts
// none.
TEST(ThreadTeam, AnExceptionEndsTheHandingOut) {
  const platform::testing::WorkersHeld held;
  std::vector<int> started;
  EXPECT_THROW(runOnTeam(
                   4, 1, 1000,
                   [&](int k) {
                     started.push_back(k);
                     if (k == 7) throw std::runtime_error("item 7");
                   },
                   [] {}),
               std::runtime_error);
  EXPECT_EQ(started, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));

  started.clear();
  EXPECT_THROW(runOnTeam(4, 1, 1000, [&](int k) { started.push_back(k); }, [] { throw std::runtime_error("start"); }),
               std::runtime_error);
  EXPECT_TRUE(started.empty()) << started.size() << " items started after start threw";
}

// Only the workers a loop needs are woken: a loop on a team of two wakes one worker, however many
// workers earlier loops made; one on the calling thread alone wakes none.
TEST(ThreadTeam, ALoopWakesOnlyTheWorkersOfItsTeam) {
  if (maskProcessors() < 2) GTEST_SKIP() << "one processor: no worker";
  runOnTeam(8, 1, 64, [](int) {}, [] {});
  const unsigned before = platform::testing::workerWakes();
  runOnTeam(2, 1, 64, [](int) {}, [] {});
  EXPECT_EQ(platform::testing::workerWakes(), before + 1);
  runOnTeam(1, 1, 64, [](int) {}, [] {});
  EXPECT_EQ(platform::testing::workerWakes(), before + 1);
}

// The workers that took an item of loops of sleeping items on `threads` threads, by their thread
// ids: loops until one did (at most 1000; the items sleep, so that a worker gets a core even where
// there is none free). Not every thread of the process: a checker may run threads of its own.
std::vector<pid_t> workersOfALoop(int threads) {
  std::mutex lock;
  std::vector<pid_t> workers;
  for (int loop = 0; loop < 1000 && workers.empty(); ++loop) {
    runOnTeam(
        threads, 1, 200,
        [&](int) {
          if (teamThreadNumber() != 0) {
            const std::lock_guard<std::mutex> guard(lock);
            if (std::find(workers.begin(), workers.end(), gettid()) == workers.end()) workers.push_back(gettid());
          }
          std::this_thread::sleep_for(std::chrono::microseconds(100));
        },
        [] {});
  }
  return workers;
}

// A worker that finds no more items, and one that was not chosen for a loop, gives its core back:
// it spins a little, then sleeps until the next loop, also when no other loop ever comes. Waited
// for up to a minute, so that a machine whose cores are all taken may run the spins late.
TEST(ThreadTeam, WaitingWorkersSleep) {
  if (maskProcessors() < 2) GTEST_SKIP() << "one processor: no worker";
  const std::vector<pid_t> workers = workersOfALoop(maskProcessors());
  ASSERT_FALSE(workers.empty()) << "no worker took an item in 1000 loops";
  runOnTeam(2, 1, 200, [](int) { std::this_thread::sleep_for(std::chrono::microseconds(100)); }, [] {});
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<pid_t> awake;
  do {
    awake.clear();
    for (const pid_t id : workers) {
      const char state = threadState(id);
      if (state != 'S' && state != '?') awake.push_back(id);  // '?': the thread ended meanwhile
    }
    if (!awake.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (!awake.empty() && std::chrono::steady_clock::now() < until);
  EXPECT_TRUE(awake.empty()) << awake.size() << " worker(s) still running a minute after their last loop";
}

// The signals thread `id` of this process blocks, by /proc.
sigset_t blockedSignals(pid_t id) {
  sigset_t set;
  sigemptyset(&set);
  std::ifstream status("/proc/self/task/" + std::to_string(id) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) != 0) continue;
    const unsigned long long bits = std::stoull(line.substr(7), nullptr, 16);
    for (int signal = 1; signal <= 64 && signal < SIGRTMAX + 1; ++signal) {
      if ((bits >> (signal - 1)) & 1ULL) sigaddset(&set, signal);
    }
  }
  return set;
}

// The signals sent to the process go to the program's threads, not to a worker (which may be
// asleep, or in the middle of an item); a worker keeps the signals of a fault open, so that a fault
// in an item reaches its handler. The calling thread's own mask is as it was.
TEST(ThreadTeam, WorkersTakeNoSignalOfTheProcessButTheirFaults) {
  if (maskProcessors() < 2) GTEST_SKIP() << "one processor: no worker";
  sigset_t before;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &before), 0);
  const std::vector<pid_t> workers = workersOfALoop(maskProcessors());
  ASSERT_FALSE(workers.empty()) << "no worker took an item in 1000 loops";
  for (const pid_t id : workers) {
    const sigset_t blocked = blockedSignals(id);
    for (const int signal : {SIGINT, SIGTERM, SIGIO, SIGCHLD, SIGUSR1, SIGRTMIN, SIGRTMIN + 5}) {
      EXPECT_EQ(sigismember(&blocked, signal), 1) << "worker " << id << " takes signal " << signal;
    }
    for (const int signal : {SIGBUS, SIGSEGV, SIGFPE, SIGILL}) {
      EXPECT_EQ(sigismember(&blocked, signal), 0) << "worker " << id << " blocks fault signal " << signal;
    }
  }
  sigset_t after;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &after), 0);
  for (int signal = 1; signal < SIGRTMAX + 1; ++signal) {
    EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << "the calling thread's signal " << signal;
  }
}

// A loop is held up when, once its calling thread ran out of items, it waited for a worker's item
// longer than heldUpSeconds and than heldUpItems times its time per item.
TEST(ThreadTeam, TheRuleOfAHeldUpLoop) {
  struct Case {
    double busy, tail;
    int items, threads;
    bool heldUp;
  };
  const Case cases[] = {
      {1e-3, 2.1e-3, 100, 4, true},      // a lost time slice after cheap items
      {1e-3, 1.9e-3, 100, 4, false},     // under heldUpSeconds
      {10e-3, 2.1e-3, 8, 4, false},      // items of 5 ms: the last one may take that long
      {10e-3, 20.1e-3, 8, 4, true},      // more than four of them
      {10e-3, 19.9e-3, 8, 4, false},
      {0.0, 2.1e-3, 2, 2, true},         // the calling thread ran out at once
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::heldUp(c.busy, c.tail, c.items, c.threads), c.heldUp)
        << "busy " << c.busy << " s, tail " << c.tail << " s, " << c.items << " items, " << c.threads << " threads";
  }
}

// A loop whose worker keeps its item long after the calling thread ran out (here it sleeps, as a
// worker without a core would) says it was held up; a loop on the calling thread alone never is.
TEST(ThreadTeam, ALoopThatWaitedForAWorkersItemSaysItWasHeldUp) {
  runOnTeam(1, 1, 100, [](int) {}, [] {});
  EXPECT_FALSE(platform::lastLoopHeldUp());

  const auto began = std::chrono::steady_clock::now();
  std::atomic<bool> workerTook{false};
  std::atomic<int> callerItems{0};
  runOnTeam(
      2, 1, 64,
      [&](int) {
        if (teamThreadNumber() == 0) {
          ++callerItems;
          return;
        }
        if (workerTook.exchange(true)) return;
        // The worker keeps its item until the calling thread has taken every other one, and then
        // longer than heldUpItems times the loop's time per item, however long the worker took to
        // start: the calling thread's items take nothing.
        for (int i = 0; i < 10000 && callerItems < 63; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(30) + (std::chrono::steady_clock::now() - began));
      },
      [&] {
        // The calling thread takes no item before a worker has one, if a worker starts at all.
        for (int i = 0; i < 10000 && !workerTook; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
  if (!workerTook) GTEST_SKIP() << "no worker started within 10 s";
  EXPECT_TRUE(platform::lastLoopHeldUp());
  EXPECT_GE(platform::lastLoopTail(), 30e-3) << "the wait for the worker's item";
  runOnTeam(1, 1, 100, [](int) {}, [] {});
  EXPECT_FALSE(platform::lastLoopHeldUp()) << "a loop on one thread after a held-up one";
  EXPECT_EQ(platform::lastLoopTail(), 0.0);
}

// largestTeam() is the largest team of the loops since resetLargestTeam(), 1 after it; a loop run on
// its calling thread alone (one item, one thread) counts 1, and a team no more than the processors.
TEST(ThreadTeam, TheLargestTeamIsThatOfTheLoopsSinceItsReset) {
  runOnTeam(5, 1, 10, [](int) {}, [] {});
  platform::resetLargestTeam();
  EXPECT_EQ(platform::largestTeam(), 1);
  runOnTeam(1, 1, 10, [](int) {}, [] {});
  runOnTeam(4, 3, 3, [](int) {}, [] {});
  EXPECT_EQ(platform::largestTeam(), 1);
  runOnTeam(3, 1, 10, [](int) {}, [] {});
  runOnTeam(2, 1, 10, [](int) {}, [] {});
  EXPECT_EQ(platform::largestTeam(), std::min(3, maskProcessors()));
  platform::resetLargestTeam();
  EXPECT_EQ(platform::largestTeam(), 1);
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

// A worker may run on the processors of its calling thread's affinity mask but the one that thread
// runs on (where the system would put a worker the thread wakes: workers piled up there and on a
// few others beside busy processes): a thread narrowed to three processors (as taskset narrows a
// process) gets a team of three however many it asks for, and its workers may run on two of those
// three. The items sleep, so that the workers get a core even where there is none free.
TEST(ThreadTeam, AWorkerMayRunWhereTheCallingThreadMayButWhereItRuns) {
  if (maskProcessors() < 4) GTEST_SKIP() << "fewer than four processors: nothing to narrow";
  for (const int narrowedTo : {3, 0}) {
    SCOPED_TRACE(narrowedTo > 0 ? "narrowed to three processors" : "the whole mask");
    std::thread([&] {
      cpu_set_t callers;
      ASSERT_EQ(sched_getaffinity(0, sizeof callers, &callers), 0);
      if (narrowedTo > 0) {
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < narrowedTo; ++c) {
          if (CPU_ISSET(c, &callers)) {
            CPU_SET(c, &narrowed);
            ++taken;
          }
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
        callers = narrowed;
      }
      std::mutex lock;
      std::vector<cpu_set_t> masks;
      int largest = 0;
      for (int loop = 0; loop < 1000 && masks.size() < 20; ++loop) {
        runOnTeam(
            8, 1, 16,
            [&](int) {
              const std::lock_guard<std::mutex> guard(lock);
              largest = std::max(largest, teamThreads());
              if (teamThreadNumber() != 0) {
                cpu_set_t mask;
                CPU_ZERO(&mask);
                sched_getaffinity(0, sizeof mask, &mask);
                masks.push_back(mask);
              }
            },
            [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
      }
      EXPECT_EQ(largest, std::min(8, CPU_COUNT(&callers)));
      ASSERT_FALSE(masks.empty()) << "the workers took no item in 1000 loops";
      for (const cpu_set_t& mask : masks) {
        EXPECT_EQ(CPU_COUNT(&mask), CPU_COUNT(&callers) - 1);
        cpu_set_t within;
        CPU_AND(&within, &mask, &callers);
        EXPECT_TRUE(CPU_EQUAL(&within, &mask)) << "a worker may run outside the calling thread's mask";
      }
    }).join();
  }
}

// A loop's team grows inside it: it starts on the threads asked for, and after the calling
// thread's 1st, 2nd, 4th ... item, while the team may still grow, it asks how many threads the
// items not handed out yet want, at the calling thread's time per item so far, and wakes workers up
// to that many, never more than the loop may take (its thread count, the processors) and never
// fewer than it has. With the workers held back the calling thread takes every item in order, so
// the asks are exact: (items left, a time per item) after items 1, 2, 4, 8 ..., until the team is
// as large as it may be.
TEST(ThreadTeam, ALoopGrowsItsTeamAsItsCallingThreadAsks) {
  if (maskProcessors() < 4) GTEST_SKIP() << "fewer than four processors: a team of four cannot grow";
  struct Case {
    const char* name;
    int threads, initial;
    std::map<int, int> wants;  // at the ask after the calling thread's item k: that many threads (else 1)
    std::vector<int> askedAfter;
    unsigned woken;  // workers woken in all
  };
  const std::vector<int> everyDoubling = {1, 2, 4, 8, 16, 32, 64};
  const Case cases[] = {
      {"alone, never more", 4, 1, {}, everyDoubling, 0},
      {"three after item 4", 4, 1, {{4, 3}}, everyDoubling, 2},
      {"as many as may be after item 2", 4, 2, {{2, 100}}, {1, 2}, 3},
      {"never fewer than it has", 4, 3, {{1, 2}, {2, 3}}, everyDoubling, 2},
      {"started whole", 4, 4, {}, {}, 3},
      {"two threads at most", 2, 1, {{1, 8}}, {1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> askedAfter;
    int callerItems = 0;
    bool asksRight = true;
    const unsigned wakesBefore = platform::testing::workerWakes();
    {
      const platform::testing::WorkersHeld held;
      runOnTeam(
          c.threads, 1, 100, [&](int) { ++callerItems; }, [] {}, c.initial,
          [&](int left, double itemSeconds) {
            askedAfter.push_back(callerItems);
            asksRight = asksRight && left == 100 - callerItems && itemSeconds > 0.0;
            const auto found = c.wants.find(callerItems);
            return found == c.wants.end() ? 1 : found->second;
          });
    }
    EXPECT_EQ(askedAfter, c.askedAfter);
    EXPECT_TRUE(asksRight) << "an ask's items left or time per item";
    EXPECT_EQ(callerItems, 100);
    EXPECT_EQ(platform::testing::workerWakes() - wakesBefore, c.woken);
  }
}

// A loop that grows its team still runs every item once, on a thread numbered within its team, and
// the workers it woke take items where they get a core. The items sleep, so that a worker gets a
// core even where there is none free.
TEST(ThreadTeam, AGrowingTeamRunsEveryItemOnce) {
  if (maskProcessors() < 2) GTEST_SKIP() << "one processor: no worker";
  bool workerTook = false;
  for (int loop = 0; loop < 200 && !workerTook; ++loop) {
    Seen seen(1, 64);
    runOnTeam(
        4, 1, 64,
        [&](int k) {
          seen.item(k);
          std::this_thread::sleep_for(std::chrono::microseconds(50));
        },
        [] {}, 1, [](int, double) { return 4; });
    for (std::size_t i = 0; i < seen.runs.size(); ++i) ASSERT_EQ(seen.runs[i], 1) << "item " << i + 1;
    EXPECT_TRUE(seen.numbersInTeam);
    EXPECT_TRUE(seen.oneThreadANumber);
    workerTook = seen.threadOfNumber.size() > 1;
  }
  EXPECT_TRUE(workerTook) << "no worker took an item of a grown team in 200 loops";
}

// The idle processors are what a test says while its seam lives, however many processors the calling
// thread may run on (a test of the sizer gives the same verdict on a machine of two), and the
// machine's count again after it.
TEST(ThreadTeam, TheIdleProcessorsAreTheTestsWhileItSaysSo) {
  const int processors = maskProcessors();
  {
    const platform::testing::IdleProcessors none(0);
    EXPECT_EQ(platform::idleProcessors(), 0);
    const platform::testing::IdleProcessors two(2);
    EXPECT_EQ(platform::idleProcessors(), 2);
    const platform::testing::IdleProcessors many(processors + 5);
    EXPECT_EQ(platform::idleProcessors(), processors + 5);
  }
  const unitTesting::TestFolder root("idleSeam");
  std::filesystem::create_directories(root / "proc");
  unitTesting::writeFile(root / "proc" / "loadavg", "0.10 0.10 0.10 1/300 42\n");
  const platform::testing::SystemFilesAt files(root.path().string());
  EXPECT_EQ(platform::idleProcessors(), processors) << "the machine's count again";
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
