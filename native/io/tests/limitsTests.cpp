// The library's bounds: the steps and the time of a statement, how far a call and a transaction
// may grow a file, and SQLite's memory. Their values lie far above any real project, where no test
// reaches them in reasonable time; the environment lowers them when the library is loaded. A test
// of one bound must not meet another first: on a busy machine a statement meant to stop at its
// steps can run out of a lowered time first. So each bound is lowered alone, in a ctest entry of
// its own (unit.nativeIo.limits.steps, .seconds, .growth and .heap set one of QUELLMARK_IO_MAX_STEPS,
// QUELLMARK_IO_MAX_SECONDS, QUELLMARK_IO_MAX_GROWTH and QUELLMARK_IO_MAX_HEAP), and a test runs
// only in the entry of the bound it tests; it skips in every other run.

#include "native/io/tests/nativeIoTestAccess.h"
#include "native/io/tests/rawDatabase.h"
#include "native/io/tests/readingFixture.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using nativeIoTests::beginTransaction;
using nativeIoTests::endTransaction;
using nativeIoTests::lastError;
using nativeIoTests::rawExecute;
using nativeIoTests::selectData;
using nativeIoTests::updateData;

// The lowered bound named by the environment variable; empty when it is not set.
std::string bound(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

constexpr const char* boundVariables[] = {"QUELLMARK_IO_MAX_STEPS", "QUELLMARK_IO_MAX_SECONDS",
                                          "QUELLMARK_IO_MAX_GROWTH", "QUELLMARK_IO_MAX_HEAP"};

// The CPU time of the calling thread: what a statement spent, whatever else the machine ran.
double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// A query that never ends by itself.
const std::string endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) ";

class Limits : public ::testing::Test {
protected:
  // True when the environment lowers the bound `name` (the test then runs and builds its files);
  // false when it does not (the test skips). Another bound lowered as well fails the test: it
  // could fire first.
  bool lowersOnly(const char* name) {
    if (bound(name).empty()) return false;
    for (const char* other : boundVariables) {
      EXPECT_TRUE(std::string(other) == name || bound(other).empty())
          << other << " is lowered as well as " << name << ": each bound is tested with the others far away";
    }
    files_ = nativeIoTests::buildReadingFixture(folder_.path());
    return true;
  }

  // True when another connection can take the file's write lock at once.
  bool unlocked(const std::string& file) {
    return rawExecute(file, "PRAGMA busy_timeout = 0; BEGIN IMMEDIATE; ROLLBACK;") == "";
  }

  unitTesting::TestFolder folder_{"nativeio-limits"};
  nativeIoTests::FixtureFiles files_;
};

constexpr const char* onlyWhenLowered = "runs only in the ctest entry that lowers this bound (unit.nativeIo.limits.*)";

