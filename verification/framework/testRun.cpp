#include "verification/framework/testRun.h"

#include "platform/clocks.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/freeFormatRead.h"
#include "platform/paths.h"
#include "platform/stagingFiles.h"
#include "platform/textFormat.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/console.h"
#include "verification/framework/htmlReport.h"
#include "verification/framework/runnerSwitches.h"
#include "verification/framework/teamcity.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace framework {

namespace {
constexpr const char* runControlFile = "trialdeck.run";
constexpr const char* progressFile = "trialdeck.lst";
// Where the suites create their test databases: the program folder of the run layout, seen from
// the working folder.
constexpr const char* testDatabaseFolder = "..\\..\\bin\\";
constexpr const char* stopMarkerFile = "trialdeck.stop";
constexpr const char* crashTextFile = "last_error.txt";

constexpr std::size_t reportTitleLength = 80;
constexpr std::size_t runControlLineLength = 20;
constexpr std::size_t crashTextLength = 255;
constexpr std::size_t silentArgumentLength = 160;
constexpr std::size_t pathArgumentLength = 255;
constexpr const char* workInProgress = "work-in-progress";
// Name of the report row and TeamCity test that stands for a death between two tests.
constexpr const char* crashBetweenTestsName = "Crashed between tests";
// Start of the TeamCity build problem that stands for a failure made outside any test.
constexpr const char* outsideFailurePrefix = "Failed outside a test: ";
constexpr const char* stoppedNote = "Deliberate stop, but run-time failure is still possible: check the log file";

// Deaths in a row at one place outside any test after which the sequence of runs is given up:
// every further start would most likely die there too. Fewer would give up on deaths from outside
// (a kill) that come close together, since a resumed run replays the suite code before the next test.
constexpr int deathsBeforeGivingUp = 3;

// The runner's module state: the run state record and what the runner keeps beside it.
struct Runner {
  TestRunState state;
  std::vector<std::string> arguments;  // command-line arguments, without the program name
  bool runControlFound = false;        // "trialdeck.run" existed when the run started
  bool progressProblemSaid = false;    // a failure to write the progress file has been said
  bool progressStaged = false;         // a new progress file waits beside the old one
  bool pathSwitchApplied = false;      // the path switch has been applied (once per process)
  bool finishing = false;              // the run is being finished: its progress file goes away
  std::string lastTestDescription;     // the last test started in the sequence (progress file)
  int deathsHere = 0;                  // deaths outside any test recovered since that test
  int testsCalled = 0;                 // tests whose procedure was called, over the sequence
  WriteHook writeHook = nullptr;       // the runner's own tests: see set_write_hook
};
Runner& runner() {
  static Runner r;
  return r;
}

// Counters never wrap around: they stop at the largest integer.
void countUp(int& counter) {
  if (counter < std::numeric_limits<int>::max()) ++counter;
}

// The progress file, line by line (see testRun.h).
struct Progress {
  // The seven values every reader of the file knows.
  int lastTestStarted = 0;
  int failedAssertions = 0;
  int runCount = 0;
  int testsRun = 0;
  int testsFailed = 0;
  int testsIgnored = 0;
  bool rowOpen = false;
  // What a later start needs to report the last test by name and close its row correctly.
  bool ended = false;         // F while the test runs
  int failuresInRow = 0;      // failure rows under the open report row
  bool ignored = false;       // the open row's status cell is Ignored
  int deaths = 0;             // deaths outside any test recovered since the test
  int testsCalled = 0;        // tests whose procedure was called
  long long reportLength = -1;  // length of the report when the file was written; -1: no report
  std::string description;    // the last test started
  std::string reason;         // the ignore reason of the open row
};

// A description or reason as one line of the progress file.
std::string asOneLine(std::string_view text) {
  std::string line = platform::trimRight(text);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line;
}

int freeUnit() {
  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  return unit;
}

void progressProblemOnce(int status) {
  auto& r = runner();
  if (r.progressProblemSaid) return;
  console_line(std::string("Could not write the progress file ") + progressFile + ": " + platform::ioErrorText(status) +
               "; a run that dies cannot be resumed");
  r.progressProblemSaid = true;
}

// Writes the new progress file from the run state beside the old one (commitProgress puts it in
// place). `ended` is false only while a test runs; `pendingIgnored` and `pendingReason` describe
// the status cell the open report row still needs. The report's length goes with it: a later
// start cuts off what was written to the report after it (see testRun.h).
void stageProgress(bool ended, bool pendingIgnored, std::string_view pendingReason) {
  auto& r = runner();
  const auto& s = r.state;
  using platform::freeInteger;
  using platform::freeLogical;
  // Suite code between tests runs again in a resumed run before it reaches the tests still to
  // run: the last test started is the larger of the two numbers.
  const int lastStarted = std::max(s.test_number, s.last_test_started);
  const std::vector<std::string> lines{
      platform::freeRecord({freeInteger(lastStarted), freeInteger(s.failed_assertions), freeInteger(s.run_count),
                            freeInteger(s.tests_run), freeInteger(s.tests_failed), freeInteger(s.tests_ignored), " ",
                            freeLogical(s.row_open), freeLogical(ended), freeInteger(ended ? s.failures_in_row : 0),
                            freeLogical(pendingIgnored), freeInteger(r.deathsHere), freeInteger(r.testsCalled),
                            freeInteger(report_length())}),
      asOneLine(r.lastTestDescription), asOneLine(pendingReason)};
  const int status = platform::stageReplacement(progressFile, lines);
  r.progressStaged = status == platform::ioOk;
  if (!r.progressStaged) {
    progressProblemOnce(status);
    return;
  }
  reached_write_point(WritePoint::ProgressStaged);
}

void commitProgress() {
  auto& r = runner();
  if (!r.progressStaged) return;
  r.progressStaged = false;
  const int status = platform::commitReplacement(progressFile);
  if (status != platform::ioOk) {
    progressProblemOnce(status);
    return;
  }
  reached_write_point(WritePoint::ProgressWritten);
}

void writeProgressFile(bool ended, bool pendingIgnored, std::string_view pendingReason) {
  stageProgress(ended, pendingIgnored, pendingReason);
  commitProgress();
}

// Why values read from a progress file cannot be those this runner wrote; empty when they can.
std::string progressProblem(const Progress& p) {
  for (const int value : {p.lastTestStarted, p.failedAssertions, p.runCount, p.testsRun, p.testsFailed,
                          p.testsIgnored, p.failuresInRow, p.deaths, p.testsCalled})
    if (value < 0) return "a count is negative";
  if (p.reportLength < -1) return "a count is negative";
  if (p.runCount < 1) return "it counts no run";
  // Only before the first test may no report row be open.
  if (!p.rowOpen && !(p.ended && p.lastTestStarted == 0)) return "it holds no open report row";
  // A test that failed or was ignored was run, except the one failed test that stands for an
  // earlier run whose progress file could not be used.
  if (static_cast<long long>(p.testsFailed) + p.testsIgnored > static_cast<long long>(p.testsRun) + 1)
    return "it counts more failed and ignored tests than tests run";
  if (!p.ended && (p.lastTestStarted < 1 || p.ignored || p.failuresInRow != 0 || p.deaths != 0))
    return "the running test it names cannot be";
  return "";
}

enum class ProgressRead { Read, CannotOpen, Unusable };

// Reads the progress file whole. Nothing of it is used unless every value is there and fits:
// `problem` says why when it is not.
ProgressRead readProgressFile(Progress& p, std::string& problem) {
  const int unit = freeUnit();
  const int status = platform::openUnit(unit, progressFile, platform::FileMode::Read);
  if (status != platform::ioOk) {
    problem = "it cannot be opened: " + platform::ioErrorText(status);
    return ProgressRead::CannotOpen;
  }
  std::string line;
  bool complete = platform::readLine(unit, line) == platform::ioOk;
  platform::FreeReader reader(complete ? line : std::string());
  reader.read(p.lastTestStarted);
  reader.read(p.failedAssertions);
  reader.read(p.runCount);
  reader.read(p.testsRun);
  reader.read(p.testsFailed);
  reader.read(p.testsIgnored);
  reader.read(p.rowOpen);
  reader.read(p.ended);
  reader.read(p.failuresInRow);
  reader.read(p.ignored);
  reader.read(p.deaths);
  reader.read(p.testsCalled);
  reader.read(p.reportLength);
  complete = complete && reader.ok() && platform::readLine(unit, p.description) == platform::ioOk &&
             platform::readLine(unit, p.reason) == platform::ioOk;
  platform::closeUnit(unit);
  problem = complete ? progressProblem(p) : "a value is missing or is not a number";
  return problem.empty() ? ProgressRead::Read : ProgressRead::Unusable;
}

// The stop marker: true when it holds T. It is deleted once the recovery is in the progress file.
bool readStopMarker() {
  bool stop = false;
  if (!platform::fileExists(stopMarkerFile)) return false;
  const int unit = freeUnit();
  if (platform::openUnit(unit, stopMarkerFile, platform::FileMode::Read) != platform::ioOk) return false;
  std::string line;
  if (platform::readLine(unit, line) == platform::ioOk) {
    platform::FreeReader reader(line);
    if (!reader.read(stop)) stop = false;
  }
  platform::closeUnit(unit);
  return stop;
}

// The first line of the crash text; nothing when there is none, or when it is empty or cannot be
// read. It is deleted once the recovery is in the progress file.
std::optional<std::string> readCrashText() {
  if (!platform::fileExists(crashTextFile)) return std::nullopt;
  std::optional<std::string> text;
  const int unit = freeUnit();
  if (platform::openUnit(unit, crashTextFile, platform::FileMode::Read) != platform::ioOk) return std::nullopt;
  std::string line;
  if (platform::readLine(unit, line) == platform::ioOk) {
    line = platform::trimRight(platform::cutTo(line, crashTextLength));
    if (!platform::trim(line).empty()) text = line;
  }
  platform::closeUnit(unit);
  return text;
}

std::string crashNote(const std::optional<std::string>& crashText) {
  return "Possible run-time failure: " + (crashText ? *crashText : std::string("check the log file"));
}

// "after test 3 "Dies"": the place of the last test started, as the console and the build
// problems name it.
std::string placeNamed() {
  const auto& r = runner();
  if (r.state.last_test_started == 0) return "before the first test";
  return "after test " + std::to_string(r.state.last_test_started) + " \"" + r.lastTestDescription + "\"";
}

// The previous run died inside the test the progress file names: it fails, by its own name.
void reportDeathInTest(const Progress& p) {
  auto& s = runner().state;
  countUp(s.tests_failed);
  const bool stopped = readStopMarker();
  const auto crashText = stopped ? std::nullopt : readCrashText();
  console_line(stopped ? "    Note: the program correctly stopped" : "    Note: the program crashed");
  if (stopped) write_stopped_row();
  else write_crashed_row(crashText);
  runner().deathsHere = 0;
  stageProgress(true, false, "");
  teamcity_test_failed(p.description, stopped ? "Stopped" : "Crashed", stopped ? stoppedNote : crashNote(crashText));
  teamcity_test_finished(p.description);
  commitProgress();
}

// The previous run died between two tests: the finished test keeps its own status, and the
// death is a test of its own, run and failed.
void reportDeathBetweenTests(const Progress& p) {
  auto& s = runner().state;
  console_line("    Note: the program crashed");
  console_line("    It died outside any test, " + placeNamed());
  s.failures_in_row = p.failuresInRow;
  s.previous_ignore = p.ignored;
  s.previous_reason = p.reason;
  countUp(s.tests_run);
  countUp(s.tests_failed);
  // A stop announced by a test that then returned explains nothing here.
  const auto crashText = readCrashText();
  write_test_row_start(crashBetweenTestsName);
  write_crashed_row(crashText);
  runner().deathsHere = p.deaths + 1;
  stageProgress(true, false, "");
  teamcity_test_started(crashBetweenTestsName);
  teamcity_test_failed(crashBetweenTestsName, "Crashed", crashNote(crashText));
  teamcity_test_finished(crashBetweenTestsName);
  commitProgress();
}

// Takes over the counts of the runs before this one from the progress file and reports the
// death that ended the previous run; the recovery is in the progress file before the next step.
// Returns the number of deaths in a row at this place outside any test (0 after a death in a
// test).
int recoverEarlierRun() {
  auto& r = runner();
  auto& s = r.state;
  Progress p;
  std::string problem;
  const ProgressRead read = readProgressFile(p, problem);
  if (read != ProgressRead::Read) {
    // The counts restart and no test is reported as crashed; an earlier run whose file could be
    // opened still counts one failed test. The tests run from the first, so the report starts
    // anew too (its rows would otherwise come twice, after a row left open).
    if (read == ProgressRead::Unusable) s.tests_failed = 1;
    write_html_header();
    const std::string text = std::string("The progress file ") + progressFile + " cannot be used (" + problem +
                             "): the counts of the earlier runs are lost and the tests run from the first";
    console_line("    Note: " + text);
    countUp(s.run_count);
    stageProgress(true, false, "");
    teamcity_build_problem(text);
    commitProgress();
    return 0;
  }
  // Between tests, what the report got after the file was written (the row of a test that the
  // file does not name yet, the closing of a run that had not removed the file) is cut off, so
  // that the report holds what the file names. Inside a test, what follows belongs to that test.
  if (p.ended) cut_report_to(p.reportLength);
  s.last_test_started = p.lastTestStarted;
  s.failed_assertions = p.failedAssertions;
  s.run_count = p.runCount;
  s.tests_run = p.testsRun;
  s.tests_failed = p.testsFailed;
  s.tests_ignored = p.testsIgnored;
  s.row_open = p.rowOpen;
  r.testsCalled = p.testsCalled;
  r.lastTestDescription = p.description;
  // This run is counted before the recovery is written back, so that a further death of it is
  // a run of its own.
  countUp(s.run_count);
  if (p.ended) reportDeathBetweenTests(p);
  else reportDeathInTest(p);
  platform::deleteFile(stopMarkerFile);
  platform::deleteFile(crashTextFile);
  return p.ended ? r.deathsHere : 0;
}

// Ends the program before any test runs, with a message and status 1.
[[noreturn]] void stopBeforeRunning(std::string_view message) {
  console_line(message);
  std::fflush(stdout);
  std::exit(1);
}

constexpr const char* fileToolDetails = "File operation failed";

// A failure of a file tool: one failed assertion of the running test. Inside a test it writes no
// report row (the test's row is marked Failed when the test ends); outside any test it gets a row
// under "Outside any test", since nothing else would show it in the report.
void fileToolFailure(std::string_view literal, std::string_view name) {
  const std::string line = std::string(literal) + platform::trimRight(name);
  console_line(line);
  count_failed_assertion();
  const std::string text = platform::trimLeft(line);
  if (!runner().state.test_open)
    write_failure_row({"<td><span class=\"indent\">" + escapeHtml(text) + "</span></td>",
                       std::string("<td>") + fileToolDetails + "</td>"});
  send_failure(text, fileToolDetails);
}

// Steps 1 to 3 of removing a file, without counting: the console literal of the failure, or
// nothing when the file is gone.
std::optional<std::string_view> removeFileSteps(std::string_view name) {
  const int unit = freeUnit();
  if (platform::openUnit(unit, name, platform::FileMode::Append) != platform::ioOk)
    return "    Could not open file for removal: ";
  platform::closeUnit(unit, true);
  if (platform::fileExists(name)) return "    Removal of file unsuccessful: ";
  return std::nullopt;
}

// The same, a failure counted; true when the file is gone.
bool removeFileCounted(std::string_view name) {
  const auto failure = removeFileSteps(name);
  if (failure) fileToolFailure(*failure, name);
  return !failure;
}

// An argument as the switches see it: cut to `length`, leading and trailing blanks removed.
std::string switchText(const std::string& argument, std::size_t length) {
  return platform::trim(platform::cutTo(argument, length));
}

std::string ignoreReasonForLevel(int level) {
  const char digit = level >= 0 && level <= 9 ? static_cast<char>('0' + level) : '*';
  return std::string("level = ") + digit;
}
} // namespace

