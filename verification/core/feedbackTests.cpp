// Tests of the logging binding: each test drives the logging library through the binding with a
// fixed sequence of calls, lets it write a log into the working folder, closes the logging and
// compares the log with the reference log of the same name in the test-data folder.
//
// The logging library keeps its routine stack, context texts and fatal-error state for the life
// of the process, across every Initialise and close. The tests leave things behind on purpose
// ("Routine 1" on the stack from the left-over-traceback test, the context texts of the context
// test and of every later pass), and the reference logs expect them: the tests must run in their
// registration order, at the start of a process.

#include "verification/core/feedbackTests.h"

#include "feedback/feedback.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "verification/framework/assertions.h"
#include "verification/framework/fileComparison.h"
#include "verification/framework/testRun.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace suites_core {

namespace {

constexpr std::size_t dataDirLength = 128;   // the test-data folder, blank-padded
constexpr std::size_t fileNameLength = 80;   // log and reference names are cut to this length
constexpr float logMargin = 1.0e-6f;         // relative margin of numbers in the logs (4-byte)

// Module state: the folder of the reference logs, and the values of the progress-report test.
struct FeedbackTestState {
  std::string dataDir = platform::padTo("../feedback/testData/", dataDirLength);
  std::array<double, 15> reportValues{};  // 1.0 .. 15.0, filled by the progress-report test
};
FeedbackTestState state;

// Closes the logging and compares the log with its reference at the relative margin of the logs.
void closeAndCompare(std::string_view logFileName, std::string_view message) {
  feedback::feedbackClose();
  framework::assert_files_comparable_default(logFileName, feedbackReferenceFileName(logFileName), message, logMargin);
}

void testInitialiseFileOnly() {
  feedback::feedbackInitialise(feedback::outputLogFile, "feedbacktest.log", feedback::verboseBasic);
  framework::assert_false(feedback::feedbackError(), "Log file has been opened");
  feedback::feedbackClose();
  framework::assert_false(feedback::feedbackError(), "Log file has been properly closed");
}

// Screen only: the library must not open the log. The logging is left as it is; the next test
// initialises it again.
void testInitialiseScreenOnly() {
  const std::string logFileName = "feedbacktest.log";
  feedback::feedbackInitialise(feedback::outputScreen, logFileName, feedback::verboseBasic);
  const std::optional<bool> openInProcess = isFileOpenInProcess(logFileName);
  if (!openInProcess) {
    framework::assert_true(false, "Cannot tell whether the log file is open: /proc/self/fd cannot be read");
    return;
  }
  const bool opened = platform::isFileOpen(logFileName) || *openInProcess;
  framework::assert_false(opened, "Log file has NOT been opened");
}

// The same three reports at verbosity 0, 1 and 2: each level prints the reports up to its own.
void testVerbosityLevels() {
  constexpr std::array<const char*, 3> logFileNames = {"fbtestBasic.log", "fbtestDetailed.log", "fbtestDebugging.log"};
  for (int level = feedback::verboseBasic; level <= feedback::verboseDebugging; ++level) {
    const std::string logFileName = logFileNames[static_cast<std::size_t>(level)];
    feedback::feedbackInitialise(feedback::outputLogFile, logFileName, level);
    feedback::progressReportTxt(feedback::verboseBasic, "Text to appear at basic verbosity level and above");
    feedback::progressReportTxt(feedback::verboseDetailed, "Text to appear at detailed verbosity level and above");
    feedback::progressReportTxt(feedback::verboseDebugging, "Text to appear at debugging verbosity level");
    closeAndCompare(logFileName, "Log files match - " + platform::trimRight(logFileName));
  }
}

void testTraceback() {
  const std::string logFileName = "enterAndLeave.log";
  feedback::feedbackInitialise(feedback::outputScreenAndLogFile, logFileName, feedback::verboseDetailed);
  feedback::feedbackEnter("Routine 1");
  feedback::feedbackPrintStack();
  feedback::feedbackLeave();
  feedback::feedbackPrintStack();
  feedback::feedbackEnter("Routine 2");
  feedback::feedbackEnter("Routine 3");
  feedback::feedbackEnter("Routine 4");
  feedback::feedbackPrintStack();
  feedback::feedbackLeave();
  feedback::feedbackLeave();
  feedback::feedbackLeave();
  feedback::feedbackPrintStack();
  feedback::feedbackLeave();  // on an empty stack: reported as an error
  feedback::feedbackPrintStack();
  closeAndCompare(logFileName, "Print-out of stack trace according to expectations");
}

// "Routine 1" is entered and never left: the close reports it, and it stays on the stack for
// every later test.
void testLeftOverTraceback() {
  const std::string logFileName = "unmatchedEnterLeave.log";
  feedback::feedbackInitialise(feedback::outputScreenAndLogFile, logFileName, feedback::verboseDetailed);
  feedback::feedbackEnter("Routine 1");
  closeAndCompare(logFileName, "Unmatched enter/leave reported");
}

// The context texts are not dropped: every later test prints them too.
void testErrorContext() {
  const std::string logFileName = "fbtestContext.log";
  feedback::feedbackInitialise(feedback::outputScreenAndLogFile, logFileName, feedback::verboseDetailed);
  feedback::feedbackContextTxt("Used in test");
  feedback::feedbackContextInt("Value of interest", 1);
  feedback::feedbackContextReal("Real value of interest", 1.0f);
  feedback::feedbackContextDouble("Double-precision real value of interest", 1.0);
  feedback::errorMessageTxt("Throw an error message");
  feedback::errorMessageInt("Throw an error message with an integer", 1);
  feedback::errorMessageReal("Throw an error message with a real", 1.0f);
  feedback::errorMessageDouble("Throw an error message with a double-precision real", 1.0);
  closeAndCompare(logFileName, "Print-out of context according to expectations");
}

void testTerseWarnings() {
  constexpr std::array<const char*, 3> logFileNames = {"fbtestWarningBasic.log", "fbtestWarningDetailed.log",
                                                       "fbtestWarningDebugging.log"};
  for (int level = feedback::verboseBasic; level <= feedback::verboseDebugging; ++level) {
    const std::string logFileName = logFileNames[static_cast<std::size_t>(level)];
    feedback::feedbackInitialise(feedback::outputScreenAndLogFile, logFileName, level);
    feedback::feedbackContextTxt("Used in test");
    feedback::feedbackEnter("Routine 1");
    feedback::warningMessageTxt("Simple warning");
    feedback::feedbackLeave();
    closeAndCompare(logFileName, "Print-out of warning according to expectations");
  }
}

void testTerseErrors() {
  constexpr std::array<const char*, 3> logFileNames = {"fbtestErrorBasic.log", "fbtestErrorDetailed.log",
                                                       "fbtestErrorDebugging.log"};
  for (int level = feedback::verboseBasic; level <= feedback::verboseDebugging; ++level) {
    const std::string logFileName = logFileNames[static_cast<std::size_t>(level)];
    feedback::feedbackInitialise(feedback::outputScreenAndLogFile, logFileName, level);
    feedback::feedbackContextTxt("Used in test");
    feedback::feedbackEnter("Routine 1");
    feedback::errorMessageTxt("Simple error");
    feedback::feedbackLeave();
    closeAndCompare(logFileName, "Print-out of error according to expectations");
  }
}

// Every fatal error returns here: the test program's fatal-error action lets an expected fatal
// error return, and the test expects them. Only the logs are compared.
void testTerseFatalErrors() {
  constexpr std::array<const char*, 3> logFileNames = {"fbtestFatalErrorBasic.log", "fbtestFatalErrorDetailed.log",
                                                       "fbtestFatalErrorDebugging.log"};
  for (int level = feedback::verboseBasic; level <= feedback::verboseDebugging; ++level) {
    const std::string logFileName = logFileNames[static_cast<std::size_t>(level)];
    feedback::feedbackInitialise(feedback::outputScreenAndLogFile, logFileName, level);
    feedback::setFatalErrorExpected(true);
    feedback::feedbackContextTxt("Used in test");
    feedback::feedbackEnter("Routine 2");
    feedback::fatalErrorTxt("Simple error");
    feedback::fatalErrorInt("Simple error with integer ", 1);
    feedback::fatalErrorReal("Simple error with real ", 1.0f);
    feedback::fatalErrorDouble("Simple error with double ", 1.0);
    feedback::setFatalErrorExpected(false);
    feedback::feedbackLeave();
    closeAndCompare(logFileName, "Print-out of error according to expectations");
  }
}

void testProgressReports() {
  const std::string logFileName = "testreport.log";
  for (std::size_t i = 0; i < state.reportValues.size(); ++i) state.reportValues[i] = static_cast<double>(i + 1);
  const int count = static_cast<int>(state.reportValues.size());
  feedback::feedbackInitialise(feedback::outputScreenAndLogFile, logFileName, feedback::verboseDebugging);
  feedback::feedbackContextTxt("Used in test");
  feedback::feedbackEnter("Routine 3");
  feedback::progressReportArray(feedback::verboseDebugging, "test msg", state.reportValues, count);
  feedback::progressReportValueAndArray(feedback::verboseDebugging, "test msg", 4.123, state.reportValues, count);
  feedback::feedbackLeave();
  closeAndCompare(logFileName, "Print-out of error according to expectations");
}

// Registered as work in progress: listed in the report, never called.
void testWorkInProgress() {}

} // namespace

