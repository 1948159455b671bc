// Cost of storing the result of one calculation as the kernel stores it: writeBetaAlphaResults,
// the chain of thirteen result records with an alpha row for every variable of the selection, in
// one transaction (for the "regional" selection of benchmarkSelections.h: 342 variables, so 355
// rows). Every run adds one calculation's records to the project file; the shared records of the
// chain are stored once.
//
// Build and run (the libraries are loaded from the program folder):
//   cmake --preset bench && cmake --build --preset bench
//   build/bench/run/bin/resultWritingBenchmark --benchmark_repetitions=3

#include "bench/benchmarkSelections.h"
#include "io/readAllData.h"
#include "io/resultsToDatabase.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void writeCalculationResults(benchmark::State& state) {
  const benchmarkSelections::Files& f = benchmarkSelections::files(benchmarkSelections::regional);
  io::allData data;
  int status = 0;
  io::readAllDataF(data, f.names[0], f.names[1], f.names[2], 1, 1, 1, 1, status);
  if (status != 0) {
    state.SkipWithError("readAllDataF failed");
    return;
  }
  data.projectDbFileName = f.names[0];
  data.sectionId = data.mechanismId = data.alternativeId = data.layerId = 1;
  data.beta = 3.5;
  data.alpha = platform::Array<double>(data.nrStrengthVariables + data.nrLoadVariables, 0.01);
  for (auto _ : state) {
    if (io::writeBetaAlphaResults(data) != 0) {
      state.SkipWithError("writeBetaAlphaResults failed");
      break;
    }
  }
  state.counters["rows"] = 13 + static_cast<double>(data.alpha.size());
}

BENCHMARK(writeCalculationResults)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return benchmarkSelections::runBenchmarks(argc, argv); }
