#include "verification/framework/testRun.h"

#include "platform/clocks.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/freeFormatRead.h"
#include "platform/paths.h"
#include "platform/textFormat.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/console.h"
#include "verification/framework/htmlReport.h"
#include "verification/framework/teamcity.h"

#include <cstdio>
#include <cstdlib>

namespace framework {

namespace {
constexpr const char* runControlFile = "trialdeck.run";
constexpr const char* progressFile = "trialdeck.lst";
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

// The runner's module state: the run state record and what the runner keeps beside it.
struct Runner {
  TestRunState state;
  std::vector<std::string> arguments;  // command-line arguments, without the program name
  bool runControlFound = false;        // "trialdeck.run" existed when the run started
  bool progressProblemSaid = false;    // a failure to write the progress file has been said
};
Runner& runner() {
  static Runner r;
  return r;
}

// What the progress file of a run that died tells beyond its counters.
struct RecoveredTest {
  bool known = false;           // the file holds the fields below (written by this runner)
  bool ended = false;           // the test was over when the run died
  int failuresInRow = 0;        // failure rows under its report row
  bool ignored = false;         // it was ignored
  std::string description;      // its description
  std::string reason;           // its ignore reason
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

// Rewrites the progress file: the counters every reader of the file knows, then what a later
// start needs to report this test by name and to close its report row correctly.
void writeProgressFile(bool ended, std::string_view description, bool ignored, std::string_view reason) {
  auto& s = runner().state;
  const int unit = freeUnit();
  const int status = platform::openUnit(unit, progressFile, platform::FileMode::Replace);
  if (status != platform::ioOk) {
    if (!runner().progressProblemSaid) {
      console_line(std::string("Could not write the progress file ") + progressFile + ": " +
                   platform::ioErrorText(status) + "; a run that dies cannot be resumed");
      runner().progressProblemSaid = true;
    }
    return;
  }
  using platform::freeInteger;
  using platform::freeLogical;
  platform::writeLine(unit, platform::freeRecord({freeInteger(s.test_number), freeInteger(s.failed_assertions),
                                                  freeInteger(s.run_count), freeInteger(s.tests_run),
                                                  freeInteger(s.tests_failed), freeInteger(s.tests_ignored),
                                                  " ", freeLogical(true), freeLogical(ended),
                                                  freeInteger(ended ? s.failures_in_row : 0),
                                                  freeLogical(ignored)}));
  platform::writeLine(unit, asOneLine(description));
  platform::writeLine(unit, asOneLine(reason));
  platform::closeUnit(unit);
}

// Reads the progress file of a run that died into the counters (and `row_open`).
RecoveredTest readProgressFile() {
  auto& s = runner().state;
  RecoveredTest recovered;
  const int unit = freeUnit();
  if (platform::openUnit(unit, progressFile, platform::FileMode::Read) != platform::ioOk) return recovered;
  std::string line;
  if (platform::readLine(unit, line) != platform::ioOk) line.clear();
  platform::FreeReader reader(line);
  reader.read(s.last_test_started);
  reader.read(s.failed_assertions);
  reader.read(s.run_count);
  reader.read(s.tests_run);
  reader.read(s.tests_failed);
  reader.read(s.tests_ignored);
  reader.read(s.row_open);
  if (!reader.ok()) {
    s.last_test_started = 0;
    s.failed_assertions = 0;
    s.run_count = 0;
    s.row_open = false;
  } else if (reader.read(recovered.ended) && reader.read(recovered.failuresInRow) &&
             reader.read(recovered.ignored) &&
             platform::readLine(unit, recovered.description) == platform::ioOk &&
             platform::readLine(unit, recovered.reason) == platform::ioOk) {
    recovered.known = true;
  }
  platform::closeUnit(unit);
  s.tests_failed += 1;
  return recovered;
}

// The stop marker: true when it holds T. It is deleted in any case.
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
  platform::closeUnit(unit, true);
  return stop;
}

// The first line of the crash text, read and deleted; nothing when there is none, or when it
// is empty or cannot be read.
std::optional<std::string> takeCrashText() {
  if (!platform::fileExists(crashTextFile)) return std::nullopt;
  std::optional<std::string> text;
  const int unit = freeUnit();
  if (platform::openUnit(unit, crashTextFile, platform::FileMode::Read) != platform::ioOk) return std::nullopt;
  std::string line;
  if (platform::readLine(unit, line) == platform::ioOk) {
    line = platform::trimRight(platform::cutTo(line, crashTextLength));
    if (!platform::trim(line).empty()) text = line;
  }
  platform::closeUnit(unit, true);
  return text;
}

std::string crashNote(const std::optional<std::string>& crashText) {
  return "Possible run-time failure: " + (crashText ? *crashText : std::string("check the log file"));
}

// Reports the test during or after which the previous run died (the progress file says which).
void reportRecoveredTest(const RecoveredTest& recovered) {
  auto& s = runner().state;
  const bool stop = readStopMarker();
  if (recovered.known && recovered.ended) {
    // Died between two tests: the finished test keeps its own status; the death gets a row.
    console_line("    Note: the program crashed");
    s.failures_in_row = recovered.failuresInRow;
    s.previous_ignore = recovered.ignored;
    s.previous_reason = recovered.reason;
    const auto crashText = takeCrashText();
    write_test_row_start(crashBetweenTestsName);
    write_crashed_row(crashText);
    teamcity_test_started(crashBetweenTestsName);
    teamcity_test_failed(crashBetweenTestsName, "Crashed", crashNote(crashText));
    teamcity_test_finished(crashBetweenTestsName);
  } else if (stop) {
    console_line("    Note: the program correctly stopped");
    write_stopped_row();
    if (recovered.known) teamcity_test_finished(recovered.description);
  } else {
    console_line("    Note: the program crashed");
    const auto crashText = takeCrashText();
    write_crashed_row(crashText);
    if (recovered.known) {
      teamcity_test_failed(recovered.description, "Crashed", crashNote(crashText));
      teamcity_test_finished(recovered.description);
    } else {
      teamcity_test_failed("Crashed", "Crashed", "Crashed");
    }
  }
}

// A failure of a file tool: one failed assertion of the running test.
void fileToolFailure(std::string_view literal, std::string_view name) {
  const std::string line = std::string(literal) + platform::trimRight(name);
  console_line(line);
  count_failed_assertion();
  teamcity_test_failed(runner().state.test_name, platform::trimLeft(line), "File operation failed");
}

// Steps 1 to 3 of removing a file; true when it is gone.
bool removeFileCounted(std::string_view name) {
  const int unit = freeUnit();
  if (platform::openUnit(unit, name, platform::FileMode::Append) != platform::ioOk) {
    fileToolFailure("    Could not open file for removal: ", name);
    return false;
  }
  platform::closeUnit(unit, true);
  if (platform::fileExists(name)) {
    fileToolFailure("    Removal of file unsuccessful: ", name);
    return false;
  }
  return true;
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

void count_failed_assertion() { runner().state.failed_assertions += 1; }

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

void start_test_run() {
  runner().state.implicit_init_final = false;
  init_test_run();
}

void init_test_run() {
  auto& s = runner().state;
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

  // The folder switch comes first, so that the report, like every other file of the run, is
  // written in the folder where the run happens.
  change_to_path_switch();

  runner().runControlFound = platform::fileExists(runControlFile);
  if (!runner().runControlFound) {
    console_line(std::string("No run-control file \"") + runControlFile + "\" in " +
                 platform::currentFolder() + ": no test is run");
    return;
  }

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
    s.run_count += 1;
    return;
  }

  const RecoveredTest recovered = readProgressFile();
  if (s.row_open) reportRecoveredTest(recovered);
  s.run_count += 1;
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
  auto& s = runner().state;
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

  s.test_number += 1;
  if (s.test_number <= s.last_test_started) return;  // handled by an earlier run
  if (s.mode == 1 && s.test_number != s.selected_test) return;

  s.tests_run += 1;
  s.test_started = true;
  // A marker or crash text left from before this test must not explain a later death.
  platform::deleteFile(stopMarkerFile);
  platform::deleteFile(crashTextFile);
  writeProgressFile(false, description, false, "");

  s.test_name = platform::trimRight(description);
  s.failures_at_test_start = s.failed_assertions;
  console_empty_line();
  console_line("Test: " + s.test_name);
  write_test_row_start(description);
  teamcity_test_started(description);

  if (s.ignore_test) {
    if (s.ignore_reason == workInProgress) s.tests_work_in_progress += 1;
    else s.tests_ignored += 1;
    writeProgressFile(true, description, true, s.ignore_reason);
    teamcity_test_ignored(description, s.ignore_reason);
  } else {
    const double cpuStart = platform::processorSeconds();
    std::int64_t wallStart = 0, wallEnd = 0, rate = 0;
    platform::systemClock(wallStart, rate);
    test();
    const double cpuEnd = platform::processorSeconds();
    platform::systemClock(wallEnd, rate);
    write_timing_comment(cpuEnd - cpuStart, wallEnd - wallStart);

    const bool failed = s.failed_assertions != s.failures_at_test_start;
    if (failed) s.tests_failed += 1;
    s.row_open = true;
    writeProgressFile(true, description, false, "");
    if (s.mode == 1 && failed) console_line("ASSERTION FAILED");
  }

  teamcity_test_finished(description);
  s.previous_ignore = s.ignore_test;
  s.previous_reason = s.ignore_reason;
}

void run_test_without_level(TestProcedure test, std::string_view description, std::optional<bool> ignore) {
  run_test(test, description, 0, ignore);
}

void finish_test_run(std::optional<bool> stop) {
  auto& s = runner().state;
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

  remove_file(progressFile);
  platform::deleteFile(stopMarkerFile);
  close_html_report();
  if (s.mode == 0 && !silent_switch_given()) open_html_report();

  if (stop.value_or(true)) {
    std::fflush(stdout);
    std::exit(s.tests_failed > 0 || s.failed_assertions > 0 ? 1 : 0);
  }
}

void expect_program_stop() {
  console_free_line("Warning: the feature \"expect_program_stop\" is incomplete!");
  const int unit = freeUnit();
  if (platform::openUnit(unit, stopMarkerFile, platform::FileMode::Replace) == platform::ioOk) {
    platform::writeLine(unit, platform::freeRecord({platform::freeLogical(true)}));
    platform::closeUnit(unit);
  }
}

bool silent_switch_given() {
  for (const auto& argument : runner().arguments) {
    const std::string text = switchText(argument, silentArgumentLength);
    if (text == "-s" || text == "/s" || text == "-silent" || text == "/silent") return true;
  }
  return false;
}

void change_to_path_switch() {
  const auto& arguments = runner().arguments;
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    const std::string text = switchText(arguments[i], pathArgumentLength);
    if (text != "-p" && text != "/p" && text != "-path" && text != "/path") continue;
    const std::string folder = switchText(arguments[i + 1], pathArgumentLength);
    if (!platform::changeFolder(folder)) console_line("Could not change to folder " + folder);
    ++i;  // the folder is not a switch
  }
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
