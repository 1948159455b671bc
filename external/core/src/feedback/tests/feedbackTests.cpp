// Tests of the logging binding together with the logging library it loads (feedbackDLL.so):
// message texts and number forms, progress suppression, array reports, what follows warnings and
// errors, routine-stack and context faults, the fatal-error paths (returning, and stopping the
// process from one thread or several) and logging from many threads at once.
//
// Each test works in its own folder under the build tree, holding a copy of the library; the
// library is loaded once per process, so its state (stack, context, fatal-error flags) carries
// over between tests, and every test leaves the routine stack as it found it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "feedback/feedback.h"
#include "native/feedback/feedbackLibrary.h"

namespace fs = std::filesystem;
using namespace feedback;

namespace {

std::vector<std::string> readLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A fresh folder for one test, named after it (the same in a death test's child process).
fs::path testFolder(const std::string& name) {
  const fs::path folder = fs::path(TRIALDECK_BINARY_DIR) / "feedbackTests" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

std::string currentTestName() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "." + info->name();
}

// A test in its own working folder with the logging library at hand, the context store empty and
// the fatal-error state as at the start of a program that does not expect fatal errors.
class Logging : public testing::Test {
protected:
  void SetUp() override {
    folder_ = testFolder(currentTestName());
    fs::copy_file(FEEDBACK_LIBRARY, folder_ / "feedbackDLL.so");
    fs::current_path(folder_);
    feedbackDropContext();
    setFatalErrorAction(0);
    setFatalErrorExpected(false);
    resetFatalErrorOccured();
  }

  void TearDown() override { feedbackClose(); }

  // Starts a log in the test's folder; lines() then gives what was written since the last call.
  void startLog(int level, const std::string& name = "test.log") {
    log_ = folder_ / name;
    feedbackInitialise(outputLogFile, name, level);
    seen_ = 0;
  }

  std::vector<std::string> lines() {
    std::vector<std::string> all = readLines(log_);
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, all.size())), all.end());
    seen_ = all.size();
    return fresh;
  }

  fs::path folder_;
  fs::path log_;
  std::size_t seen_ = 0;
};

using Lines = std::vector<std::string>;

// ---- Message texts and number forms ---------------------------------------------------------------

TEST_F(Logging, MessagesCarryTheirPrefixAndTheirNumberForms) {
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"text trimmed, leading blanks kept", [] { warningMessageTxt("  Simple warning   "); },
       "Warning:   Simple warning"},
      {"integer after one blank", [] { warningMessageInt("Value of interest:", 42); },
       "Warning: Value of interest: 42"},
      {"negative integer", [] { errorMessageInt("Count   ", -7); }, "Error: Count -7"},
      {"4-byte real, G15.6", [] { warningMessageReal("Real", 1.0f); }, "Warning: Real     1.00000"},
      {"4-byte real below 0.1", [] { errorMessageReal("Small", 1.0e-3f); },
       "Error: Small    0.100000E-02"},
      {"8-byte real, G22.12", [] { errorMessageDouble("Double", 1.5); },
       "Error: Double      1.50000000000"},
      {"8-byte real of 10^12 or more", [] { warningMessageDouble("Large", 1.0e20); },
       "Warning: Large     0.100000000000E+21"},
      {"8-byte real below 0.1", [] { warningMessageDouble("Small", -0.05); },
       "Warning: Small    -0.500000000000E-01"},
      {"8-byte zero", [] { warningMessageDouble("Zero", 0.0); },
       "Warning: Zero      0.00000000000"},
      {"progress, integer", [] { progressReportInt(0, "Iterations:", 12); }, "Iterations: 12"},
      {"progress, 4-byte real", [] { progressReportReal(0, "Probability", 0.25f); },
       "Probability    0.250000"},
      {"progress, 8-byte real", [] { progressReportDouble(0, "Beta  ", 3.5); },
       "Beta      3.50000000000"},
      {"progress text untrimmed", [] { progressReportTxt(0, "  Starting  "); }, "  Starting"},
  };
  startLog(verboseBasic);
  for (const Case& c : cases) {
    c.call();
    const Lines written = lines();
    ASSERT_FALSE(written.empty()) << c.what;
    EXPECT_EQ(written.front(), c.expected) << c.what;
  }
}