TestRunState& runState() { return runner().state; }

void count_failed_assertion() {
  countUp(runner().state.failed_assertions);
  save_progress_after_failure();
}

void send_failure(std::string_view message, std::string_view details) {
  const auto& s = runner().state;
  if (s.test_open) {
    teamcity_test_failed(s.test_name, message, details);
    return;
  }
  teamcity_build_problem(outsideFailurePrefix + platform::trimRight(message) + " (" + platform::trimRight(details) +
                         ")");
}

void save_progress_after_failure() {
  const auto& r = runner();
  if (!r.runControlFound || r.finishing) return;
  if (r.state.test_open) writeProgressFile(false, false, "");
  else writeProgressFile(true, r.state.previous_ignore, r.state.previous_reason);
}

void set_write_hook(WriteHook hook) { runner().writeHook = hook; }

void reached_write_point(WritePoint point) {
  if (runner().writeHook) runner().writeHook(point);
}

void set_program_arguments(std::vector<std::string> arguments) { runner().arguments = std::move(arguments); }

void set_program_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  set_program_arguments(std::move(arguments));
}

void set_run_level(int level) { runner().state.run_level = level; }

void set_report_title(std::string_view title) {
  runner().state.report_title = platform::trimRight(platform::cutTo(title, reportTitleLength));
}

