// The design-point tables of the computation log: the block of a mechanism stage and of a
// submechanism (lines left out for zeros, the warnings, active and used registry entries, names
// cut to 40), the design point handed to the native library, the progress report, vectors that
// are too short, and tables written from several threads at once.
#include "reports/computationLog.h"

#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "reports/tests/reportTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace reports {
namespace {

using namespace reports::testing;

// Every block opens with this rule of 85 signs, so the tests also use it to find where a block
// starts.
const std::string separator(85, '=');
// Fifty characters long, so a cut to 40 is visible: the table shows "A name that is longer than
// forty charact".
const std::string longName = "A name that is longer than forty characters in all";
// "Variable" ends in column 40, the width names are cut to; Alpha ends in column 55 and Duration
// in column 69. The X title that follows adds 14 more and ends in column 83.
const std::string header = std::string(32, ' ') + "Variable          Alpha      Duration";
const std::string headerWithX = header + "             X";

// Entries 1 and 3 registered for the mechanism, entry 2 afterwards for the submechanism, whose use
// starts afresh: all three are active, only entry 2 is used.
void registerVariables() {
  clearOutputVariableNames();
  setOutputVariableName("Water level", 1);
  setOutputVariableName(longName, 3);
  // Must stand between the registrations: it clears the use of entries 1 and 3 but leaves them
  // active, so that entry 2, registered next, is the only used one.
  clearOutputVariableUse();
  setOutputVariableName("Wave height", 2);
}

// Position i holds the value of entry i + 1 in all three vectors. Entry 2, the only used one, has
// alpha 0, which shows that a row with a zero alpha is still printed.
const std::vector<double> alphas{0.6, 0.0, -0.8};
// The last duration needs a three-digit exponent, which the table prints without the letter E, as
// 1.00000-150.
const std::vector<double> durations{12.0, 3.0, 1.0e-150};
const std::vector<double> xValues{1.5, 2.5, -3.5};

// The rows of a mechanism stage's table: every active entry with its alpha and duration, the long
// name cut to 40.
std::string stageRows() {
  // Rows follow the entry numbers 1, 2, 3 and not the order of registration, which was 1, 3, 2.
  return labelledLine("Water level", "    0.600000   1.20000E+01") + "\n" +
         labelledLine("Wave height", "    0.000000   3.00000E+00") + "\n" +
         labelledLine(longName.substr(0, 40), "   -0.800000   1.00000-150") + "\n";
}

// The lines the native library traced since the last call.
std::vector<std::string> tracedLines() {
  const std::string file = LibrariesEnvironment::nativeIoTraceFile;
  std::istringstream in(unitTesting::readFile(file));
  // Removing the file makes each call return only what was traced since the previous one. The call
  // does not throw when there is no such file.
  std::filesystem::remove(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(DesignPointTable, MechanismStage) {
  registerVariables();
  // The result is dropped on purpose: it discards lines traced by earlier tests, which would
  // otherwise upset the count of one line per table below.
  tracedLines();
  struct Case {
    const char* what;
    // Held as a function so that the table is written later, inside loggedBy, and not while the
    // list of cases is built.
    std::function<void()> write;
    std::string expected;
  };
  const std::string rows = stageRows();
  // The arguments 1 and 2 after the status appear in no line of the table. Then come period, wind
  // direction, closing situation and beta; the optional last argument is the governing wind
  // direction. A zero drops the line of the first three, but a governing direction loses its line
  // only when it is not passed. Beta is printed even when zero, with Pf 0.5.
  const std::vector<Case> cases{
      {"every line",
       [] { writeDesignPoint("Final result for calculation period", 1, 2, 3, 4, 5, 0.0, alphas, durations, 6); },
       separator + "\n" + labelledLine("Status", "Final result for calculation period") + "\n" +
           labelledLine("Period number", "           3") + "\n" + labelledLine("Wind direction", "           4") +
           "\n" + labelledLine("Governing wind direction", "           6") + "\n" +
           labelledLine("Closing situation", "           5") + "\n" + labelledLine("Beta", "    0.000000") + "\n" +
           labelledLine("Pf", " 5.00000E-01") + "\n" + header + "\n" + rows},
      {"zeros left out, a governing wind direction of 0 kept",
       [] { writeDesignPoint("Combined over wind directions   ", 1, 2, 0, 0, 0, 0.0, alphas, durations, 0); },
       separator + "\n" + labelledLine("Status", "Combined over wind directions") + "\n" +
           labelledLine("Governing wind direction", "           0") + "\n" + labelledLine("Beta", "    0.000000") +
           "\n" + labelledLine("Pf", " 5.00000E-01") + "\n" + header + "\n" + rows},
      {"no governing wind direction", [] { writeDesignPoint("s", 1, 2, 0, 7, 0, 4.25, alphas, durations); },
       separator + "\n" + labelledLine("Status", "s") + "\n" + labelledLine("Wind direction", "           7") + "\n" +
           labelledLine("Beta", "    4.250000") + "\n" + labelledLine("Pf", platform::formatES(probabilistic::QFromBeta(4.25), 12, 5)) + "\n" + header + "\n" +
           rows},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loggedBy(c.write), c.expected) << c.what;
    EXPECT_EQ(tracedLines().size(), 1u) << c.what;
  }
}

TEST(DesignPointTable, Submechanism) {
  registerVariables();
  struct Case {
    const char* what;
    // Only the value 1 gives the convergence warning; 0 and 2 both pass without one.
    int formConvergence;
    bool samplingConverged;
    std::string warnings;
  };
  const Case cases[] = {
      {"converged", 0, true, ""},
      {"FORM flag 2 is no warning", 2, true, ""},
      {"FORM did not converge", 1, true, "WARNING: NO CONVERGENCE FOR THIS SUBMECHANISM\n"},
      {"both", 1, false,
       "WARNING: NO CONVERGENCE FOR THIS SUBMECHANISM\n"
       "WARNING: CONVERGENCE CRITERIUM NOT REACHED FOR THIS SUBMECHANISM\n"},
  };
  for (const Case& c : cases) {
    // The status text has trailing blanks here, which the expected line no longer shows.
    const std::string text = loggedBy([&] {
      writeSubmechanismDesignPoint("Overflow  ", 1, 7, 101, 3, 2, 0.0, alphas, xValues, durations, c.formConvergence,
                                   c.samplingConverged);
    });
    // Warnings stand between the rule and the submechanism's name. Only the used entry 2 gets a
    // row, and its values come from position 2 of each vector: alpha 0, duration 3, X 2.5. Taking
    // the first position instead would give 0.6, 12 and 1.5.
    EXPECT_EQ(text, separator + "\n" + c.warnings + labelledLine("Submechanism", "Overflow") + "\n" +
                        labelledLine("Wind direction", "           3") + "\n" +
                        labelledLine("Closing situation", "           2") + "\n" +
                        labelledLine("Beta", "    0.000000") + "\n" + labelledLine("Pf", " 5.00000E-01") + "\n" +
                        headerWithX + "\n" +
                        labelledLine("Wave height", "    0.000000   3.00000E+00   2.50000E+00") + "\n")
        << c.what;
  }
}

TEST(DesignPointTable, DesignPointHandedToTheNativeLibrary) {
  registerVariables();
  tracedLines();
  // The log text itself is ignored here; only the lines traced during these two calls are
  // compared.
  loggedBy([] {
    writeDesignPoint("stage", 5, 6, 0, 2, 1, 0.5, alphas, durations);
    writeSubmechanismDesignPoint("sub", 1, 7, 101, 3, 0, -1.0, alphas, xValues, durations, 0, true);
  });
  // After the beta come the number of values, the alphas and the x-values; durations are not
  // passed. A stage has no x-values, so three zeros take their place. The submechanism hands over
  // all three active entries, although its table prints only the used one. Numbers carry 17
  // significant digits, hence 0.59999999999999998 for 0.6.
  const std::vector<std::string> expected{
      "LogDesignPoint 5 6 0 2 1 0.5 3 0.59999999999999998 0 -0.80000000000000004 0 0 0",
      "LogDesignPoint 1 7 101 3 0 -1 3 0.59999999999999998 0 -0.80000000000000004 1.5 2.5 -3.5"};
  EXPECT_EQ(tracedLines(), expected);
}

TEST(DesignPointTable, InactiveLogOnlyReportsProgress) {
  registerVariables();
  tracedLines();
  setOutputFileName("inactive.log");
  setOutputFileActive(false);
  feedback::feedbackInitialise(feedback::outputLogFile, "progress.log", feedback::verboseDetailed);
  writeDesignPoint("stage", 1, 2, 0, 0, 0, 1.0, alphas, durations);
  writeSubmechanismDesignPoint("sub", 1, 7, 101, 0, 0, 2.0, alphas, xValues, durations, 1, false);
  // The progress file is closed before it is read back below.
  feedback::feedbackClose();
  EXPECT_FALSE(std::filesystem::exists("inactive.log"));
  // With the log inactive the native library is not called either, so nothing is traced.
  EXPECT_TRUE(tracedLines().empty());
  // The alphas of the active entries, in both reports.
  const std::string progress = unitTesting::readFile("progress.log");
  std::filesystem::remove("progress.log");
  EXPECT_NE(progress.find("Beta = {0} with alpha values  1.00000000000000 0.600000000000000 0.00000000000000 "
                          "-0.800000000000000\n"),
            std::string::npos)
      << progress;
  EXPECT_NE(progress.find("Beta =  2.00000000000000 0.600000000000000 0.00000000000000 -0.800000000000000\n"), std::string::npos)
      << progress;
}

TEST(DesignPointTable, NoActiveEntryGivesTheHeaderAlone) {
  clearOutputVariableNames();
  // Empty vectors are accepted here because no entry is active: the number of values needed
  // follows from the registered entries.
  const std::string text = loggedBy([] { writeDesignPoint("stage", 1, 2, 0, 0, 0, 0.0, {}, {}); });
  EXPECT_TRUE(text.ends_with("\n" + header + "\n")) << text;
}

TEST(DesignPointTable, TooFewValuesAreRejected) {
  registerVariables();
  tracedLines();
  // Two values are one short, since the highest active entry is 3.
  const std::vector<double> two{0.6, 0.8};
  struct Case {
    const char* what;
    std::function<void()> write;
    std::string message;
  };
  const std::vector<Case> cases{
      {"alphas", [&] { writeDesignPoint("stage", 1, 2, 0, 0, 0, 0.0, two, durations); }, "stage"},
      {"durations", [&] { writeDesignPoint("stage", 1, 2, 0, 0, 0, 0.0, alphas, two); }, "stage"},
      {"x-values of the used entries",
       [&] { writeSubmechanismDesignPoint("sub", 1, 7, 101, 0, 0, 0.0, alphas, {}, durations, 0, true); }, "sub"},
      {"alphas shorter than the x-values",
       [&] {
         // Four x-values are more than enough, so the error must come from the alphas: a long
         // x-value list does not make up for them.
         writeSubmechanismDesignPoint("sub", 1, 7, 101, 0, 0, 0.0, two, std::vector<double>(4, 1.0), durations, 0,
                                      true);
       },
       "sub"},
  };
  for (const Case& c : cases) {
    FatalOutcome outcome;
    // The fatal error is caught inside loggedBy, so the log text can still be examined afterwards.
    const std::string text = loggedBy([&] { outcome = expectingFatalError(c.write); });
    EXPECT_EQ(outcome.message, "Fatal error: Too few values in the design point: " + c.message) << c.what;
    // An empty log shows that the lengths are checked before the first line is written, so no half
    // block is left behind.
    EXPECT_EQ(text, "") << c.what;
  }
  EXPECT_TRUE(tracedLines().empty());
}

// Design points written from several threads at once: every block stays whole, with its lines in
// order, and every block is there.
TEST(DesignPointTable, WrittenFromSeveralThreadsAtOnce) {
  registerVariables();
  tracedLines();
  constexpr int threads = 8;
  constexpr int pointsPerThread = 40;
  // Builds the block one call should give. The wind direction is thread + 1 because a zero would
  // drop its line, and thread 0 would then have a different layout.
  const auto block = [](int thread, int point) {
    const std::string status = "thread " + std::to_string(thread) + " point " + std::to_string(point);
    return separator + "\n" + labelledLine("Status", status) + "\n" +
           labelledLine("Wind direction", platform::formatI(thread + 1, 12)) + "\n" +
           labelledLine("Beta", "    0.000000") + "\n" + labelledLine("Pf", " 5.00000E-01") + "\n" + header + "\n" +
           stageRows();
  };
  const std::string text = loggedBy([&] {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      // The thread number is captured by value, since the loop changes t while the worker is
      // already running.
      workers.emplace_back([t] {
        for (int p = 0; p < pointsPerThread; ++p) {
          writeDesignPoint("thread " + std::to_string(t) + " point " + std::to_string(p), 1, 2, 0, t + 1, 0, 0.0,
                           alphas, durations);
        }
      });
    }
    // Joining inside the logged function ensures that every block is written before the text is
    // collected. Destroying a thread that was not joined would also end the program.
    for (std::thread& worker : workers) worker.join();
  });
  std::size_t expectedSize = 0;
  for (int t = 0; t < threads; ++t) {
    std::size_t from = 0;
    for (int p = 0; p < pointsPerThread; ++p) {
      // The status is followed by a line end, so the block of point 1 cannot match that of point
      // 10.
      const std::string expected = block(t, p);
      const std::size_t at = text.find(expected, from);
      ASSERT_NE(at, std::string::npos) << "thread " << t << " point " << p;
      EXPECT_TRUE(at == 0 || text[at - 1] == '\n');
      from = at + 1;  // the points of one thread follow each other
      expectedSize += expected.size();
    }
  }
  // All 320 blocks differ and each was found, so an equal total size leaves no room for stray text
  // or for a block written twice.
  EXPECT_EQ(text.size(), expectedSize) << "nothing but the blocks";
  EXPECT_EQ(tracedLines().size(), static_cast<std::size_t>(threads * pointsPerThread));
}

} // namespace
} // namespace reports
