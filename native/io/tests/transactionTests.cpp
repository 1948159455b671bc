// The library's transaction: nesting by a counter, what the exports see inside it, a failed call
// that undoes its own work and makes the end commit nothing, several files committed together, and
// a writer killed at many moments that leaves the last committed state in a readable file.

#include "native/io/database/journalGuard.h"
#include "native/io/tests/nativeIoTestAccess.h"
#include "native/io/tests/rawDatabase.h"
#include "native/io/tests/readingFixture.h"

#include "platform/tests/checkedBuild.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <cstring>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <type_traits>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nativeIoTests::beginTransaction;
using nativeIoTests::endTransaction;
using nativeIoTests::integrity;
using nativeIoTests::lastError;
using nativeIoTests::Row;
using nativeIoTests::selected;
using nativeIoTests::writeData;

// The number of stored results that another connection sees: the committed state.
int committedResults(const std::string& project) {
  sqlite3* database = nullptr;
  int count = -1;
  if (sqlite3_open_v2(project.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, "SELECT count(*) FROM BetaResults", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      count = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close_v2(database);
  return count;
}

// The outermost end's last-error text after a failed call inside whose text was `failure`.
std::string failedEnd(const std::string& failure) {
  return nativeIoTests::asReported("_EndTransaction: a call inside the transaction failed (" + failure +
                                   "); no file of the transaction is committed");
}

// A stored result of beta `beta` without parents or levels.
Row result(double beta) { return {NATIVEIO_RESULT_BETA, beta}; }

class Transactions : public ::testing::Test {
protected:
  void SetUp() override {
    files_ = nativeIoTests::buildReadingFixture(folder_.path());
    ASSERT_EQ(nativeIoTests::updateData(files_.project, "DELETE FROM BetaResults"), 0) << lastError();
  }

  int write(double beta) { return writeData(files_.project, result(beta)).status; }

  unitTesting::TestFolder folder_{"nativeio-transaction"};
  nativeIoTests::FixtureFiles files_;
};

TEST_F(Transactions, NestByACounterAndCommitAtTheOutermostEnd) {
  ASSERT_EQ(beginTransaction(), 0);
  ASSERT_EQ(beginTransaction(), 0);
  EXPECT_EQ(write(1.5), 0) << lastError();
  // Inside, the exports see what the transaction wrote; nobody else does.
  EXPECT_EQ(selected(files_.project, "SELECT count(*) FROM BetaResults"), "1");
  EXPECT_EQ(nativeIoTests::updateData(files_.project, "UPDATE BetaResults SET Beta = 2.5"), 0) << lastError();
  EXPECT_EQ(committedResults(files_.project), 0);
  ASSERT_EQ(endTransaction(), 0) << lastError();
  EXPECT_EQ(committedResults(files_.project), 0) << "the inner end commits nothing";
  EXPECT_EQ(write(3.5), 0) << lastError();
  ASSERT_EQ(endTransaction(), 0) << lastError();
  EXPECT_EQ(lastError(), "No errors");
  EXPECT_EQ(committedResults(files_.project), 2);
  EXPECT_EQ(selected(files_.project, "SELECT group_concat(Beta, ' ') FROM BetaResults"), "2.5 3.5");

  // Outside a transaction every call commits alone.
  EXPECT_EQ(write(4.5), 0) << lastError();
  EXPECT_EQ(committedResults(files_.project), 3);

  EXPECT_EQ(endTransaction(), NATIVEIO_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(lastError(), "_EndTransaction: no transaction to end");
}

// Inside, a failed call leaves nothing of its own for the later calls to see; the transaction goes
// on, but its outermost end then commits nothing.
TEST_F(Transactions, AFailedCallUndoesItsOwnWorkAndFailsTheTransaction) {
  const std::string before = unitTesting::readFile(files_.project);
  ASSERT_EQ(beginTransaction(), 0);
  ASSERT_EQ(beginTransaction(), 0);
  EXPECT_EQ(write(1.5), 0) << lastError();
  // A statement that fails halfway: the row it inserted before the failure is gone again.
  EXPECT_EQ(nativeIoTests::updateData(files_.project, "INSERT INTO BetaResults (BetaResultId, Beta) VALUES (2, 1), "
                                                      "(1, 2)"),
            NATIVEIO_STATUS_DATABASE_ERROR);
  const std::string firstFailure = lastError();
  EXPECT_EQ(writeData(files_.project, {NATIVEIO_RESULT_ALPHA, 0.5, 0.0, {77, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0}}).status,
            NATIVEIO_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(write(2.5), 0) << lastError();
  EXPECT_EQ(selected(files_.project, "SELECT group_concat(BetaResultId || ':' || Beta, ' ') FROM BetaResults"),
            "1:1.5 2:2.5");
  EXPECT_EQ(endTransaction(), 0) << "an inner end commits nothing and succeeds: " << lastError();
  EXPECT_EQ(endTransaction(), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(), failedEnd(firstFailure));
  EXPECT_EQ(firstFailure.rfind("_UpdateData: ", 0), 0u) << firstFailure;
  EXPECT_TRUE(unitTesting::readFile(files_.project) == before) << "the file changed";

  // The next transaction starts afresh; a failure outside a transaction fails none.
  EXPECT_EQ(nativeIoTests::updateData(files_.project, "DELETE FROM NoSuchTable"), NATIVEIO_STATUS_DATABASE_ERROR);
  ASSERT_EQ(beginTransaction(), 0);
  EXPECT_EQ(write(3.5), 0) << lastError();
  ASSERT_EQ(endTransaction(), 0) << lastError();
  EXPECT_EQ(committedResults(files_.project), 1);
}

// Writes to the project and the hydraulic file with a call among them that fails, in each of the
// ways a call can fail (a write, a query, a read): the end is a database error and both files are
// byte for byte as they were before the begin.
TEST_F(Transactions, ATransactionWithAFailedCallCommitsNoFile) {
  Row criterion{NATIVEIO_RESULT_CLOSING_CRITERION, 0.0, 0.0, {4, 6}};
  criterion.keys[9] = 27;
  const std::string missing = (folder_ / "missing.sqlite").string();
  const struct {
    const char* what;
    int (*fail)(const nativeIoTests::FixtureFiles& files, const std::string& missing);
    std::string text;  // the failed call's last-error text
  } cases[] = {
      {"a refused row",
       [](const nativeIoTests::FixtureFiles& files, const std::string&) {
         return writeData(files.project, {NATIVEIO_RESULT_ALPHA, 0.5, 0.0, {77, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0}}).status;
       },
       "_WriteData: table 34: stored result 77 is not in " + files_.project},
      {"an unknown table",
       [](const nativeIoTests::FixtureFiles& files, const std::string&) {
         return writeData(files.project, {35}).status;
       },
       "_WriteData: unknown result table 35"},
      {"a missing file",
       [](const nativeIoTests::FixtureFiles&, const std::string& missing) {
         return writeData(missing, result(1.0)).status;
       },
       "_WriteData: database file does not exist: " + missing},
      {"a failed query",
       [](const nativeIoTests::FixtureFiles& files, const std::string&) {
         return nativeIoTests::selectData(files.project, "SELECT NoSuchColumn FROM BetaResults").status;
       },
       "_SelectData: " + files_.project + ": no such column: NoSuchColumn"},
      {"a failed read",
       [](const nativeIoTests::FixtureFiles& files, const std::string&) {
         return nativeIoTests::readAllData(files.project, files.configuration, files.hydraulic, 99, 31, 2, 3);
       },
       "_ReadAllData: unknown section 99"},
  };
  const std::string project = unitTesting::readFile(files_.project);
  const std::string hydraulic = unitTesting::readFile(files_.hydraulic);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(beginTransaction(), 0);
    EXPECT_EQ(write(1.5), 0) << lastError();
    EXPECT_EQ(writeData(files_.hydraulic, criterion).status, 0) << lastError();
    EXPECT_LT(c.fail(files_, missing), 0);
    EXPECT_EQ(lastError(), c.text);
    EXPECT_EQ(write(2.5), 0) << lastError();
    EXPECT_EQ(endTransaction(), NATIVEIO_STATUS_DATABASE_ERROR);
    EXPECT_EQ(lastError(), failedEnd(c.text));
    EXPECT_TRUE(unitTesting::readFile(files_.project) == project) << "the file changed";
    EXPECT_TRUE(unitTesting::readFile(files_.hydraulic) == hydraulic) << "the file changed";
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(Transactions, CommitEveryFileWrittenTogether) {
  ASSERT_EQ(beginTransaction(), 0);
  EXPECT_EQ(write(1.5), 0) << lastError();
  Row criterion{NATIVEIO_RESULT_CLOSING_CRITERION, 0.0, 0.0, {4, 6}};
  criterion.keys[9] = 27;
  EXPECT_EQ(writeData(files_.hydraulic, criterion).status, 0) << lastError();
  // The same file under another name is the same file of the transaction.
  const std::string otherName = (folder_ / "." / "project.sqlite").string();
  EXPECT_EQ(writeData(otherName, result(2.5)).status, 0) << lastError();
  const std::string criteria = "SELECT count(*) FROM ClosingCriterions WHERE ClosingCriterionId = 4";
  EXPECT_EQ(selected(files_.hydraulic, criteria), "1");
  EXPECT_EQ(committedResults(files_.project), 0);
  ASSERT_EQ(endTransaction(), 0) << lastError();
  EXPECT_EQ(committedResults(files_.project), 2);
  EXPECT_EQ(selected(files_.hydraulic, criteria), "1");

  // A file of the transaction cannot be replaced while the transaction is open; the refusal fails
  // the transaction like any other failed call.
  const std::string before = unitTesting::readFile(files_.project);
  ASSERT_EQ(beginTransaction(), 0);
  EXPECT_EQ(write(3.5), 0) << lastError();
  const std::string script = (folder_ / "project.sql").string();
  unitTesting::writeFile(script, "");
  const std::string target = nativeIoTests::padded(files_.project), source = nativeIoTests::padded(script);
  int status = -99;
  nativeIoTests::exports().createProjectDatabaseFromSql(target.data(), source.data(), &status, 255, 255);
  EXPECT_EQ(status, NATIVEIO_STATUS_BAD_ARGUMENT);
  const std::string refused = "_CreateProjectDatabaseFromSql: " + files_.project +
                              " is written in the open transaction and cannot be replaced before it ends";
  EXPECT_EQ(lastError(), nativeIoTests::asReported(refused));
  EXPECT_EQ(endTransaction(), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(), failedEnd(refused));
  EXPECT_TRUE(unitTesting::readFile(files_.project) == before) << "the file changed";
}

// A statement sent for one file of the transaction reaches that file only, although the
// transaction's connection holds the others too: a table that SQLite would find in another file is
// refused.
TEST_F(Transactions, AStatementSentForOneFileNeverReachesAnother) {
  Row criterion{NATIVEIO_RESULT_CLOSING_CRITERION, 0.0, 0.0, {4, 6}};
  criterion.keys[9] = 27;
  const std::string second = (folder_ / "second.sqlite").string();
  std::filesystem::copy_file(files_.project, second);
  const std::string project = unitTesting::readFile(files_.project);
  ASSERT_EQ(beginTransaction(), 0);
  ASSERT_EQ(write(1.5), 0) << lastError();
  ASSERT_EQ(writeData(files_.hydraulic, criterion).status, 0) << lastError();
  ASSERT_EQ(writeData(second, result(2.5)).status, 0) << lastError();
  // Each file answers for itself, also about the rows the transaction wrote.
  EXPECT_EQ(selected(files_.project, "SELECT group_concat(Beta) FROM BetaResults"), "1.5");
  EXPECT_EQ(selected(files_.hydraulic, "SELECT count(*) FROM ClosingCriterions WHERE ClosingCriterionId = 4"), "1");
  EXPECT_EQ(nativeIoTests::updateData(files_.hydraulic, "UPDATE Regions SET Name = 'Changed'"), 0) << lastError();
  // Tables of another file.
  const struct {
    bool query;
    std::string file, sql, table;
  } cases[] = {{false, files_.project, "DELETE FROM ClosingCriterions", "file2.ClosingCriterions"},
               {true, files_.project, "SELECT Name FROM Regions", "file2.Regions"},
               {false, files_.hydraulic, "DELETE FROM BetaResults", "main.BetaResults"},
               {true, second, "SELECT count(*) FROM BetaResults", "BetaResults"},
               {true, second, "SELECT Beta FROM main.BetaResults", "main.BetaResults"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const int status = c.query ? nativeIoTests::selectData(c.file, c.sql).status
                               : nativeIoTests::updateData(c.file, c.sql);
    EXPECT_EQ(status, NATIVEIO_STATUS_BAD_ARGUMENT);
    const std::string expected = (c.query ? "_SelectData: " : "_UpdateData: ") + c.file +
                                 ": the statement does what this export may not do (" +
                                 (c.query ? "reading " : "changing ") + c.table +
                                 ", which is not in the file the statement was sent for): " + c.sql;
    EXPECT_EQ(lastError(), nativeIoTests::asReported(expected));
  }
  EXPECT_EQ(endTransaction(), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_TRUE(unitTesting::readFile(files_.project) == project) << "the file changed";
}

// A file renamed over while the transaction holds it: the rows written to it would be lost with the
// old file, so the end fails and commits nothing.
TEST_F(Transactions, AFileRenamedOverDuringTheTransactionFailsTheEnd) {
  const std::string copy = (folder_ / "copy.sqlite").string();
  std::filesystem::copy_file(files_.project, copy);
  const std::string hydraulic = unitTesting::readFile(files_.hydraulic);
  Row criterion{NATIVEIO_RESULT_CLOSING_CRITERION, 0.0, 0.0, {4, 6}};
  criterion.keys[9] = 27;
  ASSERT_EQ(beginTransaction(), 0);
  ASSERT_EQ(writeData(files_.hydraulic, criterion).status, 0) << lastError();
  ASSERT_EQ(write(1.5), 0) << lastError();
  std::filesystem::rename(copy, files_.project);
  EXPECT_EQ(write(2.5), 0) << lastError();
  EXPECT_EQ(endTransaction(), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(), nativeIoTests::asReported("_EndTransaction: " + files_.project +
                                                   ": the file was renamed, moved or deleted during the "
                                                   "transaction; no file of the transaction is committed"));
  EXPECT_EQ(committedResults(files_.project), 0);
  EXPECT_TRUE(unitTesting::readFile(files_.hydraulic) == hydraulic) << "the file changed";
}

// What a killed writer leaves: whole transactions of `perTransaction` stored results, with betas
// 1, 2, ... n; n is returned (-1 when the file holds anything else).
int wholeTransactions(const std::string& project, int perTransaction) {
  const std::string counts =
      selected(project, "SELECT count(*) || ' ' || count(DISTINCT Beta) || ' ' || IFNULL(max(Beta), 0) || ' ' || "
                        "IFNULL(min(Beta), 1) FROM BetaResults");
  int rows = 0, distinct = 0, first = 0;
  double highest = 0;
  if (std::sscanf(counts.c_str(), "%d %d %lf %d", &rows, &distinct, &highest, &first) != 4) return -1;
  const int n = distinct;
  if (rows != n * perTransaction || highest != n || first != 1) return -1;
  return n;
}

// A change of more pages than SQLite's page cache holds (400 new areas of 32 000 bytes each), in
// values within the library's bound of a value.
const std::string spillingChange = "INSERT INTO Areas WITH RECURSIVE r(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM r "
                                   "WHERE x + 1 < 400) SELECT 1000 + x, 'n', hex(zeroblob(16000)) FROM r";

// A child process writes transactions of stored results, reporting each committed one on a pipe,
// and is killed: by itself inside a transaction at fixed points, or by the parent at moments
// between and during commits. Each time the file holds exactly the transactions committed before
// the kill (or, when the kill came during the commit, possibly that one as well) and is whole.
TEST_F(Transactions, AWriterKilledAtAnyMomentLeavesTheLastCommittedState) {
  constexpr int perTransaction = 20;
  // Kill moments: inside the transaction after k writes of transaction `at` (k = perTransaction:
  // every write done, the end not called); with `spill`, after changing so much that SQLite has
  // written uncommitted pages into the file itself; or, with a delay, by the parent that long
  // after the child reported transaction `at`.
  const struct {
    int at, writes;
    bool spill;
    int delayMicroseconds;  // -1: the child kills itself
  } moments[] = {{1, 1, false, -1}, {2, 10, false, -1}, {2, perTransaction, false, -1}, {2, 5, true, -1},
                 {1, 0, false, 0},  {2, 0, false, 200},  {1, 0, false, 2000},          {2, 0, false, 9000},
                 {1, 0, false, 25000}};
  int committed = 0;
  for (const auto& moment : moments) {
    SCOPED_TRACE("transaction " + std::to_string(moment.at) + ", writes " + std::to_string(moment.writes) +
                 (moment.spill ? ", spilled" : "") + ", delay " + std::to_string(moment.delayMicroseconds));
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const int start = committed;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      for (int t = start + 1;; ++t) {
        if (beginTransaction() != 0) ::_exit(2);
        const bool dying = moment.delayMicroseconds < 0 && t == start + moment.at;
        for (int i = 0; i < perTransaction; ++i) {
          if (dying && i == moment.writes) break;
          if (writeData(files_.project, result(t)).status != 0) ::_exit(3);
        }
        if (dying) {
          if (moment.spill) {
            // More than the page cache holds, in values within the bound of a value.
            if (nativeIoTests::updateData(files_.project, spillingChange) != 0) ::_exit(6);
          }
          ::kill(::getpid(), SIGKILL);
        }
        if (endTransaction() != 0) ::_exit(4);
        if (::write(report[1], &t, sizeof t) != sizeof t) ::_exit(5);
      }
    }
    ::close(report[1]);
    int reported = start, t = 0;
    while (::read(report[0], &t, sizeof t) == sizeof t) {
      reported = t;
      if (moment.delayMicroseconds >= 0 && t == start + moment.at) {
        std::this_thread::sleep_for(std::chrono::microseconds(moment.delayMicroseconds));
        ::kill(child, SIGKILL);
      }
    }
    ::close(report[0]);
    int childStatus = 0;
    ASSERT_EQ(::waitpid(child, &childStatus, 0), child);
    ASSERT_TRUE(WIFSIGNALED(childStatus)) << "the child ended by itself: " << WEXITSTATUS(childStatus);

    // The next reader rolls back what the killed writer left and reads the file.
    ASSERT_EQ(nativeIoTests::readAllData(files_.project, files_.configuration, files_.hydraulic, 0, 0, 0, 0), 0)
        << lastError();
    committed = wholeTransactions(files_.project, perTransaction);
    if (moment.delayMicroseconds < 0) {
      EXPECT_EQ(committed, start + moment.at - 1);
    } else {
      EXPECT_TRUE(committed == reported || committed == reported + 1) << committed << " after " << reported;
    }
    EXPECT_EQ(integrity(files_.project), "ok");
    EXPECT_EQ(selected(files_.project, "SELECT count(*) FROM Areas WHERE AreaId >= 1000"), "0");
    ASSERT_GE(committed, 0);
  }
}

// The kills of the test below: 200, or more when NATIVEIO_KILLS asks for them in a run by hand.
// Under the address sanitizer every fork copies the mappings of its shadow memory, which makes a
// kill some ten times dearer: that build, which CI runs beside the optimised one, checks the
// recovery paths under the sanitizers with 40.
int killRounds() {
  constexpr int rounds = unitTesting::underAddressSanitizer ? 40 : 200;
  const char* text = std::getenv("NATIVEIO_KILLS");
  const int asked = text != nullptr ? std::atoi(text) : 0;
  return asked > rounds ? asked : rounds;
}

// The writes of transaction t to the three files, as the kernel and its tests write them (a stored
// result of beta t to the project file, load variable 3's RhoX = t to the configuration file by a
// statement, closing criterion 4 of value t to the hydraulic file), after its begin and, with
// `ended`, before its end; false where a call failed.
bool transactionOverThreeFiles(const nativeIoTests::FixtureFiles& files, int t, bool ended) {
  Row replace{NATIVEIO_RESULT_CLOSING_CRITERION, 0.0, 0.0, {4, 6}, NATIVEIO_WRITE_REPLACE};
  Row criterion{NATIVEIO_RESULT_CLOSING_CRITERION, 0.0, 0.0, {4, t}};
  replace.keys[9] = criterion.keys[9] = 27;
  const std::string rho = "UPDATE LoadVariables SET RhoX = " + std::to_string(t) + " WHERE VariableId = 3";
  return beginTransaction() == 0 && writeData(files.project, result(t)).status == 0 &&
         nativeIoTests::updateData(files.configuration, rho) == 0 &&
         writeData(files.hydraulic, replace).status == 0 && writeData(files.hydraulic, criterion).status == 0 &&
         (!ended || endTransaction() == 0);
}

// The three files made ready for transactionOverThreeFiles: no stored result, RhoX 0, no criterion 4.
void readyForThreeFileTransactions(const nativeIoTests::FixtureFiles& files) {
  ASSERT_EQ(nativeIoTests::updateData(files.project, "DELETE FROM BetaResults"), 0) << lastError();
  ASSERT_EQ(nativeIoTests::updateData(files.configuration, "UPDATE LoadVariables SET RhoX = 0 WHERE VariableId = 3"), 0)
      << lastError();
  ASSERT_EQ(nativeIoTests::updateData(files.hydraulic, "DELETE FROM ClosingCriterions WHERE ClosingCriterionId = 4"), 0)
      << lastError();
}

// What transactionOverThreeFiles wrote to each file: the number of the last transaction it holds.
const std::string threeFileQueries[3] = {
    "SELECT IFNULL(max(Beta), 0) FROM BetaResults", "SELECT RhoX FROM LoadVariables WHERE VariableId = 3",
    "SELECT IFNULL(max(CriterionValue), 0) FROM ClosingCriterions WHERE ClosingCriterionId = 4"};
// A write to each file that changes nothing: it takes the file up, as the next write would.
const std::string threeFileTakeUps[3] = {"DELETE FROM BetaResults WHERE BetaResultId < 0",
                                         "DELETE FROM LoadVariables WHERE VariableId < 0",
                                         "DELETE FROM ClosingCriterions WHERE ClosingCriterionId < 0"};

// A child writes transactions t = 1, 2, ... to the three files at once, as the kernel and its tests
// write them (a stored result of beta t to the project file, load variable 3's RhoX = t to the
// configuration file by a statement, closing criterion 4 of value t to the hydraulic file), and
// reports each committed one on a pipe; the parent kills it at a random moment of a transaction,
// its commit included. Each time, every file holds the same transaction, the last one reported or
// the one after it (killed after its commit, before its report), and every file is whole.
TEST_F(Transactions, ThreeFilesKilledAtRandomMomentsAlwaysHoldOneTransaction) {
  // A kill is the death of the process, not of the machine: what a process has written survives it
  // in the system's cache, whether or not it was synced to the disk. So the files may live in
  // memory, where the syncs of a commit cost nothing, and the kills can be many.
  const unitTesting::TestFolder folder("nativeio-kills", unitTesting::memoryFolder());
  files_ = nativeIoTests::buildReadingFixture(folder.path());
  const int rounds = killRounds();
  readyForThreeFileTransactions(files_);
  const std::string(&queries)[3] = threeFileQueries;
  const std::string* files[3] = {&files_.project, &files_.configuration, &files_.hydraulic};
  const std::string(&unchanged)[3] = threeFileTakeUps;
  std::mt19937 random(20240613);  // fixed, so that a failing sequence can be run again
  int committed = 0, mixed = 0, afterCommit = 0, withJournal = 0, withSuperJournal = 0, orphans = 0, emptyLeft = 0,
      insideRemoval = 0, removalsLeft = 0;
  std::set<std::string> superJournals;
  std::chrono::steady_clock::duration length{};
  const auto started = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round + 1) + " after transaction " + std::to_string(committed));
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      for (int t = committed + 1;; ++t) {
        if (!transactionOverThreeFiles(files_, t, true)) ::_exit(2);
        if (::write(report[1], &t, sizeof t) != sizeof t) ::_exit(3);
      }
    }
    ::close(report[1]);
    // The kill falls anywhere in the transaction after the first one reported: after a random
    // part of the length of a transaction, measured between two reports.
    int reported = committed, t = 0;
    auto last = std::chrono::steady_clock::now();
    for (int reports = 0; reports < 2 && ::read(report[0], &t, sizeof t) == sizeof t; ++reports) {
      const auto now = std::chrono::steady_clock::now();
      if (reports == 1) length = now - last;
      last = now;
      reported = t;
    }
    std::this_thread::sleep_for(std::uniform_real_distribution<double>(0.0, 1.0)(random) * length);
    ::kill(child, SIGKILL);
    while (::read(report[0], &t, sizeof t) == sizeof t) reported = t;
    ::close(report[0]);
    int childStatus = 0;
    ASSERT_EQ(::waitpid(child, &childStatus, 0), child);
    ASSERT_TRUE(WIFSIGNALED(childStatus)) << "the child ended by itself: " << WEXITSTATUS(childStatus);

    // Journals left by the kill: it fell into a transaction that had written (a new super-journal:
    // into its commit over the files; SQLite leaves one behind that no file's journal names yet). The
    // name of a removal: it fell between a removal's move aside and its removal.
    bool journal = false, superJournal = false, removal = false;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      if (name.find(".trialdeck-removing-") != std::string::npos) {
        removal = true;
        continue;
      }
      journal = journal || name.find("-journal") != std::string::npos;
      if (name.find("-mj") != std::string::npos) superJournal = superJournals.insert(name).second || superJournal;
    }
    withJournal += journal ? 1 : 0;
    withSuperJournal += superJournal ? 1 : 0;
    insideRemoval += removal ? 1 : 0;
    // What each file holds: each is first opened for writing by a call that changes nothing, which
    // rolls back what the killed writer left of the file's own (a read only refuses it), then read.
    int held[3];
    for (int f = 0; f < 3; ++f) ASSERT_EQ(nativeIoTests::updateData(*files[f], unchanged[f]), 0) << lastError();
    for (int f = 0; f < 3; ++f) {
      held[f] = static_cast<int>(std::stod("0" + selected(*files[f], queries[f])));
      EXPECT_EQ(integrity(*files[f]), "ok") << *files[f];
    }
    if (held[0] != held[1] || held[0] != held[2]) {
      ++mixed;
      ADD_FAILURE() << "the files hold transactions " << held[0] << ", " << held[1] << " and " << held[2];
    }
    EXPECT_TRUE(held[0] == reported || held[0] == reported + 1) << held[0] << " after " << reported;
    if (held[0] == reported + 1) ++afterCommit;
    committed = held[0];
    // The first file opened for writing again: no super-journal is left beside it, since every
    // journal was rolled back (one that a journal never made valid still names stays until now).
    // A kill between the super-journal's creation and the write of its list leaves it empty: it
    // names no journal, as a user's empty file of that name would not, and stays; it is counted,
    // and removed here as its owner would. What a kill inside a removal left under the removal's name
    // (a journal's, the super-journal's) went as each file was taken up.
    ASSERT_EQ(nativeIoTests::updateData(files_.project, unchanged[0]), 0) << lastError();
    std::vector<fs::path> emptyOnes;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      if (entry.path().filename().string().find(".trialdeck-removing-") != std::string::npos) {
        ++removalsLeft;
        ADD_FAILURE() << "left by a removal: " << entry.path().filename().string();
        continue;
      }
      if (entry.path().filename().string().find("-mj") == std::string::npos) continue;
      if (entry.is_regular_file() && entry.file_size() == 0) {
        emptyOnes.push_back(entry.path());
        continue;
      }
      ++orphans;
      ADD_FAILURE() << "left beside the first file: " << entry.path().filename().string();
    }
    for (const fs::path& empty : emptyOnes) fs::remove(empty);
    emptyLeft += static_cast<int>(emptyOnes.size());
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  std::printf("%d kills in %.1f s: %d transactions committed; %d kills left journals, %d a new super-journal, %d "
              "the name of a removal; %d kills after a commit, before its report; %d mixed states; %d super-journals "
              "left after the first file was opened for writing (and %d empty ones, which stay); %d names of "
              "removals left after the files were opened for writing\n",
              rounds, elapsed.count(), committed, withJournal, withSuperJournal, insideRemoval, afterCommit, mixed,
              orphans, emptyLeft, removalsLeft);
  EXPECT_EQ(mixed, 0);
  EXPECT_EQ(orphans, 0);
  EXPECT_EQ(removalsLeft, 0);
}

// ---- A write of a project in WAL mode, killed at each of its writes ----------------------------

// SQLite's calls that change a file (every write, cut and removal its VFS makes, the growth of a
// shared-memory file and the library's own writes through SQLite's files included), counted in a
// child: the one numbered `killedAt` is not made, the child dies before it. The library's removals of
// files beside a database are counted too, as the point between a removal's move of the file aside
// (to the removal's name) and its removal: the child dies there when the move is the one numbered
// `killedAt` (renameat2 below), or before the first such move where `beforeRemovals`. `moves` counts
// those moves.
namespace countedWrites {
int made = 0, killedAt = 0, moves = 0;
bool counting = false, beforeRemovals = false;
using Write = ssize_t (*)(int, const void*, std::size_t);
using PositionedWrite = ssize_t (*)(int, const void*, std::size_t, off_t);
using Cut = int (*)(int, off_t);
using Removal = int (*)(const char*);
Write systemWrite = nullptr;
PositionedWrite systemPositionedWrite = nullptr;
Cut systemCut = nullptr;
Removal systemRemoval = nullptr;

void count() {
  if (++made == killedAt) ::kill(::getpid(), SIGKILL);
}
ssize_t write(int descriptor, const void* data, std::size_t size) {
  count();
  return systemWrite(descriptor, data, size);
}
ssize_t positionedWrite(int descriptor, const void* data, std::size_t size, off_t offset) {
  count();
  return systemPositionedWrite(descriptor, data, size, offset);
}
int cut(int descriptor, off_t size) {
  count();
  return systemCut(descriptor, size);
}
int removal(const char* path) {
  count();
  return systemRemoval(path);
}

// Counts the removals' moves from here on in this process, the `at`-th point killing it.
void startWithRemovals(int at) {
  killedAt = at;
  counting = true;
}

// Kills this process before the first move of a removal from here on.
void killBeforeRemovals() {
  counting = true;
  beforeRemovals = true;
}

// Counts SQLite's calls and the removals' moves from here on in this process, the `at`-th point
// killing it.
void start(int at) {
  startWithRemovals(at);
  sqlite3_vfs* files = sqlite3_vfs_find(nullptr);
  const auto take = [&](const char* name, auto& previous, auto replacement) {
    previous = reinterpret_cast<std::remove_reference_t<decltype(previous)>>(files->xGetSystemCall(files, name));
    return previous != nullptr &&
           files->xSetSystemCall(files, name, reinterpret_cast<sqlite3_syscall_ptr>(replacement)) == SQLITE_OK;
  };
  if (!take("write", systemWrite, &write) || !take("pwrite64", systemPositionedWrite, &positionedWrite) ||
      !take("ftruncate", systemCut, &cut) || !take("unlink", systemRemoval, &removal)) {
    ::_exit(9);
  }
}
} // namespace countedWrites
} // namespace

