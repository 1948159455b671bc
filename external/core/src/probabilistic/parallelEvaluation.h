#pragma once
// What the parallel loops of the probabilistic methods share: their thread count, storage laid
// out so that two threads never write the same cache line, and the evaluation of the samples of
// crude Monte Carlo and importance sampling a block at a time.

#include <omp.h>

#include <array>
#include <atomic>
#include <climits>
#include <string>
#include <utility>

#include "feedback/feedback.h"
#include "platform/indexedArray.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/samplingSupport.h"
#include "probabilistic/vectorView.h"

namespace probabilistic {

// The thread count of a method's parallel loops: the smaller of the processors the process may
// run on (the affinity mask of the calling thread, which taskset and container limits narrow) and
// data.maxThreads, at least 1. Set as the run time's thread count for the loops that follow, and
// returned. More threads than processors would only take turns on them and wait for one another
// at every barrier.
int setThreadCount(const ProbabilisticData& data);

// Storage of a parallel loop holds one point per column, each written by the thread that evaluates
// the point. Columns are padded to whole cache lines with one line to spare, so that two threads
// never write the same line: on a cheap limit state a shared line would pass between cores at
// every evaluation, and more threads would be slower than one.
constexpr int realsPerCacheLine = 8;
constexpr std::size_t cacheLineBytes = realsPerCacheLine * sizeof(double);
int paddedRows(int rows);

// What the evaluation of one point leaves for the calling thread: z, the error code and the message
// of the limit-state function, and what the evaluation reported, held until the calling thread uses
// the point (feedback.h, "Reports held back"). Each entry fills cache lines of its own, for the
// reason above; the message and the reports start empty, so that the entries allocate nothing
// until a limit state writes a message or reports something.
struct alignas(cacheLineBytes) PointResult {
  double z = 0.0;
  int errorCode = 0;
  bool evaluated = false;  // for loops whose items may be left for later (LoopStop)
  std::string message;
  feedback::HeldReports reports;
};

// ---- Where a loop stops ------------------------------------------------------------------------
//
// The calling thread uses the items of a loop in order, and one thread evaluating them in that
// order would stop at an item whose evaluation failed (an error code, or a fatal error raised inside
// the limit state): the method ends there with that item's error, or, in the expected-fatal-error
// mode, reports it and goes on with the next item. A sampling method also ends at a z that is not
// finite, so its loops stop there too. The items of a loop are handed to its threads one
// at a time in increasing order, so once an item has failed, no item after it is started; those
// already started finish. Beyond the failing item a loop therefore evaluates only the items the
// other threads took while it was under way (about one per thread, more when it took longer than
// theirs), not the rest of its block or batch; the calling thread evaluates the items left over if
// and when it needs them.
class LoopStop {
public:
  // Whether item k comes after an item that failed: it is not started.
  bool passed(int k) const { return k > item_.load(std::memory_order_relaxed); }
  // Item k failed.
  void failedAt(int k) {
    int seen = item_.load(std::memory_order_relaxed);
    while (k < seen && !item_.compare_exchange_weak(seen, k, std::memory_order_relaxed)) {
    }
  }
  // The first item that failed; INT_MAX when none did.
  int item() const { return item_.load(std::memory_order_relaxed); }

private:
  std::atomic<int> item_{INT_MAX};
};

// ---- The team of a parallel loop ---------------------------------------------------------------
//
// A loop of independent items (evaluations of the limit state, directions) is worth sharing out
// only when its work outweighs waking a team and waiting at its barrier, and only while the team
// gets the cores it needs: on a machine whose cores are busy with other work, a thread that loses
// its core in the middle of an item holds the whole team at the barrier, and a loop on many threads
// can take longer than on one. A TeamSizer learns both from the loops it runs.
//  - The work of an item: the loop's CPU time (on one thread, its wall time) over its items. Until
//    it is known, a loop runs on one thread.
//  - A loop takes as many threads as give each at least minWorkPerThread of work, at most the
//    method's thread count (setThreadCount) and the sizer's limit.
//  - A team is judged by spells: its loops of enough work, taken together until they took
//    judgeSeconds (a short loop whose threads had to wake is much of its own time and little of a
//    millisecond), and only once the team has settled: a team larger than the last loop's starts
//    with threads that were asleep, which the system spreads over the free cores only after a
//    while, so its loops say nothing until they took teamSettleSeconds.
//  - Two spells in a row whose team was slow halve the limit. A team is slow when it did not
//    finish at least minTeamSpeedUp times sooner than one thread would (what a loop's own time does
//    not show, samples evaluated beyond a stop or the calling thread waiting for a core after the
//    barrier, must not make a team that barely keeps pace slower than one thread), or when it did
//    worse than half its size would ideally do (a speed-up below half its threads): on a machine
//    where some cores are busy, the threads that share a core with other work hold up every loop
//    of a large team, while a team of half the size may fit on the free cores. One slow spell alone
//    does not halve: on a machine whose cores are all the team's, any passing work of the system
//    holds up one thread of a short loop now and then.
//  - Whether the half team does better is measured, not assumed: on a machine whose cores are all
//    busy, every team gets a part of a core per thread, and a half team does worse than the whole.
//    When the first two spells of a team halved for doing worse than half its size both fall short
//    of minHalfGain times the speed-up of the spells that halved it, the fall is undone (a half
//    team that barely does better owes it to the noise of a busy machine), and the larger team is
//    kept, judged only by minTeamSpeedUp, until the time of the loops since has reached `keptHold`
//    times the time of the spell that fell; then it is judged by half its size again, so that a
//    machine that has become less busy is noticed. Each undone fall doubles keptHold (up to
//    maxHold), a fall that stands sets it back to initialHold.
//  - What the sizer learnt of teams holds for the thread count it learnt it with: a loop sized for
//    another count starts afresh, keeping only the work of an item.
//  - The limit is lifted, to try the whole team again, once the time spent since the fall has
//    reached `hold` times the time of the spell that fell: the time of every loop told, whatever its
//    thread count, and the time the calling thread spent alone on the rest of a block of samples
//    after a probe (recordAlone). Each fall doubles hold (up to maxHold), so on a machine that
//    stays busy the trials cost ever less of the time, however short the loops; a tried team that
//    does better halves it again. The whole team is tried, not the next larger one: on a busy
//    machine a loop long enough to be shared can gain much on many threads and little on two.
// The numbers a method computes never depend on the team, only how soon they are there.
constexpr double minWorkPerThread = 50e-6;  // seconds of work per thread of a shared loop
constexpr double minTeamSpeedUp = 1.25;
constexpr double teamSettleSeconds = 5e-3;
constexpr double judgeSeconds = 1e-3;
constexpr double minHalfGain = 1.1;
constexpr int initialHold = 4;
constexpr int maxHold = 256;

class TeamSizer {
public:
  // The threads for a loop of `items` items, with at most maxThreads.
  int threadsFor(int items, int maxThreads) const;
  // What a loop did: its items, the threads it ran on, its wall time and its work (the CPU time its
  // threads spent in it; on one thread, its wall time), with the maxThreads it was sized for.
  void record(int items, int threads, double wallSeconds, double workSeconds, int maxThreads);
  // Time the calling thread spent alone on items no loop told of (the rest of a block of samples
  // that a probe left to it): it counts towards the next trial of the whole team, as loops do.
  void recordAlone(double wallSeconds);
  // Forgets what was learnt.
  void reset() { *this = TeamSizer(); }

