// Statements built to hold the library as long as they can, from a generator rather than a list:
// the costliest operations SQLite offers a statement (comparisons of texts at the bound of a value
// under every collation, copies, conversions to numbers, nullif, max and min, the checked
// functions, LIKE, CASE chains, IN lists, sorting, grouping and distinct rows, of long values and
// of many rows), in every shape that keeps them out of the way of the progress handler (long
// straight-line expressions, CASE chains and IN lists of thousands of terms, rows read from the
// file, nested common table expressions, long SQL, scripts of many statements, sorts inside one
// instruction of SQLite's program), sent to _SelectData, _UpdateData and
// _CreateProjectDatabaseFromSql with the time bound of a call lowered to two seconds. Every statement must end with a non-zero status and
// the text of one of the library's bounds, within a few seconds of the bound, measured on the CPU
// time of the calling thread (so that a busy machine, which stretches the wall time of every call,
// cannot make it fail); a second thread that calls the library meanwhile must never wait much
// longer than that. Each shape also runs once small and finite, where it must succeed: so a
// statement that fails by a fault of the generator cannot pass for a bounded one.
//
// It runs in a ctest entry of its own (unit.nativeIo.adversarial), alone on the machine, which
// lowers the bound when the library is loaded; elsewhere it skips.

#include "native/io/tests/nativeIoTestAccess.h"
#include "native/io/tests/rawDatabase.h"
#include "native/io/tests/readingFixture.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using nativeIoTests::exports;
using nativeIoTests::lastError;
using nativeIoTests::padded;

// The bound this test is made for, and how far past it a call may end, in CPU seconds of the
// calling thread ("within a few seconds of the bound").
constexpr const char* lowered = "2";
constexpr double boundSeconds = 2.0;
constexpr double lateCpuSeconds = 2.0;
// A second thread may wait for one call at most that long, in wall time (the calling thread also
// waits for the machine when it is busy).
constexpr double longestWaitSeconds = boundSeconds + 4.0;

// The generator's seed. It makes one statement of each family (families below); most of them run
// to the bound, two seconds each.
constexpr std::uint64_t seed = 20241215;

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// splitmix64: the same numbers on every platform (the distributions of <random> are not).
class Random {
public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // An integer in [low, high].
  int between(int low, int high) { return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1)); }
  template <class T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[next() % N];
  }

private:
  std::uint64_t state_;
};

// The operations, on two texts a and b of the same characters, b one longer: each works through
// both to their ends (the LIKE compares its pattern of 252 bytes at every place of a: as much work
// as the bound of a LIKE allows, nearly). {c} is a collation.
const char* const operations[] = {
    "(a = b COLLATE {c})",        "(a < b COLLATE {c})",          "(nullif(a COLLATE {c}, b) IS NULL)",
    "(max(a, b COLLATE {c}) = a)", "(min(a COLLATE {c}, b) = b)",   "length(a || b)",
    "length(coalesce(NULL, a) || b)", "(a + 0)",                  "CAST(b AS REAL)",
    "abs(a)",                     "iif(a, 1, 0)",                 "length(upper(a))",
    "length(lower(b))",           "length(substr(a, 2))",         "length(hex(a))",
    "(a LIKE '%' || substr(b, 1, 250) || '1')", "(CASE a COLLATE {c} WHEN b THEN 1 ELSE 0 END)",
    "(a COLLATE {c} IN (b, b, b))", "(SELECT count(*) WHERE a = b COLLATE {c})", "length(quote(b))"};
const char* const collations[] = {"BINARY", "NOCASE", "RTRIM"};

std::string replaced(std::string text, const std::string& marker, const std::string& by) {
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + by.size())) {
    text.replace(at, marker.size(), by);
  }
  return text;
}

// The terms joined by `op` as a balanced tree, which no bound of an expression's depth refuses.
std::string balanced(const std::vector<std::string>& terms, std::size_t from, std::size_t to, const char* op) {
  if (to - from == 1) return terms[from];
  const std::size_t middle = from + (to - from) / 2;
  return "(" + balanced(terms, from, middle, op) + op + balanced(terms, middle, to, op) + ")";
}
std::string balanced(const std::vector<std::string>& terms, const char* op = " + ") {
  return balanced(terms, 0, terms.size(), op);
}

// Where a statement goes.
enum class Target { select, update, script };

