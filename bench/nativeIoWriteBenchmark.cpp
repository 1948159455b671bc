// Cost of writing results through the native input/output library, as the kernel writes them:
// 10 000 _WriteData rows in one transaction (_BeginTransaction ... _EndTransaction, the commit
// included), in two mixes:
//   storedResults  1000 stored results of a design point (table 33, a beta each) with 9 alphas
//                  each (table 34): rows that are all new
//   chains         the chains of 13 stored results of 769 design points in 769 sections, as the
//                  results of a calculation write them (table 33): every record with beta 0 is
//                  first looked up among the rows already stored (the shared results), the last
//                  one of each chain is new (9997 rows)
// and, for comparison, one row written outside a transaction (it commits alone: a few syncs of
// the file to the disk).
//
// The project file is built once, before the runs, from the schema script (a project, no other
// content: the result tables need no section), in the folder of benchmarkSelections.h; every run
// writes into a fresh copy of it.
//
// Build and run (the library is loaded from the program folder):
//   cmake --preset bench && cmake --build --preset bench
//   build/bench/run/bin/nativeIoWriteBenchmark --benchmark_repetitions=3

#include "bench/benchmarkSelections.h"
#include "native/io/nativeIoLibrary.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

using benchmarkSelections::folder;

struct Library {
  decltype(&nativeIoWriteData) writeData = nullptr;
  decltype(&nativeIoBeginTransaction) beginTransaction = nullptr;
  decltype(&nativeIoEndTransaction) endTransaction = nullptr;
};

const Library& library() {
  static const Library found = [] {
    Library l;
    const platform::LibraryHandle handle = benchmarkSelections::nativeIoLibrary();
    l.writeData = platform::findFunction<decltype(l.writeData)>(handle, "_WriteData");
    l.beginTransaction = platform::findFunction<decltype(l.beginTransaction)>(handle, "_BeginTransaction");
    l.endTransaction = platform::findFunction<decltype(l.endTransaction)>(handle, "_EndTransaction");
    return l;
  }();
  return found;
}

// The empty project file, built on first use.
const std::string& emptyProject() {
  static const std::string path = [] {
    fs::create_directories(folder());
    const std::string file = (folder() / "empty.sqlite").string();
    const nativeIo::SqlStatus status = nativeIo::buildDatabaseFile(
        file, nativeIo::schemaAndContent(nativeIo::DatabaseKind::project,
                                         "INSERT INTO Areas VALUES (1, '1', 'Area');"
                                         "INSERT INTO Projects VALUES (1, 1, 'Project', '');"));
    if (!status.ok()) {
      std::fprintf(stderr, "%s: %s\n", file.c_str(), status.message.c_str());
      std::exit(1);
    }
    return file;
  }();
  return path;
}

// A fresh copy of the empty project file, named as the kernel passes it (blank-padded to 255).
std::string freshProject() {
  const std::string file = (folder() / "project.sqlite").string();
  fs::copy_file(emptyProject(), file, fs::copy_options::overwrite_existing);
  return file + std::string(255 - file.size(), ' ');
}

// One _WriteData call; the new row's id.
int write(const std::string& database, int table, double value, std::array<int, 13> keys) {
  int id = 0, mode = NATIVEIO_WRITE_INSERT, status = 0;
  double second = 0.0;
  auto& k = keys;
  library().writeData(database.data(), &table, &value, &second, &k[0], &k[1], &k[2], &k[3], &k[4], &k[5], &k[6],
                      &k[7], &k[8], &k[9], &k[10], &k[11], &k[12], &id, &mode, &status, 255);
  if (status != 0) std::abort();
  return id;
}

long writeStoredResults(const std::string& database) {
  long rows = 0;
  for (int result = 1; result <= 1000; ++result) {
    const int id = write(database, NATIVEIO_RESULT_BETA, 3.0 + result * 1e-3, {0, 0, 0, 0, 1, 1, 0, 101, result, 1, 1});
    ++rows;
    for (int variable = 1; variable <= 9; ++variable) {
      write(database, NATIVEIO_RESULT_ALPHA, 0.1 * variable, {id, 0, 1, 1, 0, 101, result, 1, 1, variable, 0});
      ++rows;
    }
  }
  return rows;
}

long writeChains(const std::string& database) {
  long rows = 0;
  for (int section = 1; section <= 769; ++section) {
    const int p = 1, m = 1, mechanism = 101, o = -1;
    const struct {
      int parent, secondParent;
      std::array<int, 8> levels;
    } chain[13] = {{0, 0, {o, 0, 0, 0, 0, 0, 0, 0}},        {1, 0, {1, o, 0, 0, 0, 0, 0, 0}},
                   {1, 0, {2, 0, o, 0, 0, 0, 0, 0}},        {2, 0, {1, p, o, 0, 0, 0, 0, 0}},
                   {3, 0, {2, o, m, 0, 0, 0, 0, 0}},        {4, 5, {0, p, m, o, 0, 0, 0, 0}},
                   {6, 0, {0, p, m, 1, 0, o, 0, 0}},        {6, 0, {0, p, m, 2, o, 0, 0, 0}},
                   {7, 0, {0, p, m, 1, o, section, 0, 0}},  {8, 0, {0, p, m, 2, mechanism, o, 0, 0}},
                   {9, 10, {0, p, m, 0, mechanism, section, o, 0}},
                   {11, 0, {0, p, m, 0, mechanism, section, 1, o}},
                   {12, 0, {0, p, m, 0, mechanism, section, 1, 1}}};
    std::array<int, 13> ids{};
    for (int r = 0; r < 13; ++r) {
      std::array<int, 13> keys{0, chain[r].parent > 0 ? ids[chain[r].parent - 1] : 0,
                               chain[r].secondParent > 0 ? ids[chain[r].secondParent - 1] : 0};
      for (int l = 0; l < 8; ++l) keys[3 + l] = chain[r].levels[l];
      ids[r] = write(database, NATIVEIO_RESULT_BETA, r == 12 ? 4.0 : 0.0, keys);
      ++rows;
    }
  }
  return rows;
}

void inTransaction(benchmark::State& state, long (*writeRows)(const std::string&)) {
  const Library& l = library();
  long rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string database = freshProject();
    state.ResumeTiming();
    int status = 0;
    l.beginTransaction(&status);
    rows = writeRows(database);
    l.endTransaction(&status);
    if (status != 0) {
      state.SkipWithError("_EndTransaction failed");
      break;
    }
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void oneRowAlone(benchmark::State& state) {
  const std::string database = freshProject();
  for (auto _ : state) write(database, NATIVEIO_RESULT_BETA, 3.5, {});
}

BENCHMARK_CAPTURE(inTransaction, storedResults, writeStoredResults)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(inTransaction, chains, writeChains)->Unit(benchmark::kMillisecond);
BENCHMARK(oneRowAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return benchmarkSelections::runBenchmarks(argc, argv); }