  double itemSeconds() const { return itemSeconds_; }
  int limit() const { return lift_.limit; }  // 0: none (the method's thread count)
  int hold() const { return lift_.hold; }
  int keptTeam() const { return keptTeam_; }  // 0: none; else a team judged only by minTeamSpeedUp
  int keptHold() const { return keptHold_; }

private:
  // What decides when a fallen limit is lifted; kept aside while a fall is being measured.
  struct Lift {
    int limit = 0;
    int hold = initialHold;
    double fallSeconds = 0.0;  // wall time of the spell that fell last
    double heldSeconds = 0.0;  // time of the loops since the last fall
    bool trial = false;        // the limit was raised and no loop has judged it yet
  };

  double itemSeconds_ = 0.0;  // work of one item; 0 while unknown
  int maxThreads_ = 0;        // the thread count the loops told of were sized for
  int lastThreads_ = 1;       // of the last loop told of
  double settleSeconds_ = teamSettleSeconds;  // time of the loops since the team last grew
  Lift lift_;                 // the limit, and when it is lifted
  int slowSpells_ = 0;        // spells in a row whose team was too slow
  int spellThreads_ = 0;      // the loops being judged together: their threads, work and time
  double spellWork_ = 0.0;
  double spellWall_ = 0.0;

  double slowSpeedUp_ = 0.0;  // of the last slow spell
  int fellFrom_ = 0;          // a team halved for doing worse than half its size, until measured
  double fellSpeedUp_ = 0.0;  // its speed-up: the mean of the two spells that halved it
  int worseSpells_ = 0;       // spells of the half team that did worse than fellSpeedUp_
  Lift beforeFall_;           // restored when the fall is undone