// One statement of the generator, in two sizes: `small` (values of a few bytes, a few rows, a few
// terms, which must succeed) and full.
struct Shape {
  std::string family;
  Target target = Target::select;
  int kind = 0;            // the family's variant
  int count = 0;           // terms, WHENs, items, levels or statements
  int rows = 0;            // rows of each statement of a script
  int source = 0;          // where a and b come from (see valuesAndLoop())
  std::vector<std::string> ops;  // the operations, each with its collation filled in
};

// Half the bound of a value, less a little: a row of a and b, both of them, and a || b fit the
// bound of a value (which bounds a row too).
constexpr int halfValue = NATIVEIO_MAX_VALUE_BYTES / 2 - 16;

std::string endless(bool small) {
  return std::string("e(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM e") + (small ? " WHERE x < 3)" : ")");
}

// The common table expressions of a and b (with e, the row loop), and the FROM clause that
// reads them, for source `source`: values made once, made anew in every row, a materialized row,
// or rows of the file (table Texts of the project file, which the test adds). The loop comes
// first (CROSS JOIN keeps it there): SQLite then runs it as a co-routine, a row at a time, where
// it would otherwise make all of its endless rows before the first pass through the statement.
std::string valuesAndLoop(int source, bool small, std::string& from) {
  const std::string n = std::to_string(small ? 4 : halfValue / 2);
  const std::string perRow = " + 0 * x";
  switch (source) {
    case 0:
      from = "e CROSS JOIN v";
      return "WITH RECURSIVE " + endless(small) + ", v(a, b) AS (SELECT hex(zeroblob(" + n + ")), hex(zeroblob(" + n +
             ")) || '1') ";
    case 1:
      from = "v";
      return "WITH RECURSIVE " + endless(small) + ", v(x, a, b) AS (SELECT x, hex(zeroblob(" + n + perRow +
             ")), hex(zeroblob(" + n + perRow + ")) || '1' FROM e) ";
    case 2:
      from = "e CROSS JOIN v";
      return "WITH RECURSIVE " + endless(small) + ", v(a, b) AS MATERIALIZED (SELECT hex(zeroblob(" + n +
             ")), hex(zeroblob(" + n + ")) || '1') ";
    default:
      from = "e CROSS JOIN Texts v";
      return "WITH RECURSIVE " + endless(small) + " ";
  }
}

