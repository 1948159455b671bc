#include "probabilistic/heldLoop.h"

#include <algorithm>

namespace probabilistic {

namespace {
// The workers' processor time since this thread last told the sizer of a team loop, which is
// charged to the team loop it tells of now: what the workers spend after a loop (spinning, going to
// sleep) is a team's cost, not that of the runs alone that come between.
double workersSinceLastTold(double workersNow) {
  thread_local double told = 0.0;
  const double since = workersNow - told;
  told = workersNow;
  return std::max(0.0, since);
}
} // namespace

int threadsAskedOf(const ProbabilisticData& data) { return std::max(1, data.maxThreads); }

int paddedRows(int rows) { return (rows + 2 * realsPerCacheLine - 1) / realsPerCacheLine * realsPerCacheLine; }

void HeldLoop::assign(int capacity) {
  if (items_.size() < capacity) items_.resize(capacity);
}

void HeldLoop::settle() {
  if (pending_.team == nullptr) return;
  pending_.team->record(pending_.items, pending_.threads, platform::wallSeconds() - pending_.wallSince,
                        platform::threadProcessorSeconds() - pending_.cpuSince +
                            workersSinceLastTold(platform::workerProcessorSeconds()),
                        pending_.tail, pending_.madeWorkers);
  pending_.team = nullptr;
}

void HeldLoop::endAlone(TeamSizer& team, int k) {
  if (timedFrom_ <= 0) return;
  const double wall = platform::wallSeconds() - timedSince_;
  team.record(k - timedFrom_ + 1, 1, wall, cpuSince_ >= 0.0 ? platform::threadProcessorSeconds() - cpuSince_ : -1.0);
}

void HeldLoop::startBlock(int count, long before, long sure) {
  // A block that starts a run: the last team loop's items were used by another run, and what lay
  // between is not theirs.
  if (pending_.team != nullptr && before == 0) {
    pending_.team->record(pending_.items, pending_.threads, pending_.wall,
                          pending_.cpu + workersSinceLastTold(pending_.workers), pending_.tail, pending_.madeWorkers);
    pending_.team = nullptr;
  }
  ++block_;
  count_ = count;
  before_ = before;
  sure_ = sure;
  expected_ = 0;
  aloneUntil_ = 0;  // the next item asks the sizer; how many the last run alone took stays within a run
  if (before == 0) {
    aloneItems_ = 0;
    runStarts_ = true;
  }
  aloneFrom_ = 0;
  used_ = 0;
  counted_ = 0;     // counted again (recentProcessorCount), should the block take a team
  rounds_ = false;
}

void HeldLoop::startRounds(int count) {
  startBlock(count);
  rounds_ = true;
}

int HeldLoop::threadsFor(TeamSizer& team, int items, int maxThreads) {
  if (maxThreads <= 1) return 1;
  if (counted_ == 0) {
    // Until the sizer gives a team at the thread count asked, the loop stays on the calling thread
    // and nothing is counted: a short run, or one whose items are too cheap to share, pays nothing.
    if (team.threadsFor(items, maxThreads) <= 1) return 1;
    counted_ = std::max(1, platform::recentProcessorCount());
  }
  return team.threadsFor(items, sizedFor(maxThreads));
}

int HeldLoop::teamFrom(int k, TeamSizer& team, int maxThreads, int& last) {
  if (rounds_) {
    // A round of `width` items on as many threads: narrowed to the team the sizer gives a loop of
    // that many items until it gives one thread an item (or the calling thread alone).
    int width = std::min(count_ - k + 1, maxThreads);
    int threads = threadsFor(team, width, maxThreads);
    while (threads > 1 && threads < width) {
      width = threads;
      threads = threadsFor(team, width, maxThreads);
    }
    last = k - 1 + width;
    return threads;
  }
  const int most = aheadLimit(k) - k + 1;
  // A loop the rule cuts short takes a team only where each thread gets minItemsPerThread items:
  // the method asks again soon, with more items.
  const int teamMost = most < count_ - k + 1 ? std::max(1, most / minItemsPerThread) : maxThreads;
  const int threads = teamMost <= 1 ? 1 : std::min(teamMost, threadsFor(team, most, maxThreads));
  if (threads > 1) last = k - 1 + most;
  return threads;
}

int HeldLoop::aheadLimit(int k) const {
  const long beyond = (before_ + k) / aheadShare;  // item k is the run's (before_ + k)th
  return static_cast<int>(std::min<long>(count_, std::max({sure_, k + beyond, expected_ - before_})));
}

} // namespace probabilistic
