#include "probabilistic/parallelEvaluation.h"

#include <omp.h>

#include <algorithm>
#include <cstdint>

#include "platform/clocks.h"
#include "probabilistic/latticeMap.h"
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

void evaluateOne(const ProbabilisticData& data, ZFunction zFunction, IndexVector index, const SampleBlock& block, int j,
                 SampleRun& run) {
  PointResult& result = run.results(j);
  evaluateZFunction(data, zFunction, ConstRealVector(block.u.column(j), run.n), index, run.n, sampleX(run, j),
                    result.z, result.errorCode, result.message);
}

// Draws the run's next min(samplesPerBlock, undrawn) samples into `block`, on the calling thread.
void drawBlock(SampleRun& run, SampleBlock& block) {
  block.count = std::min(samplesPerBlock, run.undrawn);
  run.undrawn -= block.count;
  for (int j = 1; j <= block.count; ++j) {
    for (int k = 1; k <= run.n; ++k) generateRandomValue(*run.generator, block.v(k, j));
  }
  const std::size_t numbers = static_cast<std::size_t>(run.n) * static_cast<std::size_t>(block.count);
  uFromUniforms(std::span<double>(block.v.column(1), numbers), block.errorCode, block.message);
  for (int j = 1; j <= block.count; ++j) {
    for (int k = 1; k <= run.n; ++k) block.u(k, j) = run.factor * block.v(k, j);
  }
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

bool startSampleRun(const ProbabilisticData& data, RandomGeneratorState& generator, int n, double factor,
                    int maxSamples, ConstRealVector x, SampleRun& run) {
  run.nVariables = static_cast<int>(std::min<std::ptrdiff_t>(data.nVariables, x.size()));
  if (!allocateArrays(n, [&] {
        for (SampleBlock& block : run.blocks) {
          block.v.assign(n, samplesPerBlock, 0.0);
          block.u.assign(n, samplesPerBlock, 0.0);
        }
        run.x.assign(paddedRows(run.nVariables), samplesPerBlock, 0.0);
        run.results.assign(samplesPerBlock);
      })) {
    return false;
  }
  // Every column starts as x, as when every sample is evaluated in x itself: the stochastic rows
  // are rewritten by each evaluation, the others keep x's values (unset variables too).
  for (int j = 1; j <= samplesPerBlock; ++j) {
    for (int i = 1; i <= run.nVariables; ++i) run.x(i, j) = x(i);
  }
  run.generator = &generator;
  run.n = n;
  run.factor = factor;
  run.undrawn = maxSamples;
  run.current = 0;
  run.nextDrawn = false;
  run.threads = setThreadCount(data);
  run.shareOut = false;
  run.evaluated = 0;
  run.probed = 0;
  run.probeSeconds.fill(0.0);
  return true;
}

const SampleBlock& nextSampleBlock(SampleRun& run) {
  if (run.nextDrawn) {
    run.current = 1 - run.current;
    run.nextDrawn = false;
  } else {
    drawBlock(run, run.blocks[run.current]);
  }
  run.evaluated = 0;
  return run.blocks[run.current];
}

void evaluateSample(const ProbabilisticData& data, ZFunction zFunction, IndexVector index, int j, SampleRun& run) {
  if (j <= run.evaluated) return;
  const SampleBlock& block = run.blocks[run.current];
  if (run.shareOut) {
    // The calling thread (thread 0) draws the next block, then joins the evaluations.
    const bool drawAhead = !run.nextDrawn && run.undrawn > 0;
    SampleBlock& next = run.blocks[1 - run.current];
    const int first = j;
#pragma omp parallel num_threads(run.threads)
    {
      if (drawAhead && omp_get_thread_num() == 0) drawBlock(run, next);
#pragma omp for schedule(dynamic, 1)
      for (int k = first; k <= block.count; ++k) evaluateOne(data, zFunction, index, block, k, run);
    }
    run.nextDrawn = run.nextDrawn || drawAhead;
    run.evaluated = block.count;
    return;
  }
  // One sample, on the calling thread; with more threads the first samples are timed to decide.
  const bool timed = run.threads > 1 && run.probed < probeSamples;
  const double start = timed ? secondsNow() : 0.0;
  evaluateOne(data, zFunction, index, block, j, run);
  run.evaluated = j;
  if (timed) {
    run.probeSeconds[static_cast<std::size_t>(run.probed)] = secondsNow() - start;
    if (++run.probed == probeSamples) {
      // The median: an evaluation that lost its core for a while does not decide.
      std::sort(run.probeSeconds.begin(), run.probeSeconds.end());
      const double median = (run.probeSeconds[probeSamples / 2 - 1] + run.probeSeconds[probeSamples / 2]) / 2.0;
      run.shareOut = median * samplesPerBlock / static_cast<double>(run.threads) >= parallelBlockWork;
    }
  }
}

RealVector sampleX(SampleRun& run, int j) { return RealVector(run.x.column(j), run.nVariables); }

void copySampleX(const SampleRun& run, int j, RealVector x) {
  const std::ptrdiff_t n = std::min<std::ptrdiff_t>(x.size(), run.nVariables);
  for (std::ptrdiff_t i = 1; i <= n; ++i) x(i) = run.x(i, j);
}

} // namespace probabilistic
