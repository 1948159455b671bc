// Tests of the logging binding: each test drives the logging library through the binding with a
// fixed sequence of calls, lets it write a log into the working folder, closes the logging and
// compares the log with the reference log of the same name in the test-data folder.
//
// The logging library keeps its routine stack, context texts and fatal-error state for the life
// of the process, across every Initialise and close. The tests leave things behind on purpose
// ("Routine 1" on the stack from the left-over-traceback test, the context texts of the context
// test and of every later pass), and the reference logs expect them: the tests must run in their
// registration order, at the start of a process. A run that resumes after some of them (the run
// before died in one) starts with a library that has seen none of them: before a test runs, the
// tests before it that this process has not run are run again quietly (their logs to the file
// only, no assertion), so that it finds the library as a run without a death leaves it.

#include "verification/core/feedbackTests.h"

#include "feedback/feedback.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "verification/framework/assertions.h"
#include "verification/framework/fileComparison.h"
#include "verification/framework/testRun.h"

#include <array>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

namespace suites_core {

namespace {

constexpr std::size_t dataDirLength = 128;           // the test-data folder, blank-padded
constexpr std::size_t feedbackFileNameLength = 80;   // log and reference names are cut to this length
constexpr float logMargin = 1.0e-6f;                 // relative margin of numbers in the logs (4-byte)

// Module state: the folder of the reference logs, the values of the progress-report test, and
// which tests the logging library has seen in this process.
struct FeedbackTestState {
  std::string dataDir = platform::padTo("../feedback/testData/", dataDirLength);
  std::array<double, 15> reportValues{};  // 1.0 .. 15.0, filled by the progress-report test
  int testsSeen = 0;       // the tests, in registration order, whose calls the library has seen
  bool replaying = false;  // a test is run again for the state it leaves: no output, no assertion
};
FeedbackTestState feedbackState;

// Initialises the logging; a test run again writes its log only, and not on the screen.
void initialise(int output, std::string_view logFileName, int verbosity) {
  feedback::feedbackInitialise(feedbackState.replaying ? feedback::outputLogFile : output, logFileName, verbosity);
}

void assertFalse(bool condition, std::string_view message) {
  if (!feedbackState.replaying) framework::assert_false(condition, message);
}

// Closes the logging and compares the log with its reference at the relative margin of the logs.
void closeAndCompare(std::string_view logFileName, std::string_view message) {
  feedback::feedbackClose();
  if (feedbackState.replaying) return;
  framework::assert_files_comparable_default(logFileName, feedbackReferenceFileName(logFileName), message, logMargin);
}

void testInitialiseFileOnly() {
  initialise(feedback::outputLogFile, "feedbacktest.log", feedback::verboseBasic);
  assertFalse(feedback::feedbackError(), "Log file has been opened");
  feedback::feedbackClose();
  assertFalse(feedback::feedbackError(), "Log file has been properly closed");
}

// Screen only: the library must not open the log. The logging is left as it is; the next test
// initialises it again.
void testInitialiseScreenOnly() {
  const std::string logFileName = "feedbacktest.log";
  feedback::feedbackInitialise(feedback::outputScreen, logFileName, feedback::verboseBasic);
  if (feedbackState.replaying) return;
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
    initialise(feedback::outputLogFile, logFileName, level);
    feedback::progressReportTxt(feedback::verboseBasic, "Text to appear at basic verbosity level and above");
    feedback::progressReportTxt(feedback::verboseDetailed, "Text to appear at detailed verbosity level and above");
    feedback::progressReportTxt(feedback::verboseDebugging, "Text to appear at debugging verbosity level");
    closeAndCompare(logFileName, "Log files match - " + platform::trimRight(logFileName));
  }
}

void testTraceback() {
  const std::string logFileName = "enterAndLeave.log";
  initialise(feedback::outputScreenAndLogFile, logFileName, feedback::verboseDetailed);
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
  initialise(feedback::outputScreenAndLogFile, logFileName, feedback::verboseDetailed);
  feedback::feedbackEnter("Routine 1");
  closeAndCompare(logFileName, "Unmatched enter/leave reported");
}

// The context texts are not dropped: every later test prints them too.
void testErrorContext() {
  const std::string logFileName = "fbtestContext.log";
  initialise(feedback::outputScreenAndLogFile, logFileName, feedback::verboseDetailed);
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
    initialise(feedback::outputScreenAndLogFile, logFileName, level);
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
    initialise(feedback::outputScreenAndLogFile, logFileName, level);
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
    initialise(feedback::outputScreenAndLogFile, logFileName, level);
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
  for (std::size_t i = 0; i < feedbackState.reportValues.size(); ++i)
    feedbackState.reportValues[i] = static_cast<double>(i + 1);
  const int count = static_cast<int>(feedbackState.reportValues.size());
  initialise(feedback::outputScreenAndLogFile, logFileName, feedback::verboseDebugging);
  feedback::feedbackContextTxt("Used in test");
  feedback::feedbackEnter("Routine 3");
  feedback::progressReportArray(feedback::verboseDebugging, "test msg", feedbackState.reportValues, count);
  feedback::progressReportValueAndArray(feedback::verboseDebugging, "test msg", 4.123, feedbackState.reportValues,
                                        count);
  feedback::feedbackLeave();
  closeAndCompare(logFileName, "Print-out of error according to expectations");
}

// Registered as work in progress: listed in the report, never called.
void testWorkInProgress() {}

} // namespace

std::string feedbackReferenceFileName(std::string_view logFileName) {
  return platform::cutTo(platform::trimRight(feedbackState.dataDir) + std::string(logFileName), feedbackFileNameLength);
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

namespace {

struct Registration {
  framework::TestProcedure test;
  std::string_view description;
  bool workInProgress = false;
};

// In the order in which they run, all at level 1.
const Registration registrations[] = {
    {testInitialiseFileOnly, "Initialise the feedback library for writing to file only"},
    {testInitialiseScreenOnly, "Initialise the feedback library for writing to screen only"},
    {testVerbosityLevels, "Write some strings to the log file at various levels of verbosity"},
    {testTraceback, "Check reporting of traceback"},
    {testLeftOverTraceback, "Check error reporting of left-over traceback"},
    {testErrorContext, "Check reporting of the context in which an error occurs"},
    {testTerseWarnings, "Check correct (terse) display of warning messages"},
    {testTerseErrors, "Check correct (terse) display of error messages"},
    {testTerseFatalErrors, "Check correct (terse) display of fatal error messages"},
    {testProgressReports, "Check printing of test reports"},
    {testWorkInProgress, "Check work-in-progress in html", true},
};

// The test being registered (run_test runs it while registering it).
int registering = 0;

// Runs again, quietly, the tests before this one that the library has not seen in this process,
// then this one. (At a run level that ignores them none of them runs, this one included.)
void afterTheTestsBefore() {
  for (; feedbackState.testsSeen < registering; ++feedbackState.testsSeen) {
    feedbackState.replaying = true;
    registrations[feedbackState.testsSeen].test();
    feedbackState.replaying = false;
  }
  registrations[registering].test();
  feedbackState.testsSeen = registering + 1;
}

} // namespace

void allFeedbackTests() {
  for (registering = 0; registering < static_cast<int>(std::size(registrations)); ++registering) {
    const Registration& r = registrations[registering];
    framework::run_test(afterTheTestsBefore, r.description, 1,
                        r.workInProgress ? std::optional<bool>(true) : std::nullopt);
  }
}

void setFeedbackTestDataDir(std::string_view folder) { feedbackState.dataDir = platform::padTo(folder, dataDirLength); }

} // namespace suites_core