TEST_F(Logging, ContextEntriesUseTheirOwnNumberForms) {
  startLog(verboseDetailed);
  feedbackContextTxt("Used in test   ");
  feedbackContextInt("Value of interest", 1);
  feedbackContextReal("Real value of interest", 1.0f);
  feedbackContextDouble("Double-precision real value of interest", 1.0);
  feedbackContextDouble("Large", -2.5e15);
  feedbackPrintContext();
  EXPECT_EQ(lines(), (Lines{"Context:",
                            "    Used in test",
                            "    Value of interest 1",
                            "    Real value of interest      1.0000",
                            "    Double-precision real value of interest     1.00000000000",
                            "    Large   -0.250000000000E+16"}));
  feedbackDropContext();
  feedbackPrintContext();
  EXPECT_EQ(lines(), (Lines{"Context: none"}));
}

// ---- Progress reports -------------------------------------------------------------------------

TEST_F(Logging, ProgressReportsPrintUpToTheLibraryLevel) {
  for (int libraryLevel = verboseBasic; libraryLevel <= verboseDebugging; ++libraryLevel) {
    startLog(libraryLevel, "level" + std::to_string(libraryLevel) + ".log");
    for (int level = verboseBasic; level <= verboseDebugging; ++level) {
      progressReportTxt(level, "Report at level " + std::to_string(level));
    }
    Lines expected;
    for (int level = verboseBasic; level <= libraryLevel; ++level) {
      expected.push_back("Report at level " + std::to_string(level));
    }
    EXPECT_EQ(lines(), expected) << "library level " << libraryLevel;
    feedbackClose();
  }
}

TEST_F(Logging, ProgressReportsArePassedAt255Characters) {
  startLog(verboseBasic);
  const std::string text(300, 'x');
  progressReportTxt(verboseBasic, text);
  EXPECT_EQ(lines(), Lines{text.substr(0, 255)});
}

