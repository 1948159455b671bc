#include "probabilistic/parallelEvaluation.h"

#include <omp.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "probabilistic/latticeMap.h"
#include "probabilistic/samplingSupport.h"
#include "probabilistic/workArrays.h"

namespace probabilistic {

namespace {

std::atomic<bool> adaptiveTeams{true};

void evaluateOne(const ProbabilisticData& data, ZFunction zFunction, IndexVector index, const SampleBlock& block, int j,
                 SampleRun& run) {
  PointResult& result = run.results(j);
  evaluateZFunction(data, zFunction, ConstRealVector(block.u.column(j), run.n), index, run.n, sampleX(run, j),
                    result.z, result.errorCode, result.message);
  result.evaluated = true;
}

// Sample k of a block shared out over the team, its reports held, unless it is evaluated already
// or comes after a sample that failed; a sample that failed (also one evaluated already) stops the
// loop there. A z that is not finite counts as failed: the sampling methods end at it.
void evaluateHeld(const ProbabilisticData& data, ZFunction zFunction, IndexVector index, const SampleBlock& block,
                  int k, SampleRun& run, LoopStop& stop) {
  PointResult& result = run.results(k);
  if (!result.evaluated && !stop.passed(k)) {
    feedback::ReportHold hold(result.reports);
    evaluateOne(data, zFunction, index, block, k, run);
  }
  if (result.evaluated && (result.errorCode != 0 || result.reports.fatal || !std::isfinite(result.z))) {
    stop.failedAt(k);
  }
}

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

int setThreadCount(const ProbabilisticData& data) {
  // The run time counts the processors of the calling thread's affinity mask, at every call.
  int threads = std::min(omp_get_num_procs(), data.maxThreads);
  if (threads < 1) threads = 1;
  omp_set_num_threads(threads);
  return threads;
}

int TeamSizer::threadsFor(int items, int maxThreads) const {
  if (maxThreads <= 1 || items <= 1) return 1;
  int threads = std::min(maxThreads, items);
  if (!adaptiveTeams.load(std::memory_order_relaxed)) return threads;
  if (itemSeconds_ <= 0.0) return 1;
  if (lift_.limit > 0 && maxThreads == maxThreads_) threads = std::min(threads, lift_.limit);
  const double byWork = static_cast<double>(items) * itemSeconds_ / minWorkPerThread;
  if (byWork < static_cast<double>(threads)) threads = static_cast<int>(byWork);
  return std::max(threads, 1);
}

void TeamSizer::record(int items, int threads, double wallSeconds, double workSeconds, int maxThreads) {
  if (items < 1) return;
  itemSeconds_ = workSeconds / static_cast<double>(items);
  if (maxThreads <= 1) return;
  if (maxThreads != maxThreads_) {
    // What was learnt of a team of another size says nothing of this one; the item's work stays.
    const double item = itemSeconds_;
    *this = TeamSizer();
    itemSeconds_ = item;
    maxThreads_ = maxThreads;
  }
  // A team larger than the last loop's starts with threads that were asleep, which the system
  // spreads over the free cores only after a while: its loops say nothing of it until then.
  if (threads > lastThreads_) settleSeconds_ = 0.0;
  lastThreads_ = threads;
  const bool settled = settleSeconds_ >= teamSettleSeconds;
  settleSeconds_ += wallSeconds;
  // A loop too small to be shared out says nothing about the team either.
  if (settled && threads > 1 && workSeconds >= minWorkPerThread * static_cast<double>(threads) &&
      wallSeconds > 0.0) {
    // Loops are judged together until they took judgeSeconds: a short loop whose threads had to
    // wake is a large part of its own time and a small part of a millisecond.
    if (threads != spellThreads_) {
      spellWork_ = 0.0;
      spellWall_ = 0.0;
      spellThreads_ = threads;
    }
    spellWork_ += workSeconds;
    spellWall_ += wallSeconds;
    if (spellWall_ >= judgeSeconds) {
      const double speedUp = spellWork_ / spellWall_;
      const double spell = spellWall_;
      spellWork_ = 0.0;
      spellWall_ = 0.0;
      if (judge(threads, speedUp, spell, wallSeconds)) return;
    }
  }
  addHeldTime(wallSeconds);
}

bool TeamSizer::judge(int threads, double speedUp, double spellSeconds, double loopSeconds) {
  if (fellFrom_ > 0 && threads == lift_.limit) {
    // The team just halved: it must do better than the team it fell from, or that team is back.
    if (speedUp < minHalfGain * fellSpeedUp_) {
      if (++worseSpells_ < 2) return false;
      undoFall(loopSeconds);
      return true;
    }
    fellFrom_ = 0;
    nextKeptHold_ = initialHold;
  }
  const double neededSpeedUp =
      threads == keptTeam_ ? minTeamSpeedUp : std::max(minTeamSpeedUp, static_cast<double>(threads) / 2.0);
  const bool slow = speedUp < neededSpeedUp;
  if (slow && ++slowSpells_ >= 2) {
    halve(threads, spellSeconds, speedUp);
    return true;
  }
  if (slow) {
    slowSpeedUp_ = speedUp;
  } else {
    slowSpells_ = 0;
    if (lift_.trial) {
      lift_.hold = std::max(initialHold, lift_.hold / 2);
      lift_.trial = false;
    }
  }
  return false;
}

void TeamSizer::halve(int threads, double spellSeconds, double speedUp) {
  const Lift before = lift_;
  slowSpells_ = 0;
  lift_.limit = std::max(1, threads / 2);
  lift_.hold = std::min(2 * lift_.hold, maxHold);
  lift_.fallSeconds = spellSeconds;
  lift_.heldSeconds = 0.0;
  lift_.trial = false;
  // Below minTeamSpeedUp the team is no better than one thread, whatever its half does; above it,
  // the team fell for doing worse than half its size, which the half team has to show.
  fellFrom_ = 0;
  if (speedUp >= minTeamSpeedUp && slowSpeedUp_ >= minTeamSpeedUp && lift_.limit > 1) {
    fellFrom_ = threads;
    fellSpeedUp_ = (speedUp + slowSpeedUp_) / 2.0;
    worseSpells_ = 0;
    beforeFall_ = before;
  }
}

void TeamSizer::undoFall(double loopSeconds) {
  const double sinceFall = lift_.heldSeconds + loopSeconds;
  keptTeam_ = fellFrom_;
  keptSeconds_ = lift_.fallSeconds;
  keptHeldSeconds_ = 0.0;
  keptHold_ = nextKeptHold_;
  nextKeptHold_ = std::min(2 * nextKeptHold_, maxHold);
  fellFrom_ = 0;
  lift_ = beforeFall_;
  // The time at the half team counts towards the earlier fall's trial, not the kept team's.
  addLiftTime(sinceFall);
}

void TeamSizer::recordAlone(double wallSeconds) { addHeldTime(wallSeconds); }

void TeamSizer::addHeldTime(double wallSeconds) {
  if (keptTeam_ > 0) {
    keptHeldSeconds_ += wallSeconds;
    if (keptHeldSeconds_ >= static_cast<double>(keptHold_) * keptSeconds_) keptTeam_ = 0;
  }
  addLiftTime(wallSeconds);
}

void TeamSizer::addLiftTime(double wallSeconds) {
  if (lift_.limit == 0) return;
  lift_.heldSeconds += wallSeconds;
  if (lift_.heldSeconds >= static_cast<double>(lift_.hold) * lift_.fallSeconds) {
    lift_.limit = 0;
    lift_.heldSeconds = 0.0;
    lift_.trial = true;
  }
}

bool ProbeTimes::add(double itemSeconds) {
  if (count < probeSamples) seconds[static_cast<std::size_t>(count++)] = itemSeconds;
  return count == probeSamples;
}

void ProbeTimes::tell(TeamSizer& team, int maxThreads) {
  std::sort(seconds.begin(), seconds.begin() + count);
  const double median = count == 0 ? 0.0
                                   : (seconds[static_cast<std::size_t>((count - 1) / 2)] +
                                      seconds[static_cast<std::size_t>(count / 2)]) / 2.0;
  const double work = median * static_cast<double>(count);
  team.record(count, 1, work, work, maxThreads);
  count = 0;
}

TeamSizer& evaluationTeam() {
  thread_local TeamSizer team;
  return team;
}

TeamSizer& directionTeam() {
  thread_local TeamSizer team;
  return team;
}

void setAdaptiveTeams(bool on) { adaptiveTeams.store(on, std::memory_order_relaxed); }

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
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
  run.probe = ProbeTimes();
  run.oneThread = false;
  run.aloneSince = 0.0;
  return true;
}

const SampleBlock& nextSampleBlock(SampleRun& run) {
  if (run.nextDrawn) {
    run.current = 1 - run.current;
    run.nextDrawn = false;
  } else {
    drawBlock(run, run.blocks[run.current]);
  }
  run.probe = ProbeTimes();
  run.oneThread = run.threads <= 1;
  run.aloneSince = 0.0;
  return run.blocks[run.current];
}

namespace {

// Makes sure sample j of the block in use is evaluated (evaluateSample).
void evaluate(const ProbabilisticData& data, ZFunction zFunction, IndexVector index, int j, SampleRun& run) {
  if (run.results(j).evaluated) return;
  const SampleBlock& block = run.blocks[run.current];
  if (run.oneThread) {
    evaluateOne(data, zFunction, index, block, j, run);
    if (run.aloneSince > 0.0 && j == block.count) evaluationTeam().recordAlone(wallSeconds() - run.aloneSince);
    return;
  }
  TeamSizer& team = evaluationTeam();
  if (team.threadsFor(block.count - j + 1, run.threads) > 1) {
    // The rest of the block over the team, up to a sample that fails; the calling thread draws the
    // next block first.
    const bool drawAhead = !run.nextDrawn && run.undrawn > 0;
    SampleBlock& next = run.blocks[1 - run.current];
    LoopStop stop;
    runTeamLoop(
        team, run.threads, j, block.count, [&](int k) { evaluateHeld(data, zFunction, index, block, k, run, stop); },
        [&] {
          if (drawAhead) drawBlock(run, next);
        });
    run.nextDrawn = run.nextDrawn || drawAhead;
    return;
  }
  // One sample on the calling thread, timed; after probeSamples of them the team is asked again
  // for the rest of the block, or the rest stays here.
  const double start = wallSeconds();
  evaluateOne(data, zFunction, index, block, j, run);
  const double end = wallSeconds();
  if (run.probe.add(end - start)) {
    run.probe.tell(team, run.threads);
    run.oneThread = team.threadsFor(block.count - j, run.threads) <= 1;
    if (run.oneThread) run.aloneSince = end;
  }
}

} // namespace

// The method uses every sample of a block before it draws the next (a run that stops draws no
// more), so a sample's entry is free for the same sample of the next block once it is used.
void evaluateSample(const ProbabilisticData& data, ZFunction zFunction, IndexVector index, int j, SampleRun& run) {
  evaluate(data, zFunction, index, j, run);
  PointResult& result = run.results(j);
  feedback::handOn(result.reports);
  result.evaluated = false;
}

RealVector sampleX(SampleRun& run, int j) { return RealVector(run.x.column(j), run.nVariables); }

void copySampleX(const SampleRun& run, int j, RealVector x) {
  const std::ptrdiff_t n = std::min<std::ptrdiff_t>(x.size(), run.nVariables);
  for (std::ptrdiff_t i = 1; i <= n; ++i) x(i) = run.x(i, j);
}

} // namespace probabilistic
