// Cost of writing results through the native input/output library, as the kernel writes them:
// 10 000 _WriteData rows in one transaction (_BeginTransaction ... _EndTransaction, the commit
// included), in two mixes:
//   storedResults  1000 stored results of a design point (table 33, a beta each) with 9 alphas
//                  each (table 34): rows that are all new
//   chains         the chains of 13 stored results of 769 design points in 769 sections, as the
//                  results of a calculation write them (table 33): every record with beta 0 is
//                  first looked up among the rows already stored (the shared results), the last
//                  one of each chain is new (9997 rows)
// each measured twice: through the library (throughLibrary), and as the same statements that the
// library runs for those rows, prepared once and run directly on one SQLite connection in one
// transaction with the library's settings (statementsAlone): what the statements cost alone, so
// that the difference is what the library adds. For comparison, one row written outside a
// transaction (it commits alone: a few syncs of the file to the disk).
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
#include "native/io/resultWriter.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// A fresh copy of the empty project file, named as the kernel passes it (blank-padded to 255);
// nullopt, with the benchmark stopped and saying why, when its name is too long for that.
std::optional<std::string> freshProject(benchmark::State& state) {
  const std::string file = (folder() / "project.sqlite").string();
  std::optional<std::string> name = benchmarkSelections::kernelName(file);
  if (!name) {
    state.SkipWithError(benchmarkSelections::nameTooLong(file).c_str());
    return std::nullopt;
  }
  fs::copy_file(emptyProject(), file, fs::copy_options::overwrite_existing);
  return name;
}

// One row: its table, value and keys; gives the new row's id.
using WriteRow = std::function<int(int table, double value, const std::array<int, 13>& keys)>;

// One _WriteData call.
int writeThroughLibrary(const std::string& database, int table, double value, std::array<int, 13> keys) {
  int id = 0, mode = NATIVEIO_WRITE_INSERT, status = 0;
  double second = 0.0;
  auto& k = keys;
  library().writeData(database.data(), &table, &value, &second, &k[0], &k[1], &k[2], &k[3], &k[4], &k[5], &k[6],
                      &k[7], &k[8], &k[9], &k[10], &k[11], &k[12], &id, &mode, &status, 255);
  if (status != 0) std::abort();
  return id;
}

// The library's statements for the rows of tables 33 and 34, prepared once on a connection of
// their own, set up as the library sets its connections up, in one transaction, their parameters
// bound by place.
class StatementsAlone {
  // A statement with the place of each of its parameters among the row's values (0 value1, 1
  // value2, 2 + k - 1 key k), found once when it is prepared.
  struct Prepared {
    sqlite3_stmt* statement = nullptr;
    std::vector<std::pair<int, int>> parameters;  // (place in the statement, value)
  };

public:
  explicit StatementsAlone(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &database_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::abort();
    execute("PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL; PRAGMA temp_store = MEMORY; "
            "PRAGMA journal_mode = DELETE; BEGIN IMMEDIATE;");
    // The check of the file's kind, which the library makes once per file and transaction.
    execute("SELECT Kind, Version FROM main.SchemaInfo");
    newBeta_ = prepare(nativeIo::resultStatements::newBeta);
    sharedBeta_ = prepare(nativeIo::resultStatements::sharedBeta);
    resultAbove_ = prepare(nativeIo::resultStatements::resultAbove);
    newAlpha_ = prepare(nativeIo::resultStatements::newAlpha);
  }
  ~StatementsAlone() {
    for (const Prepared* p : {&newBeta_, &sharedBeta_, &resultAbove_, &newAlpha_}) sqlite3_finalize(p->statement);
    sqlite3_close_v2(database_);
  }
  StatementsAlone(const StatementsAlone&) = delete;
  StatementsAlone& operator=(const StatementsAlone&) = delete;

  // The statements the library runs for a row: a new result of beta 0 with an open level is first
  // looked up among the stored ones; an alpha's result must be there (its parents, which the clearing
  // above a design point walks from, are read with it).
  int write(int table, double value, const std::array<int, 13>& keys) {
    if (table == NATIVEIO_RESULT_ALPHA) {
      bool found = false;
      run(resultAbove_, value, keys, &found);
      if (!found) std::abort();
      return run(newAlpha_, value, keys);
    }
    bool open = false;
    for (int k = 3; k < 11; ++k) open = open || keys[static_cast<std::size_t>(k)] == -1;
    if (value == 0.0 && open) {
      if (const int shared = run(sharedBeta_, value, keys)) return shared;
    }
    return run(newBeta_, value, keys);
  }