// The test program's own renameat2, which the program exports (its link options), so that the copy of
// the platform code in the library it loads calls it too: the library moves a file beside a database
// aside by it for its removal, and a child that counts kill points (countedWrites) dies once such a
// move is made, where it is the point numbered to kill it.
extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
  const bool removal = countedWrites::counting && std::strstr(to, ".trialdeck-removing-") != nullptr;
  if (removal && countedWrites::beforeRemovals) ::kill(::getpid(), SIGKILL);
  const int moved = static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
  if (moved == 0 && removal) {
    ++countedWrites::moves;
    countedWrites::count();
  }
  return moved;
}

namespace {

// How a child whose kill points countedWrites counted ended.
struct CountedChild {
  bool killed = false;  // killed at the point numbered
  int moves = -1;       // the removals' moves it made, where it ran to its end
  std::string failed;   // what went wrong: the work failed, or the child could not be run ("": nothing)
};

// Runs `work` (true when it worked) in a child that counts its kill points from the start, the
// `at`-th killing it: SQLite's calls and the removals' moves `withWrites`, else the moves alone.
CountedChild inACountedChild(int at, bool withWrites, const std::function<bool()>& work) {
  CountedChild ended;
  int told[2];
  if (::pipe(told) != 0) {
    ended.failed = "no pipe";
    return ended;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(told[0]);
    if (withWrites) {
      countedWrites::start(at);
    } else {
      countedWrites::startWithRemovals(at);
    }
    const bool worked = work();
    const bool sent = ::write(told[1], &countedWrites::moves, sizeof countedWrites::moves) ==
                      static_cast<ssize_t>(sizeof countedWrites::moves);
    ::_exit(worked && sent ? 0 : 2);
  }
  ::close(told[1]);
  const bool heard = child > 0 && ::read(told[0], &ended.moves, sizeof ended.moves) ==
                                      static_cast<ssize_t>(sizeof ended.moves);
  ::close(told[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) {
    ended.failed = "no child";
  } else if (WIFSIGNALED(status)) {
    ended.killed = true;
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !heard) {
    ended.failed = "the work failed (status " + std::to_string(status) + ")";
  }
  return ended;
}

// What a project holds: its stored results' count and sum, and its name.
const std::string projectDigest =
    "SELECT (SELECT count(*) || ' ' || IFNULL(sum(Beta), 0) FROM BetaResults) || ' ' || "
    "(SELECT group_concat(Name) FROM Projects)";

// A write of a stored result to a project in WAL mode, killed before each of SQLite's writes in
// turn, and inside each removal of a file beside the project (between its move aside and its
// removal), from the first on until the write ends by itself: a write alone (made in WAL mode: SQLite
// makes the shared memory and the WAL, and takes the WAL in as the connection closes) and a write
// in a transaction (which switches the file to a rollback journal first, as a transaction over
// several files needs), to the project as it was before, with nothing beside it, and with the WAL
// and the shared memory of a writer that left it open with a committed change. After each kill the
// next read and write take the project up, as SQLite alone would: it holds what SQLite alone reads
// in a copy of what the kill left, the state before the killed write or after it, whole, and
// nothing is left beside it, also where a kill inside a removal left the removal's name; every
// removal of the write, as the write that ran to its end counted them, had a kill inside it.
TEST_F(Transactions, AWriteOfAProjectInWalModeKilledAtEachOfItsWritesLeavesItToTheNextWrite) {
  const unitTesting::TestFolder folder("nativeio-wal-kills", unitTesting::memoryFolder());
  const fs::path work = folder / "work", alone = folder / "alone";
  for (const bool inTransaction : {false, true}) {
    for (const bool walLeftOpen : {false, true}) {
      const std::string sequence = std::string(inTransaction ? "a write in a transaction" : "a write alone") + ", " +
                                   (walLeftOpen ? "a WAL left open" : "nothing beside");
      SCOPED_TRACE(sequence);
      int kills = 0, insideRemovals = 0, removals = -1;
      std::set<std::string> leftByKills;
      for (int at = 1;; ++at) {
        ASSERT_LT(at, 1000) << "the write never ends";
        SCOPED_TRACE("killed before write " + std::to_string(at));
        fs::remove_all(work);
        fs::create_directories(work);
        const std::string project = nativeIoTests::buildReadingFixture(work).project;
        ASSERT_EQ(nativeIoTests::rawExecute(project, "PRAGMA foreign_keys = ON; DELETE FROM BetaResults; "
                                                     "UPDATE Projects SET Name = 'Before'; "
                                                     "PRAGMA journal_mode = WAL"),
                  "");
        if (walLeftOpen) {
          ASSERT_EQ(nativeIoTests::writtenByAChild(project, "UPDATE Projects SET Name = 'In the WAL'",
                                                   nativeIoTests::ChildEnd::leftOpen),
                    "");
        }
        const std::string name = walLeftOpen ? "In the WAL" : "Before";
        const std::string before = "0 0 " + name, after = "1 4.5 " + name;
        const CountedChild child = inACountedChild(at, true, [&] {
          return inTransaction ? beginTransaction() == 0 && writeData(project, result(4.5)).status == 0 &&
                                     endTransaction() == 0
                               : writeData(project, result(4.5)).status == 0;
        });
        ASSERT_EQ(child.failed, "");
        if (!child.killed) {  // no point left to kill it at
          removals = child.moves;
          break;
        }
        ++kills;
        bool insideRemoval = false;
        for (const auto& entry : fs::directory_iterator(work)) {
          const std::string name = entry.path().filename().string();
          leftByKills.insert(name);
          insideRemoval = insideRemoval || name.find(".trialdeck-removing-") != std::string::npos;
        }
        insideRemovals += insideRemoval ? 1 : 0;

        // SQLite alone, on a copy of what the kill left; then the library as a calculation goes on:
        // its read takes the project up, a write of the same kind that changes nothing too, and one
        // that writes a result commits it.
        fs::remove_all(alone);
        fs::copy(work, alone);
        const std::string bySqlite = nativeIoTests::rawAnswer((alone / "project.sqlite").string(), projectDigest);
        ASSERT_EQ(nativeIoTests::readAllData(project, (work / "config.sqlite").string(),
                                             (work / "hydraulic.sqlite").string(), 0, 0, 0, 0),
                  0)
            << lastError();
        const auto writes = [&](const std::function<int()>& call) {
          const int status = inTransaction ? (beginTransaction() == 0 ? call() : -1) : call();
          const std::string why = status != 0 ? lastError() : std::string();
          const int ended = inTransaction ? endTransaction() : 0;
          return status != 0 ? why : ended != 0 ? lastError() : std::string();
        };
        const std::string unchanged = "DELETE FROM BetaResults WHERE BetaResultId < 0";
        ASSERT_EQ(writes([&] { return nativeIoTests::updateData(project, unchanged); }), "");
        const std::string held = selected(project, projectDigest);
        EXPECT_EQ(held, bySqlite);
        EXPECT_TRUE(held == before || held == after) << held << ", before the write " << before;
        EXPECT_EQ(integrity(project), "ok");
        ASSERT_EQ(writes([&] { return writeData(project, result(7.5)).status; }), "");
        std::set<std::string> beside;
        for (const auto& entry : fs::directory_iterator(work)) beside.insert(entry.path().filename().string());
        beside.erase("config.sqlite");
        beside.erase("hydraulic.sqlite");
        EXPECT_EQ(beside, std::set<std::string>{"project.sqlite"});
      }
      std::string left;
      for (const std::string& file : leftByKills) {
        if (file.starts_with("project.sqlite")) left += " " + file;
      }
      std::printf("%s: %d kills, %d of them inside the write's %d removals, which left%s\n", sequence.c_str(), kills,
                  insideRemovals, removals, left.c_str());
      EXPECT_GE(kills, 10);
      EXPECT_GE(removals, 2);
      EXPECT_EQ(insideRemovals, removals);
    }
  }
}

// ---- A transaction over three files, killed inside each of its removals --------------------------

// The names in the folder.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A transaction over the three files killed inside each removal of its commit in turn (the
// super-journal's, whose move away from its name is the commit, then each file's journal), and the
// take-up of a transaction killed in its commit just before it removed its super-journal (every
// file written, every journal naming the super-journal), killed inside each of its removals (each
// file's journal once the file is rolled back, and the super-journal once no journal names it):
// between the removal's move of the file aside and its removal, counted moves, not timing. After
// each kill the next write to each file takes it up: every file holds the same transaction, whole
// (the one killed after its commit; the one before the transaction rolled back), and nothing is left
// beside the files. Every removal, as the child that ran to its end counted them, had a kill inside
// it, and each such kill left the removal's name.
TEST_F(Transactions, ATransactionOverThreeFilesKilledInsideEachOfItsRemovalsIsTakenUpWhole) {
  const unitTesting::TestFolder folder("nativeio-removal-kills", unitTesting::memoryFolder());
  files_ = nativeIoTests::buildReadingFixture(folder.path());
  readyForThreeFileTransactions(files_);
  const std::string* files[3] = {&files_.project, &files_.configuration, &files_.hydraulic};
  const std::set<std::string> alone = namesIn(folder.path());
  int committed = 0;
  for (const bool takeUp : {false, true}) {
    const std::string sequence =
        takeUp ? "the take-up of a transaction killed before it removed its super-journal" : "a commit";
    SCOPED_TRACE(sequence);
    int kills = 0, insideRemovals = 0, removals = -1;
    for (int at = 1;; ++at) {
      ASSERT_LT(at, 100) << "the work never ends";
      SCOPED_TRACE("killed inside removal " + std::to_string(at));
      const int t = committed + 1;
      std::fflush(nullptr);
      if (takeUp) {
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
          countedWrites::killBeforeRemovals();
          transactionOverThreeFiles(files_, t, true);
          ::_exit(2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the transaction failed (status " << WEXITSTATUS(status) << ")";
      }
      const CountedChild child = inACountedChild(at, false, [&] {
        if (!takeUp) return transactionOverThreeFiles(files_, t, true);
        bool worked = true;
        for (int f = 0; f < 3; ++f) worked = worked && nativeIoTests::updateData(*files[f], threeFileTakeUps[f]) == 0;
        return worked;
      });
      ASSERT_EQ(child.failed, "");
      if (child.killed) {
        ++kills;
        bool insideRemoval = false;
        for (const std::string& name : namesIn(folder.path()))
          insideRemoval = insideRemoval || name.find(".trialdeck-removing-") != std::string::npos;
        insideRemovals += insideRemoval ? 1 : 0;
      }

      for (int f = 0; f < 3; ++f) ASSERT_EQ(nativeIoTests::updateData(*files[f], threeFileTakeUps[f]), 0) << lastError();
      for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(std::stod("0" + selected(*files[f], threeFileQueries[f])), takeUp ? committed : t) << *files[f];
        EXPECT_EQ(integrity(*files[f]), "ok") << *files[f];
      }
      EXPECT_EQ(namesIn(folder.path()), alone);
      committed = static_cast<int>(std::stod("0" + selected(files_.project, threeFileQueries[0])));
      if (!child.killed) {
        removals = child.moves;
        break;
      }
    }
    std::printf("%s: %d kills, %d of them inside its %d removals\n", sequence.c_str(), kills, insideRemovals,
                removals);
    EXPECT_GE(removals, 4);
    EXPECT_EQ(insideRemovals, removals);
    EXPECT_EQ(kills, removals);
  }
}

// ---- Super-journals left by a commit over several files that was killed -------------------------

// Where the child below dies in the commit of its transaction over the three files: as SQLite has
// just created the super-journal (empty, no journal names it yet), or as it closes it before its
// deletion (every journal names it: the files are written, and deleting it would be the commit).
enum class CommitDeath { superJournalCreated, superJournalDeleted };
CommitDeath commitDeath = CommitDeath::superJournalCreated;
sqlite3_vfs* systemFiles = nullptr;
sqlite3_io_methods closingDies{};  // a super-journal's own methods, but for its close

int closeAndDie(sqlite3_file*) {
  ::kill(::getpid(), SIGKILL);
  return SQLITE_OK;
}

int openThenMaybeDie(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  const int code = systemFiles->xOpen(systemFiles, name, file, flags, outFlags);
  if ((flags & SQLITE_OPEN_SUPER_JOURNAL) != 0) {
    if (commitDeath == CommitDeath::superJournalCreated) ::kill(::getpid(), SIGKILL);
    if (code == SQLITE_OK && file->pMethods != nullptr) {
      closingDies = *file->pMethods;
      closingDies.xClose = closeAndDie;
      file->pMethods = &closingDies;
    }
  }
  return code;
}

// The names beginning with the file's name and "-mj" beside it.
std::set<std::string> superJournalsBeside(const std::string& path) {
  std::set<std::string> found;
  const fs::path file(path);
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(file.filename().string() + "-mj")) found.insert(name);
  }
  return found;
}