std::string statementOf(const Shape& shape, bool small) {
  if (shape.family == "many rows") {
    // Sorts, groups, distinct rows and windows over many small rows, the rows of a sort kept by
    // SQLite's sorter, a distinct row in a temporary index; the loop ends by itself, in a time that
    // may end before the bound or after it.
    const char* const queries[] = {"SELECT max(k) FROM (SELECT x * 7919 % {n} AS k FROM e ORDER BY k)",
                                   "SELECT count(*) FROM (SELECT x % ({n} / 3 + 1) AS k, count(*) FROM e GROUP BY k)",
                                   "SELECT count(*) FROM (SELECT DISTINCT x * 7919 % {n} FROM e)",
                                   ("SELECT max(r) FROM (SELECT row_number() OVER (ORDER BY x * 7919 % {n}) AS r "
                                    "FROM e)")};
    const std::string n = std::to_string(small ? 3 : shape.count);
    return "WITH RECURSIVE e(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM e WHERE x < " + n + ") " +
           replaced(queries[shape.kind % 4], "{n}", n);
  }
  std::string from;
  const std::string with = valuesAndLoop(shape.source, small, from);
  const int count = small ? std::min(shape.count, 4) : shape.count;
  std::vector<std::string> terms;
  for (int i = 0; i < count; ++i) terms.push_back(shape.ops[static_cast<std::size_t>(i) % shape.ops.size()]);
  std::string body;
  if (shape.family == "straight line") {
    body = balanced(terms);
  } else if (shape.family == "CASE chain") {
    body = "CASE a COLLATE " + std::string(collations[shape.kind % 3]);
    for (int i = 0; i < count; ++i) body += " WHEN b THEN " + std::to_string(i);
    body += " ELSE 0 END";
  } else if (shape.family == "IN list") {
    body = "a COLLATE " + std::string(collations[shape.kind % 3]) + " IN (b";
    for (int i = 1; i < count; ++i) body += ", b";
    body += ")";
  } else if (shape.family == "checked calls") {
    for (int i = 0; i < count; ++i) {
      terms[static_cast<std::size_t>(i)] =
          "length(upper(hex(zeroblob(" + std::to_string(small ? 4 : halfValue / 2) + " + 0 * x))))";
    }
    body = balanced(terms);
  } else if (shape.family == "sorting") {
    const std::string c = collations[shape.kind % 3];
    const char* const grouped[] = {"SELECT count(*) FROM (SELECT DISTINCT a || x COLLATE {c} FROM {from})",
                                   "SELECT count(*) FROM (SELECT b || x COLLATE {c} AS k, count(*) FROM {from} "
                                   "GROUP BY k)",
                                   "SELECT max(k) FROM (SELECT a || x COLLATE {c} AS k FROM {from} ORDER BY k DESC)",
                                   "SELECT max(n) FROM (SELECT count(*) OVER (ORDER BY b || x COLLATE {c}) AS n "
                                   "FROM {from})"};
    return with + replaced(replaced(grouped[shape.kind % 4], "{c}", c), "{from}", from);
  } else if (shape.family == "nested") {
    // Levels that each read the one below twice: a join, two subqueries, or a union.
    const int levels = small ? std::min(shape.count, 3) : shape.count;
    std::string sql = with + ", c0(y) AS (SELECT " + balanced(terms) + " FROM " + from + ")";
    for (int i = 1; i <= levels; ++i) {
      const std::string below = "c" + std::to_string(i - 1);
      const std::string level = "c" + std::to_string(i);
      switch (shape.kind % 3) {
        case 0: sql += ", " + level + "(y) AS (SELECT p.y + q.y FROM " + below + " p, " + below + " q)"; break;
        case 1:
          sql += ", " + level + "(y) AS (SELECT (SELECT max(y) FROM " + below + ") + (SELECT min(y) FROM " + below +
                 "))";
          break;
        default: sql += ", " + level + "(y) AS (SELECT y FROM " + below + " UNION ALL SELECT y FROM " + below + ")";
      }
    }
    return sql + " SELECT max(y) FROM c" + std::to_string(levels);
  }
  return with + "SELECT max(" + body + ") FROM " + from;
}

// The SQL a shape sends: a query, an UPDATE, or a script of statements of a finite loop each.
std::string sqlOf(const Shape& shape, bool small) {
  if (shape.target == Target::select) return statementOf(shape, small);
  if (shape.target == Target::update) return "UPDATE Projects SET Name = (" + statementOf(shape, small) + ")";
  // A script: statements that each end by themselves, in a time well within the bound (fifty terms
  // in each of a few dozen rows, some 0.05 to 0.5 s), and together take many times the bound.
  Shape finite = shape;
  finite.family = "straight line";
  finite.count = 50;
  std::string script;
  const int statements = small ? 3 : shape.count;
  for (int s = 0; s < statements; ++s) {
    std::string sql = statementOf(finite, small);
    const std::string loop = endless(small);
    sql = replaced(sql, loop, "e(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM e WHERE x < " +
                                  std::to_string(small ? 3 : shape.rows) + ")");
    sql = replaced(sql, "SELECT max(", "SELECT " + std::to_string(100 + s) + ", 'n', max(");
    script += "INSERT INTO Areas (AreaId, Number, Name) " + sql + ";\n";
  }
  return script;
}

const char* const families[] = {"straight line", "CASE chain", "IN list",   "checked calls", "sorting",
                                "nested",        "script",     "straight line", "many rows", "many rows",
                                "many rows",     "many rows"};

Shape generate(Random& random, const char* family) {
  Shape shape;
  shape.family = family;
  shape.kind = random.between(0, 11);
  shape.source = random.between(0, 3);
  shape.target = random.between(0, 2) == 0 ? Target::update : Target::select;
  const int operationCount = random.between(1, 3);
  for (int i = 0; i < operationCount; ++i) {
    shape.ops.push_back(replaced(random.pick(operations), "{c}", random.pick(collations)));
  }
  // The terms of straight lines, CASE chains, IN lists and checked calls are counted at the bounds
  // (atTheBound below); nested levels run from a few to far more than the bound of a prepare's
  // memory lets through.
  if (shape.family == "nested") shape.count = random.between(4, 40);
  if (shape.family == "many rows") {
    // In a write, each of the four queries once, over thirty to a hundred million rows.
    static int variant = 0;
    shape.kind = variant++;
    shape.target = Target::update;
    shape.count = random.between(30, 100) * 1000000;
  }
  if (shape.family == "script") {
    shape.target = Target::script;
    shape.count = random.between(300, 600);  // statements
    shape.rows = random.between(30, 40);     // rows of each
    if (shape.source == 3) shape.source = 0;  // a new file has no table Texts
  }
  return shape;
}

