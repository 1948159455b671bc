#include "probabilistic/heldLoop.h"

#include <omp.h>

#include <algorithm>

namespace probabilistic {

int setThreadCount(const ProbabilisticData& data) {
  // The run time counts the processors of the calling thread's affinity mask, at every call.
  int threads = std::min(omp_get_num_procs(), data.maxThreads);
  if (threads < 1) threads = 1;
  omp_set_num_threads(threads);
  return threads;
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