void set_program_init_hook(Hook hook) { runner().state.program_init_hook = hook; }
void set_suite_init_hook(Hook hook) { runner().state.suite_init_hook = hook; }

bool run_control_found() { return runner().runControlFound; }

bool next_test_started_earlier() {
  const auto& s = runner().state;
  return s.test_number < s.last_test_started;
}

void start_test_run() {
  runner().state.implicit_init_final = false;
  init_test_run();
}

void init_test_run() {
  auto& r = runner();
  auto& s = r.state;
  if (s.program_init_hook) s.program_init_hook();

  s.last_test_started = 0;
  s.failed_assertions = 0;
  s.run_count = 0;
  s.test_number = 0;
  s.tests_run = 0;
  s.tests_ignored = 0;
  s.tests_work_in_progress = 0;
  s.tests_failed = 0;
  s.row_open = false;
  s.test_started = false;
  s.test_open = false;
  s.outside_row_open = false;
  r.lastTestDescription.clear();
  r.deathsHere = 0;
  r.testsCalled = 0;
  r.finishing = false;

  // The folder switch comes first, so that the report, like every other file of the run, is
  // written in the folder where the run happens.
  change_to_path_switch();

  r.runControlFound = platform::fileExists(runControlFile);
  if (!r.runControlFound) {
    console_line(std::string("No run-control file \"") + runControlFile + "\" in " +
                 platform::currentFolder() + ": no test is run");
    return;
  }

  // A run that was killed while a file was being written whole (a table dump or a report in the
  // working folder, a test database beside the program) left its staging files. The resumed run
  // goes on after the test that wrote them and may never write in that folder again, so nothing
  // else would remove them.
  platform::removeStaleStagingFiles(".");
  platform::removeStaleStagingFiles(platform::portablePath(testDatabaseFolder));

  if (!platform::fileExists(progressFile)) write_html_header();

  const int unit = freeUnit();
  if (platform::openUnit(unit, runControlFile, platform::FileMode::Read) == platform::ioOk) {
    std::string line;
    if (platform::readLine(unit, line) != platform::ioOk) {
      s.mode = 0;
    } else {
      const std::string text = platform::trimRight(platform::cutTo(line, runControlLineLength));
      if (text == "ALL") {
        s.mode = 0;
      } else if (text == "LIST") {
        s.mode = 2;
      } else {
        s.mode = 1;
        platform::FreeReader reader(text);
        if (!reader.read(s.selected_test)) s.mode = 0;
      }
    }
    platform::closeUnit(unit);
  }

  if (!platform::fileExists(progressFile)) {
    countUp(s.run_count);
    // From here on the run leaves a progress file when it dies, also before its first test.
    writeProgressFile(true, false, "");
    return;
  }

  const int deaths = recoverEarlierRun();
  if (deaths >= deathsBeforeGivingUp) {
    const std::string text = "The program died " + std::to_string(deaths) + " times in a row " + placeNamed() +
                             ", outside any test: the sequence of runs is given up, and the tests after it are "
                             "not run";
    console_line("    " + text);
    write_note_row(text);
    teamcity_build_problem(text);
    finish_test_run();
  }
}