// SQLite itself, with the library's bounds of a value, of a statement's text and of its program,
// on the project file: whether it compiles a statement (nothing runs).
class Compiler {
public:
  explicit Compiler(const std::string& file) {
    sqlite3_open_v2(file.c_str(), &database_, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_limit(database_, SQLITE_LIMIT_LENGTH, NATIVEIO_MAX_VALUE_BYTES);
    sqlite3_limit(database_, SQLITE_LIMIT_SQL_LENGTH, NATIVEIO_MAX_SQL_BYTES);
    sqlite3_limit(database_, SQLITE_LIMIT_VDBE_OP, NATIVEIO_MAX_PROGRAM_LENGTH);
  }
  ~Compiler() { sqlite3_close_v2(database_); }
  Compiler(const Compiler&) = delete;
  Compiler& operator=(const Compiler&) = delete;

  bool compiles(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v2(database_, sql.c_str(), -1, &statement, nullptr);
    sqlite3_finalize(statement);
    return code == SQLITE_OK;
  }

private:
  sqlite3* database_ = nullptr;
};

// The number of terms of a shape at the bounds: the most that SQLite compiles under the library's
// bounds (found by halving), less up to a tenth, so that a pass without a loop is as long as the
// bounds allow; or, one time in four, a few more than that, which the library must refuse.
void atTheBound(Shape& shape, Random& random, Compiler& compiler) {
  if (shape.family != "straight line" && shape.family != "checked calls" && shape.family != "CASE chain" &&
      shape.family != "IN list") {
    return;
  }
  int fits = 1, fails = NATIVEIO_MAX_SQL_BYTES;  // a term takes a byte at least
  while (fails - fits > 1) {
    shape.count = fits + (fails - fits) / 2;
    (compiler.compiles(sqlOf(shape, false)) ? fits : fails) = shape.count;
  }
  shape.count = random.between(0, 3) == 0 ? fits + random.between(1, std::max(1, fits / 4))
                                          : fits - random.between(0, fits / 10);
}

// A call: its status, its last-error text, and its times.
struct Ended {
  int status = -99;
  std::string text;
  double cpu = 0.0, wall = 0.0;
};

class AdversarialStatements : public ::testing::Test {
protected:
  void SetUp() override {
    files_ = nativeIoTests::buildReadingFixture(folder_.path());
    const std::string n = std::to_string(halfValue / 2);
    ASSERT_EQ(nativeIoTests::rawExecute(files_.project,
                                        "CREATE TABLE Texts (a TEXT, b TEXT); INSERT INTO Texts WITH RECURSIVE r(x) AS "
                                        "(SELECT 1 UNION ALL SELECT x + 1 FROM r WHERE x < 3) SELECT hex(zeroblob(" +
                                            n + ")), hex(zeroblob(" + n + ")) || '1' FROM r;"),
              "");
  }

  Ended run(const Shape& shape, const std::string& sql) {
    Ended ended;
    // A script is written to its file first: only the call is measured.
    const std::string script = (folder_ / "script.sql").string();
    if (shape.target == Target::script) std::ofstream(script, std::ios::binary) << sql;
    const double cpu = threadCpuSeconds(), wall = wallSeconds();
    if (shape.target == Target::select) {
      ended.status = nativeIoTests::selectData(files_.project, sql).status;
    } else if (shape.target == Target::update) {
      ended.status = nativeIoTests::updateData(files_.project, sql);
    } else {
      const std::string database = padded((folder_ / "built.sqlite").string()), name = padded(script);
      exports().createProjectDatabaseFromSql(database.data(), name.data(), &ended.status, 255, 255);
    }
    ended.cpu = threadCpuSeconds() - cpu;
    ended.wall = wallSeconds() - wall;
    ended.text = lastError();
    return ended;
  }

