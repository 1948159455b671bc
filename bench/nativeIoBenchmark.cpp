// Cost of reading one selection through the native input/output library, as the kernel reads it:
// _ReadAllData, then _GetCount and _GetData (and _FreeData) of every record of every input table,
// the arrays of tables 27 and 28 and every number set of table 32 included, for the selections of
// benchmarkSelections.h ("small" and "regional").
//
// Build and run (the library is loaded from the program folder):
//   cmake --preset bench && cmake --build --preset bench
//   build/bench/run/bin/nativeIoBenchmark --benchmark_repetitions=3

#include "bench/benchmarkSelections.h"
#include "native/io/nativeIoLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using benchmarkSelections::Files;
using benchmarkSelections::files;
using benchmarkSelections::regional;
using benchmarkSelections::Size;
using benchmarkSelections::small;

struct Library {
  decltype(&nativeIoReadAllData) readAllData = nullptr;
  decltype(&nativeIoGetCount) getCount = nullptr;
  decltype(&nativeIoGetData) getData = nullptr;
  decltype(&nativeIoFreeData) freeData = nullptr;
};

const Library& library() {
  static const Library found = [] {
    Library l;
    const platform::LibraryHandle handle = benchmarkSelections::nativeIoLibrary();
    l.readAllData = platform::findFunction<decltype(l.readAllData)>(handle, "_ReadAllData");
    l.getCount = platform::findFunction<decltype(l.getCount)>(handle, "_GetCount");
    l.getData = platform::findFunction<decltype(l.getData)>(handle, "_GetData");
    l.freeData = platform::findFunction<decltype(l.freeData)>(handle, "_FreeData");
    return l;
  }();
  return found;
}

// _GetData and _FreeData of every record of every input table; the number of records fetched.
long fetchEverything(const Library& l) {
  long fetched = 0;
  for (const nativeIo::RecordLayout& layout : nativeIo::recordLayouts) {
    int table = layout.tableId, count = 0, status = 0;
    l.getCount(&table, &count, &status);
    for (int index = 1; index <= count; ++index) {
      void* record = nullptr;
      l.getData(&table, &index, &record, &status);
      if (status != 0) std::abort();
      benchmark::DoNotOptimize(record);
      l.freeData(&record);
      ++fetched;
    }
  }
  return fetched;
}

void readSelection(benchmark::State& state, const Size& size) {
  const Library& l = library();
  const Files& f = files(size);
  long fetched = 0;
  for (auto _ : state) {
    int section = 1, mechanism = 1, alternative = 1, layer = 1, status = 0;
    l.readAllData(f.names[0].data(), f.names[1].data(), f.names[2].data(), "NL", &section, &mechanism, &alternative,
                  &layer, &status, 255, 255, 255, 2);
    if (status != 0) {
      state.SkipWithError("_ReadAllData failed");
      break;
    }
    fetched = fetchEverything(l);
  }
  state.counters["records"] = static_cast<double>(fetched);
}

BENCHMARK_CAPTURE(readSelection, small, small)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readSelection, regional, regional)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return benchmarkSelections::runBenchmarks(argc, argv); }
