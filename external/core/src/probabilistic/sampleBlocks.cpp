#include "probabilistic/sampleBlocks.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "probabilistic/latticeMap.h"
#include "probabilistic/workArrays.h"

namespace probabilistic {

namespace {

// Draws the run's next min(samplesPerBlock, undrawn) samples into `block`, on the calling thread.
void drawBlock(SampleRun& run, SampleBlock& block) {
  block.count = std::min(samplesPerBlock, run.undrawn);
  run.undrawn -= block.count;
  // Column j holds sample j's numbers, variable after variable: the block's numbers are one run of
  // memory in the order they are drawn.
  const std::size_t numbers = static_cast<std::size_t>(run.n) * static_cast<std::size_t>(block.count);
  drawStandardNormals(*run.generator, std::span<double>(block.v.column(1), numbers), block.errorCode,
                      block.message);
  for (int j = 1; j <= block.count; ++j) {
    for (int k = 1; k <= run.n; ++k) block.u(k, j) = run.factor * block.v(k, j);
  }
}

} // namespace

bool startSampleRun(const ProbabilisticData& data, RandomGeneratorState& generator, int n, double factor,
                    int maxSamples, ConstRealVector x, SampleRun& run) {
  run.nVariables = static_cast<int>(std::min<std::ptrdiff_t>(data.nVariables, x.size()));
  // A run of fewer samples than a block needs no more room than its samples.
  const int columns = std::max(1, std::min(samplesPerBlock, maxSamples));
  if (!allocateArrays(n, [&] {
        for (SampleBlock& block : run.blocks) {
          block.v.assign(n, columns, 0.0);
          block.u.assign(n, columns, 0.0);
        }
        run.x.assign(paddedRows(run.nVariables), columns, 0.0);
        run.results.assign(columns);
        run.loop.assign(columns);
      })) {
    return false;
  }
  // Every column starts as x, as when every sample is evaluated in x itself: the stochastic rows
  // are rewritten by each evaluation, the others keep x's values (unset variables too).
  for (int j = 1; j <= columns; ++j) {
    for (int i = 1; i <= run.nVariables; ++i) run.x(i, j) = x(i);
  }
  run.generator = &generator;
  run.n = n;
  run.factor = factor;
  run.undrawn = maxSamples;
  run.current = 0;
  run.nextDrawn = false;
  run.threads = threadCountOf(data);
  return true;
}

const SampleBlock& nextSampleBlock(SampleRun& run) {
  if (run.nextDrawn) {
    run.current = 1 - run.current;
    run.nextDrawn = false;
  } else {
    drawBlock(run, run.blocks[run.current]);
  }
  run.loop.startBlock(run.blocks[run.current].count);
  return run.blocks[run.current];
}

void evaluateSample(const ProbabilisticData& data, ZFunction zFunction, IndexVector index, int j, SampleRun& run) {
  const SampleBlock& block = run.blocks[run.current];
  run.loop.use(
      j, evaluationTeam(), run.threads,
      [&](int k) {
        PointResult& result = run.results(k);
        evaluateZFunction(data, zFunction, ConstRealVector(block.u.column(k), run.n), index, run.n, sampleX(run, k),
                          result.z, result.errorCode, result.message);
      },
      [&](int k) { return run.results(k).errorCode != 0 || !std::isfinite(run.results(k).z); },
      [&] {
        // The calling thread draws the next block while the team evaluates this one.
        if (!run.nextDrawn && run.undrawn > 0) {
          drawBlock(run, run.blocks[1 - run.current]);
          run.nextDrawn = true;
        }
      });
}

RealVector sampleX(SampleRun& run, int j) { return RealVector(run.x.column(j), run.nVariables); }

void copySampleX(const SampleRun& run, int j, RealVector x) {
  const std::ptrdiff_t n = std::min<std::ptrdiff_t>(x.size(), run.nVariables);
  for (std::ptrdiff_t i = 1; i <= n; ++i) x(i) = run.x(i, j);
}

} // namespace probabilistic