  unitTesting::TestFolder folder_{"nativeio-adversarial"};
  nativeIoTests::FixtureFiles files_;
};

// The texts of the library's bounds: a statement may end with one of them and nothing else.
bool aBoundsText(const std::string& text) {
  for (const char* bound : {"statement stopped after " /* time */, "string or blob too big" /* a value */,
                            "statement too long" /* its text */, "instructions and take at most" /* program, prepare */,
                            "LIKE over a text of"}) {
    if (text.find(bound) != std::string::npos) return true;
  }
  return false;
}

const char* targetName(Target target) {
  return target == Target::select ? "_SelectData" : target == Target::update ? "_UpdateData" : "script";
}

TEST_F(AdversarialStatements, EndWithinSecondsOfTheBoundOfACall) {
  const char* bound = std::getenv("QUELLMARK_IO_MAX_SECONDS");
  if (bound == nullptr || std::string(bound) != lowered) {
    GTEST_SKIP() << "runs only with the time bound lowered to " << lowered << " s (unit.nativeIo.adversarial)";
  }
  Random random(seed);
  struct Row {
    std::string what;
    Ended ended;
  };
  std::vector<Row> rows;
  Compiler compiler(files_.project);
  for (const char* family : families) {
    Shape shape = generate(random, family);
    atTheBound(shape, random, compiler);
    std::string ops;
    for (const std::string& op : shape.ops) ops += (ops.empty() ? "" : ", ") + op;
    const bool withOps = shape.family == "straight line" || shape.family == "nested" || shape.family == "script";
    const std::string what = std::string(targetName(shape.target)) + ": " + shape.family + " of " +
                             std::to_string(shape.count) + " (values " + std::to_string(shape.source) + ", variant " +
                             std::to_string(shape.kind) + (withOps ? ": " + ops : "") + ")";
    SCOPED_TRACE(what);
    // Small and finite: the statement is one that works.
    const Ended small = run(shape, sqlOf(shape, true));
    ASSERT_EQ(small.status, 0) << small.text << "\n" << sqlOf(shape, true).substr(0, 2000);
    const std::string before = unitTesting::readFile(files_.project);
    // At the bounds.
    const std::string sql = sqlOf(shape, false);
    const Ended full = run(shape, sql);
    rows.push_back({what + ", " + std::to_string(sql.size()) + " bytes", full});
    std::printf("%6.3f s %6.3f s %3d  %s\n", full.cpu, full.wall, full.status, rows.back().what.c_str());
    std::fflush(stdout);
    EXPECT_NE(full.status, 0) << sql.substr(0, 300);
    EXPECT_TRUE(aBoundsText(full.text)) << full.text;
    EXPECT_LT(full.cpu, boundSeconds + lateCpuSeconds) << full.text;
    EXPECT_TRUE(unitTesting::readFile(files_.project) == before) << "the file changed";
  }

  // A second thread calls the library while a call that runs to the bound holds it: it waits for
  // that call at most, and each thread reads its own outcome.
  Shape held;
  held.family = "straight line";
  held.count = 400;
  held.ops = {"(a = b COLLATE NOCASE)", "(nullif(a COLLATE RTRIM, b) IS NULL)"};
  std::atomic<bool> done{false};
  Ended first;
  std::thread holder([&] {
    first = run(held, sqlOf(held, false));
    done = true;
  });
  double longestWait = 0.0;
  int calls = 0;
  while (!done) {
    const double started = wallSeconds();
    EXPECT_EQ(nativeIoTests::selected(files_.project, "SELECT count(*) FROM Areas"), "1");
    longestWait = std::max(longestWait, wallSeconds() - started);
    ++calls;
  }
  holder.join();
  rows.push_back({"_SelectData held by a second thread's calls", first});
  EXPECT_NE(first.status, 0);
  EXPECT_EQ(first.text, nativeIoTests::asReported("_SelectData: " + files_.project + ": statement stopped after " +
                                                  std::string(lowered) + " s"));
  EXPECT_EQ(lastError(), "No errors");
  EXPECT_LT(longestWait, longestWaitSeconds);

  std::printf("%-6s %-6s %-7s  %s\n", "cpu s", "wall s", "status", "statement, and how it ended");
  const Row* slowest = &rows.front();
  for (const Row& row : rows) {
    std::printf("%6.3f %6.3f %7d  %s\n        %s\n", row.ended.cpu, row.ended.wall, row.ended.status, row.what.c_str(),
                row.ended.text.substr(0, 200).c_str());
    if (row.ended.cpu > slowest->ended.cpu) slowest = &row;
  }
  std::printf("slowest: %.3f s of CPU (%.3f s wall) for %s; a second thread waited %.3f s at most over %d calls\n",
              slowest->ended.cpu, slowest->ended.wall, slowest->what.c_str(), longestWait, calls);
}

} // namespace