TEST_F(Limits, AStatementStopsAtItsBoundOfStepsAndReleasesTheLock) {
  if (!lowersOnly("QUELLMARK_IO_MAX_STEPS")) GTEST_SKIP() << onlyWhenLowered;
  const std::string stopped = "statement stopped after " + bound("QUELLMARK_IO_MAX_STEPS") + " steps";
  const std::string before = unitTesting::readFile(files_.project);
  EXPECT_EQ(selectData(files_.project, endless + "SELECT count(*) FROM c").status, NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(), "_SelectData: " + files_.project + ": " + stopped);
  const std::string change = "UPDATE Projects SET Name = (" + endless + "SELECT count(*) FROM c)";
  EXPECT_EQ(updateData(files_.project, change), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(), "_UpdateData: " + files_.project + ": " + stopped);
  EXPECT_TRUE(unlocked(files_.project));
  // In a transaction the stopped call fails it; its end releases every file.
  ASSERT_EQ(beginTransaction(), 0);
  EXPECT_EQ(updateData(files_.hydraulic, "UPDATE Regions SET Name = 'Changed'"), 0) << lastError();
  EXPECT_EQ(updateData(files_.project, change), NATIVEIO_STATUS_DATABASE_ERROR) << lastError();
  EXPECT_EQ(endTransaction(), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_TRUE(unlocked(files_.project));
  EXPECT_TRUE(unlocked(files_.hydraulic));
  EXPECT_TRUE(unitTesting::readFile(files_.project) == before) << "the file changed";
}

TEST_F(Limits, AStatementStopsAtItsBoundOfTime) {
  if (!lowersOnly("QUELLMARK_IO_MAX_SECONDS")) GTEST_SKIP() << onlyWhenLowered;
  const double seconds = std::stod(bound("QUELLMARK_IO_MAX_SECONDS"));
  // Slow steps: the time runs out long before the steps.
  const auto started = std::chrono::steady_clock::now();
  const double cpuStarted = threadCpuSeconds();
  const std::string longest = std::to_string(NATIVEIO_MAX_VALUE_BYTES / 2 - 2);
  EXPECT_EQ(selectData(files_.project, endless + "SELECT sum(length(hex(zeroblob(" + longest + " + x % 2)))) FROM c")
                .status,
            NATIVEIO_STATUS_DATABASE_ERROR);
  const double cpu = threadCpuSeconds() - cpuStarted;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(lastError(), "_SelectData: " + files_.project + ": statement stopped after " +
                             bound("QUELLMARK_IO_MAX_SECONDS") + " s");
  // Not before the bound; and soon after it, which the thread's CPU time shows whatever the load:
  // the statement cannot have worked much longer than the bound's wall time.
  EXPECT_GE(elapsed.count(), seconds);
  EXPECT_LT(cpu, 4 * seconds);
}

// A call waits for a lock that another connection holds until its own time is up, not for the ten
// seconds that a statement may wait for a lock otherwise.
TEST_F(Limits, AWaitForALockEndsWithTheTimeOfTheCall) {
  if (!lowersOnly("QUELLMARK_IO_MAX_SECONDS")) GTEST_SKIP() << onlyWhenLowered;
  const double seconds = std::stod(bound("QUELLMARK_IO_MAX_SECONDS"));
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open_v2(files_.project.c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(updateData(files_.project, "UPDATE Projects SET Name = 'Waited'"), NATIVEIO_STATUS_DATABASE_ERROR);
  const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(lastError(), "_UpdateData: " + files_.project + ": database is locked");
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(holder);
  EXPECT_GE(waited.count(), seconds);
  EXPECT_LT(waited.count(), seconds + 3.0);
  EXPECT_EQ(nativeIoTests::selected(files_.project, "SELECT Name FROM Projects"), "");
}

// A file whose table is a view that never ends (a hydraulic file may present its tables as views)
// stops the read with a clear status.
TEST_F(Limits, AReadOfAFileThatNeverEndsStops) {
  if (!lowersOnly("QUELLMARK_IO_MAX_STEPS")) GTEST_SKIP() << onlyWhenLowered;
  ASSERT_EQ(rawExecute(files_.hydraulic, "ALTER TABLE Stations RENAME TO StationRows; CREATE VIEW Stations AS " +
                                             endless + "SELECT s.* FROM c, StationRows s;"),
            "");
  EXPECT_EQ(nativeIoTests::readAllData(files_.project, files_.configuration, files_.hydraulic, 7, 31, 2, 3),
            NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(),
            "_ReadAllData: table 9: statement stopped after " + bound("QUELLMARK_IO_MAX_STEPS") + " steps");
}

TEST_F(Limits, ACallAndATransactionMayGrowAFileByTheBound) {
  if (!lowersOnly("QUELLMARK_IO_MAX_GROWTH")) GTEST_SKIP() << onlyWhenLowered;
  const std::string growth = bound("QUELLMARK_IO_MAX_GROWTH");
  const std::string full = "database or disk is full (a call, and a transaction, may grow a file by at most " +
                           growth + " bytes)";
  // Rows of areas, each with a name of half the value bound, that add up to `part` of the bound.
  const auto grow = [&](int area, double part) {
    const int rowBytes = NATIVEIO_MAX_VALUE_BYTES / 2;
    const int rows = static_cast<int>(part * std::stoi(growth)) / rowBytes;
    return updateData(files_.project, "INSERT INTO Areas WITH RECURSIVE r(x) AS (SELECT 0 UNION ALL SELECT x + 1 "
                                      "FROM r WHERE x + 1 < " + std::to_string(rows) + ") SELECT " +
                                          std::to_string(area * 1000) + " + x, 'n', hex(zeroblob(" +
                                          std::to_string(rowBytes / 2) + ")) FROM r");
  };
  const std::string before = unitTesting::readFile(files_.project);
  EXPECT_EQ(grow(100, 2.0), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(), nativeIoTests::asReported("_UpdateData: " + files_.project + ": " + full));
  EXPECT_TRUE(unitTesting::readFile(files_.project) == before) << "the file changed";
  // Calls alone each may grow it by almost the bound.
  EXPECT_EQ(grow(101, 0.6), 0) << lastError();
  EXPECT_EQ(grow(102, 0.6), 0) << lastError();
  // A transaction as a whole may not: its end commits nothing.
  const std::string grown = unitTesting::readFile(files_.project);
  ASSERT_EQ(beginTransaction(), 0);
  EXPECT_EQ(grow(103, 0.6), 0) << lastError();
  EXPECT_EQ(grow(104, 0.6), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(), nativeIoTests::asReported("_UpdateData: " + files_.project + ": " + full));
  EXPECT_EQ(endTransaction(), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_TRUE(unitTesting::readFile(files_.project) == grown) << "the file changed";
}

// A statement that keeps more in memory than the heap holds: the second change of every page of a
// large table in one transaction, whose statement sub-journal a writing connection keeps in memory
// (its sorts and temporary tables go to temporary files), none of its values beyond the bound of a
// value.
TEST_F(Limits, SqliteMemoryIsBounded) {
  if (!lowersOnly("QUELLMARK_IO_MAX_HEAP")) GTEST_SKIP() << onlyWhenLowered;
  const std::string heap = bound("QUELLMARK_IO_MAX_HEAP");
  const std::string rows = std::to_string(2 * std::stoll(heap) / 3000);  // twice the heap
  ASSERT_EQ(rawExecute(files_.project, "CREATE TABLE Big (Id INTEGER PRIMARY KEY, V INTEGER NOT NULL CHECK (V >= 0), "
                                       "B BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                                       "i < " + rows + ") INSERT INTO Big SELECT i, 0, zeroblob(3000) FROM n;"),
            "");
  const std::string before = unitTesting::readFile(files_.project);
  ASSERT_EQ(beginTransaction(), 0);
  EXPECT_EQ(updateData(files_.project, "UPDATE Big SET V = V + 1"), 0) << lastError();
  EXPECT_EQ(updateData(files_.project, "UPDATE Big SET V = V + 1"), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(),
            "_UpdateData: " + files_.project + ": out of memory (SQLite may use at most " + heap + " bytes of memory)");
  EXPECT_EQ(endTransaction(), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_TRUE(unitTesting::readFile(files_.project) == before) << "the file changed";
}

} // namespace