  int keptTeam_ = 0;          // a team whose half was measured to do worse
  double keptSeconds_ = 0.0;  // wall time of the spell that fell from it
  double keptHeldSeconds_ = 0.0;
  int keptHold_ = initialHold;      // of the kept team's exemption
  int nextKeptHold_ = initialHold;  // of the next

  // Adds time spent since the last fall (addLiftTime) and ends a kept team's exemption once the
  // time since it was kept reaches keptHold times its fall.
  void addHeldTime(double wallSeconds);
  // Adds time spent since the last fall; lifts the limit once it reaches hold times the fall.
  void addLiftTime(double wallSeconds);
  // Judges a spell of loops of `threads` threads; true when it changed the limit.
  bool judge(int threads, double speedUp, double spellSeconds, double loopSeconds);
  void halve(int threads, double spellSeconds, double speedUp);
  void undoFall(double loopSeconds);
};

// The sizers of the calling thread: one for loops of limit-state evaluations (FORM's gradient,
// the samples of crude Monte Carlo and importance sampling), one for directional sampling's
// directions. They live as long as the thread, so that what one run learnt serves the next.
TeamSizer& evaluationTeam();
TeamSizer& directionTeam();

// Adaptive sizing on (the default) or off. Off, every loop takes the method's whole thread count
// (at most a thread per item), whatever its work and the earlier loops: for tests that must see the
// items shared out.
void setAdaptiveTeams(bool on);

double wallSeconds();       // a steady clock
double threadCpuSeconds();  // the CPU time of the calling thread

// Runs body(k) for k = first..last (dynamic schedule, one item at a time) on the team `team` gives
// for maxThreads, after onFirstThread() on the first thread of the team (the calling thread), and
// tells the team what the loop achieved. With one thread, all on the calling thread.
template <class Body, class FirstThread>
void runTeamLoop(TeamSizer& team, int maxThreads, int first, int last, Body&& body, FirstThread&& onFirstThread) {
  const int items = last - first + 1;
  if (items < 1) {
    onFirstThread();
    return;
  }
  const int threads = team.threadsFor(items, maxThreads);
  const double start = wallSeconds();
  if (threads <= 1) {
    onFirstThread();
    for (int k = first; k <= last; ++k) body(k);
    const double seconds = wallSeconds() - start;
    team.record(items, 1, seconds, seconds, maxThreads);
    return;
  }
  double work = 0.0;
#pragma omp parallel num_threads(threads) reduction(+ : work)
  {
    const double cpu = threadCpuSeconds();
    if (omp_get_thread_num() == 0) onFirstThread();
#pragma omp for schedule(dynamic, 1) nowait
    for (int k = first; k <= last; ++k) body(k);
    work = threadCpuSeconds() - cpu;
  }
  team.record(items, threads, wallSeconds() - start, work, maxThreads);
}

template <class Body>
void runTeamLoop(TeamSizer& team, int maxThreads, int first, int last, Body&& body) {
  runTeamLoop(team, maxThreads, first, last, std::forward<Body>(body), [] {});
}

// ---- The samples of crude Monte Carlo and importance sampling ------------------------------------
//
// The samples are drawn a block at a time, on the calling thread only: the n uniform numbers of
// each sample of the block, sample after sample and within a sample variable after variable (the
// order in which the methods use them), mapped to their standard-normal values v as they are drawn
// (drawStandardNormals, whose table reads overlap the drawing); the point evaluated is u = factor*v
// (the factor is 1 for crude Monte Carlo). The method consumes the samples in order; numbers drawn
// for samples after the last one it uses are never used, and the generator is seeded anew at the
// next run, so the results are those of drawing and mapping one sample at a time.
//
// The limit-state evaluations of the samples are independent, so with more than one thread those
// of a block are shared out over the threads (dynamic schedule, one sample at a time), each into its
// own column of x and its own result, while the calling thread draws the next block; the calling
// thread then goes through the block in order as before. The estimate, the stop at convergence and
// the design point are those of evaluating one sample after the other, whatever the thread count:
// only samples beyond the one where the run stops are evaluated in vain. What a shared-out sample
// reports is held and handed on when the calling thread uses the sample, and dropped with a sample
// it never uses; a sample that fails stops the sharing out (LoopStop), and the samples after it
// are evaluated when the calling thread goes on to them.
//
// Whether a block is shared out is the evaluation team's decision (TeamSizer above). When it
// gives one thread, the samples are evaluated one at a time on the calling thread, each just
// before it is consumed, so no sample beyond the stop is evaluated; the first probeSamples of such
// a block are timed and the team asked again for the rest of the block. When the rest stays on the
// calling thread, its time is told to the team once the block's last sample is evaluated, so that a
// fallen team is tried again after as much time as when the block had been shared.
constexpr int samplesPerBlock = 256;
constexpr int probeSamples = 8;

// The times of the items of a probe, evaluated one at a time on the calling thread. Their work is
// told to a team as probeSamples times their median: an item that lost its core for a while (a busy
// machine) must not make a cheap limit state look worth a team.
struct ProbeTimes {
  std::array<double, probeSamples> seconds{};
  int count = 0;
  // Adds an item's time; true when the probe is complete.
  bool add(double itemSeconds);
  // Tells `team` of the complete probe (for maxThreads) and starts a new one.
  void tell(TeamSizer& team, int maxThreads);
};

// One block of samples, sample j in column j.
struct SampleBlock {
  platform::Matrix<double> v;  // the standard-normal values of its numbers (n rows)
  platform::Matrix<double> u;  // the points evaluated, factor*v
  int count = 0;               // samples in the block
  int errorCode = 0;           // of the first number whose map failed (never one the generator drew)
  std::string message;
};

struct SampleRun {
  // The draw: the method's generator, the number of variables, the factor of the points.
  RandomGeneratorState* generator = nullptr;
  int n = 0;
  double factor = 1.0;
  int undrawn = 0;                       // samples of the run not drawn yet
  SampleBlock blocks[2];                 // the block in use and the next one
  int current = 0;                       // which of the two is in use
  bool nextDrawn = false;                // the other one holds the next block, drawn ahead
  // The evaluations of the block in use.
  platform::Matrix<double> x;            // x of sample j in column j (padded rows)
  int nVariables = 0;                    // rows of x in use: every variable
  platform::Array<PointResult> results;  // z, error code, message and held reports of sample j
  int threads = 1;                       // thread count of the run (at most)
  ProbeTimes probe;                      // samples of the block in use timed on the calling thread
  bool oneThread = false;                // the rest of the block in use stays on the calling thread
  double aloneSince = 0.0;               // when a probe left the rest of the block to the calling
                                         // thread (wallSeconds; 0: no probe did)
};

// Prepares a run of maxSamples samples drawn with `generator` (seeded; used by the calling thread
// only), n variables and points factor*v: storage for two blocks, every column of x a copy of x,
// and the thread count set (setThreadCount). A failed allocation is the fatal error "Allocation of
// an array failed - size:" with n, and the result false.
bool startSampleRun(const ProbabilisticData& data, RandomGeneratorState& generator, int n, double factor,
                    int maxSamples, ConstRealVector x, SampleRun& run);

// Makes the block of the run's next samples the block in use, and returns it: drawn now, unless it
// was drawn ahead. Its error code and message are those of the map of its numbers.
const SampleBlock& nextSampleBlock(SampleRun& run);

// The block in use.
inline const SampleBlock& sampleBlock(const SampleRun& run) { return run.blocks[run.current]; }

// Makes sure sample j of the block in use is evaluated: z, error code and message in
// run.results(j), its x-values in column j of run.x, and hands on what its evaluation reported. The
// error code is not reported here; the caller reports it when it consumes the sample. Called once
// per sample, in sample order, as the caller consumes them, and for every sample of a block before
// the next block is drawn.
void evaluateSample(const ProbabilisticData& data, ZFunction zFunction, IndexVector index, int j, SampleRun& run);

// The x-values of sample j of the block in use (all variables).
RealVector sampleX(SampleRun& run, int j);
// x := the x-values of sample j of the block in use, for every variable x holds.
void copySampleX(const SampleRun& run, int j, RealVector x);

} // namespace probabilistic
