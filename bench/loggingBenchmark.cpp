// Cost per call of the logging binding, on 1 and on 8 threads at once:
//   enterLeave  feedbackEnter and feedbackLeave, the pair the computation driver makes around
//               every limit-state evaluation of a mechanism;
//   progress    progressReportTxt at a level above the library's, which prints nothing.
// Every thread makes its own calls; "ns/call" is the time a thread takes for one call (one pair),
// each thread timing its own loop, averaged over the threads, and "ns/call overall" that time
// divided by the thread count (the cost of a call to the process as a whole). The pair changes
// the logging library's one routine stack, under its lock, so on several threads the pairs take
// turns and "ns/call overall" is the figure to compare with one thread; the suppressed report only
// reads two settings, which takes no lock.
//
// Run from any working folder (the logging library is found in the program folder):
//   build/bench/run/bin/loggingBenchmark [--output_folder=FOLDER] [--benchmark_repetitions=3]
// Messages go to "loggingBenchmark.log" in the output folder (build/bench/output unless given;
// bench/benchmarkOutput.h); none are printed at this level.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/benchmarkOutput.h"
#include "feedback/feedback.h"

namespace {

template <class Call>
void timeCalls(benchmark::State& st, Call call) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : st) call();
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  const double perCall = ns / static_cast<double>(st.iterations());
  st.counters["ns/call"] = benchmark::Counter(perCall, benchmark::Counter::kAvgThreads);
  st.counters["ns/call overall"] =
      benchmark::Counter(perCall / static_cast<double>(st.threads()), benchmark::Counter::kAvgThreads);
}

void enterLeave(benchmark::State& st) {
  timeCalls(st, [] {
    feedback::feedbackEnter("loggingBenchmark");
    feedback::feedbackLeave();
  });
}

void suppressedProgress(benchmark::State& st) {
  timeCalls(st, [] { feedback::progressReportTxt(feedback::verboseDebugging, "not printed at the basic level"); });
}

} // namespace

BENCHMARK(enterLeave)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(suppressedProgress)->Threads(1)->Threads(8)->UseRealTime();

int main(int argc, char** argv) {
  benchmarkOutput::enterOutputFolder(argc, argv);
  feedback::feedbackInitialise(feedback::outputLogFile, "loggingBenchmark.log", feedback::verboseBasic);
  const int status = benchmarkOutput::runSelectedBenchmarks(argc, argv);
  feedback::feedbackClose();
  return status;
}
