#include "probabilistic/heldLoop.h"

#include <algorithm>

namespace probabilistic {

int threadCountOf(const ProbabilisticData& data) {
  return std::max(1, std::min(platform::processorCount(), data.maxThreads));
}

int paddedRows(int rows) { return (rows + 2 * realsPerCacheLine - 1) / realsPerCacheLine * realsPerCacheLine; }

void HeldLoop::startBlock(int count) {
  for (int k = 1; k <= count_; ++k) {
    Item& item = items_(k);
    item.evaluated = false;
    item.reports.clear();
  }
  count_ = count;
  aloneUntil_ = 0;  // the next item asks the sizer; how many the last run alone took stays
}

} // namespace probabilistic
