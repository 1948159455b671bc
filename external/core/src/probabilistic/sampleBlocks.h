#pragma once
// The samples of crude Monte Carlo and importance sampling, drawn a block at a time and evaluated
// through a held loop (heldLoop.h).
//
// The samples are drawn on the calling thread only: the n uniform numbers of each sample of the
// block, sample after sample and within a sample variable after variable (the order in which the
// methods use them), mapped to their standard-normal values v as they are drawn
// (drawStandardNormals, whose table reads overlap the drawing); the point evaluated is u = factor*v
// (the factor is 1 for crude Monte Carlo). The method consumes the samples in order; numbers drawn
// for samples after the last one it uses are never used, and the generator is seeded anew at the
// next run, so the results are those of drawing and mapping one sample at a time.
//
// The evaluations of a block are those of a held loop: shared out over the evaluation team while
// it measures better than one thread, each sample into its own column of x and its own result, and
// the calling thread draws the next block meanwhile. The estimate, the stop at convergence and the
// design point are those of evaluating one sample after the other, whatever the thread count. A
// sample fails (the loop stops there) on an error code, a fatal error raised inside its evaluation,
// or a z that is not finite: the methods end at it.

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
// shared out evenly, those within blocks of 2048 a third more. A block that a run does not use to
// its end costs the drawing of its remaining samples, some tens of nanoseconds a number.
constexpr int samplesPerBlock = 2048;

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
  platform::Array<PointResult> results;  // z, error code and message of sample j
  HeldLoop loop;
  int threads = 1;                       // thread count of the run (at most)
};

// Prepares a run of maxSamples samples drawn with `generator` (seeded; used by the calling thread
// only), n variables and points factor*v: storage for two blocks, every column of x a copy of x,
// and the thread count taken (threadCountOf). A failed allocation is the fatal error "Allocation of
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
// per sample, in sample order, as the caller consumes them.
void evaluateSample(const ProbabilisticData& data, ZFunction zFunction, IndexVector index, int j, SampleRun& run);

// The x-values of sample j of the block in use (all variables).
RealVector sampleX(SampleRun& run, int j);
// x := the x-values of sample j of the block in use, for every variable x holds.
void copySampleX(const SampleRun& run, int j, RealVector x);

} // namespace probabilistic