namespace {

// CPU seconds of the calling thread for a query on the file through SQLite directly, with its
// temporary data in memory (so its sorts run as one piece, as nothing bounds them here).
double rawSortSeconds(const std::string& path, const std::string& sql) {
  sqlite3* database = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(database, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr), SQLITE_OK);
  const double started = threadCpuSeconds();
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  const double spent = threadCpuSeconds() - started;
  sqlite3_free(error);
  sqlite3_close_v2(database);
  return spent;
}

// A write whose rows are already in the file, so that the call under the bound spends its time
// in the sort itself (SQLite's sorter, for a GROUP BY and for the ORDER BY of a window), not in
// making rows. The rows are as many as SQLite needs, on this machine, for the read and the sort
// alone (in memory, as one piece, unbounded) to take three and a half times the bound: where a
// sort runs inside one instruction of SQLite's program, the call ends seconds past its bound; it
// must end within half a second of it, on the calling thread's CPU.
TEST_F(AdversarialStatements, AWritesSortOverStoredRowsEndsSoonAfterTheBound) {
  const char* bound = std::getenv("QUELLMARK_IO_MAX_SECONDS");
  if (bound == nullptr || std::string(bound) != lowered) {
    GTEST_SKIP() << "runs only with the time bound lowered to " << lowered << " s (unit.nativeIo.adversarial)";
  }
  const char* const queries[] = {"SELECT count(*) FROM (SELECT k, count(*) FROM Many GROUP BY k)",
                                 "SELECT max(r) FROM (SELECT row_number() OVER (ORDER BY k) AS r FROM Many)"};
  const auto addRows = [&](long long rows) {
    ASSERT_EQ(nativeIoTests::rawExecute(files_.project,
                                        "INSERT INTO Many WITH RECURSIVE e(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                                        "FROM e WHERE x < " +
                                            std::to_string(rows) + ") SELECT random() FROM e;"),
              "");
  };
  constexpr long long firstRows = 1000000;
  constexpr long long mostRows = 20000000;
  ASSERT_EQ(nativeIoTests::rawExecute(files_.project, "CREATE TABLE Many (k INTEGER);"), "");
  addRows(firstRows);
  double slowest = 0.0;
  for (const char* query : queries) slowest = std::max(slowest, rawSortSeconds(files_.project, query));
  ASSERT_GT(slowest, 0.0);
  // A sort takes more than linear time: scaled linearly, the rows are enough.
  const long long rows = std::min(
      mostRows, static_cast<long long>(static_cast<double>(firstRows) * 3.5 * boundSeconds / slowest) + 1);
  if (rows > firstRows) addRows(rows - firstRows);
  for (const char* query : queries) {
    SCOPED_TRACE(query);
    Shape update;
    update.target = Target::update;
    // The library's first write of the file in this process may change its header; the stopped
    // write must change nothing.
    ASSERT_EQ(run(update, "UPDATE Projects SET Name = Name").status, 0);
    const std::string before = unitTesting::readFile(files_.project);
    const Ended ended = run(update, "UPDATE Projects SET Name = (" + std::string(query) + ")");
    std::printf("%lld rows (%.3f s of CPU for the slower sort of %lld, unbounded): %.3f s of CPU (%.3f s wall) in "
                "the call: %s\n",
                rows, slowest, firstRows, ended.cpu, ended.wall, ended.text.c_str());
    std::fflush(stdout);
    EXPECT_LT(ended.cpu, boundSeconds + 0.5) << ended.text;
    // Stopped at the bound as a rule; a machine whose temporary files sort much faster than its
    // memory may finish the sort within the bound, which keeps the promise as well.
    if (ended.status != 0) {
      EXPECT_TRUE(aBoundsText(ended.text)) << ended.text;
      EXPECT_TRUE(unitTesting::readFile(files_.project) == before) << "the file changed";
    } else {
      EXPECT_EQ(ended.text, "No errors");
    }
  }
}

} // namespace
