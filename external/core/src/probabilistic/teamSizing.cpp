#include "probabilistic/teamSizing.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/clocks.h"
#include "platform/threadTeam.h"

namespace probabilistic {

namespace {

std::atomic<int> fixedTeams{0};        // 0: sized by the work
std::atomic<const double*> clockForTests{nullptr};  // null: the steady clock (testing::SizerClock)

double now() {
  const double* seconds = clockForTests.load(std::memory_order_relaxed);
  return seconds != nullptr ? *seconds : platform::wallSeconds();
}

// The largest team a loop of `items` items may take: a thread per item at most, and as many as
// give each minWorkPerThread of work.
int largestFor(int items, int maxThreads, double itemSeconds) {
  const int most = std::min(maxThreads, items);
  const double byWork = static_cast<double>(items) * itemSeconds / minWorkPerThread;
  return byWork < static_cast<double>(most) ? std::max(1, static_cast<int>(byWork)) : most;
}

} // namespace

double TeamSizer::tailAt(double time) const {
  const double since = time - tailTime_;
  return tail_ > 0.0 && since > tailWait * tail_ ? tail_ * tailWait * tail_ / since : tail_;
}

double TeamSizer::tailSeconds() const { return tailAt(now()); }

int TeamSizer::threadsFor(int items, int maxThreads, double itemSeconds) const {
  if (maxThreads <= 1 || items <= 1) return 1;
  if (const int fixed = fixedTeams.load(std::memory_order_relaxed); fixed > 0) {
    return std::min({fixed, maxThreads, items});
  }
  if (!(itemSeconds >= minTeamItemSeconds)) return 1;
  const int most = largestFor(items, maxThreads, itemSeconds);
  if (most <= 1) return 1;
  // The tail a team may cost: none where it would wait too long for the tail measured, and beyond
  // the idle processors (or while cold) only where the work pays a busy machine's tail.
  const double allowed = tailShare * static_cast<double>(items) * itemSeconds;
  const double measured = tailAt(now());
  if (measured > allowed) return 1;
  if (busyTail <= allowed) return most;
  const int idle = warm_ ? platform::idleProcessors() : 0;
  return idle >= 2 ? std::min(most, idle) : 1;
}

void TeamSizer::startRun() {
  warm_ = warm_ || itemSeconds_ > 0.0;
  runMeasured_ = false;
}

void TeamSizer::measured(double itemSeconds) {
  if (!(itemSeconds > 0.0)) return;
  itemSeconds_ = runMeasured_ && itemSeconds_ > 0.0 ? std::min(itemSeconds_, itemSeconds) : itemSeconds;
  runMeasured_ = true;
}

void TeamSizer::recordAlone(int items, double wallSeconds) {
  if (items < 1) return;
  // The first run alone of all pays for the first touches of a process.
  if (aloneRuns_++ == 0) return;
  measured(wallSeconds / static_cast<double>(items));
}

void TeamSizer::recordTeam(double itemSeconds, double tailSeconds) {
  measured(itemSeconds);
  const double time = now();
  // The tail beyond the items under way when the calling thread ran out.
  const double excess = tailSeconds - 2.0 * itemSeconds_;
  if (excess > tailAt(time)) {
    tail_ = excess;
    tailTime_ = time;
  }
}

int TeamSizer::chunkFor(int items, int threads, int together) const {
  if (threads < 1) return 1;
  const int byPages = std::min(together, items / (togetherRuns * threads));
  if (itemSeconds_ <= 0.0) return std::max(1, byPages);
  const double byWork = std::ceil(chunkSeconds / itemSeconds_);
  const int byBalance = std::max(1, items / (minItemsPerThread * threads));
  const int chunk = byWork < static_cast<double>(byBalance) ? std::max(1, static_cast<int>(byWork)) : byBalance;
  return std::max(chunk, byPages);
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
SizerClock::SizerClock(const double* seconds) { clockForTests.store(seconds); }
SizerClock::~SizerClock() { clockForTests.store(nullptr); }
} // namespace testing

} // namespace probabilistic
