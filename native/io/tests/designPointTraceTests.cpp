// The trace of the logging exports. The trace is switched on by the environment when the library
// loads, so this suite runs in a ctest entry of its own that names the trace file
// (unit.nativeIo.trace), and skips in every other run.

#include "native/io/tests/nativeIoTestAccess.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using nativeIoTests::exports;

// An unset variable and an empty one both give null, so a test needs a single check before it
// skips.
const char* traceFile() {
  const char* name = std::getenv("QUELLMARK_IO_TRACE");
  return name != nullptr && *name != '\0' ? name : nullptr;
}

// Splits at runs of white space, so no field is ever empty and doubled blanks go unnoticed.
std::vector<std::string> fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> result;
  for (std::string field; in >> field;) result.push_back(field);
  return result;
}

TEST(DesignPointTrace, EightThreadsWriteWholeLines) {
  if (traceFile() == nullptr) GTEST_SKIP() << "runs only with QUELLMARK_IO_TRACE set (unit.nativeIo.trace)";
  // Lines left by an earlier run or by the other test would upset the counts below.
  std::filesystem::remove(traceFile());
  ASSERT_NE(exports().logZEvaluation, nullptr);

  constexpr int threads = 8;
  constexpr int callsPerThread = 400;
  constexpr int variables = 24;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // `t` is captured by value, because the loop goes on changing it while the thread runs.
    workers.emplace_back([t] {
      // Quarters are exact in binary, so the values read back can be compared with ==.
      std::vector<double> x(variables, t + 0.25);
      const int submechanism = 100 + t;
      const int n = variables;
      const double z = -t, level = 1.5, height = 2.5, period = 3.5, angle = 4.5, load = 5.5, factor = 0.75;
      for (int call = 0; call < callsPerThread; ++call) {
        exports().logZEvaluation(&submechanism, &z, x.data(), &level, &height, &period, &angle, &load, &factor, &n);
      }
    });
  }
  // The file is read only after every writer has finished.
  for (std::thread& worker : workers) worker.join();

  std::vector<int> linesPerThread(threads, 0);
  std::istringstream trace(unitTesting::readFile(traceFile()));
  int lines = 0;
  for (std::string line; std::getline(trace, line); ++lines) {
    const std::vector<std::string> f = fields(line);
    // The name, the submechanism, z, six more numbers and the count make 10 fields, then come the
    // 24 variables: 34 in all. Two lines run into each other would give another number.
    ASSERT_EQ(f.size(), 10u + variables) << line;
    ASSERT_EQ(f[0], "LogZEvaluation");
    // The submechanism tells which thread wrote the line: 103 gives thread 3. The range is
    // asserted because `t` indexes linesPerThread below.
    const int t = std::stoi(f[1]) - 100;
    ASSERT_TRUE(t >= 0 && t < threads) << line;
    EXPECT_EQ(std::stod(f[2]), -t);
    EXPECT_EQ(f[3] + " " + f[8], "1.5 0.75");
    EXPECT_EQ(f[9], std::to_string(variables));
    for (int i = 0; i < variables; ++i) ASSERT_EQ(std::stod(f[10 + i]), t + 0.25) << line;
    ++linesPerThread[t];
  }
  EXPECT_EQ(lines, threads * callsPerThread);
  // The total of 3200 would still hold if one thread lost a line and another wrote one twice.
  for (int t = 0; t < threads; ++t) EXPECT_EQ(linesPerThread[t], callsPerThread) << "thread " << t;
}

TEST(DesignPointTrace, DesignPointsAndValuesGetALineEach) {
  if (traceFile() == nullptr) GTEST_SKIP() << "runs only with QUELLMARK_IO_TRACE set (unit.nativeIo.trace)";
  std::filesystem::remove(traceFile());
  const int calculation = 7, stage = 2, submechanism = 101, windDirection = 3, closing = 1, n = 2;
  // 0.6, -0.8 and 1/3 have no exact binary form, so their text shows whether all 17 significant
  // digits are written; 3.25 and 12.5 stay short.
  const double beta = 3.25, alphas[] = {0.6, -0.8}, xValues[] = {1.0 / 3.0, 12.5};
  exports().logDesignPoint(&calculation, &stage, &submechanism, &windDirection, &closing, &beta, alphas,
                           xValues, &n);
  const int id = 26;
  const double value = 4.125;
  exports().logValue(&id, &value);
  EXPECT_EQ(unitTesting::readFile(traceFile()),
            "LogDesignPoint 7 2 101 3 1 3.25 2 0.59999999999999998 -0.80000000000000004 "
            "0.33333333333333331 12.5\n"
            "LogValue 26 4.125\n");
}

} // namespace