// A child writes one transaction to the three files (the project file first, so the super-journal
// is made beside it) and dies at a point of its commit. Then the project file is opened for
// writing: a super-journal that the other files' journals still name stays, until their rollback
// (by the next write to each) has used it, so that no file keeps the transaction that the others
// lose. One killed as it was made is empty: it names no journal, as a user's empty file of that
// name would not, and stays (the library removes only a list that names the file's journal).
// Super-journals of other names beside it are not touched.
TEST_F(Transactions, AFileOpenedForWritingRemovesTheSuperJournalsBesideItThatNoJournalNames) {
  const std::string notHex = files_.project + "-mjZZZZZZZZZ";
  const std::string anotherFiles = (folder_ / "elsewhere.sqlite-mj012345678").string();
  unitTesting::writeFile(notHex, "");
  unitTesting::writeFile(anotherFiles, "");
  const std::set<std::string> others{fs::path(notHex).filename().string()};
  const std::string rho = "SELECT RhoX FROM LoadVariables WHERE VariableId = 3";
  const std::string criterion = "SELECT count(*) FROM ClosingCriterions WHERE ClosingCriterionId = 4";
  const std::string rhoBefore = selected(files_.configuration, rho);
  const std::string criteriaBefore = selected(files_.hydraulic, criterion);

  for (const CommitDeath death : {CommitDeath::superJournalCreated, CommitDeath::superJournalDeleted}) {
    const bool named = death == CommitDeath::superJournalDeleted;
    SCOPED_TRACE(named ? "killed as the super-journal is closed before its deletion" : "killed as the super-journal is made");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      commitDeath = death;
      systemFiles = sqlite3_vfs_find(nullptr);
      static sqlite3_vfs dying = *systemFiles;
      dying.zName = "dying";
      dying.xOpen = openThenMaybeDie;
      sqlite3_vfs_register(&dying, 1);
      Row closing{NATIVEIO_RESULT_CLOSING_CRITERION, 0.0, 0.0, {4, 9}};
      closing.keys[9] = 27;
      beginTransaction();
      writeData(files_.project, result(7.0));
      nativeIoTests::updateData(files_.configuration, "UPDATE LoadVariables SET RhoX = 0.5 WHERE VariableId = 3");
      writeData(files_.hydraulic, closing);
      endTransaction();
      ::_exit(0);
    }
    int childStatus = 0;
    ASSERT_EQ(::waitpid(child, &childStatus, 0), child);
    ASSERT_TRUE(WIFSIGNALED(childStatus)) << "the child ended by itself: " << WEXITSTATUS(childStatus);
    const std::set<std::string> left = superJournalsBeside(files_.project);
    ASSERT_EQ(left.size(), others.size() + 1) << "the commit made one super-journal";

    ASSERT_EQ(nativeIoTests::updateData(files_.project, "DELETE FROM BetaResults WHERE BetaResultId < 0"), 0)
        << lastError();
    EXPECT_EQ(superJournalsBeside(files_.project), left);
    EXPECT_TRUE(fs::exists(anotherFiles));

    // Every file as before the transaction: the other files' journals are rolled back when each is
    // next opened for writing, with the super-journal that names them where it is still needed.
    EXPECT_EQ(committedResults(files_.project), 0);
    ASSERT_EQ(nativeIoTests::updateData(files_.configuration, "DELETE FROM LoadVariables WHERE VariableId < 0"), 0)
        << lastError();
    ASSERT_EQ(nativeIoTests::updateData(files_.hydraulic, "DELETE FROM ClosingCriterions WHERE ClosingCriterionId < 0"),
              0)
        << lastError();
    EXPECT_EQ(selected(files_.configuration, rho), rhoBefore);
    EXPECT_EQ(selected(files_.hydraulic, criterion), criteriaBefore);
    if (named) {
      EXPECT_EQ(superJournalsBeside(files_.project), others) << "the last rollback that needed it removed it";
      continue;
    }
    EXPECT_EQ(superJournalsBeside(files_.project), left) << "the empty one stays";
    for (const std::string& name : left) {
      if (others.count(name) == 0) {
        EXPECT_EQ(fs::file_size(folder_ / name), 0u);
        fs::remove(folder_ / name);
      }
    }
  }
}

} // namespace