void run_tests(SuiteProcedure suite) {
  auto& s = runner().state;
  if (s.suite_init_hook) s.suite_init_hook();
  if (s.implicit_init_final) init_test_run();
  if (!platform::fileExists(runControlFile)) return;
  if (s.run_count == 1 && s.implicit_init_final) write_html_header();
  suite();
  if (s.implicit_init_final) finish_test_run();
}

void run_test(TestProcedure test, std::string_view description, int level, std::optional<bool> ignore) {
  auto& r = runner();
  auto& s = r.state;
  s.ignore_test = ignore.value_or(false);
  if (!s.ignore_test && level <= s.run_level) {
    s.ignore_reason.clear();
  } else {
    s.ignore_test = true;
    s.ignore_reason = level > s.run_level ? ignoreReasonForLevel(level) : workInProgress;
  }

  if (s.mode == 2) {
    console_line(description);
    return;
  }

  countUp(s.test_number);
  if (s.test_number <= s.last_test_started) return;  // handled by an earlier run
  if (s.mode == 1 && s.test_number != s.selected_test) return;

  countUp(s.tests_run);
  s.test_started = true;
  // A marker or crash text left from before this test must not explain a later death.
  platform::deleteFile(stopMarkerFile);
  platform::deleteFile(crashTextFile);
  r.lastTestDescription = platform::trimRight(description);
  r.deathsHere = 0;
  s.test_name = platform::trimRight(description);
  s.failures_at_test_start = s.failed_assertions;

  // Each change of state goes out in this order: the report and the console, the new progress
  // file beside the old one, the TeamCity lines, the progress file in place (see testRun.h).
  write_test_row_start(description);
  s.outside_row_open = false;
  console_empty_line();
  console_line("Test: " + s.test_name);

  if (s.ignore_test) {
    if (s.ignore_reason == workInProgress) countUp(s.tests_work_in_progress);
    else countUp(s.tests_ignored);
    stageProgress(true, true, s.ignore_reason);
    teamcity_test_started(description);
    teamcity_test_ignored(description, s.ignore_reason);
    teamcity_test_finished(description);
    commitProgress();
  } else {
    countUp(r.testsCalled);  // in the file before the call: a test that dies was called
    stageProgress(false, false, "");
    teamcity_test_started(description);
    commitProgress();
    s.test_open = true;

    const double cpuStart = platform::processorSeconds();
    std::int64_t wallStart = 0, wallEnd = 0, rate = 0;
    platform::systemClock(wallStart, rate);
    test();
    const double cpuEnd = platform::processorSeconds();
    platform::systemClock(wallEnd, rate);
    write_timing_comment(cpuEnd - cpuStart, wallEnd - wallStart);

    const bool failed = s.failed_assertions != s.failures_at_test_start;
    if (failed) countUp(s.tests_failed);
    // A failure that wrote no report row (arrays of different sizes, a file tool) still marks
    // the row Failed.
    if (failed && s.failures_in_row == 0) write_failed_status();
    s.row_open = true;
    if (s.mode == 1 && failed) console_line("ASSERTION FAILED");
    stageProgress(true, false, "");
    teamcity_test_finished(description);
    commitProgress();
    s.test_open = false;
  }

  s.previous_ignore = s.ignore_test;
  s.previous_reason = s.ignore_reason;
}