  void commit() { execute("COMMIT"); }

private:
  void execute(const char* sql) {
    if (sqlite3_exec(database_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }

  Prepared prepare(const std::string& text) {
    std::string sql = text;
    for (std::size_t at = sql.find("{schema}."); at != std::string::npos; at = sql.find("{schema}.")) {
      sql.replace(at, 9, "main.");
    }
    Prepared p;
    if (sqlite3_prepare_v2(database_, sql.c_str(), -1, &p.statement, nullptr) != SQLITE_OK) std::abort();
    for (int place = 1; place <= sqlite3_bind_parameter_count(p.statement); ++place) {
      const std::string name = sqlite3_bind_parameter_name(p.statement, place);
      // ?1 of a statement by id is the row's result id, key 1.
      p.parameters.emplace_back(place, name == ":value1" ? 0
                                       : name == ":value2" ? 1
                                       : name == "?1"      ? 2
                                                           : 1 + std::stoi(name.substr(2)));
    }
    return p;
  }

  // Binds the row's values by place, steps through the rows and resets; the first column of the
  // first row (0 when none), and in `found` (when given) whether there was a row.
  static int run(const Prepared& p, double value, const std::array<int, 13>& keys, bool* found = nullptr) {
    for (const auto& [place, which] : p.parameters) {
      if (which < 2) {
        sqlite3_bind_double(p.statement, place, which == 0 ? value : 0.0);
      } else {
        sqlite3_bind_int64(p.statement, place, keys[static_cast<std::size_t>(which - 2)]);
      }
    }
    int first = 0, code = SQLITE_ROW;
    for (bool firstRow = true; (code = sqlite3_step(p.statement)) == SQLITE_ROW; firstRow = false) {
      if (firstRow) first = sqlite3_column_int(p.statement, 0);
      if (found != nullptr) *found = true;
    }
    if (code != SQLITE_DONE) std::abort();
    sqlite3_reset(p.statement);
    return first;
  }

  sqlite3* database_ = nullptr;
  Prepared newBeta_, sharedBeta_, resultAbove_, newAlpha_;
};

long writeStoredResults(const WriteRow& write) {
  long rows = 0;
  for (int result = 1; result <= 1000; ++result) {
    const int id = write(NATIVEIO_RESULT_BETA, 3.0 + result * 1e-3, {0, 0, 0, 0, 1, 1, 0, 101, result, 1, 1});
    ++rows;
    for (int variable = 1; variable <= 9; ++variable) {
      write(NATIVEIO_RESULT_ALPHA, 0.1 * variable, {id, 0, 1, 1, 0, 101, result, 1, 1, variable, 0});
      ++rows;
    }
  }
  return rows;
}

long writeChains(const WriteRow& write) {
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
      ids[r] = write(NATIVEIO_RESULT_BETA, r == 12 ? 4.0 : 0.0, keys);
      ++rows;
    }
  }
  return rows;
}

void throughLibrary(benchmark::State& state, long (*writeRows)(const WriteRow&)) {
  const Library& l = library();
  long rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::optional<std::string> fresh = freshProject(state);
    if (!fresh) break;
    const std::string& database = *fresh;
    state.ResumeTiming();
    int status = 0;
    l.beginTransaction(&status);
    rows = writeRows([&](int table, double value, const std::array<int, 13>& keys) {
      return writeThroughLibrary(database, table, value, keys);
    });
    l.endTransaction(&status);
    if (status != 0) {
      state.SkipWithError("_EndTransaction failed");
      break;
    }
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void statementsAlone(benchmark::State& state, long (*writeRows)(const WriteRow&)) {
  long rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::optional<std::string> fresh = freshProject(state);
    if (!fresh) break;
    const std::string& database = *fresh;
    state.ResumeTiming();
    StatementsAlone statements(database.substr(0, database.find_last_not_of(' ') + 1));
    rows = writeRows([&](int table, double value, const std::array<int, 13>& keys) {
      return statements.write(table, value, keys);
    });
    statements.commit();
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void oneRowAlone(benchmark::State& state) {
  const std::optional<std::string> database = freshProject(state);
  if (!database) return;
  for (auto _ : state) writeThroughLibrary(*database, NATIVEIO_RESULT_BETA, 3.5, {});
}

BENCHMARK_CAPTURE(throughLibrary, storedResults, writeStoredResults)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(statementsAlone, storedResults, writeStoredResults)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(throughLibrary, chains, writeChains)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(statementsAlone, chains, writeChains)->Unit(benchmark::kMillisecond);
BENCHMARK(oneRowAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return benchmarkSelections::runBenchmarks(argc, argv); }
