#include "probabilistic/heldLoop.h"

#include <algorithm>

namespace probabilistic {

namespace {

// The calling thread's calculation: whether one runs, and its processors (0 until counted).
thread_local bool inCalculation = false;
thread_local int processorsOfCalculation = 0;

} // namespace

int threadCountOf(const ProbabilisticData& data) {
  // One thread asked for needs no count of the processors.
  if (data.maxThreads <= 1) return 1;
  int processors = inCalculation ? processorsOfCalculation : 0;
  if (processors == 0) {
    processors = platform::processorCount();
    if (inCalculation) processorsOfCalculation = processors;
  }
  return std::max(1, std::min(processors, data.maxThreads));
}

CalculationProcessors::CalculationProcessors() : outer_(processorsOfCalculation), inCalculation_(inCalculation) {
  inCalculation = true;
}

CalculationProcessors::~CalculationProcessors() {
  inCalculation = inCalculation_;
  processorsOfCalculation = outer_;
}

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
}

int HeldLoop::aheadLimit(int k) const {
  const long beyond = (before_ + k) / aheadShare;  // item k is the run's (before_ + k)th
  return static_cast<int>(std::min<long>(count_, std::max(sure_, k + beyond)));
}

} // namespace probabilistic
