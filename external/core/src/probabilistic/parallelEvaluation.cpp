#include "probabilistic/parallelEvaluation.h"

#include <omp.h>

#include <algorithm>
#include <cstdint>

#include "platform/clocks.h"
#include "probabilistic/samplingSupport.h"
#include "probabilistic/workArrays.h"

namespace probabilistic {

namespace {

double secondsNow() {
  std::int64_t count = 0;
  std::int64_t rate = 1;
  platform::systemClock(count, rate);
  return static_cast<double>(count) / static_cast<double>(rate);
}

void evaluateOne(const ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index,
                 const platform::Matrix<double>& u, int j, SampleEvaluations& e) {
  PointResult& result = e.results(j);
  evaluateZFunction(data, zFunction, ConstRealVector(u.column(j), n), index, n, sampleX(e, j),
                    result.z, result.errorCode, result.message);
}

} // namespace

int setThreadCount(const ProbabilisticData& data) {
  // The run time counts the processors of the calling thread's affinity mask, at every call.
  int threads = std::min(omp_get_num_procs(), data.maxThreads);
  if (threads < 1) threads = 1;
  omp_set_num_threads(threads);
  return threads;
}

int paddedRows(int rows) { return (rows + 2 * realsPerCacheLine - 1) / realsPerCacheLine * realsPerCacheLine; }

bool allocateSampleEvaluations(const ProbabilisticData& data, int n, ConstRealVector x, SampleEvaluations& e) {
  if (!allocateArrays(n, [&] {
        e.x.assign(paddedRows(data.nVariables), samplesPerBlock, 0.0);
        e.results.assign(samplesPerBlock);
      })) {
    return false;
  }
  // Every column starts as x, as when every sample is evaluated in x itself: the stochastic rows
  // are rewritten by each evaluation, the others keep x's values (unset variables too).
  e.nVariables = static_cast<int>(std::min<std::ptrdiff_t>(data.nVariables, x.size()));
  for (int j = 1; j <= samplesPerBlock; ++j) {
    for (int i = 1; i <= e.nVariables; ++i) e.x(i, j) = x(i);
  }
  e.threads = setThreadCount(data);
  e.shareOut = false;
  e.evaluated = 0;
  e.probed = 0;
  e.probeSeconds = 0.0;
  return true;
}

void startSampleBlock(SampleEvaluations& e) { e.evaluated = 0; }

void evaluateSample(const ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index,
                    const platform::Matrix<double>& u, int j, int count, SampleEvaluations& e) {
  if (j <= e.evaluated) return;
  if (e.shareOut) {
    const int first = j;
#pragma omp parallel for schedule(dynamic, 1) num_threads(e.threads)
    for (int k = first; k <= count; ++k) evaluateOne(data, zFunction, n, index, u, k, e);
    e.evaluated = count;
    return;
  }
  // One sample, on the calling thread; with more threads the first samples are timed to decide.
  const bool timed = e.threads > 1 && e.probed < probeSamples;
  const double start = timed ? secondsNow() : 0.0;
  evaluateOne(data, zFunction, n, index, u, j, e);
  e.evaluated = j;
  if (timed) {
    e.probeSeconds += secondsNow() - start;
    if (++e.probed == probeSamples) {
      const double blockSeconds = e.probeSeconds / probeSamples * samplesPerBlock;
      e.shareOut = blockSeconds / static_cast<double>(e.threads) >= parallelBlockWork;
    }
  }
}

RealVector sampleX(SampleEvaluations& e, int j) { return RealVector(e.x.column(j), e.nVariables); }

void copySampleX(const SampleEvaluations& e, int j, RealVector x) {
  const std::ptrdiff_t n = std::min<std::ptrdiff_t>(x.size(), e.nVariables);
  for (std::ptrdiff_t i = 1; i <= n; ++i) x(i) = e.x(i, j);
}

} // namespace probabilistic