void run_test_without_level(TestProcedure test, std::string_view description, std::optional<bool> ignore) {
  run_test(test, description, 0, ignore);
}

void finish_test_run(std::optional<bool> stop) {
  auto& r = runner();
  auto& s = r.state;
  if (!platform::fileExists(runControlFile)) return;

  if (s.mode == 0) {
    const auto count = [](std::string_view label, int value) {
      console_line(platform::padTo(label, 44) + platform::formatI(value, 5));
    };
    count("Number of tests run:", s.tests_run);
    count("Number of tests ignored:", s.tests_ignored);
    count("Number of tests failed:", s.tests_failed);
    // The count in full, its last digit in column 49, never asterisks.
    std::string assertions = platform::formatI(s.failed_assertions, 0);
    if (assertions.size() < 21) assertions.insert(0, 21 - assertions.size(), ' ');
    console_line("Number of failed assertions:" + assertions);
    count("Number of runs needed to complete the tests:", s.run_count);
  }
  // A run in which every test was ignored (at a negative run level, say) tested nothing: it must
  // not pass for a run whose tests passed.
  const bool nothingTested = s.mode == 0 && r.testsCalled == 0;
  if (nothingTested) {
    const std::string text = s.tests_run == 0 ? std::string("No test was run: the test set holds no test")
                                              : "No test was run: all " + std::to_string(s.tests_run) +
                                                    " tests were ignored at run level " + std::to_string(s.run_level);
    console_line(text);
    write_note_row(text);
    teamcity_build_problem(text);
  }

  // The report is closed before the progress file goes, so that a death in between leaves a file
  // whose next start cuts the closing off again and finishes anew.
  r.finishing = true;
  const long long openReportLength = report_length();
  const bool rowOpen = s.row_open;
  close_html_report();
  if (const auto failure = removeFileSteps(progressFile)) {
    // The failure gets its row above the closing, whose counts then include it.
    cut_report_to(openReportLength);
    s.row_open = rowOpen;
    fileToolFailure(*failure, progressFile);
    close_html_report();
  }
  platform::deleteFile(platform::replacementName(progressFile));
  platform::deleteFile(stopMarkerFile);
  if (s.mode == 0 && !silent_switch_given()) open_html_report();
  r.finishing = false;

  if (stop.value_or(true)) {
    std::fflush(stdout);
    std::exit(s.tests_failed > 0 || s.failed_assertions > 0 || nothingTested ? 1 : 0);
  }
}

