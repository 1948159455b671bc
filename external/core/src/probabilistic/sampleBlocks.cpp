#include "probabilistic/sampleBlocks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <span>
#include <thread>

#include "probabilistic/latticeMap.h"
#include "probabilistic/workArrays.h"

namespace probabilistic {

namespace {

// A page of memory: 4 KiB, the least page size of the systems the program runs on.
constexpr std::size_t storagePageBytes = 4096;

// The numbers drawn at a time where one thread evaluates: enough that the table reads of a stretch
// overlap (latticeMap.h), few enough that a run that stops has drawn little beyond its last sample.
constexpr int stretchNumbers = 256;

// Starts the block of the run's next min(perBlock, undrawn) samples in `block`; none drawn.
void startBlockOfSamples(SampleRun& run, SampleBlock& block) {
  block.count = std::min(run.perBlock, run.undrawn);
  block.drawn = 0;
  block.mapped = 0;
  block.errorCode = 0;
  block.errorSample = 0;
  run.undrawn -= block.count;
}

// Draws the uniform numbers of the samples of `block` up to `last` (at most its count) on the
// calling thread, and with `ask` asks for their table entries (for the calling thread, which maps
// them itself). Column j holds sample j's numbers, variable after variable: the numbers are one run
// of memory in the order they are drawn.
void drawUpTo(SampleRun& run, SampleBlock& block, int last, bool ask = true) {
  last = std::min(last, block.count);
  if (last <= block.drawn) return;
  const std::span<double> numbers(block.v.column(block.drawn + 1),
                                  static_cast<std::size_t>(run.n) * static_cast<std::size_t>(last - block.drawn));
  generateRandomValues(*run.generator, numbers);
  if (ask) askForEntries(numbers);
  block.drawn = last;
}

// Maps the numbers of samples first..last of `block` (drawn, not mapped) to their standard-normal
// values v in place, and makes their points u = factor*v (samplePoint). Writes only those samples'
// columns: any thread may map samples that no other maps. With `touchedOnly`, as a team's thread
// that another touches the table for (uFromTouchedUniforms).
void mapSamples(const SampleRun& run, SampleBlock& block, int first, int last, int& errorCode, std::string& message,
                bool touchedOnly = false) {
  if (last < first) return;
  const std::span<double> numbers(block.v.column(first),
                                  static_cast<std::size_t>(run.n) * static_cast<std::size_t>(last - first + 1));
  if (touchedOnly) {
    uFromTouchedUniforms(numbers, errorCode, message);
  } else {
    uFromUniforms(numbers, errorCode, message);
  }
  if (run.factor != 1.0) {
    for (int j = first; j <= last; ++j) {
      for (int k = 1; k <= run.n; ++k) block.u(k, j) = run.factor * block.v(k, j);
    }
  }
}

// Keeps the failed map of a number of sample `sample`, unless the block keeps one of an earlier
// sample (samples are mapped in order on one thread; a team's threads map theirs at once).
void keepMapError(SampleBlock& block, int sample, int errorCode, std::string& message) {
  if (errorCode == 0 || (block.errorCode != 0 && block.errorSample <= sample)) return;
  block.errorCode = errorCode;
  block.errorSample = sample;
  block.message = std::move(message);
}

// Maps the numbers of the samples of `block` up to `last` on the calling thread (drawn before, or
// drawn here).
void mapUpTo(SampleRun& run, SampleBlock& block, int last) {
  drawUpTo(run, block, last);
  last = std::min(last, block.count);
  if (last <= block.mapped) return;
  int errorCode = 0;
  std::string message;
  // Until the sizer knows what an evaluation costs (the first samples of a process's first run), a
  // run that may take a team maps as a team's thread does: those samples tell whether a team starts,
  // and the first touches of the table's pages made them take milliseconds (a fresh process's second
  // sample 6 ms, 240 numbers of its stretch on pages no thread had read) before any team could start.
  const bool probing = run.threads > 1 && !(evaluationTeam().itemSeconds() > 0.0);
  mapSamples(run, block, block.mapped + 1, last, errorCode, message, probing);
  keepMapError(block, block.mapped + 1, errorCode, message);
  block.mapped = last;
}

// Samples of the block in use up to `last` ready to be evaluated, and the columns of those mapped
// as a run starts them: x the run's x, no message. One stretch at a time the samples drawn before
// are mapped and the next stretch is drawn, its table entries asked for: they come in while the
// samples before them are evaluated.
[[gnu::noinline]] void prepareMoreSamples(SampleRun& run, int last) {
  SampleStorage& storage = *run.storage;
  SampleBlock& block = storage.blocks[run.current];
  if (last > block.mapped) {
    const int stretch = std::max(1, stretchNumbers / run.n);
    mapUpTo(run, block, std::max(last, block.drawn));
    drawUpTo(run, block, block.mapped + stretch);
  }
  const int ready = std::max(last, block.mapped);
  for (int j = run.columnsReady + 1; j <= ready; ++j) {
    for (int i = 1; i <= run.nVariables; ++i) storage.x(i, j) = run.xStart(i);
    storage.results(j).message.clear();
  }
  run.columnsReady = std::max(run.columnsReady, ready);
}

// The check that most samples of a run on one thread stop at, apart from the work of the others
// (which is done a stretch of samples at a time): as a call of one function that saves and restores
// the registers of that work, it cost some 30 instructions a sample of crude Monte Carlo on a
// standard state of two variables (callgrind), some 5 % of the sample.
inline void prepareSamples(SampleRun& run, int last) {
  if (last <= run.columnsReady && last <= run.storage->blocks[run.current].mapped) return;
  prepareMoreSamples(run, last);
}

// The samples of a team's loop are drawn teamDrawSamples at a time: the first of them before the
// loop starts, the rest by the calling thread while the team evaluates those before them
// (drawAhead), each stretch said drawn as it is (SampleStorage::teamDrawn). Drawn all before the
// loop, 5000 samples of 20 numbers took a fresh process's first run 2 to 3 ms on the calling thread
// (the draws, and the first touches of their storage) before any other thread could start.
constexpr int teamDrawSamples = 64;
// The table's pages the calling thread of a team reads at a time before it asks whether the team
// has samples left: some 30 to 100 microseconds of first touches, which the loop's end may wait for.
constexpr int touchTablePages = 16;
// A first touch of a page of the table dearer than this is dear: about as much as searching one
// or two numbers. Some 0.1 microseconds where a page fault maps the pages around it as well, 1 to
// 2.6 on this paravirtualised machine (a program folder just copied), where the touches of all the
// process's threads are served one after another.
constexpr double dearTouchSeconds = 0.5e-6;
// Whether a team loop of samples has started in the process (drawAhead).
std::atomic<bool> teamLoopsBefore{false};

// Draws the samples of the team loop under way that are not drawn yet, a stretch at a time.
void drawTeamSamples(SampleRun& run) {
  SampleStorage& storage = *run.storage;
  SampleBlock& block = storage.blocks[run.current];
  while (block.drawn < run.teamDrawnTo) {
    drawUpTo(run, block, std::min(run.teamDrawnTo, block.drawn + teamDrawSamples), false);
    storage.teamDrawn.store(block.drawn, std::memory_order_release);
  }
}

// Samples of the block in use up to `last` ready for a team's loop: the first of their numbers
// drawn (the calling thread draws the rest as the loop starts). The samples the calling thread has
// not mapped yet are mapped by the loop's threads (mapTeamSamples), and the columns it has not
// started are started there as a run starts them, each run of them before any is evaluated,
// whether or not an earlier sample failed: once the loop ends they are all mapped and started.
void prepareTeamSamples(SampleRun& run, int last) {
  SampleStorage& storage = *run.storage;
  run.teamColumnsFrom = run.columnsReady + 1;
  run.columnsReady = std::max(run.columnsReady, last);
  SampleBlock& block = storage.blocks[run.current];
  run.teamMapsFrom = block.mapped + 1;
  run.teamDrawnTo = std::min(last, block.count);
  run.touchesTable = tableTouchPending();
  drawUpTo(run, block, std::min(run.teamDrawnTo, block.mapped + teamDrawSamples), false);
  storage.teamDrawn.store(block.drawn, std::memory_order_release);
  block.mapped = std::max(block.mapped, last);
}

// The samples from..to of a team's loop started and mapped, on the thread that takes them, once
// the calling thread has drawn them.
void mapTeamSamples(SampleRun& run, int from, int to) {
  SampleStorage& storage = *run.storage;
  for (int waits = 0; storage.teamDrawn.load(std::memory_order_acquire) < to; ++waits) {
    if (waits >= 64) std::this_thread::yield();
  }
  for (int j = std::max(from, run.teamColumnsFrom); j <= to; ++j) {
    for (int i = 1; i <= run.nVariables; ++i) storage.x(i, j) = run.xStart(i);
    storage.results(j).message.clear();
  }
  SampleBlock& block = storage.blocks[run.current];
  const int first = std::max(from, run.teamMapsFrom);
  int errorCode = 0;
  std::string message;
  mapSamples(run, block, first, to, errorCode, message, run.touchesTable);
  if (errorCode != 0) {
    const std::lock_guard<std::mutex> guard(storage.mapErrors);
    keepMapError(block, first, errorCode, message);
  }
}

// Reads the table's pages ahead (latticeMap.h) while the team loop under way has samples left,
// touchTablePages at a time. The process's first team loop of samples stops at the first pages whose
// touches are dear and leaves the rest to its threads' searches: a calculation run alone in a process
// (a fresh process's first costly run) is then spared the table's first touches, some 30 ms of one
// thread on this machine in a run that 8 threads end in 20, and slowing the others' first touches of
// their own storage meanwhile; a process that runs more pays them once, in its next team loop.
void touchTableWhileTeamTakes() {
  const bool first = !teamLoopsBefore.exchange(true, std::memory_order_relaxed);
  while (platform::loopItemsLeft() > 0) {
    const double since = platform::wallSeconds();
    if (!touchTableAhead(touchTablePages)) return;
    if (first && platform::wallSeconds() - since > touchTablePages * dearTouchSeconds) return;
  }
}

// Draws the samples up to `last` of the block in use, and beyond its count those of the next block,
// while a team evaluates the block's samples before them: the threads of the loops that evaluate
// them map them. Then, where the process has not read the whole table yet, reads its pages in
// order while the team has samples left to take (touchTableWhileTeamTakes), so that its first
// touches of them are made one after another by one thread, while the others search.
void drawAhead(SampleRun& run, int last) {
  drawTeamSamples(run);
  SampleStorage& storage = *run.storage;
  SampleBlock& block = storage.blocks[run.current];
  drawUpTo(run, block, last, false);
  if (last > block.count && (run.nextStarted || run.undrawn > 0)) {
    SampleBlock& next = storage.blocks[1 - run.current];
    if (!run.nextStarted) {
      startBlockOfSamples(run, next);
      run.nextStarted = true;
    }
    drawUpTo(run, next, last - block.count, false);
  }
  if (run.touchesTable) touchTableWhileTeamTakes();
}

} // namespace

int blockSamples(int n, int m, double factor, int maxSamples, int sure) {
  // A column's storage: its numbers in both blocks (and their points, for a factor other than 1),
  // its x, its result and its item of the held loop.
  const double column = static_cast<double>(n) * sizeof(double) * (factor == 1.0 ? 2.0 : 4.0) +
                        static_cast<double>(paddedRows(m)) * sizeof(double) + sizeof(PointResult) + 2.0 * cacheLineBytes;
  const int byBytes = static_cast<int>(std::min(maxBlockBytes / column, static_cast<double>(INT_MAX)));
  return std::max(1, std::min(maxSamples, std::max(samplesPerBlock, std::min(sure, byBytes))));
}

bool startSampleRun(const ProbabilisticData& data, RandomGeneratorState& generator, int n, double factor,
                    int maxSamples, int sure, ConstRealVector x, SampleStorage& storage, SampleRun& run) {
  run.nVariables = static_cast<int>(std::min<std::ptrdiff_t>(data.nVariables, x.size()));
  // A run of fewer samples than a block needs no more room than its samples; room a run before
  // made stays, untouched until a sample uses it.
  const int columns = blockSamples(n, run.nVariables, factor, maxSamples, sure);
  if (!allocateArrays(n, [&] {
        // The next block's room only for a run of more samples than a block.
        for (SampleBlock& block : storage.blocks) {
          block.v.reshape(n, columns);
          if (factor != 1.0) block.u.reshape(n, columns);
          if (maxSamples <= columns) break;
        }
        storage.x.reshape(paddedRows(run.nVariables), columns);
        if (storage.results.size() < columns) storage.results.resize(columns);
        storage.loop.assign(columns);
        run.xStart.assign(run.nVariables);
      })) {
    return false;
  }
  for (int i = 1; i <= run.nVariables; ++i) run.xStart(i) = x(i);
  // The samples whose x-values share a page, which a team's threads then take together.
  storage.loop.shareStorage(static_cast<int>(storagePageBytes / (paddedRows(run.nVariables) * sizeof(double))));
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
  run.perBlock = columns;
  run.teamMapsFrom = 0;
  run.teamColumnsFrom = 0;
  run.teamDrawnTo = 0;
  run.touchesTable = false;
  run.expectedEnd = nullptr;
  run.method = nullptr;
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
  // Where the held loop asks its sizer at sample j, the loop it starts prepares the samples: a
  // team's threads map their own.
  if (j > block.mapped && !(run.threads > 1 && run.storage->loop.asksAt(j))) prepareSamples(run, j);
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
  if (run.factor == 1.0 && (run.threads <= 1 || storage.loop.aloneAt(j))) {
    // What the held loop does on one thread, without its bookkeeping: each sample evaluated just
    // before it is used, its reports made as it makes them (none held, none to hand on); where the
    // run has more threads, within a run of samples that the sizer gave the calling thread alone.
    // For crude Monte Carlo only: importance sampling (a factor other than 1), whose every sample
    // ends in the divisions and square roots of its convergence check, measured a tenth to a fifth
    // slower on one thread with it, crude Monte Carlo several per cent faster (a tenth faster
    // than the held loop's own path for such runs, at eight threads asked).
    prepareSamples(run, j);
    evaluate(j);
    if (run.threads > 1) storage.loop.usedAlone(evaluationTeam(), j);
    return;
  }
  if (run.expectedEnd != nullptr && run.threads > 1 && storage.loop.asksAt(j)) {
    storage.loop.expect(run.expectedEnd(run.method));
  }
  int aheadTo = 0;  // what the calling thread draws while a team evaluates
  storage.loop.use(
      j, evaluationTeam(), run.threads, evaluate,
      [&](int k) { return storage.results(k).errorCode != 0 || !std::isfinite(storage.results(k).z); },
      [&](int last) {
        if (storage.loop.preparedThreads() > 1) {
          prepareTeamSamples(run, last);
          aheadTo = 2 * last - j + 1;  // as many again as the loop has
        } else {
          prepareSamples(run, last);
        }
      },
      [&](int from, int to) { mapTeamSamples(run, from, to); }, [&] { drawAhead(run, aheadTo); });
}

double samplesForCoefficient(double count, double samples, double target) {
  if (samples <= 0.0) return 0.0;
  if (!(target > 0.0)) return std::numeric_limits<double>::infinity();
  // Wilson's upper bound of the fraction count/samples.
  const double z2 = expectationErrors * expectationErrors;
  const double q = count / samples;
  const double spread = expectationErrors * std::sqrt(q * (1.0 - q) / samples + z2 / (4.0 * samples * samples));
  const double upper = std::min(1.0, (q + z2 / (2.0 * samples) + spread) / (1.0 + z2 / samples));
  return (1.0 / upper - 1.0) / (target * target);
}

long expectedSample(double samples, int least, int most) {
  if (!(samples < static_cast<double>(most))) return most;  // infinite and NaN included
  return std::max(static_cast<long>(least), static_cast<long>(std::ceil(samples)));
}

RealVector sampleX(SampleRun& run, int j) { return RealVector(run.storage->x.column(j), run.nVariables); }

void copySampleX(const SampleRun& run, int j, RealVector x) {
  const std::ptrdiff_t n = std::min<std::ptrdiff_t>(x.size(), run.nVariables);
  for (std::ptrdiff_t i = 1; i <= n; ++i) x(i) = run.storage->x(i, j);
}

} // namespace probabilistic
