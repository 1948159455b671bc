// Cost of recovering a project file beside which a writer that died left a hot journal: the first
// write of a process (_UpdateData of a statement that changes nothing) to a project of 1000 stored
// results with 9 alphas each (10 000 rows, about 0.5 MB), whose last transaction (every result and
// every alpha rewritten) was killed as it committed, so that its journal holds nearly every page:
//   withHotJournal   the write, which first rolls the journal back (copied once, judged on the copy,
//                    the file it makes walked and checked by SQLite's integrity check, then played
//                    back by SQLite from the copy)
//   withoutJournal   the same write to the same file with no journal beside it
// The difference is what the recovery costs. Every run works on a fresh copy of the two files,
// made while the clock is stopped.
//
// Build and run (the library is loaded from the program folder):
//   cmake --preset bench && cmake --build --preset bench
//   build/bench/run/bin/hotJournalRecoveryBenchmark --benchmark_repetitions=3

#include "bench/benchmarkSelections.h"
#include "native/io/nativeIoLibrary.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

using benchmarkSelections::folder;

decltype(&nativeIoUpdateData) updateData() {
  static const auto found =
      platform::findFunction<decltype(&nativeIoUpdateData)>(benchmarkSelections::nativeIoLibrary(), "_UpdateData");
  return found;
}

// The project of 1000 stored results with 9 alphas each.
constexpr const char* results = R"sql(
INSERT INTO Areas VALUES (1, '1', 'Area');
INSERT INTO Projects VALUES (1, 1, 'Project', '');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
  INSERT INTO BetaResults (BetaResultId, SectionId, MechanismId, Beta) SELECT i, 1 + i % 50, 1, i / 400.0 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000)
  INSERT INTO AlphaResults (AlphaResultId, BetaResultId, StrengthVariableId, Alpha)
  SELECT i, 1 + (i - 1) / 9, 1 + (i - 1) % 9, 1.0 / 3 FROM n;
)sql";

sqlite3_vfs* systemFiles = nullptr;

// SQLite's deletion of a journal, which commits the transaction: the process dies there.
int dieAtTheCommit(sqlite3_vfs*, const char* name, int syncFolder) {
  const std::size_t length = name != nullptr ? std::strlen(name) : 0;
  if (length > 8 && std::strcmp(name + length - 8, "-journal") == 0) ::kill(::getpid(), SIGKILL);
  return systemFiles->xDelete(systemFiles, name, syncFolder);
}

// The project as the killed writer left it, with its hot journal beside it ("killed.sqlite" and
// "killed.sqlite-journal" in the folder), built on first use; gives the project's name.
const std::string& killedProject() {
  static const std::string path = [] {
    fs::create_directories(folder());
    const std::string file = (folder() / "killed.sqlite").string();
    const nativeIo::SqlStatus status =
        nativeIo::buildDatabaseFile(file, nativeIo::schemaAndContent(nativeIo::DatabaseKind::project, results));
    if (!status.ok()) {
      std::fprintf(stderr, "%s: %s\n", file.c_str(), status.message.c_str());
      std::exit(1);
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      systemFiles = sqlite3_vfs_find(nullptr);
      static sqlite3_vfs dying = *systemFiles;
      dying.zName = "dying-at-commit";
      dying.xDelete = dieAtTheCommit;
      sqlite3_vfs_register(&dying, 1);
      sqlite3* database = nullptr;
      if (sqlite3_open(file.c_str(), &database) != SQLITE_OK ||
          sqlite3_exec(database, "UPDATE BetaResults SET Beta = -Beta; UPDATE AlphaResults SET Alpha = -Alpha;",
                       nullptr, nullptr, nullptr) != SQLITE_OK) {
        ::_exit(2);
      }
      ::_exit(0);
    }
    int childStatus = 0;
    ::waitpid(child, &childStatus, 0);
    if (!WIFSIGNALED(childStatus) || !fs::exists(file + "-journal")) {
      std::fprintf(stderr, "the writer was not killed at its commit\n");
      std::exit(1);
    }
    return file;
  }();
  return path;
}

// The write that changes nothing, on a fresh copy of the killed project, with or without its
// journal beside it.
void firstWrite(benchmark::State& state, bool withJournal) {
  const std::string& killed = killedProject();
  const std::string file = (folder() / "project.sqlite").string();
  const std::optional<std::string> padded = benchmarkSelections::kernelName(file);
  if (!padded) {
    state.SkipWithError(benchmarkSelections::nameTooLong(file).c_str());
    return;
  }
  const std::string statement = "DELETE FROM Areas WHERE AreaId < 0";
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(killed, file, fs::copy_options::overwrite_existing);
    fs::remove(file + "-journal");
    if (withJournal) fs::copy_file(killed + "-journal", file + "-journal");
    state.ResumeTiming();
    int status = 0;
    updateData()(padded->data(), statement.data(), &status, 255, static_cast<nativeIoLength>(statement.size()));
    if (status != 0 || fs::exists(file + "-journal")) {
      state.SkipWithError("the write failed, or left the journal");
      break;
    }
  }
}

BENCHMARK_CAPTURE(firstWrite, withHotJournal, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstWrite, withoutJournal, false)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return benchmarkSelections::runBenchmarks(argc, argv); }