void expect_program_stop() {
  console_free_line("Warning: the feature \"expect_program_stop\" is incomplete!");
  platform::replaceWhole(stopMarkerFile, {platform::freeRecord({platform::freeLogical(true)})});
}

bool silent_switch_given() {
  for (const auto& argument : runner().arguments)
    if (isSilentSwitch(switchText(argument, silentArgumentLength))) return true;
  return false;
}

void change_to_path_switch() {
  auto& r = runner();
  if (r.pathSwitchApplied) return;
  r.pathSwitchApplied = true;
  const auto& arguments = r.arguments;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string text = switchText(arguments[i], pathArgumentLength);
    if (!isPathSwitch(text)) continue;
    if (i + 1 == arguments.size()) {
      console_line("The switch " + text + " has no folder after it: ignored");
      break;
    }
    const std::string folder = platform::trim(arguments[++i]);  // the folder is not a switch
    if (folder.size() > pathArgumentLength)
      stopBeforeRunning("The folder given with " + text + " is longer than " + std::to_string(pathArgumentLength) +
                        " characters: no test is run");
    std::string error;
    if (!platform::changeFolder(folder, &error))
      stopBeforeRunning("Could not enter the folder \"" + folder + "\" given with " + text + " (" + error +
                        "): no test is run");
  }
}

void write_run_control_file(std::string_view line) {
  change_to_path_switch();
  const int unit = freeUnit();
  const int status = platform::openUnit(unit, runControlFile, platform::FileMode::Replace);
  if (status != platform::ioOk) {
    console_line(std::string("Could not write the run-control file ") + runControlFile + ": " +
                 platform::ioErrorText(status));
    return;
  }
  platform::writeLine(unit, line);
  platform::closeUnit(unit);
}

bool file_exists(std::string_view name) { return platform::fileExists(name); }

void remove_file(std::string_view name) { removeFileCounted(name); }

void make_empty_file(std::string_view name) {
  if (platform::fileExists(name)) removeFileCounted(name);
  const int unit = freeUnit();
  if (platform::fileExists(name) ||
      platform::openUnit(unit, name, platform::FileMode::Replace) != platform::ioOk) {
    fileToolFailure("    Failed to create empty file: ", name);
    return;
  }
  platform::closeUnit(unit);
}

} // namespace framework
