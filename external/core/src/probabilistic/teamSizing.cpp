#include "probabilistic/teamSizing.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <limits>

#include "platform/clocks.h"
#include "platform/threadTeam.h"

namespace probabilistic {

namespace {

std::atomic<int> fixedTeams{0};        // 0: sized by the work
std::atomic<int> idleForTests{-1};     // -1: the machine's (testing::IdleProcessors)
std::atomic<const double*> clockForTests{nullptr};  // null: the steady clock (testing::SizerClock)

double now() {
  const double* seconds = clockForTests.load(std::memory_order_relaxed);
  return seconds != nullptr ? *seconds : platform::wallSeconds();
}

int idleProcessors() {
  const int idle = idleForTests.load(std::memory_order_relaxed);
  return idle >= 0 ? idle : platform::idleProcessors();
}

// The team sizes for a thread count m: 2, 4, ... below m, and m.
int largerSize(int size, int maxThreads) { return size >= maxThreads ? 0 : std::min(2 * size, maxThreads); }

int smallerSize(int size, int maxThreads) {
  if (size <= 1) return 0;
  int smaller = 1;
  while (2 * smaller < size && 2 * smaller < maxThreads) smaller *= 2;
  return smaller;
}

// The largest team a loop of `items` items may take: a thread per item at most, and as many as
// give each minWorkPerThread of work.
int largestFor(int items, int maxThreads, double itemSeconds) {
  const int most = std::min(maxThreads, items);
  const double byWork = static_cast<double>(items) * itemSeconds / minWorkPerThread;
  return byWork < static_cast<double>(most) ? std::max(1, static_cast<int>(byWork)) : most;
}

} // namespace

const TeamSizer::Size* TeamSizer::find(int threads) const {
  for (const Size& s : sizes_) {
    if (s.threads == threads) return &s;
  }
  return nullptr;
}

TeamSizer::Size& TeamSizer::entry(int threads) {
  for (Size& s : sizes_) {
    if (s.threads == threads) return s;
  }
  for (Size& s : sizes_) {
    if (s.threads == 0) return s = Size{threads};
  }
  // A full table (sixteen sizes, from as many thread counts) starts over: what it held was learnt
  // for thread counts that have changed since.
  sizes_ = {};
  return sizes_[0] = Size{threads};
}

double TeamSizer::cpuRatio(int threads) const {
  const Size* s = find(threads);
  return s != nullptr ? s->ratio : 0.0;
}

double TeamSizer::tailAt(double time) const {
  const double since = time - tailTime_;
  return tail_ > 0.0 && since > tailWait * tail_ ? tail_ * tailWait * tail_ / since : tail_;
}

double TeamSizer::tailSeconds() const { return tailAt(now()); }

int TeamSizer::efficientSize(int most, int maxThreads, double time) const {
  // Sizes up to the first that cost too much and is not due to be tried again: the largest of them
  // whose items cost no more than one thread's (1 for none), the largest never measured, and the
  // smallest due to be tried again.
  int good = 1;
  int untried = 0;
  int due = 0;
  bool twoOpen = false;  // two threads never measured, or due to be tried again
  for (int size = 2; size != 0 && size <= most; size = largerSize(size, maxThreads)) {
    const Size* s = find(size);
    if (s == nullptr || s->ratio <= 0.0) {
      untried = size;
    } else if (s->ratio <= cpuAllowance) {
      good = size;
    } else if (time < s->retryAt) {
      break;
    } else if (due == 0) {
      due = size;
    }
    twoOpen = twoOpen || (size == 2 && good != 2);
  }
  // Two threads are tried first; once they cost no more than one, the largest size never measured,
  // then one due to be tried again.
  if (good == 1) return twoOpen ? 2 : 1;
  if (untried > good) return untried;
  return due > good ? due : good;
}

int TeamSizer::threadsFor(int items, int maxThreads) const {
  if (maxThreads <= 1 || items <= 1) return 1;
  if (const int fixed = fixedTeams.load(std::memory_order_relaxed); fixed > 0) {
    return std::min({fixed, maxThreads, items});
  }
  const double item = teamItemSeconds();
  if (item <= 0.0 || oneCpu_ <= 0.0) return 1;
  const int most = largestFor(items, maxThreads, item);
  if (most <= 1) return 1;
  const double time = now();
  if (time - oneCpuAt_ > oneThreadAge) return 1;
  int size = efficientSize(most, maxThreads, time);
  if (size <= 1) return 1;
  // The tail a team may cost: smaller teams where a larger one would wait too long for it.
  const double work = static_cast<double>(items) * item;
  const double measured = tailAt(time);
  // Not read while cold: every team counts a busy machine's tail then.
  const int idle = warm_ ? idleProcessors() : 0;
  while (size > 1 && std::max(measured, size <= idle ? 0.0 : busyTail) > tailShare * work) {
    size = smallerSize(size, maxThreads);
  }
  return std::max(size, 1);
}

void TeamSizer::record(int items, int threads, double wallSeconds, double cpuSeconds, double tailSeconds,
                       bool madeWorkers) {
  if (items < 1) return;
  const double perItemCpu = cpuSeconds > 0.0 ? cpuSeconds / static_cast<double>(items) : 0.0;
  // A lower figure counts at once (the first items of a process, and of a run, pay for their first
  // touches), a higher one by its items' weight: a run of a few items that cost more is mostly a
  // run's start, a run of many an item that costs more.
  const auto learn = [items](double& value, double figure) {
    if (value <= 0.0 || figure < value) {
      value = figure;
    } else {
      value += (figure - value) * std::min(1.0, static_cast<double>(items) / static_cast<double>(learnedItems));
    }
  };
  const auto least = [this](double figure) {
    if (leastItem_ <= 0.0 || figure < leastItem_) leastItem_ = figure;
  };
  if (threads <= 1) {
    learn(itemSeconds_, wallSeconds / static_cast<double>(items));
    least(wallSeconds / static_cast<double>(items));
    // The first run alone of all pays for the first touches of a process, and a short one for the
    // clock's own reads.
    if (perItemCpu > 0.0 && aloneRuns_ > 0 && wallSeconds >= cpuTimedWork) {
      learn(oneCpu_, perItemCpu);
      oneCpuAt_ = now();
    }
    ++aloneRuns_;
    return;
  }
  // On a team the wall time of an item (times the threads) is its work and what sharing and
  // waiting cost: it tells of work that got cheaper (another limit state), not of work that got
  // dearer.
  const double teamItem = wallSeconds * static_cast<double>(threads) / static_cast<double>(items);
  if (itemSeconds_ <= 0.0 || teamItem < itemSeconds_) itemSeconds_ = teamItem;
  least(teamItem);
  const double time = now();
  // The tail beyond the items under way when the calling thread ran out.
  const double excess = tailSeconds - 2.0 * itemSeconds_;
  if (excess > tailAt(time)) {
    tail_ = excess;
    tailTime_ = time;
  }
  if (madeWorkers || perItemCpu <= 0.0 || oneCpu_ <= 0.0) return;
  const double ratio = perItemCpu / oneCpu_;
  if (ratio < staleOneThread) {
    // A team spends no less processor time on an item than one thread does: a figure far below one
    // thread's says that one thread's is not this work's (a cold process's first items, which its
    // first touches of the memory swelled, or another limit state's), and weighed against it any
    // team would look cheap. Loops run on the calling thread until a run alone has measured it anew.
    oneCpuAt_ = -std::numeric_limits<double>::infinity();
    return;
  }
  Size& size = entry(threads);
  // A size is judged by the lower of its last two loops' figures: one loop above the allowance
  // between loops within it met something else (threads woken on processors the host had given
  // away, other work for a moment). A team of 8 on a free machine costs 1.06 to 1.08 of one
  // thread's time per item and now and then a loop 1.12 to 1.2; left on such a loop, crude Monte
  // Carlo on a costly limit state ran its next runs on 4 threads, twice as long.
  size.ratio = size.last > 0.0 ? std::min(size.last, ratio) : ratio;
  size.last = ratio;
  if (size.ratio > cpuAllowance) {
    size.backoff = size.backoff > 0.0 ? std::min(2.0 * size.backoff, retryMost) : retryFirst;
    size.retryAt = time + size.backoff;
  } else {
    size.backoff = 0.0;
  }
}

bool TeamSizer::timesProcessor(double work, double workLeft) const {
  return work >= cpuTimedWork && (warm_ || (aloneRuns_ > 1 && workLeft >= busyTail / tailShare));
}

int TeamSizer::chunkFor(int items, int threads) const {
  if (itemSeconds_ <= 0.0 || threads < 1) return 1;
  const double byWork = std::ceil(chunkSeconds / itemSeconds_);
  const int byBalance = std::max(1, items / (minItemsPerThread * threads));
  return byWork < static_cast<double>(byBalance) ? std::max(1, static_cast<int>(byWork)) : byBalance;
}

TeamSizer& evaluationTeam() {
  thread_local TeamSizer team;
  return team;
}

TeamSizer& directionTeam() {
  thread_local TeamSizer team;
  return team;
}

void setFixedTeams(int threads) { fixedTeams.store(std::max(threads, 0), std::memory_order_relaxed); }

namespace testing {
IdleProcessors::IdleProcessors(int processors) { idleForTests.store(std::max(processors, 0)); }
IdleProcessors::~IdleProcessors() { idleForTests.store(-1); }
SizerClock::SizerClock(const double* seconds) { clockForTests.store(seconds); }
SizerClock::~SizerClock() { clockForTests.store(nullptr); }
} // namespace testing

} // namespace probabilistic
