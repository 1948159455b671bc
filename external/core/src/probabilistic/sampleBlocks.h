#pragma once
// The samples of crude Monte Carlo and importance sampling, drawn a stretch at a time and evaluated
// through a held loop (heldLoop.h).
//
// The samples are drawn on the calling thread only: the n uniform numbers of each sample, sample
// after sample and within a sample variable after variable (the order in which the methods use
// them), mapped to their standard-normal values v (latticeMap.h); the point evaluated is u =
// factor*v (the factor is 1 for crude Monte Carlo). They are drawn as the evaluations need them: on
// one thread a stretch of some hundred numbers ahead, whose table entries are asked for when they
// are drawn and read when the samples before them are evaluated; for a team as far as its loop
// reaches (and as far again while the team evaluates). Where a team evaluates them, the calling
// thread only draws, and the thread that takes a run of samples maps their numbers before it
// evaluates them: the map, a table read for every number, costs several times the draw (in the
// methods benchmark some 11 ns a number against some 2, so that on the standard state of 26
// variables it is some 300 of the 470 ns of a sample on one thread), and the value of a number does
// not depend on the thread that maps it. The method consumes the samples in order;
// numbers drawn for samples after the last one it uses are never used, and the generator is seeded
// anew at the next run, so the results are those of drawing and mapping one sample at a time.
//
// The samples fall into blocks of samplesPerBlock, or of as many as the run surely uses where that
// is more (up to maxBlockBytes of storage; blockSamples): sample j of a block is evaluated in column j of
// the run's x, whose rows other than the stochastic ones keep what the caller's x held (and what
// the limit state leaves there, as in one x evaluated sample after sample, for the samples of that
// column). The evaluations of a block are those of a held loop: shared out over the evaluation
// team while it measures better than one thread, each sample into its own column of x and its own
// result. The estimate, the stop at convergence and the design point are those of evaluating one
// sample after the other, whatever the thread count. A sample fails (the loop stops there) on an
// error code, a fatal error raised inside its evaluation, or a z that is not finite: the methods end
// at it.
//
// A run's storage is the method's (SampleStorage, in its module state) and stays from run to run:
// a run writes only what its samples use, so a short run costs no more than its samples, and the
// memory is touched (and paid for by page faults) once in a process.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "platform/indexedArray.h"
#include "probabilistic/heldLoop.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/samplingSupport.h"
#include "probabilistic/vectorView.h"

