#pragma once
// Runs a suite routine of the verification program inside a unit test, under the program's own
// runner, and records what the runner counted: the tests registered, run and failed, the failed
// assertions, whether a fatal error was raised, and the console output. The run happens in the
// current working folder (the runner writes its progress file and report there) with a fresh run
// state, which is restored afterwards; fatal errors return, as in the expected-fatal-error mode, so
// that one the suite did not expect is recorded instead of ending the unit-test program.
// Header-only, for the unit tests of every suite folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "feedback/feedback.h"
#include "feedback/feedback_parameters.h"
#include "verification/framework/testRun.h"

namespace suiteTesting {

struct RecordedRun {
  int testsRegistered = 0;
  int testsRun = 0;
  int testsFailed = 0;
  int failedAssertions = 0;
  bool fatalError = false;
  std::string fatalErrorMessage;
  std::string console;
  std::vector<std::string> started;  // descriptions of the tests started, in order
};

// The descriptions after the runner's "Test: " lines.
inline std::vector<std::string> startedTests(const std::string& console) {
  std::vector<std::string> names;
  const std::string marker = "\nTest: ";
  for (std::size_t at = console.find(marker); at != std::string::npos; at = console.find(marker, at + 1)) {
    const std::size_t begin = at + marker.size();
    names.push_back(console.substr(begin, console.find('\n', begin) - begin));
  }
  return names;
}

// Where the run starts: from the first test, as a run that resumes after test `lastTestStarted`
// of an earlier run that died, or running only test `selectedTest` (when it is 1 or more).
struct RunStart {
  int lastTestStarted = 0;
  int selectedTest = -1;
};

template <class Suite>
RecordedRun runSuiteRecorded(Suite suite, RunStart start = {}) {
  auto& state = framework::runState();
  const framework::TestRunState saved = state;
  state = framework::TestRunState{};
  framework::forget_earlier_runs();
  state.run_level = 3;
  state.mode = start.selectedTest >= 1 ? 1 : 0;
  state.selected_test = start.selectedTest;
  state.last_test_started = start.lastTestStarted;

  feedback::setFatalErrorAction(feedback::fatalErrorActionReturn);
  feedback::setFatalErrorExpected(true);
  feedback::resetFatalErrorOccured();
  ::testing::internal::CaptureStdout();
  suite();
  RecordedRun run;
  run.console = ::testing::internal::GetCapturedStdout();
  run.started = startedTests(run.console);
  run.fatalError = feedback::fatalErrorOccured();
  if (run.fatalError) run.fatalErrorMessage = feedback::getFatalErrorMessage();
  feedback::setFatalErrorExpected(false);
  feedback::resetFatalErrorOccured();

  run.testsRegistered = state.test_number;
  run.testsRun = state.tests_run;
  run.testsFailed = state.tests_failed;
  run.failedAssertions = state.failed_assertions;
  state = saved;
  return run;
}

// Failed assertions counted, and the console output, while `check` runs outside any test.
template <class Check>
RecordedRun runCheckRecorded(Check check) {
  return runSuiteRecorded(check);
}

} // namespace suiteTesting
