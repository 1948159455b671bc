#pragma once
// What the parallel loops of the probabilistic methods share: their thread count, storage laid
// out so that two threads never write the same cache line, and the evaluation of the samples of
// crude Monte Carlo and importance sampling a block at a time.

#include <array>
#include <string>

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
// of the limit-state function. Each entry fills cache lines of its own, for the reason above; the
// message starts empty, so that the entries allocate nothing until a limit state writes a message.
struct alignas(cacheLineBytes) PointResult {
  double z = 0.0;
  int errorCode = 0;
  std::string message;
};

// ---- The samples of crude Monte Carlo and importance sampling ------------------------------------
//
// The samples are drawn a block at a time, on the calling thread only: the n uniform numbers of
// each sample of the block, sample after sample and within a sample variable after variable (the
// order in which the methods use them), then mapped together to their standard-normal values v
// (uFromUniforms, whose table reads then overlap); the point evaluated is u = factor*v (the factor
// is 1 for crude Monte Carlo). The method consumes the samples in order; numbers drawn for samples
// after the last one it uses are never used, and the generator is seeded anew at the next run, so
// the results are those of drawing and mapping one sample at a time.
//
// The limit-state evaluations of the samples are independent, so with more than one thread those
// of a block are shared out over the threads (dynamic schedule, one sample at a time), each into its
// own column of x and its own result, while the calling thread draws the next block; the calling
// thread then goes through the block in order as before. The estimate, the stop at convergence and
// the design point are those of evaluating one sample after the other, whatever the thread count:
// only samples beyond the one where the run stops are evaluated in vain.
//
// Sharing a block out costs a start and a barrier; with a cheap limit state that costs more than it
// saves, and on a busy machine a woken thread may wait long for a core. So the first probeSamples
// samples of a run are evaluated one at a time on the calling thread, and timed: the samples after
// them are shared out only when a block of samples of their median time gives every thread at
// least parallelBlockWork. With one thread, or a cheap limit state, every sample is evaluated just before
// it is consumed, so no sample beyond the stop is evaluated.
constexpr int samplesPerBlock = 256;
constexpr int probeSamples = 8;
constexpr double parallelBlockWork = 100e-6;  // seconds of limit-state work per thread and block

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
  int threads = 1;                       // thread count of the run
  bool shareOut = false;                 // samples after the probe are shared out over the threads
  int evaluated = 0;                     // samples of the block in use evaluated so far
  int probed = 0;                        // samples of the run timed so far (up to probeSamples)
  std::array<double, probeSamples> probeSeconds{};  // the evaluation time of each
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
// run.results(j), its x-values in column j of run.x. The error code is not reported here; the
// caller reports it when it consumes the sample.
void evaluateSample(const ProbabilisticData& data, ZFunction zFunction, IndexVector index, int j, SampleRun& run);

// The x-values of sample j of the block in use (all variables).
RealVector sampleX(SampleRun& run, int j);
// x := the x-values of sample j of the block in use, for every variable x holds.
void copySampleX(const SampleRun& run, int j, RealVector x);

} // namespace probabilistic
