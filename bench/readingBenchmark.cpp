// Cost of reading all input data of one selection into the kernel's record and releasing it again:
// readAllDataF (the library's read, every record of every input table fetched once and placed, the
// post-processing, the model factors and the stability check), then deallocateAllData, for the
// selections of benchmarkSelections.h ("small", the size of a test database's selection, and
// "regional").
//
// Build and run (the libraries are loaded from the program folder):
//   cmake --preset bench && cmake --build --preset bench
//   build/bench/run/bin/readingBenchmark --benchmark_repetitions=3

#include "bench/benchmarkSelections.h"
#include "io/readAllData.h"
#include "io/releaseInputData.h"

#include <benchmark/benchmark.h>

namespace {

using benchmarkSelections::Files;
using benchmarkSelections::Size;

void readAllData(benchmark::State& state, const Size& size) {
  const Files& f = benchmarkSelections::files(size);
  int hydraulicResults = 0;
  for (auto _ : state) {
    io::allData data;
    int status = 0;
    io::readAllDataF(data, f.names[0], f.names[1], f.names[2], 1, 1, 1, 1, status);
    if (status != 0) {
      state.SkipWithError("readAllDataF failed");
      break;
    }
    hydraulicResults = data.nrHydraulicResults;
    benchmark::DoNotOptimize(data.allHydraulicData.results.size());
    io::deallocateAllData(data);
  }
  state.counters["hydraulicResults"] = hydraulicResults;
}

BENCHMARK_CAPTURE(readAllData, small, benchmarkSelections::small)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readAllData, regional, benchmarkSelections::regional)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return benchmarkSelections::runBenchmarks(argc, argv); }
