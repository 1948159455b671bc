#include "probabilistic/heldLoop.h"

#include <algorithm>

namespace probabilistic {

int threadsAskedOf(const ProbabilisticData& data) { return std::max(1, data.maxThreads); }

int paddedRows(int rows) { return (rows + 2 * realsPerCacheLine - 1) / realsPerCacheLine * realsPerCacheLine; }

void HeldLoop::assign(int capacity) {
  if (items_.size() < capacity) items_.resize(capacity);
}

void HeldLoop::endAlone(TeamSizer& team, int k) {
  if (timedFrom_ <= 0) return;
  team.recordAlone(k - timedFrom_ + 1, platform::wallSeconds() - timedSince_);
}

void HeldLoop::startBlock(int count, long before, long sure) {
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

int HeldLoop::teamFrom(int k, TeamSizer& team, int maxThreads, int& last, int& most) {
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
    most = threads;
    return threads;
  }
  const int items = aheadLimit(k) - k + 1;
  // A loop the rule cuts short takes a team only where each thread gets minItemsPerThread items:
  // the method asks again soon, with more items.
  const int teamMost = items < count_ - k + 1 ? std::max(1, items / minItemsPerThread) : maxThreads;
  const int threads = teamMost <= 1 ? 1 : std::min(teamMost, threadsFor(team, items, maxThreads));
  if (threads > 1) {
    last = k - 1 + items;
    most = std::min({teamMost, sizedFor(maxThreads), items});
  }
  return threads;
}

int HeldLoop::aheadLimit(int k) const {
  const long beyond = (before_ + k) / aheadShare;  // item k is the run's (before_ + k)th
  return static_cast<int>(std::min<long>(count_, std::max({sure_, k + beyond, expected_ - before_})));
}

} // namespace probabilistic
