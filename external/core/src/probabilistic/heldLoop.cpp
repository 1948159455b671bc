#include "probabilistic/heldLoop.h"

#include <algorithm>

namespace probabilistic {

int threadCountOf(const ProbabilisticData& data) {
  // One thread asked for needs no count of the processors.
  if (data.maxThreads <= 1) return 1;
  return std::max(1, std::min(platform::recentProcessorCount(), data.maxThreads));
}

int threadsAskedOf(const ProbabilisticData& data) { return std::max(1, data.maxThreads); }

int paddedRows(int rows) { return (rows + 2 * realsPerCacheLine - 1) / realsPerCacheLine * realsPerCacheLine; }

void HeldLoop::assign(int capacity) {
  if (items_.size() < capacity) items_.resize(capacity);
}

void HeldLoop::startBlock(int count, long before, long sure) {
  ++block_;
  count_ = count;
  before_ = before;
  sure_ = sure;
  aloneUntil_ = 0;  // the next item asks the sizer; how many the last run alone took stays
  counted_ = 0;     // counted again (recentProcessorCount), should the block take a team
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

int HeldLoop::aheadLimit(int k) const {
  const long beyond = (before_ + k) / aheadShare;  // item k is the run's (before_ + k)th
  return static_cast<int>(std::min<long>(count_, std::max(sure_, k + beyond)));
}

} // namespace probabilistic