namespace probabilistic {

// A team's loop never reaches past its block, and every loop costs the team its start and its end
// (the workers woken, the wait for the last items): measured at 20 microseconds an evaluation on 8
// threads, the loops within blocks of 256 samples took four times the time of their evaluations
// shared out evenly, those within blocks of 2048 a third more. On a machine whose cores run other
// work the end is a time slice or more (a worker that lost its core holds its item), so a run that
// surely uses more samples takes them in one block, as far as its storage allows: a run of 5000
// costly samples then ends one loop where it ended three. The block depends on the run's settings
// alone, never on the thread count or the machine.
constexpr int samplesPerBlock = 2048;
// The samples of a block of a run of at most maxSamples samples, of which it surely uses `sure`,
// with n numbers a sample, m variables in x and points factor*v.
int blockSamples(int n, int m, double factor, int maxSamples, int sure);

// Column-major storage of doubles, 1-based, whose room is not written when it grows: a sample's
// columns are written before they are read, and in a team loop by the thread that takes the
// sample, so that a fresh process's first touches of its pages (a page fault each, some 10 us a
// page on a paravirtualised machine: 5 to 10 ms for the storage of 5000 samples of 20 variables)
// are shared out with the samples instead of made by the calling thread before the loop.
class SampleColumns {
public:
  // The shape on the room it has where that is large enough; what it held is not kept.
  void reshape(std::ptrdiff_t rows, std::ptrdiff_t columns) {
    rows_ = std::max<std::ptrdiff_t>(rows, 0);
    const std::size_t size = static_cast<std::size_t>(rows_ * std::max<std::ptrdiff_t>(columns, 0));
    if (size > room_) {
      values_.reset(new double[size]);  // not value-initialised: no page of it is touched here
      room_ = size;
    }
  }
  double* column(std::ptrdiff_t j) { return values_.get() + (j - 1) * rows_; }
  const double* column(std::ptrdiff_t j) const { return values_.get() + (j - 1) * rows_; }
  double& operator()(std::ptrdiff_t i, std::ptrdiff_t j) { return column(j)[i - 1]; }
  double operator()(std::ptrdiff_t i, std::ptrdiff_t j) const { return column(j)[i - 1]; }

private:
  std::unique_ptr<double[]> values_;
  std::size_t room_ = 0;
  std::ptrdiff_t rows_ = 0;
};

// One block of samples, sample j in column j.
struct SampleBlock {
  SampleColumns v;  // the standard-normal values of its numbers (n rows)
  SampleColumns u;  // the points evaluated, factor*v (unused for a factor of 1: see samplePoint)
  int count = 0;               // samples in the block
  int drawn = 0;               // of them drawn so far (their uniform numbers in v)
  int mapped = 0;              // of those mapped (v and u hold their values), or mapped by the team
                               // loop that evaluates them (as a team loop ends)
  int errorCode = 0;           // of the first number whose map failed (never one the generator drew)
  int errorSample = 0;         // the sample it belongs to, or the first of its stretch
  std::string message;
};

// The storage of a method's runs, kept from run to run.
struct SampleStorage {
  SampleBlock blocks[2];                 // the block in use and the next one (where a run has more)
  SampleColumns x;                       // x of sample j in column j (padded rows)
  platform::Array<PointResult> results;  // z, error code and message of sample j
  HeldLoop loop;
  std::mutex mapErrors;                  // held by a team's thread that keeps a failed map
  std::atomic<int> teamDrawn{0};         // the samples of the team loop under way drawn so far
};

struct SampleRun {
  SampleStorage* storage = nullptr;
  // The draw: the method's generator, the number of variables, the factor of the points.
  RandomGeneratorState* generator = nullptr;
  int n = 0;
  double factor = 1.0;
  int undrawn = 0;                       // samples of the run in no block yet
  long before = 0;                       // samples of the run in blocks before the one in use
  int sure = 0;                          // the method surely uses the samples up to this one
  int current = 0;                       // which of the two blocks is in use
  bool nextStarted = false;              // the other one holds the next block, drawn in part
  platform::Array<double> xStart;        // the caller's x, of every variable x holds
  int nVariables = 0;                    // rows of x in use: every variable
  int columnsReady = 0;                  // columns of x that hold this run's x
  int threads = 1;                       // thread count of the run (at most)
  int perBlock = samplesPerBlock;        // samples of a block (the last one of a run may hold fewer)
  int teamMapsFrom = 0;                  // the first sample of the team loop under way not mapped before it
  int teamColumnsFrom = 0;               // the first column of x it starts (the thread that takes a sample)
  int teamDrawnTo = 0;                   // the last sample of it that the calling thread draws
  // The team loop under way reads the table's pages ahead on its calling thread, and its threads map
  // with uFromTouchedUniforms (latticeMap.h).
  bool touchesTable = false;
  // The sample of the run up to which its method expects to use the samples, by its counts so far
  // (set with expectBy; asked where a loop of its samples may take a team); null: the method does
  // not tell, and a loop evaluates ahead what the method surely uses and a share beyond
  // (heldLoop.h).
  long (*expectedEnd)(const void* method) = nullptr;
  const void* method = nullptr;
};

// The run asks `expectation`, a callable that returns the sample of the run up to which the method
// expects to use the samples, whenever a loop of them may take a team. It must outlive the run.
template <class Expectation>
void expectBy(SampleRun& run, const Expectation& expectation) {
  run.method = &expectation;
  run.expectedEnd = [](const void* method) -> long { return (*static_cast<const Expectation*>(method))(); };
}

// What a sampling method that stops once the variation coefficients of its sides fall below their
// targets can expect from its counts so far: a side's coefficient sqrt((1/q - 1)/N) (q its
// fraction of N samples: the fraction of crude Monte Carlo, or for importance sampling a bound of
// it) falls below `target` only where N > (1/q - 1)/target^2. Returns that N for the largest q that
// `count` of `samples` samples allow, Wilson's upper bound at expectationErrors standard errors: a
// run that needs the side to converge stops before it only where its counts mislead that bound (at
// three standard errors, about once in a thousand). 0 where the counts say nothing (no sample
// yet); infinite where the target is not positive.
constexpr double expectationErrors = 3.0;
double samplesForCoefficient(double count, double samples, double target);

// `samples` (as samplesForCoefficient gives them) as a sample of a run of least..most samples.
long expectedSample(double samples, int least, int most);

// Prepares a run of maxSamples samples drawn with `generator` (seeded; used by the calling thread
// only), n variables and points factor*v, in `storage`: the method surely uses its first `sure`
// samples (it stops no sooner), every column of x starts as x, and the thread count asked is taken
// (threadsAskedOf: the held loop counts the processors only should a block take a team). A failed allocation is the fatal error "Allocation of an array failed - size:"
// with n, and the result false.
bool startSampleRun(const ProbabilisticData& data, RandomGeneratorState& generator, int n, double factor,
                    int maxSamples, int sure, ConstRealVector x, SampleStorage& storage, SampleRun& run);

// Makes the block of the run's next samples the block in use, and returns it.
const SampleBlock& nextSampleBlock(SampleRun& run);

// The block in use.
inline const SampleBlock& sampleBlock(const SampleRun& run) { return run.storage->blocks[run.current]; }

// The point evaluated for sample j of `block`, factor*v: for a factor of 1 (crude Monte Carlo) v
// itself, the same bits, so that its values are neither copied nor stored twice.
inline ConstRealVector samplePoint(const SampleRun& run, const SampleBlock& block, int j) {
  return ConstRealVector((run.factor == 1.0 ? block.v : block.u).column(j), run.n);
}

// Makes sure sample j of the block in use is drawn and mapped, where the calling thread evaluates
// it alone (where a loop of the samples may take a team at j, the loop does: evaluateSample); the
// error code and message of a number whose map failed since the last call (0: none).
int drawSample(SampleRun& run, int j, std::string& message);

// Makes sure sample j of the block in use is evaluated: z, error code and message in
// sampleResult(run, j), its x-values in column j of x, and hands on what its evaluation reported.
// The error code is not reported here; the caller reports it when it consumes the sample. Called
// once per sample, in sample order, as the caller consumes them.
void evaluateSample(const ProbabilisticData& data, ZFunction zFunction, IndexVector index, int j, SampleRun& run);

inline const PointResult& sampleResult(const SampleRun& run, int j) { return run.storage->results(j); }
// The x-values of sample j of the block in use (all variables).
RealVector sampleX(SampleRun& run, int j);
// x := the x-values of sample j of the block in use, for every variable x holds.
void copySampleX(const SampleRun& run, int j, RealVector x);

} // namespace probabilistic