std::string feedbackReferenceFileName(std::string_view logFileName) {
  return platform::cutTo(platform::trimRight(state.dataDir) + std::string(logFileName), fileNameLength);
}

std::optional<bool> isFileOpenInProcess(std::string_view fileName) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path target = fs::weakly_canonical(fs::absolute(fs::path(fileName), error), error);
  if (error) return std::nullopt;
  fs::directory_iterator descriptors("/proc/self/fd", error);
  if (error) return std::nullopt;
  for (const auto& descriptor : descriptors) {
    std::error_code linkError;
    const fs::path link = fs::read_symlink(descriptor.path(), linkError);
    if (!linkError && link == target) return true;
  }
  return false;
}

void allFeedbackTests() {
  using framework::run_test;
  run_test(testInitialiseFileOnly, "Initialise the feedback library for writing to file only", 1);
  run_test(testInitialiseScreenOnly, "Initialise the feedback library for writing to screen only", 1);
  run_test(testVerbosityLevels, "Write some strings to the log file at various levels of verbosity", 1);
  run_test(testTraceback, "Check reporting of traceback", 1);
  run_test(testLeftOverTraceback, "Check error reporting of left-over traceback", 1);
  run_test(testErrorContext, "Check reporting of the context in which an error occurs", 1);
  run_test(testTerseWarnings, "Check correct (terse) display of warning messages", 1);
  run_test(testTerseErrors, "Check correct (terse) display of error messages", 1);
  run_test(testTerseFatalErrors, "Check correct (terse) display of fatal error messages", 1);
  run_test(testProgressReports, "Check printing of test reports", 1);
  run_test(testWorkInProgress, "Check work-in-progress in html", 1, true);
}

void setFeedbackTestDataDir(std::string_view folder) { state.dataDir = platform::padTo(folder, dataDirLength); }

} // namespace suites_core
