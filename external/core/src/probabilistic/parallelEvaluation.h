#pragma once
// What the parallel loops of the probabilistic methods share: their thread count, storage laid
// out so that two threads never write the same cache line, and the evaluation of the samples of
// crude Monte Carlo and importance sampling a block at a time.

#include <string>

#include "platform/indexedArray.h"
#include "probabilistic/probabilisticData.h"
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
// The calling thread draws the samples a block at a time (samplingSupport.h) and consumes them in
// sample order. Their limit-state evaluations are independent, so with more than one thread those
// of a block are shared out over the threads (dynamic schedule, one sample at a time), each into
// its own column of x and its own result; the calling thread then goes through the block in order
// as before. The estimate, the stop at convergence and the design point are those of evaluating one
// sample after the other, whatever the thread count: only samples beyond the one where the run
// stops are evaluated in vain.
//
// Sharing a block out costs a start and a barrier; with a cheap limit state that costs more than it
// saves, and on a busy machine a woken thread may wait long for a core. So the first probeSamples
// samples of a run are evaluated one at a time on the calling thread, and timed: the samples after
// them are shared out only when a block of such samples gives every thread at least
// parallelBlockWork. With one thread, or a cheap limit state, every sample is evaluated just before
// it is consumed, so no sample beyond the stop is evaluated.
constexpr int probeSamples = 8;
constexpr double parallelBlockWork = 100e-6;  // seconds of limit-state work per thread and block

struct SampleEvaluations {
  platform::Matrix<double> x;            // x of sample j of the block in column j (padded rows)
  int nVariables = 0;                    // rows of x in use: every variable
  platform::Array<PointResult> results;  // z, error code and message of sample j
  int threads = 1;                       // thread count of the run
  bool shareOut = false;                 // blocks after the first are shared out over the threads
  int evaluated = 0;                     // samples of the current block evaluated so far
  int probed = 0;                        // samples of the run timed so far (up to probeSamples)
  double probeSeconds = 0.0;             // their evaluation time
};

// Storage for one block of samplesPerBlock samples, every column a copy of x, and the thread count
// set (setThreadCount). A failed
// allocation is the fatal error "Allocation of an array failed - size:" with n, and the result false.
bool allocateSampleEvaluations(const ProbabilisticData& data, int n, ConstRealVector x, SampleEvaluations& e);

// A new block of `count` samples is drawn: none of them is evaluated yet.
void startSampleBlock(SampleEvaluations& e);

// Makes sure sample j of the current block (j = 1 .. count, its u-values in column j of u, n rows)
// is evaluated: z, error code and message in e.results(j), its x-values in column j of e.x. The
// error code is not reported here; the caller reports it when it consumes the sample.
void evaluateSample(const ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index,
                    const platform::Matrix<double>& u, int j, int count, SampleEvaluations& e);

// The x-values of sample j of the current block (all variables).
RealVector sampleX(SampleEvaluations& e, int j);
// x := the x-values of sample j of the current block, for every variable x holds.
void copySampleX(const SampleEvaluations& e, int j, RealVector x);

} // namespace probabilistic