TEST_F(Logging, ErrorStateSuppressesProgressReportsOnly) {
  testing::internal::CaptureStdout();
  feedbackInitialise(outputLogFile, "no/such/folder/test.log", verboseDebugging);
  const bool errorState = feedbackError();
  progressReportTxt(verboseBasic, "Progress that must not show");
  const double values[] = {1.0, 2.0};
  progressReportArray(verboseBasic, "Array that must not show", values, 2);
  warningMessageTxt("Warning that shows");
  errorMessageTxt("Error that shows");
  const std::string screen = testing::internal::GetCapturedStdout();

  EXPECT_TRUE(errorState);
  EXPECT_EQ(screen.find("must not show"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Warning: Warning that shows\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Error: Error that shows\n"), std::string::npos) << screen;

  // A successful start clears the error state; screen mode opens no file.
  testing::internal::CaptureStdout();
  feedbackInitialise(outputScreen, "feedbacktest.log", verboseBasic);
  progressReportTxt(verboseBasic, "On the screen");
  const std::string screenOnly = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(feedbackError());
  EXPECT_EQ(screenOnly, "On the screen\n");
  EXPECT_FALSE(fs::exists("feedbacktest.log"));
}

TEST_F(Logging, ScreenAndFileModeWritesBothAndEveryStartEmptiesTheLog) {
  std::ofstream("both.log") << "left over from an earlier run\n";
  testing::internal::CaptureStdout();
  feedbackInitialise(outputScreenAndLogFile, "both.log", verboseBasic);
  warningMessageTxt("Twice");
  const std::string screen = testing::internal::GetCapturedStdout();
  feedbackClose();
  EXPECT_EQ(screen, "Warning: Twice\n");
  EXPECT_EQ(readLines("both.log"), Lines{"Warning: Twice"});
  EXPECT_FALSE(feedbackError()) << "closing is no error";
}

TEST_F(Logging, ArrayReportsPrintFiveValuesPerLine) {
  const std::vector<double> values = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0};
  startLog(verboseDebugging);

  progressReportArray(verboseDebugging, "test msg", values, 0);
  EXPECT_TRUE(lines().empty()) << "n = 0 prints not even the text";

  progressReportArray(verboseDebugging, "test msg", values, 7);
  EXPECT_EQ(lines(), (Lines{"test msg 1.00000000000000 2.00000000000000 3.00000000000000 "
                            "4.00000000000000 5.00000000000000",
                            " 6.00000000000000 7.00000000000000"}));

  progressReportValueAndArray(verboseDebugging, "test msg", 4.123, values, 5);
  EXPECT_EQ(lines(), (Lines{"test msg 4.12300000000000 1.00000000000000 2.00000000000000 "
                            "3.00000000000000 4.00000000000000 5.00000000000000"}));

  progressReportArray(verboseDebugging, "short", std::span<const double>(values).first(2), 7);
  EXPECT_EQ(lines(), (Lines{"short 1.00000000000000 2.00000000000000"}))
      << "a count beyond the values given reads no further";

  feedbackClose();
  startLog(verboseDetailed, "detailed.log");
  progressReportArray(verboseDebugging, "too detailed", values, 7);
  EXPECT_TRUE(lines().empty());
}

// ---- Warnings, errors and the routine stack ---------------------------------------------------

TEST_F(Logging, WarningsAndErrorsAreFollowedByContextAndStackAsTheVerbositySays) {
  struct Case {
    int verbosity;
    bool isError;
    Lines expected;
  };
  const Lines contextAndStack = {"Context:", "    Used in test", "Routine stack (innermost first):",
                                 "    Routine 2", "    Routine 1"};
  auto with = [](Lines head, const Lines& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const std::vector<Case> cases = {
      {0, false, {"Warning: Simple warning"}},
      {1, false, with({"Warning: Simple warning"}, contextAndStack)},
      {2, false, with({"Warning: Simple warning"}, contextAndStack)},
      {0, true, {"Error: Simple error", "Context:", "    Used in test"}},
      {1, true, with({"Error: Simple error"}, contextAndStack)},
  };
  feedbackContextTxt("Used in test");
  feedbackEnter("Routine 1");
  feedbackEnter("Routine 2    ");
  for (const Case& c : cases) {
    startLog(c.verbosity);
    if (c.isError) {
      errorMessageTxt("Simple error");
    } else {
      warningMessageTxt("Simple warning");
    }
    EXPECT_EQ(lines(), c.expected) << "verbosity " << c.verbosity << (c.isError ? " error" : " warning");
  }
  feedbackLeave();
  feedbackLeave();
}

TEST_F(Logging, StackFaultsAreReportedAndChangeNothing) {
  startLog(verboseDetailed);
  feedbackLeave();
  EXPECT_EQ(lines(), (Lines{"Error: Traceback stack already empty - programming error", "Context: none",
                            "Routine stack: empty"}));

  for (int i = 1; i <= FEEDBACK_STACK_CAPACITY; ++i) feedbackEnter("Routine " + std::to_string(i));
  EXPECT_TRUE(lines().empty());
  feedbackEnter("One too many");
  const Lines full = lines();
  ASSERT_EQ(full.size(), 3u + FEEDBACK_STACK_CAPACITY);
  EXPECT_EQ(full[0], "Error: Limit to traceback stack reached - possible programming error");
  EXPECT_EQ(full[3], "    Routine " + std::to_string(FEEDBACK_STACK_CAPACITY)) << "the refused name is not kept";
  for (int i = 1; i <= FEEDBACK_STACK_CAPACITY; ++i) feedbackLeave();
  EXPECT_TRUE(lines().empty()) << "every name entered is left without fault";

  for (int i = 1; i <= FEEDBACK_CONTEXT_CAPACITY; ++i) feedbackContextInt("Entry", i);
  EXPECT_TRUE(lines().empty());
  feedbackContextTxt("One too many");
  const Lines context = lines();
  ASSERT_FALSE(context.empty());
  EXPECT_EQ(context[0], "Error: Too many text strings for context array - possible program error");
  EXPECT_EQ(context.size(), 3u + FEEDBACK_CONTEXT_CAPACITY);  // message, context block, empty stack
  EXPECT_EQ(context[1 + FEEDBACK_CONTEXT_CAPACITY], "    Entry " + std::to_string(FEEDBACK_CONTEXT_CAPACITY));
}

TEST_F(Logging, CloseReportsNamesLeftOnTheStackAndStillCloses) {
  startLog(verboseDetailed);
  feedbackEnter("Routine 1");
  feedbackClose();
  EXPECT_EQ(lines(), (Lines{"Error: Stack not empty - possible programming error", "Context: none",
                            "Routine stack (innermost first):", "    Routine 1"}));
  testing::internal::CaptureStdout();
  feedbackClose();  // no log file open: nothing at all
  feedbackLeave();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(lines().empty());
}

TEST_F(Logging, AllowLoggingSwitchIsKeptByTheLibrary) {
  EXPECT_TRUE(allow_log()) << "logging is allowed until switched off";
  setAllowLogging(false);
  EXPECT_FALSE(allow_log());
  setAllowLogging(true);
  EXPECT_TRUE(allow_log());
  int thread = -1;
  getThreadId(thread);
  EXPECT_EQ(thread, 0);
}

// ---- Fatal errors ---------------------------------------------------------------------------------

TEST_F(Logging, ExpectedFatalErrorsReturnAndLeaveTheirMessage) {
  startLog(verboseBasic);
  feedbackEnter("Routine 2");
  setFatalErrorAction(fatalErrorActionReturn);
  setFatalErrorExpected(true);
  EXPECT_TRUE(getFatalErrorExpected());
  EXPECT_FALSE(fatalErrorOccured());

  fatalErrorTxt("Simple error   ");
  EXPECT_TRUE(fatalErrorOccured());
  EXPECT_EQ(getFatalErrorMessage(), "Fatal error: Simple error");
  EXPECT_EQ(lines(), (Lines{"Fatal error: Simple error", "Context: none", "Routine stack (innermost first):",
                            "    Routine 2"}))
      << "context and stack follow a fatal error at any verbosity";

  struct Case {
    std::function<void()> call;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[] { fatalErrorInt("Unknown combination - code:", 7); }, "Fatal error: Unknown combination - code: 7"},
      {[] { fatalErrorReal("Simple error with real ", 1.0f); }, "Fatal error: Simple error with real     1.00000"},
      {[] { fatalErrorDouble("Simple error with double ", 1.0); },
       "Fatal error: Simple error with double      1.00000000000"},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(getFatalErrorMessage(), c.message) << "the stored message is that of the latest";
  }
  std::string cut;
  getFatalErrorMessage(cut, 20);
  EXPECT_EQ(cut, "Fatal error: Simple");  // as a 20-character buffer holds it, trailing blank gone
  EXPECT_TRUE(getFatalErrorExpected()) << "a fatal error never clears the expected flag";

  resetFatalErrorOccured();
  EXPECT_FALSE(fatalErrorOccured());
  setFatalErrorOccured(true);
  EXPECT_TRUE(fatalErrorOccured());
  EXPECT_FALSE(fs::exists("last_error.txt")) << "a fatal error that returns leaves no crash text";
  feedbackLeave();
}

TEST_F(Logging, UnexpectedFatalErrorStopsTheProgramWithItsMessageInTheCrashText) {
  struct Case {
    int action;
    bool expected;
  };
  for (const Case c : {Case{fatalErrorActionReturn, false}, Case{0, true}}) {
    fs::remove("last_error.txt");
    startLog(verboseBasic, "fatal" + std::to_string(c.action) + ".log");
    EXPECT_EXIT(
        {
          setFatalErrorAction(c.action);
          setFatalErrorExpected(c.expected);
          feedbackContextTxt("Used in test");
          feedbackEnter("Routine 2");
          fatalErrorInt("Unknown method:   ", 5);
        },
        testing::ExitedWithCode(255), "")
        << "action " << c.action << ", expected " << c.expected;
    EXPECT_EQ(readLines("last_error.txt"), Lines{" Unknown method: 5"});
    EXPECT_EQ(lines(), (Lines{"Fatal error: Unknown method: 5", "Context:", "    Used in test",
                              "Routine stack (innermost first):", "    Routine 2"}));
  }
}

TEST_F(Logging, FatalErrorsOnSeveralThreadsStopTheProgramOnce) {
  startLog(verboseBasic);
  EXPECT_EXIT(
      {
        std::atomic<int> ready{0};
        constexpr int threads = 8;
        std::vector<std::thread> workers;
        for (int t = 1; t <= threads; ++t) {
          workers.emplace_back([&ready, t] {
            ready.fetch_add(1);
            while (ready.load() < threads) std::this_thread::yield();
            fatalErrorInt("Failure on thread", t);
          });
        }
        for (std::thread& worker : workers) worker.join();
      },
      testing::ExitedWithCode(255), "");
  const Lines crash = readLines("last_error.txt");
  ASSERT_EQ(crash.size(), 1u);
  EXPECT_TRUE(crash[0].size() == 20 && crash[0].rfind(" Failure on thread ", 0) == 0 &&
              crash[0].back() >= '1' && crash[0].back() <= '8')
      << crash[0];
}

// ---- Reports held back ------------------------------------------------------------------------------

// What an evaluation reports: every kind of report the binding holds, with the routine it enters on
// the stack, and a report of another library (a call).
void reportEverything(std::vector<std::string>& calls) {
  feedbackEnter("Evaluation");
  progressReportInt(verboseDetailed, "Progress:", 3);
  progressReportTxt(verboseDebugging, "Not at this verbosity");
  const double values[] = {1.0, 2.0};
  progressReportArray(verboseBasic, "Values:", values, 2);
  feedbackContextDouble("Evaluated at", 0.25);
  warningMessageInt("Step beyond the table:", 12);
  errorMessageTxt("No convergence  ");
  holdOrReport([&calls] { calls.push_back("trace line"); });
  fatalErrorTxt("Cannot evaluate");
  feedbackPrintStack();
  feedbackDropContext();
  feedbackLeave();
}

TEST_F(Logging, HeldReportsReachTheLogWhenHandedOnAsIfMadeThen) {
  feedbackEnter("Method");
  setFatalErrorAction(fatalErrorActionReturn);
  setFatalErrorExpected(true);
  startLog(verboseDetailed);
  std::vector<std::string> calls;
  reportEverything(calls);
  const Lines direct = lines();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_TRUE(fatalErrorOccured());
  resetFatalErrorOccured();

  // Held on another thread: nothing printed or changed until the record is handed on.
  HeldReports held;
  std::thread evaluation([&] {
    ReportHold hold(held);
    EXPECT_EQ(heldReports(), &held);
    reportEverything(calls);
  });
  evaluation.join();
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_TRUE(held.fatal);
  EXPECT_FALSE(fatalErrorOccured());
  handOn(held);
  EXPECT_EQ(lines(), direct);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_TRUE(fatalErrorOccured());
  EXPECT_TRUE(held.empty());
  EXPECT_FALSE(held.fatal);

  // A thread that holds its own reports takes a record handed on into its own.
  HeldReports inner;
  HeldReports outer;
  {
    ReportHold holdInner(inner);
    warningMessageTxt("Inner");
  }
  {
    ReportHold holdOuter(outer);
    handOn(inner);
  }
  EXPECT_EQ(heldReports(), nullptr);
  EXPECT_TRUE(lines().empty());
  handOn(outer);
  EXPECT_EQ(lines(), (Lines{"Warning: Inner", "Context: none", "Routine stack (innermost first):", "    Method"}));

  // A report of the process's own on a thread that holds its reports reaches the log at once, and the
  // thread holds what it reports afterwards again.
  HeldReports ofTheEvaluation;
  {
    ReportHold hold(ofTheEvaluation);
    {
      const ReportsAtOnce atOnce;
      EXPECT_EQ(heldReports(), nullptr);
      warningMessageTxt("Of the process");
    }
    EXPECT_EQ(heldReports(), &ofTheEvaluation);
    warningMessageTxt("Of the evaluation");
  }
  EXPECT_EQ(lines(), (Lines{"Warning: Of the process", "Context: none", "Routine stack (innermost first):", "    Method"}));
  handOn(ofTheEvaluation);
  EXPECT_EQ(lines(), (Lines{"Warning: Of the evaluation", "Context: none", "Routine stack (innermost first):", "    Method"}));
  setFatalErrorExpected(false);
  resetFatalErrorOccured();
  feedbackLeave();
}

TEST_F(Logging, AHeldFatalErrorStopsTheProgramWhenHandedOn) {
  startLog(verboseBasic);
  EXPECT_EXIT(
      {
        HeldReports held;
        {
          ReportHold hold(held);
          fatalErrorTxt("Cannot evaluate");
        }
        std::fputs("went on\n", stderr);
        handOn(held);
      },
      testing::ExitedWithCode(255), "went on");
  EXPECT_EQ(readLines("last_error.txt"), Lines{" Cannot evaluate"});
  EXPECT_EQ(lines(), (Lines{"Fatal error: Cannot evaluate", "Context: none", "Routine stack: empty"}));
}

// ---- Many threads ---------------------------------------------------------------------------------

TEST_F(Logging, ThreadsOfAParallelLoopLogWholeLines) {
  startLog(verboseBasic);
  constexpr int iterations = 400;
  // Eight threads take the iterations one at a time, as a parallel loop hands them out.
  std::atomic<int> next{1};
  std::vector<std::thread> threads;
  for (int t = 1; t <= 8; ++t) {
    threads.emplace_back([&next] {
      for (int i = next.fetch_add(1); i <= iterations; i = next.fetch_add(1)) {
        feedbackEnter("zFunction");
        progressReportInt(verboseBasic, "Evaluation", i);
        warningMessageDouble("Slow convergence, z =", 0.5);
        feedbackLeave();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  feedbackClose();
  const Lines written = lines();
  ASSERT_EQ(written.size(), 2u * iterations) << "no stack faults, no lost or broken lines";
  std::vector<int> seen(iterations + 1, 0);
  for (const std::string& line : written) {
    if (line.rfind("Evaluation ", 0) == 0) {
      const int i = std::stoi(line.substr(11));
      ASSERT_TRUE(i >= 1 && i <= iterations) << line;
      ++seen[static_cast<std::size_t>(i)];
    } else {
      EXPECT_EQ(line, "Warning: Slow convergence, z =     0.500000000000");
    }
  }
  EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), iterations);
}

// The binding looks each export up at the first call that needs it and keeps the address. In a
// fresh process that has only started its log, 8 threads make their first calls at the same
// moment (so that they meet while the addresses are being found), then enter and leave routines
// and log, many times over: the log must hold every line, whole, and no stack fault, neither
// during the run nor at its close (names left on the stack).
TEST_F(Logging, ThreadsMakingTheirFirstCallsAtOnceKeepTheStackAndTheLogIntact) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts afresh: no address found yet
  constexpr int threads = 8;
  constexpr int rounds = 500;
  EXPECT_EXIT(
      {
        fs::current_path(folder_);
        feedbackInitialise(outputLogFile, "threads.log", verboseBasic);
        std::atomic<int> ready{0};
        std::vector<std::thread> workers;
        for (int t = 1; t <= threads; ++t) {
          workers.emplace_back([&ready, t] {
            ready.fetch_add(1);
            while (ready.load() < threads) std::this_thread::yield();
            for (int i = 1; i <= rounds; ++i) {
              feedbackEnter("zFunction");
              feedbackEnter("inner");
              progressReportInt(verboseBasic, "Thread", t);
              progressReportTxt(verboseDebugging, "suppressed");
              feedbackLeave();
              feedbackLeave();
            }
          });
        }
        for (std::thread& worker : workers) worker.join();
        feedbackClose();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  const Lines written = readLines(folder_ / "threads.log");
  EXPECT_EQ(written.size(), static_cast<std::size_t>(threads * rounds)) << "no stack faults, no lost lines";
  std::vector<int> perThread(threads + 1, 0);
  for (const std::string& line : written) {
    ASSERT_TRUE(line.size() == 8 && line.rfind("Thread ", 0) == 0 && line[7] >= '1' && line[7] <= '8') << line;
    ++perThread[static_cast<std::size_t>(line[7] - '0')];
  }
  for (int t = 1; t <= threads; ++t) EXPECT_EQ(perThread[static_cast<std::size_t>(t)], rounds) << t;
}

// ---- A missing library or export ------------------------------------------------------------------
// Each runs in a fresh process (the library is loaded once per process), in a folder that holds
// no library or one that lacks exports.

class MissingLibrary : public testing::Test {
protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  // Runs `call` in a child process in the folder `name`, which holds the partial library when
  // `partial` is set; gives the crash text the child left.
  Lines stopInFolder(const std::string& name, bool partial, const std::function<void()>& call) {
    const fs::path folder = fs::path(TRIALDECK_BINARY_DIR) / "feedbackTests" / name;
    EXPECT_EXIT(
        {
          testFolder(name);
          if (partial) fs::copy_file(FEEDBACK_PARTIAL_LIBRARY, folder / "feedbackDLL.so");
          fs::current_path(folder);
          call();
        },
        testing::ExitedWithCode(255), "");
    EXPECT_FALSE(fs::exists(folder / "partialLibraryCalled.txt")) << "nothing is called before the stop";
    return readLines(folder / "last_error.txt");
  }
};

TEST_F(MissingLibrary, NoLibraryStopsWithItsName) {
  EXPECT_EQ(stopInFolder("noLibrary", false, [] { progressReportTxt(0, "x"); }),
            Lines{" error loading feedbackDLL.dll"});
}

TEST_F(MissingLibrary, MissingInitialiseStopsWithItsFixedText) {
  EXPECT_EQ(stopInFolder("noInitialise", true, [] { feedbackInitialise(outputLogFile, "x.log", 0); }),
            Lines{" initialise in feedbackDLL not found."});
}

TEST_F(MissingLibrary, MissingExportStopsByNameBeforeAnyCall) {
  EXPECT_EQ(stopInFolder("noPrintContext", true, [] { errorMessageTxt("An error"); }),
            Lines{" PrintContext in feedbackDLL not found."});
}

} // namespace
