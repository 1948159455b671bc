#include "probabilistic/sampleBlocks.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "probabilistic/latticeMap.h"
#include "probabilistic/workArrays.h"

namespace probabilistic {

namespace {

// The numbers drawn at a time where one thread evaluates: enough that the table reads of a stretch
// overlap (latticeMap.h), few enough that a run that stops has drawn little beyond its last sample.
constexpr int stretchNumbers = 256;

// Starts the block of the run's next min(samplesPerBlock, undrawn) samples in `block`; none drawn.
void startBlockOfSamples(SampleRun& run, SampleBlock& block) {
  block.count = std::min(samplesPerBlock, run.undrawn);
  block.drawn = 0;
  block.mapped = 0;
  block.errorCode = 0;
  run.undrawn -= block.count;
}

// Draws the uniform numbers of the samples of `block` up to `last` (at most its count) on the
// calling thread, and asks for their table entries. Column j holds sample j's numbers, variable
// after variable: the numbers are one run of memory in the order they are drawn.
void drawUpTo(SampleRun& run, SampleBlock& block, int last) {
  last = std::min(last, block.count);
  if (last <= block.drawn) return;
  const std::span<double> numbers(block.v.column(block.drawn + 1),
                                  static_cast<std::size_t>(run.n) * static_cast<std::size_t>(last - block.drawn));
  generateRandomValues(*run.generator, numbers);
  askForEntries(numbers);
  block.drawn = last;
}

// Maps the numbers of the samples of `block` up to `last` (drawn before) to their standard-normal
// values v in place, and makes their points u = factor*v (samplePoint).
void mapUpTo(SampleRun& run, SampleBlock& block, int last) {
  drawUpTo(run, block, last);
  last = std::min(last, block.count);
  if (last <= block.mapped) return;
  const int first = block.mapped + 1;
  int errorCode = 0;
  std::string message;
  uFromUniforms(std::span<double>(block.v.column(first),
                                  static_cast<std::size_t>(run.n) * static_cast<std::size_t>(last - block.mapped)),
                errorCode, message);
  if (errorCode != 0 && block.errorCode == 0) {
    block.errorCode = errorCode;
    block.message = std::move(message);
  }
  if (run.factor != 1.0) {
    for (int j = first; j <= last; ++j) {
      for (int k = 1; k <= run.n; ++k) block.u(k, j) = run.factor * block.v(k, j);
    }
  }
  block.mapped = last;
}

// Samples of the block in use up to `last` ready to be evaluated, and their columns as a run starts
// them: x the run's x, no message. One stretch at a time the samples drawn before are mapped and the
// next stretch is drawn, its table entries asked for: they come in while the samples before them
// are evaluated.
void prepareSamples(SampleRun& run, int last) {
  SampleStorage& storage = *run.storage;
  for (int j = run.columnsReady + 1; j <= last; ++j) {
    for (int i = 1; i <= run.nVariables; ++i) storage.x(i, j) = run.xStart(i);
    storage.results(j).message.clear();
  }
  run.columnsReady = std::max(run.columnsReady, last);
  SampleBlock& block = storage.blocks[run.current];
  if (last <= block.mapped) return;
  const int stretch = std::max(1, stretchNumbers / run.n);
  mapUpTo(run, block, std::max(last, block.drawn));
  drawUpTo(run, block, block.mapped + stretch);
}

// Draws and maps the samples up to `last` of the block in use, and beyond its count those of the
// next block, while a team evaluates the block's samples before them.
void drawAhead(SampleRun& run, int last) {
  SampleStorage& storage = *run.storage;
  SampleBlock& block = storage.blocks[run.current];
  mapUpTo(run, block, last);
  if (last <= block.count || (!run.nextStarted && run.undrawn == 0)) return;
  SampleBlock& next = storage.blocks[1 - run.current];
  if (!run.nextStarted) {
    startBlockOfSamples(run, next);
    run.nextStarted = true;
  }
  mapUpTo(run, next, last - block.count);
}

} // namespace

bool startSampleRun(const ProbabilisticData& data, RandomGeneratorState& generator, int n, double factor,
                    int maxSamples, int sure, ConstRealVector x, SampleStorage& storage, SampleRun& run) {
  run.nVariables = static_cast<int>(std::min<std::ptrdiff_t>(data.nVariables, x.size()));
  // A run of fewer samples than a block needs no more room than its samples; room a run before
  // made stays, untouched until a sample uses it.
  const int columns = std::max(1, std::min(samplesPerBlock, maxSamples));
  if (!allocateArrays(n, [&] {
        for (SampleBlock& block : storage.blocks) {
          block.v.reshape(n, columns);
          if (factor != 1.0) block.u.reshape(n, columns);
        }
        storage.x.reshape(paddedRows(run.nVariables), columns);
        if (storage.results.size() < columns) storage.results.resize(columns);
        storage.loop.assign(columns);
        run.xStart.assign(run.nVariables);
      })) {
    return false;
  }
  for (int i = 1; i <= run.nVariables; ++i) run.xStart(i) = x(i);
  run.storage = &storage;
  run.generator = &generator;
  run.n = n;
  run.factor = factor;
  run.undrawn = maxSamples;
  run.before = 0;
  run.sure = sure;
  run.current = 0;
  run.nextStarted = false;
  run.columnsReady = 0;
  run.threads = threadsAskedOf(data);
  storage.blocks[0].count = 0;
  return true;
}

const SampleBlock& nextSampleBlock(SampleRun& run) {
  SampleStorage& storage = *run.storage;
  run.before += storage.blocks[run.current].count;
  if (run.nextStarted) {
    run.current = 1 - run.current;
    run.nextStarted = false;
  } else {
    startBlockOfSamples(run, storage.blocks[run.current]);
  }
  const SampleBlock& block = storage.blocks[run.current];
  storage.loop.startBlock(block.count, run.before, run.sure - run.before);
  return block;
}

int drawSample(SampleRun& run, int j, std::string& message) {
  SampleBlock& block = run.storage->blocks[run.current];
  if (j > block.mapped) prepareSamples(run, j);
  const int errorCode = block.errorCode;
  if (errorCode != 0) {
    message = block.message;
    block.errorCode = 0;
  }
  return errorCode;
}

void evaluateSample(const ProbabilisticData& data, ZFunction zFunction, IndexVector index, int j, SampleRun& run) {
  SampleStorage& storage = *run.storage;
  const SampleBlock& block = storage.blocks[run.current];
  const auto evaluate = [&](int k) {
    PointResult& result = storage.results(k);
    evaluateZFunction(data, zFunction, samplePoint(run, block, k), index, run.n, sampleX(run, k), result.z,
                      result.errorCode, result.message);
  };
  if (run.threads <= 1 && run.factor == 1.0) {
    // What the held loop does on one thread, without its bookkeeping: each sample evaluated just
    // before it is used, its reports made as it makes them (none held, none to hand on). For crude
    // Monte Carlo only: importance sampling (a factor other than 1), whose every sample ends in the
    // divisions and square roots of its convergence check, measured a tenth to a fifth slower on
    // one thread with it, crude Monte Carlo several per cent faster.
    prepareSamples(run, j);
    evaluate(j);
    return;
  }
  int aheadTo = 0;  // what the calling thread draws while a team evaluates
  storage.loop.use(
      j, evaluationTeam(), run.threads, evaluate,
      [&](int k) { return storage.results(k).errorCode != 0 || !std::isfinite(storage.results(k).z); },
      [&](int last) {
        prepareSamples(run, last);
        aheadTo = 2 * last - j + 1;  // as many again as the loop has
      },
      [&] { drawAhead(run, aheadTo); });
}

RealVector sampleX(SampleRun& run, int j) { return RealVector(run.storage->x.column(j), run.nVariables); }

void copySampleX(const SampleRun& run, int j, RealVector x) {
  const std::ptrdiff_t n = std::min<std::ptrdiff_t>(x.size(), run.nVariables);
  for (std::ptrdiff_t i = 1; i <= n; ++i) x(i) = run.storage->x(i, j);
}

} // namespace probabilistic
