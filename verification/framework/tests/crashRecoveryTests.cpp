// The runner across real program runs: a small program (tests/child/crashChild.cpp) runs a
// scripted suite of six tests and dies in each way a test, or the suite between two tests, can
// take a program down; it is started again, as a user would, until a run completes (or the
// runner gives the sequence up). Then the console notes, the report rows, the TeamCity lines, the
// skipped tests and the closing counts are checked, and the TeamCity stream of all runs together
// must be one a consumer accepts. Bad progress files, the run-control modes and the path switch
// are checked with the same program.

#include "platform/paths.h"
#include "platform/stagingFiles.h"
#include "platform/tests/testFolder.h"
#include "verification/framework/testRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using unitTesting::readFile;
using unitTesting::TestFolder;
using unitTesting::writeFile;

struct ChildRun {
  bool exited = false;
  int exitStatus = -1;  // when exited
  int signal = 0;       // when killed by a signal
  std::string console;  // standard output
};

// In a child process: the crash-test program with the arguments, in `folder`.
[[noreturn]] void execChild(const fs::path& folder, const std::vector<std::string>& arguments) {
  if (chdir(folder.c_str()) != 0) _exit(126);
  std::vector<std::string> all{TRIALDECK_CRASH_CHILD};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// One run of the program in `folder`. Its standard output goes to `console` (appended), or to a
// file of its own; the run's part of it is returned.
ChildRun runChild(const fs::path& folder, const std::vector<std::string>& arguments,
                  const std::optional<fs::path>& console = std::nullopt) {
  const fs::path out = console ? *console : folder.parent_path() / (folder.filename().string() + ".stdout");
  const fs::path err = folder.parent_path() / (folder.filename().string() + ".stderr");
  std::error_code ignored;
  if (!console) fs::remove(out, ignored);
  const auto from = fs::exists(out) ? fs::file_size(out) : 0;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    execChild(folder, arguments);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ChildRun run;
  run.exited = WIFEXITED(status);
  if (run.exited) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.console = readFile(out).substr(from);
  if (!console) fs::remove(out);
  fs::remove(err);
  return run;
}

// A sequence of runs: each run, and the console of all of them one after the other (what a build
// server reading the program's output sees).
struct Sequence {
  std::vector<ChildRun> runs;
  std::string console;
};

// Starts the program again while it leaves its progress file behind (at most 10 runs). All runs
// write to one console file, as the runs of a sequence started from a shell script do.
Sequence runUntilComplete(const fs::path& folder, const std::vector<std::string>& arguments) {
  Sequence sequence;
  const fs::path console = folder.parent_path() / (folder.filename().string() + ".console");
  std::error_code ignored;
  fs::remove(console, ignored);
  do {
    sequence.runs.push_back(runChild(folder, arguments, console));
    sequence.console += sequence.runs.back().console;
  } while (fs::exists(folder / "trialdeck.lst") && sequence.runs.size() < 10);
  fs::remove(console, ignored);
  return sequence;
}

// What a strict TeamCity consumer would reject in a stream; empty when it accepts it all. Every
// message is well formed (values escaped); tests do not nest; testFailed and testIgnored come only
// while their test is open, testFinished closes the open test, build problems come only outside
// a test; and no test is left open.
std::string teamcityProblems(const std::string& stream) {
  static const std::regex message(R"(##teamcity\[(\w+)((?: \w+='(?:[^|']|\|.)*')*)\])");
  static const std::regex attribute(R"( (\w+)='((?:[^|']|\|.)*)')");
  std::istringstream lines(stream);
  std::string line;
  std::optional<std::string> open;
  while (std::getline(lines, line)) {
    if (!line.starts_with("##teamcity[")) continue;
    std::smatch m;
    if (!std::regex_match(line, m, message)) return "malformed: " + line;
    const std::string kind = m[1];
    const std::string attributes = m[2];
    std::map<std::string, std::string> values;
    for (auto it = std::sregex_iterator(attributes.begin(), attributes.end(), attribute); it != std::sregex_iterator();
         ++it)
      values[(*it)[1]] = (*it)[2];
    const std::string name = values["name"];
    if (kind == "testStarted") {
      if (open) return "testStarted of '" + name + "' while '" + *open + "' is open";
      open = name;
    } else if (kind == "testFailed" || kind == "testIgnored" || kind == "testFinished") {
      if (!open || *open != name) return kind + " of '" + name + "' outside that test: " + line;
      if (kind == "testFinished") open.reset();
    } else if (kind == "buildProblem") {
      if (open) return "build problem inside test '" + *open + "': " + line;
      if (values["description"].empty()) return "build problem without a description: " + line;
    } else {
      return "unknown message: " + line;
    }
  }
  if (open) return "test '" + *open + "' never finished";
  return "";
}

// The report with its timing comments, which vary from run to run, replaced by a fixed line.
std::string reportWithoutTimes(const fs::path& folder) {
  return std::regex_replace(readFile(folder / "trialdeck.html"),
                            std::regex(R"( <!--  cpu time: [0-9.]+ s.  wall time: [0-9.]+ s. -->\n)"),
                            " <!-- timing -->\n");
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What is wrong with the nesting of the report's elements; empty when it is well formed.
std::string htmlProblems(const std::string& html) {
  static const std::regex tag(R"(<!--[\s\S]*?-->|<(/?)([A-Za-z0-9]+)[^>]*>)");
  std::vector<std::string> open;
  bool sawBody = false;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    if (!m[2].matched) continue;  // a comment
    const std::string name = m[2];
    if (name == "br" || name == "meta") continue;  // void elements: never closed
    if (m[1].length() == 0) {
      const std::string parent = open.empty() ? "" : open.back();
      if (name == "td" && parent != "tr") return "<td> outside a row at offset " + std::to_string(m.position());
      if (name == "tr" && parent != "table") return "<tr> outside a table at offset " + std::to_string(m.position());
      if (name == "body") sawBody = true;
      open.push_back(name);
    } else {
      if (open.empty() || open.back() != name)
        return "</" + name + "> closes <" + (open.empty() ? std::string("nothing") : open.back()) + "> at offset " +
               std::to_string(m.position());
      open.pop_back();
    }
  }
  if (!open.empty()) return "<" + open.back() + "> never closed";
  if (!sawBody) return "no body";
  return "";
}

std::string summaryLine(const std::string& label, int count) {
  std::string line = label;
  line.resize(44, ' ');
  std::string number = std::to_string(count);
  return line + std::string(5 - number.size(), ' ') + number + "\n";
}

// ---- Crash recovery -------------------------------------------------------------------------------

// The last line of a progress record: the last 64 bytes of the report it stands on, with backslash,
// newline and return as \\, \n and \r.
std::string recordTail(const std::string& report) {
  std::string line;
  for (const char c : report.substr(report.size() > 64 ? report.size() - 64 : 0)) {
    if (c == '\\') line += "\\\\";
    else if (c == '\n') line += "\\n";
    else if (c == '\r') line += "\\r";
    else line += c;
  }
  return line;
}

const std::vector<std::string> suiteTests{"Passes", "Fails once", "Dies", "Ignored by level", "Work in progress",
                                          "Passes after"};

struct Summary {
  int run, ignored, failed, assertions, runs;
};

std::string summaryLines(const Summary& s) {
  std::string assertions = std::to_string(s.assertions);
  return summaryLine("Number of tests run:", s.run) + summaryLine("Number of tests ignored:", s.ignored) +
         summaryLine("Number of tests failed:", s.failed) + "Number of failed assertions:" +
         std::string(21 - assertions.size(), ' ') + assertions + "\n" +
         summaryLine("Number of runs needed to complete the tests:", s.runs);
}

struct SequenceCase {
  std::string way;
  std::size_t runs;
  std::string deadRunsEnd;               // how every run but the last ended: "signal 6", "exit 255"
  std::vector<std::string> console;      // pieces of the console of all runs, in order
  std::vector<std::string> report;       // pieces of the report (timings replaced)
  Summary summary;
  int lastExitStatus;
  std::size_t outsideFailures = 0;       // build problems for failures outside a test
  std::vector<std::string> neverStarted = {};  // tests the sequence never reaches
};

std::string howItEnded(const ChildRun& run) {
  return run.exited ? "exit " + std::to_string(run.exitStatus) : "signal " + std::to_string(run.signal);
}

// Where the crash-test program killed itself at a write point (its file "killed" in the working
// folder): the number of the last test registered, the point, whether that test's procedure had
// returned, and how many progress files the run had put in place. Nothing where it was not killed.
struct KilledAt {
  std::string text;  // the file as written, for the traces
  int test = 0;
  std::string point;
  bool returned = false;
  int placed = 0;
  // The test the kill cut short: the one it came inside, before its procedure returned.
  std::string cutShort() const { return !returned && test >= 1 && test <= 6 ? suiteTests[test - 1] : ""; }
};

std::optional<KilledAt> killedAt(const fs::path& folder) {
  if (!fs::exists(folder / "killed")) return std::nullopt;
  KilledAt at;
  at.text = readFile(folder / "killed");
  std::string state;
  std::istringstream(at.text) >> at.test >> at.point >> state >> at.placed;
  at.returned = state == "returned";
  return at;
}

const std::string crashedNoteRows =
    "<td><span class=\"red\">Crashed</span></td></tr>\n"
    "<tr><td><span class=\"indent\">Possible run-time failure: \ncheck the log file\n</span></td>\n";
const std::string betweenRowStart = "<tr>\n<td><b>\nCrashed between tests\n</b></td>\n";
const std::string crashedNote = "    Note: the program crashed\n";
const std::string diedAfterThree = crashedNote + "    It died outside any test, after test 3 \"Dies\"\n";
const std::string diesCrashed =
    "##teamcity[testFailed name='Dies' message='Crashed' details='Possible run-time failure: check the log file']\n"
    "##teamcity[testFinished name='Dies']\n";
const std::string betweenTest =
    "##teamcity[testStarted name='Crashed between tests']\n"
    "##teamcity[testFailed name='Crashed between tests' message='Crashed' details='Possible run-time failure: check "
    "the log file']\n##teamcity[testFinished name='Crashed between tests']\n";
const std::string givenUp =
    "The program died 3 times in a row after test 3 \"Dies\", outside any test: the sequence of runs is given up, "
    "and the tests after it are not run";
const std::string outsideFailure =
    "##teamcity[buildProblem description='Failed outside a test: Create test database 490 (Integer values are not "
    "the same)']\n";
const std::string outsideRow =
    "<tr>\n<td><b>\nOutside any test\n</b></td>\n<td><span class=\"red\">Failed</span></td>\n</tr><tr>\n"
    "<td><span class=\"indent\">\nCreate test database 490\n</span></td>\n<td>Values: \n0 -- 1</td>\n";

TEST(CrashRecovery, EachWayOfDyingIsReportedAndTheSequenceCountsEveryTestOnce) {
  const SequenceCase cases[] = {
      {"signal", 2, "signal 6", {crashedNote, diesCrashed}, {crashedNoteRows}, {6, 1, 2, 1, 2}, 1},
      {"fatal", 2, "exit 255", {crashedNote,
        "##teamcity[testFailed name='Dies' message='Crashed' details='Possible run-time failure:  Unknown calculation "
        "scheme: XYZ']\n##teamcity[testFinished name='Dies']\n"},
       {"<td><span class=\"red\">Crashed</span></td></tr>\n<tr><td><span class=\"indent\">Possible run-time "
        "failure: \n Unknown calculation scheme: XYZ\n</span></td>\n"},
       {6, 1, 2, 1, 2}, 1},
      // A stopped test fails like a crashed one, in the counts and in TeamCity; its report row
      // keeps the pending OK cell under the stop note.
      {"stop", 2, "exit 0", {"    Note: the program correctly stopped\n",
        "##teamcity[testFailed name='Dies' message='Stopped' details='Deliberate stop, but run-time failure is still "
        "possible: check the log file']\n##teamcity[testFinished name='Dies']\n"},
       {"<td><span class=\"green\">Stopped</span></td></tr>\n<tr><td><span class=\"indent\">Deliberate stop, but "
        "run-time failure is still possible: check the log file</span></td>\n<td><span "
        "class=\"green\">OK</span></td>\n</tr>\n"},
       {6, 1, 2, 1, 2}, 1},
      // A failure made before the death is kept in the count.
      {"fail-then-crash", 2, "signal 6",
       {"##teamcity[testFailed name='Dies' message='fails before it dies' details='Condition should have been "
        "true']\n",
        crashedNote, diesCrashed},
       {"fails before it dies\n</span></td>\n<td>Value should have been \"true\"</td>\n" + crashedNoteRows},
       {6, 1, 2, 2, 2}, 1},
      // A death between tests is a test of its own, run and failed; the test before it keeps OK.
      {"between", 2, "signal 6", {diedAfterThree, betweenTest},
       {"<td><span class=\"green\">OK</span></td>\n</tr>\n" + betweenRowStart + crashedNoteRows},
       {7, 1, 2, 1, 2}, 1},
      // The recovery of test 3 is written back: the death after it is a new one, reported once.
      {"between-after-crash", 3, "signal 6", {crashedNote, diesCrashed, diedAfterThree, betweenTest},
       {crashedNoteRows + "</tr>\n" + betweenRowStart + crashedNoteRows}, {7, 1, 3, 1, 3}, 1},
      // Dying at the same place three times in a row ends the sequence instead of a run that never
      // completes.
      {"always-between", 4, "signal 6",
       {diedAfterThree, betweenTest, diedAfterThree, betweenTest, diedAfterThree, betweenTest,
        "    " + givenUp + "\n", "##teamcity[buildProblem description='" + givenUp + "']\n"},
       {betweenRowStart + crashedNoteRows + "</tr>\n" + betweenRowStart + crashedNoteRows + "</tr>\n" +
        betweenRowStart + crashedNoteRows + "</tr>\n<tr><td><span class=\"red\">" +
        std::regex_replace(givenUp, std::regex("\""), "&quot;") + "</span></td>\n</tr>\n</table>"},
       {6, 0, 4, 1, 4}, 1, 0, {"Ignored by level", "Work in progress", "Passes after"}},
      // A fatal error that nothing expects is a death of the program's own as well.
      {"fatal-always-between", 4, "exit 255", {"    " + givenUp + "\n"},
       {"<tr><td><span class=\"red\">" + std::regex_replace(givenUp, std::regex("\""), "&quot;") +
        "</span></td>\n</tr>\n</table>"},
       {6, 0, 4, 1, 4}, 1, 0, {"Ignored by level", "Work in progress", "Passes after"}},
      {"crash-always-between", 5, "signal 6",
       {crashedNote, diesCrashed, diedAfterThree, betweenTest, diedAfterThree, betweenTest, diedAfterThree,
        betweenTest, "    " + givenUp + "\n"},
       {crashedNoteRows + "</tr>\n" + betweenRowStart + crashedNoteRows + "</tr>\n" + betweenRowStart},
       {6, 0, 5, 1, 5}, 1, 0, {"Ignored by level", "Work in progress", "Passes after"}},
      // A death before the first test is a death between tests too: the run had left its
      // progress file at its start.
      {"before-first", 2, "signal 6",
       {crashedNote + "    It died outside any test, before the first test\n", betweenTest, "\nTest: Passes\n"},
       {"<table>\n" + betweenRowStart + crashedNoteRows + "</tr>\n<tr>\n<td><b>\nPasses\n"},
       {7, 1, 2, 1, 2}, 1},
      // A failure between tests is a build problem under a row of its own; the test before it
      // keeps its OK cell and the summary counts it as a failed assertion, not as a failed test.
      {"assert-between", 1, "",
       {"\nTest: Passes\n##teamcity[testStarted name='Passes']\n##teamcity[testFinished name='Passes']\n"
        "     Values not equal: \"Create test database 490\" - assertion failed\n"
        "     Values:            0 and            1\n" + outsideFailure + "\nTest: Fails once\n"},
       {"Passes\n</b></td>\n <!-- timing -->\n<td><span class=\"green\">OK</span></td>\n</tr>\n" + outsideRow +
        "</tr>\n<tr>\n<td><b>\nFails once\n"},
       {6, 1, 1, 2, 1}, 1, 1},
      // A failure between tests is kept in the progress file at once, so that a death right
      // after it loses no count. Suite code between tests runs again in a resumed run, and so
      // does the failure.
      {"assert-then-die", 2, "signal 6", {outsideFailure, diedAfterThree, betweenTest, outsideFailure},
       {outsideRow + "</tr>\n" + betweenRowStart + crashedNoteRows + "</tr>\n" + outsideRow + "</tr>\n<tr>\n"},
       {7, 1, 2, 3, 2}, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    TestFolder folder("crash-" + c.way);
    writeFile(folder / "trialdeck.run", "ALL\n");
    const Sequence sequence = runUntilComplete(folder.path(), {c.way, "/s"});
    ASSERT_EQ(sequence.runs.size(), c.runs) << sequence.console;
    for (std::size_t i = 0; i + 1 < c.runs; ++i) EXPECT_EQ(howItEnded(sequence.runs[i]), c.deadRunsEnd) << i;
    EXPECT_EQ(howItEnded(sequence.runs.back()), "exit " + std::to_string(c.lastExitStatus));

    const std::string& console = sequence.console;
    std::size_t at = 0;
    for (const auto& piece : c.console) {
      const auto found = console.find(piece, at);
      ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << piece << "\nin:\n" << console;
      at = found + piece.size();
    }
    EXPECT_EQ(teamcityProblems(console), "") << console;
    // Every test of the suite is started once over the whole sequence, or never when the
    // sequence was given up before it.
    for (const auto& test : suiteTests) {
      const bool never = std::find(c.neverStarted.begin(), c.neverStarted.end(), test) != c.neverStarted.end();
      EXPECT_EQ(countOf(console, "##teamcity[testStarted name='" + test + "']"), never ? 0u : 1u) << test;
    }
    EXPECT_EQ(countOf(console, "##teamcity[buildProblem description='Failed outside a test: "), c.outsideFailures);
    EXPECT_EQ(countOf(console, "Number of tests run:"), 1u);
    EXPECT_TRUE(contains(sequence.runs.back().console, summaryLines(c.summary))) << sequence.runs.back().console;

    const std::string report = reportWithoutTimes(folder.path());
    for (const auto& piece : c.report) EXPECT_TRUE(contains(report, piece)) << piece << "\nin:\n" << report;
    EXPECT_EQ(htmlProblems(report), "") << report;
    EXPECT_EQ(countOf(report, "<html>"), 1u);
    EXPECT_TRUE(contains(report, "<td>Number of runs needed to complete the tests: &nbsp;</td> <td><span class=\"" +
                                     std::string(c.runs > 1 ? "red" : "green") + "\">" + std::to_string(c.runs) +
                                     "</span></td></tr></table>"));
    EXPECT_FALSE(fs::exists(folder / "trialdeck.lst"));
    EXPECT_FALSE(fs::exists(folder / "trialdeck.stop"));
    EXPECT_FALSE(fs::exists(folder / "last_error.txt"));
  }
}

// The failed tests of a stream (each time a test failed) and its failed-assertion lines (a crash
// or stop is no assertion).
std::pair<int, int> streamFailures(const std::string& stream) {
  static const std::regex line(R"(##teamcity\[(testFailed|testFinished) name='((?:[^|']|\|.)*)'(?: message='((?:[^|']|\|.)*)')?)");
  int failedTests = 0, assertions = 0;
  bool failedHere = false;
  for (auto it = std::sregex_iterator(stream.begin(), stream.end(), line); it != std::sregex_iterator(); ++it) {
    if ((*it)[1] == "testFailed") {
      failedHere = true;
      if ((*it)[3] != "Crashed" && (*it)[3] != "Stopped") ++assertions;
    } else if (failedHere) {
      ++failedTests;
      failedHere = false;
    }
  }
  return {failedTests, assertions};
}

int summaryValue(const std::string& console, const std::string& label) {
  const auto at = console.rfind(label);
  return at == std::string::npos ? -1 : std::stoi(console.substr(at + label.size()));
}

// The tests a stream reports as failed, each once, and how often each test started.
std::map<std::string, int> failedInStream(const std::string& stream) {
  static const std::regex line(R"(##teamcity\[(testFailed|testFinished) name='((?:[^|']|\|.)*)')");
  std::map<std::string, int> failed;
  bool failedHere = false;
  for (auto it = std::sregex_iterator(stream.begin(), stream.end(), line); it != std::sregex_iterator(); ++it) {
    if ((*it)[1] == "testFailed") {
      failedHere = true;
    } else if (failedHere) {
      ++failed[(*it)[2]];
      failedHere = false;
    }
  }
  return failed;
}

// Every test of the suite ends once in the stream, one that an interruption ended once more.
void expectEachTestEndsOnce(const std::string& stream) {
  for (const auto& test : suiteTests)
    EXPECT_EQ(countOf(stream, "##teamcity[testFinished name='" + test + "']") -
                  countOf(stream, "##teamcity[testIgnored name='" + test + "' message='Interrupted: "),
              1u)
        << test << "\n" << stream;
}

// The program is killed at each point of the runner's writes (testRun.h) of one test or of one
// recovery: with a new progress file written but not in place, right after it is in place, after
// the console and TeamCity lines of a change went out, after each write to the report, and right
// after a test's procedure returned. Whatever the point, the next start reads a whole progress
// file that agrees with the outputs: every test starts once and finishes once (the TeamCity
// stream is one a strict consumer accepts: no second testFinished, no failure outside its test),
// a test whose procedure returned keeps its own result (a Crashed status only for a test killed
// between its start and its return, or for a death of its own between tests), and the summary
// agrees with the stream.
TEST(CrashRecovery, AKillAtEachWriteOfATestOrARecoveryLeavesFilesThatAgreeWithTheOutputs) {
  struct KillCase {
    std::string way;
    std::size_t runsWithoutKill;              // the sequence when the point lies beyond the writes
    std::vector<std::string> failedAnyway;    // the tests that fail without a kill
    int killsAtLeast;                         // the write points there are
  };
  const KillCase cases[] = {
      // Test 3 fails an assertion; its start, the assertion's count and row, its end.
      {"kill-at-", 1, {"Fails once", "Dies"}, 12},
      // Test 3 passes: it must not fail once its procedure returned.
      {"kill-passing-at-", 1, {"Fails once"}, 9},
      // Test 4 is ignored: one change of state.
      {"kill-ignored-at-", 1, {"Fails once"}, 4},
      // Test 3 dies; the next run's writes are counted from its start: the recovery first.
      {"kill-recovery-at-", 2, {"Fails once", "Dies"}, 20},
  };
  for (const auto& c : cases) {
    int killed = 0;
    for (int point = 1;; ++point) {
      SCOPED_TRACE(c.way + std::to_string(point));
      TestFolder folder("killAt", unitTesting::memoryFolder());
      writeFile(folder / "trialdeck.run", "ALL\n");
      const Sequence sequence = runUntilComplete(folder.path(), {c.way + std::to_string(point), "/s"});
      const auto kill = killedAt(folder.path());
      if (!kill) {
        ASSERT_EQ(sequence.runs.size(), c.runsWithoutKill) << sequence.console;
        break;  // beyond the last write point
      }
      ++killed;
      SCOPED_TRACE("killed at " + kill->text);
      const std::string cutShort = kill->cutShort();
      ASSERT_EQ(sequence.runs.size(), c.runsWithoutKill + 1) << sequence.console;
      EXPECT_EQ(howItEnded(sequence.runs[c.runsWithoutKill - 1]), "signal 9");
      const std::string& console = sequence.console;
      EXPECT_FALSE(contains(console, "cannot be used")) << console;
      EXPECT_EQ(teamcityProblems(console), "") << console;
      for (const auto& test : suiteTests) {
        EXPECT_EQ(countOf(console, "##teamcity[testStarted name='" + test + "']"), 1u) << test << "\n" << console;
        EXPECT_EQ(countOf(console, "##teamcity[testFinished name='" + test + "']"), 1u) << test << "\n" << console;
      }
      // A test is reported as crashed only when the kill cut it short (after its start was in the
      // progress file, before its procedure returned), or when it died without a kill ("Dies" of
      // kill-recovery-at-): once its procedure returned, a kill fails it no more.
      std::set<std::string> crashed;
      for (const auto& test : suiteTests) {
        const std::size_t times = countOf(console, "##teamcity[testFailed name='" + test + "' message='Crashed'");
        EXPECT_LE(times, 1u) << test;
        if (times > 0) crashed.insert(test);
      }
      for (const auto& test : crashed) {
        EXPECT_TRUE(test == cutShort || (test == "Dies" && c.way == "kill-recovery-at-")) << test << "\n" << console;
      }
      if (c.way == "kill-recovery-at-") {
        EXPECT_EQ(crashed.count("Dies"), 1u);
      }
      // The failed tests: those that fail without kills, the one the kill cut short, and a death of
      // its own between tests.
      const auto failed = failedInStream(console);
      for (const auto& [test, times] : failed) {
        EXPECT_EQ(times, 1) << test;
        const bool expected = std::find(c.failedAnyway.begin(), c.failedAnyway.end(), test) != c.failedAnyway.end();
        EXPECT_TRUE(expected || test == "Crashed between tests" || crashed.count(test)) << test;
      }
      for (const auto& test : c.failedAnyway) EXPECT_EQ(failed.count(test), 1u) << test;
      const auto [failedTests, assertionLines] = streamFailures(console);
      EXPECT_EQ(summaryValue(console, "Number of tests failed:"), failedTests) << console;
      EXPECT_GE(summaryValue(console, "Number of failed assertions:"), assertionLines) << console;
      // Every run counts, but one killed before its first progress file was in place (a recovery
      // killed at its first write), of which nothing is left, and the one that only completes a
      // run killed after its end was recorded.
      const bool leftNothing = c.way == "kill-recovery-at-" && point == 1;
      const bool completedOnly = contains(console, "    Note: the run before this one had completed the tests");
      EXPECT_EQ(summaryValue(console, "Number of runs needed to complete the tests:"),
                static_cast<int>(c.runsWithoutKill + (leftNothing || completedOnly ? 0 : 1)));
      EXPECT_EQ(countOf(console, "Number of tests run:"), 1u) << console;

      const std::string report = reportWithoutTimes(folder.path());
      EXPECT_EQ(htmlProblems(report), "") << report;
      EXPECT_EQ(countOf(report, "<html>"), 1u) << report;
      for (const auto& test : suiteTests) EXPECT_EQ(countOf(report, "<td><b>\n" + test + "\n</b></td>"), 1u) << test;
      // Each row, from its description: a Crashed status only under "Dies" or a death of its own.
      std::size_t at = 0;
      while ((at = report.find("<tr>\n<td><b>\n", at)) != std::string::npos) {
        at += 13;
        const std::string row = report.substr(at, report.find("<tr>\n<td><b>\n", at) - at);
        if (contains(row, "Crashed</span>")) {
          const std::string name = row.substr(0, row.find('\n'));
          EXPECT_TRUE(crashed.count(name) || name == "Crashed between tests") << row;
        }
      }
      for (const char* left : {"trialdeck.lst", "trialdeck.lst-new", "trialdeck.lst-returned"})
        EXPECT_FALSE(fs::exists(folder / left)) << left;
    }
    EXPECT_GE(killed, c.killsAtLeast) << c.way;
  }
}

// A run as a user at a terminal starts it (through a pseudo-terminal), stopped when it says that
// it waits: by Ctrl-C, which the terminal turns into SIGINT, or by SIGTERM.
struct StoppedRun {
  int signal = 0;               // the signal that ended it; 0 when it exited
  std::string output;           // what the terminal showed (standard output and error)
  double secondsToStop = -1;    // from the signal to its end
};

StoppedRun runAndStop(const fs::path& folder, const std::vector<std::string>& arguments, bool controlC) {
  StoppedRun result;
  int terminal = -1;
  std::fflush(nullptr);
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) execChild(folder, arguments);
  // Reads what the terminal shows for up to `seconds`, or until `until` says enough.
  const auto read = [&](double seconds, const std::function<bool()>& until) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!until() && std::chrono::steady_clock::now() < end) {
      pollfd p{terminal, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(terminal, buffer, sizeof buffer);
      if (n <= 0) break;  // the program is gone
      result.output.append(buffer, static_cast<std::size_t>(n));
    }
  };
  read(60, [&] { return contains(result.output, "waiting"); });
  int status = 0;
  if (contains(result.output, "waiting")) {
    const auto sent = std::chrono::steady_clock::now();
    if (controlC) {
      const char interrupt = '\x03';
      EXPECT_EQ(::write(terminal, &interrupt, 1), 1);
    } else {
      ::kill(pid, SIGTERM);
    }
    bool ended = false;
    read(10, [&] { return ended = waitpid(pid, &status, WNOHANG) == pid; });
    // The terminal closes as the program ends, a moment before the program can be waited for.
    const auto giveUp = sent + std::chrono::seconds(10);
    while (!ended && std::chrono::steady_clock::now() < giveUp) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ended) result.secondsToStop = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    read(0.5, [] { return false; });  // what it showed last
  }
  if (result.secondsToStop < 0) {  // it never waited, or never stopped
    ::kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ::close(terminal);
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.output = std::regex_replace(result.output, std::regex("\r\n"), "\n");
  return result;
}

// SIGINT (Ctrl-C at the terminal) and SIGTERM stop the program within a second or two, as the
// signal ends a program (a shell shows status 130 or 143), and it says how to go on and how to
// start afresh. The next start runs an interrupted test again, which then passes, instead of
// counting it as crashed; stopped between tests, the run goes on after the last test. Nothing
// fails for the interruption, and the stream of both runs is one a consumer accepts.
TEST(CrashRecovery, AnInterruptedRunGoesOnWhereItStoppedAndRunsTheInterruptedTestAgain) {
  const struct {
    const char* way;
    bool controlC;
    std::string note;  // the note of the next start
  } cases[] = {
      {"interrupt-in-test", true, "    Note: the program was interrupted in test 3 \"Dies\"; the test runs again\n"},
      {"interrupt-in-test", false, "    Note: the program was interrupted in test 3 \"Dies\"; the test runs again\n"},
      {"interrupt-between", true, "    Note: the program was interrupted after test 3 \"Dies\"; it goes on from there\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.way) + (c.controlC ? " by Ctrl-C" : " by SIGTERM"));
    TestFolder folder("interrupted");
    writeFile(folder / "trialdeck.run", "ALL\n");
    const StoppedRun stopped = runAndStop(folder.path(), {c.way, "/s"}, c.controlC);
    ASSERT_GE(stopped.secondsToStop, 0) << stopped.output;
    EXPECT_LT(stopped.secondsToStop, 2.0);
    EXPECT_EQ(stopped.signal, c.controlC ? SIGINT : SIGTERM) << stopped.output;
    const std::string folderName = fs::canonical(folder.path()).string();
    EXPECT_TRUE(contains(stopped.output, std::string("trialdeck: stopped by ") + (c.controlC ? "SIGINT" : "SIGTERM") +
                                             ". Started again in " + folderName +
                                             ", the program goes on where it stopped and runs the interrupted test "
                                             "again; to start afresh, remove " + folderName + "/trialdeck.lst first.\n"))
        << stopped.output;
    ASSERT_TRUE(fs::exists(folder / "trialdeck.lst"));

    const Sequence next = runUntilComplete(folder.path(), {c.way, "/s"});
    ASSERT_EQ(next.runs.size(), 1u) << next.console;
    EXPECT_TRUE(next.console.starts_with(c.note)) << next.console;
    const std::string stream = stopped.output + next.console;
    EXPECT_EQ(teamcityProblems(stream), "") << stream;
    // Every test starts once; a test that was interrupted once more.
    const bool inTest = std::string(c.way) == "interrupt-in-test";
    for (const auto& test : suiteTests)
      EXPECT_EQ(countOf(stream, "##teamcity[testStarted name='" + test + "']"), test == "Dies" && inTest ? 2u : 1u)
          << test << "\n" << stream;
    EXPECT_EQ(countOf(stream, "##teamcity[testIgnored name='Dies' message='Interrupted: the test runs again when the "
                              "program is started again']"),
              inTest ? 1u : 0u);
    EXPECT_FALSE(contains(stream, "Crashed")) << stream;
    EXPECT_EQ(failedInStream(stream), (std::map<std::string, int>{{"Fails once", 1}})) << stream;
    EXPECT_TRUE(contains(next.console, summaryLines({6, 1, 1, 1, 2}))) << next.console;
    EXPECT_EQ(next.runs[0].exitStatus, 1);  // "Fails once"
    const std::string report = reportWithoutTimes(folder.path());
    EXPECT_EQ(htmlProblems(report), "") << report;
    EXPECT_EQ(countOf(report, "<td><b>\nDies\n</b></td>"), 1u) << report;
    EXPECT_FALSE(contains(report, "Crashed")) << report;
    for (const char* left : {"trialdeck.lst", "waited"})
      EXPECT_EQ(fs::exists(folder / left), std::string(left) == "waited") << left;
  }
}

// One run of the program in `folder`, its standard output appended to `console`, or, with
// `closedOutput`, a pipe whose reader is gone; `signal` goes to it once it says that it waits
// (0: none). Its standard error is returned beside the run.
std::pair<ChildRun, std::string> runSignalled(const fs::path& folder, const std::vector<std::string>& arguments,
                                              const fs::path& console, int signal, bool closedOutput = false) {
  const fs::path err = folder.parent_path() / (folder.filename().string() + ".stderr");
  const auto from = fs::exists(console) ? fs::file_size(console) : 0;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    int out[2] = {-1, -1};
    if (closedOutput) {
      if (pipe(out) != 0) _exit(126);
      close(out[0]);
    } else {
      out[1] = open(console.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    }
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out[1], 1);
    dup2(e, 2);
    execChild(folder, arguments);
  }
  int status = 0;
  bool ended = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ended && std::chrono::steady_clock::now() < giveUp) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended && signal != 0 && contains(readFile(err), "waiting\n")) {
      ::kill(pid, signal);
      break;
    }
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!ended) waitpid(pid, &status, 0);
  ChildRun run;
  run.exited = WIFEXITED(status);
  if (run.exited) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  if (fs::exists(console)) run.console = readFile(console).substr(from);
  std::string errors = readFile(err);
  fs::remove(err);
  return {run, errors};
}

// Every signal that stops the program from outside is an interruption, wherever it lands: SIGINT,
// SIGTERM, SIGHUP (the terminal is gone), SIGQUIT, and SIGPIPE, sent or met when the reader of its
// standard output is gone (`trialdeck CORE | head -n 5`). It ends as the signal ends a program,
// says so on standard error, and the next start runs the cut test again, which passes: nothing is
// "Crashed", and the counts are those of a run without signals.
TEST(CrashRecovery, EverySignalFromOutsideIsAnInterruption) {
  const std::string inTest = "    Note: the program was interrupted in test 3 \"Dies\"; the test runs again\n";
  const std::string between = "    Note: the program was interrupted after test 3 \"Dies\"; it goes on from there\n";
  const struct {
    const char* way;
    int signal;  // sent when it waits; with a closed output, the one it meets
    bool closedOutput;
    const char* said;
    std::string note;
  } cases[] = {
      {"interrupt-in-test", SIGINT, false, "SIGINT", inTest},
      {"interrupt-in-test", SIGTERM, false, "SIGTERM", inTest},
      {"interrupt-in-test", SIGHUP, false, "SIGHUP (its terminal is gone)", inTest},
      {"interrupt-in-test", SIGQUIT, false, "SIGQUIT", inTest},
      {"interrupt-in-test", SIGPIPE, false, "SIGPIPE (the reader of its output is gone)", inTest},
      {"interrupt-between", SIGHUP, false, "SIGHUP (its terminal is gone)", between},
      {"interrupt-between", SIGPIPE, false, "SIGPIPE (the reader of its output is gone)", between},
      {"none", SIGPIPE, true, "SIGPIPE (the reader of its output is gone)",
       "    Note: the program was interrupted in test 1 \"Passes\"; the test runs again\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.way) + " " + c.said + (c.closedOutput ? " (closed output)" : ""));
    TestFolder folder("signalled");
    writeFile(folder / "trialdeck.run", "ALL\n");
    const fs::path console = folder.path().parent_path() / "signalled.console";
    std::error_code ignored;
    fs::remove(console, ignored);
    const auto [stopped, errors] = runSignalled(folder.path(), {c.way, "/s"}, console, c.closedOutput ? 0 : c.signal,
                                                c.closedOutput);
    EXPECT_EQ(howItEnded(stopped), "signal " + std::to_string(c.signal)) << errors;
    EXPECT_TRUE(contains(errors, std::string("trialdeck: stopped by ") + c.said + ". Started again in ")) << errors;
    ASSERT_TRUE(fs::exists(folder / "trialdeck.lst"));
    const Sequence next = runUntilComplete(folder.path(), {c.way, "/s"});
    ASSERT_EQ(next.runs.size(), 1u) << next.console;
    EXPECT_TRUE(next.console.starts_with(c.note)) << next.console;
    const std::string stream = stopped.console + next.console;
    EXPECT_FALSE(contains(stream, "Crashed")) << stream;
    EXPECT_EQ(failedInStream(stream), (std::map<std::string, int>{{"Fails once", 1}})) << stream;
    EXPECT_TRUE(contains(next.console, summaryLines({6, 1, 1, 1, 2}))) << next.console;
    EXPECT_EQ(howItEnded(next.runs[0]), "exit 1");
    EXPECT_FALSE(contains(readFile(folder / "trialdeck.html"), "Crashed"));
    fs::remove(console, ignored);
  }
}

// A sequence gives up only on deaths of the program's own: kills from outside (SIGKILL by another
// process) that land between the same two tests again and again are each reported, and the
// sequence goes on until every test ran; they neither count towards giving up nor break a row of
// deaths of its own. A kill by the time limit of the script that runs it (which leaves
// trialdeck.lst-timed-out) is the program's own, as a fault or a fatal error is, and that mark
// explains no later death: a start killed from outside right after its recovery of such a death was
// recorded is killed from outside.
TEST(CrashRecovery, OnlyDeathsOfTheProgramsOwnGiveTheSequenceUp) {
  enum class Death { OutsideKill, TimeLimit, Abort, KillAfterRecovery };
  const struct {
    const char* name;
    std::vector<Death> deaths;  // between tests 3 and 4, one per run
    bool givenUp;
    Summary summary;
  } cases[] = {
      {"four kills from outside", {Death::OutsideKill, Death::OutsideKill, Death::OutsideKill, Death::OutsideKill},
       false, {10, 1, 5, 1, 5}},
      {"three kills by the time limit", {Death::TimeLimit, Death::TimeLimit, Death::TimeLimit}, true, {6, 0, 4, 1, 4}},
      {"two kills from outside, then a death of its own", {Death::OutsideKill, Death::OutsideKill, Death::Abort}, false,
       {9, 1, 4, 1, 4}},
      {"a death of its own between kills from outside", {Death::TimeLimit, Death::OutsideKill, Death::Abort}, false,
       {9, 1, 4, 1, 4}},
      {"a kill from outside right after the recovery of a kill by the time limit",
       {Death::TimeLimit, Death::KillAfterRecovery, Death::TimeLimit}, false, {9, 1, 4, 1, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder folder("killedBetween");
    writeFile(folder / "trialdeck.run", "ALL\n");
    const fs::path console = folder.path().parent_path() / "killedBetween.console";
    std::error_code ignored;
    fs::remove(console, ignored);
    for (const Death death : c.deaths) {
      writeFile(folder / (death == Death::Abort              ? "abort-between"
                          : death == Death::KillAfterRecovery ? "kill-in-recovery"
                                                              : "keep-waiting"),
                "");
      const bool byItself = death == Death::Abort || death == Death::KillAfterRecovery;
      const auto [died, errors] =
          runSignalled(folder.path(), {"wait-between-while-marked", "/s"}, console, byItself ? 0 : SIGKILL);
      ASSERT_EQ(howItEnded(died), death == Death::Abort ? "signal 6" : "signal 9") << errors;
      if (death == Death::TimeLimit) writeFile(folder / "trialdeck.lst-timed-out", "");
      for (const char* marker : {"keep-waiting", "abort-between", "kill-in-recovery"}) fs::remove(folder / marker, ignored);
      if (c.givenUp && !fs::exists(folder / "trialdeck.lst")) break;
    }
    if (fs::exists(folder / "trialdeck.lst")) {
      const auto [last, errors] = runSignalled(folder.path(), {"wait-between-while-marked", "/s"}, console, 0);
      EXPECT_EQ(howItEnded(last), "exit 1") << errors;
    }
    const std::string stream = readFile(console);
    EXPECT_EQ(teamcityProblems(stream), "") << stream;
    EXPECT_EQ(countOf(stream, "##teamcity[testStarted name='Crashed between tests']"), c.deaths.size());
    EXPECT_EQ(contains(stream, givenUp), c.givenUp) << stream;
    EXPECT_TRUE(contains(stream, summaryLines(c.summary))) << stream;
    if (!c.givenUp) {
      for (const auto& test : suiteTests)
        EXPECT_EQ(countOf(stream, "##teamcity[testStarted name='" + test + "']"), 1u) << test;
    }
    EXPECT_FALSE(fs::exists(folder / "trialdeck.lst"));
    EXPECT_FALSE(fs::exists(folder / "trialdeck.lst-timed-out"));
    fs::remove(console, ignored);
  }
}

// One run of the program in `folder`, its standard output appended to `console` (or, with `appended`
// false, written from its start, as `trialdeck > console` writes it), the size of the files it writes
// bounded by `sizeLimit` (`ulimit -f`: a write past it fails, and SIGXFSZ comes as the shell leaves
// it), and SIGALRM ending it after `seconds` (a run that waits for a FIFO for good ends so, instead of
// the test). Its standard error (a pipe, which no size limit bounds) is returned beside the run.
std::pair<ChildRun, std::string> runBounded(const fs::path& folder, const std::vector<std::string>& arguments,
                                            const fs::path& console, rlim_t sizeLimit = RLIM_INFINITY,
                                            unsigned seconds = 60, bool appended = true) {
  const auto from = fs::exists(console) ? fs::file_size(console) : 0;
  int errors[2];
  EXPECT_EQ(pipe(errors), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(errors[0]);
    const int out = open(console.c_str(), O_WRONLY | O_CREAT | (appended ? O_APPEND : 0), 0644);
    dup2(out, 1);
    dup2(errors[1], 2);
    const rlimit bound{sizeLimit, sizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &bound) != 0) _exit(126);
    signal(SIGXFSZ, SIG_DFL);
    alarm(seconds);
    execChild(folder, arguments);
  }
  close(errors[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(errors[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(errors[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ChildRun run;
  run.exited = WIFEXITED(status);
  if (run.exited) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  // (Only a file: a FIFO put in the console's place would keep the read waiting for good.)
  if (fs::is_regular_file(console))
    run.console = readFile(console).substr(std::min<std::size_t>(from, fs::file_size(console)));
  return {run, text};
}

// The report with its timing comments left out (a test whose end a later start completes has
// none), and without the count of tests that are work in progress, which only the run that met them
// counts (a resumed run does not know of those before it).
std::string reportRows(const fs::path& folder) {
  return std::regex_replace(readFile(folder / "trialdeck.html"),
                            std::regex(R"(( <!--  cpu time: [0-9.]+ s.  wall time: [0-9.]+ s. -->|<tr><td>Number of tests work-in-progress: .*)\n)"),
                            "");
}

// The rows of a run with room, as a sequence of `runs` runs shows them.
std::string rowsAfterRuns(const std::string& rows, int runs) {
  return std::regex_replace(rows, std::regex(R"(class="green">1</span></td></tr></table>)"),
                            std::string("class=\"") + (runs > 1 ? "red" : "green") + "\">" + std::to_string(runs) +
                                "</span></td></tr></table>");
}

// The failed tests of a stream by their last attempt: an attempt that a stop cut short (closed as
// ignored, "Interrupted: ...") runs again, and the run again is the test's result.
std::map<std::string, int> failedInLastAttempts(const std::string& stream) {
  static const std::regex line(R"(##teamcity\[(testStarted|testFailed|testIgnored|testFinished) name='((?:[^|']|\|.)*)')");
  std::map<std::string, int> failed;
  bool failedHere = false, cutShort = false;
  for (auto it = std::sregex_iterator(stream.begin(), stream.end(), line); it != std::sregex_iterator(); ++it) {
    const std::string kind = (*it)[1];
    if (kind == "testStarted") failedHere = cutShort = false;
    else if (kind == "testFailed") failedHere = true;
    else if (kind == "testIgnored") cutShort = true;
    else if (failedHere && !cutShort) ++failed[(*it)[2]];
  }
  return failed;
}

// The failed assertions a stream shows in the last attempt of each test (an attempt that a stop cut
// short, closed as ignored, is taken back), and outside any test.
int assertionsInLastAttempts(const std::string& stream) {
  static const std::regex line(R"(##teamcity\[(testStarted|testFailed|testIgnored|testFinished|buildProblem) (?:name='(?:[^|']|\|.)*' message='((?:[^|']|\|.)*)'|description='Failed outside a test)?)");
  int total = 0, attempt = 0;
  for (auto it = std::sregex_iterator(stream.begin(), stream.end(), line); it != std::sregex_iterator(); ++it) {
    const std::string kind = (*it)[1];
    if (kind == "testStarted") attempt = 0;
    else if (kind == "testFailed" && (*it)[2] != "Crashed" && (*it)[2] != "Stopped") ++attempt;
    else if (kind == "testIgnored" && std::string((*it)[2]).starts_with("Interrupted: ")) attempt = 0;
    else if (kind == "testFinished") total += std::exchange(attempt, 0);
    else if (kind == "buildProblem" && (*it)[0].length() > 0 && contains((*it)[0], "Failed outside a test")) ++total;
  }
  return total;
}

// The names in a folder, each unique part of a name of the program's own (six letters and digits
// after a mark) made "XXXXXX", sorted; without the staging files, which the next start in a prepared
// layout removes (a kill after an exchange leaves the record exchanged out under one, where a rename
// over the record leaves none).
std::vector<std::string> namesLeftIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (!contains(entry.path().filename().string(), ".trialdeck-staging-")) names.push_back(std::regex_replace(entry.path().filename().string(),
                                       std::regex(R"((\.trialdeck-[a-z]+-(?:[0-9a-f]+-)?)[A-Za-z0-9]{6})"), "$1XXXXXX"));
  std::sort(names.begin(), names.end());
  return names;
}

// On a file system that exchanges no names (renameat2 refuses its flags with EINVAL, as on NFS, CIFS
// and many FUSE file systems), a run goes as on one that exchanges them: a record goes in place of the
// one before (renamed over it once it is judged to be that record), so that a run that completes, one
// that dies in a test or between two, and one killed at each write of a test or of a recovery give the
// same runs, statuses, console and report, and leave the same files, as with the exchange.
TEST(RunControl, WithoutAnExchangeOfNamesARunGoesAsWithOne) {
  std::vector<std::string> ways{"none", "signal", "between", "fatal-always-between", "stop"};
  for (int point = 1; point <= 14; ++point) ways.push_back("kill-at-" + std::to_string(point));
  for (int point = 1; point <= 22; ++point) ways.push_back("kill-recovery-at-" + std::to_string(point));
  for (const std::string& way : ways) {
    SCOPED_TRACE(way);
    struct Outcome {
      std::vector<std::string> ends;
      std::string console, report;
      std::vector<std::string> left;
    };
    Outcome outcomes[2];
    for (const bool exchange : {true, false}) {
      TestFolder folder(exchange ? "withExchange" : "noExchange", unitTesting::memoryFolder());
      writeFile(folder / "trialdeck.run", "ALL\n");
      if (!exchange) ::setenv("TRIALDECK_NO_NAME_EXCHANGE", "1", 1);
      const Sequence sequence = runUntilComplete(folder.path(), {way, "/s"});
      ::unsetenv("TRIALDECK_NO_NAME_EXCHANGE");
      Outcome& o = outcomes[exchange ? 0 : 1];
      for (const ChildRun& run : sequence.runs) o.ends.push_back(howItEnded(run));
      o.console = sequence.console;
      o.report = reportWithoutTimes(folder.path());
      o.left = namesLeftIn(folder.path());
    }
    EXPECT_EQ(outcomes[1].ends, outcomes[0].ends) << outcomes[1].console;
    EXPECT_EQ(outcomes[1].console, outcomes[0].console);
    EXPECT_EQ(outcomes[1].report, outcomes[0].report);
    EXPECT_EQ(outcomes[1].left, outcomes[0].left);
    EXPECT_EQ(outcomes[1].ends.back(), "exit 1") << outcomes[1].console;
    EXPECT_FALSE(contains(outcomes[1].console, "Could not write")) << outcomes[1].console;
  }
}

// The sequence in `work` started again until it leaves no progress file (at most 4 runs), each run of
// `way`, its standard output appended to the file "console" there; on a file system of its own (tmpfs,
// mounted on `disk` in a user and mount namespace of the test's) where `disk` is given: the folder
// copied there as `cp -a` copies it, run there, and copied back. The runs' ends; none where the file
// system could not be made.
std::vector<std::string> runAgainUntilComplete(const fs::path& work, const std::string& way,
                                               const std::optional<fs::path>& disk = std::nullopt) {
  std::vector<std::string> ends;
  if (!disk) {
    do ends.push_back(howItEnded(runBounded(work, {way, "/s"}, work / "console").first));
    while (fs::exists(work / "trialdeck.lst") && ends.size() < 4);
    return ends;
  }
  const std::string script =
      "mount -t tmpfs tmpfs \"$1\" || exit 125; cp -a \"$2\"/. \"$1\"/ || exit 125; cd \"$1\" || exit 125; "
      "for run in 1 2 3 4; do [ -f trialdeck.lst ] || break; \"$3\" \"$4\" /s >> console 2>> errors; "
      "echo \"exit $?\" >> ends; done; cd / && find \"$2\" -mindepth 1 -delete && cp -a \"$1\"/. \"$2\"/";
  const std::string command = "unshare -rm sh -c '" + script + "' sh '" + disk->string() + "' '" + work.string() +
                              "' '" + TRIALDECK_CRASH_CHILD + "' '" + way + "'";
  std::fflush(nullptr);
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return ends;
  std::istringstream lines(readFile(work / "ends"));
  for (std::string line; std::getline(lines, line);) ends.push_back(line);
  return ends;
}

// A fresh start records the file its report's head goes in place of (the report of an earlier
// sequence, or nothing). Killed at each of its writes before its first test, once a record is in
// place, and a user's file then renamed over the report's name: the next start puts the head in place
// of no other file. It refuses the record (status 8), and the user's file stays, byte for byte. The
// file the head goes in place of is known by what it holds: restored with the working folder from a
// copy (cp -a: another inode), or under another device number than the record gives (a file system
// mounted anew), it takes the head, and the sequence completes as it does where nothing was changed
// (its console and its report the same).
TEST(CrashRecovery, AFreshStartsHeadGoesOnlyInPlaceOfTheFileItsRecordNames) {
  const std::string users = "the user's own file, renamed over the report\n";
  for (const bool earlierReport : {true, false}) {
    std::map<std::string, int> checked;
    for (int point = 1;; ++point) {
      bool begun = false;
      std::string untouched;  // the console and the report where nothing was changed
      for (const std::string change : {"untouched", "renamed over", "copied", "device"}) {
        if (change == "device" && !earlierReport) continue;  // the record names no file
        SCOPED_TRACE(std::string(earlierReport ? "over an earlier report" : "over nothing") + ", a kill at point " +
                     std::to_string(point) + ", then the report " + change);
        TestFolder folder("headOver");
        fs::path work = folder / "work";
        fs::create_directories(work);
        writeFile(work / "trialdeck.run", "ALL\n");
        if (earlierReport) writeFile(work / "trialdeck.html", "the report of an earlier sequence\n");
        const auto [first, firstErrors] =
            runBounded(work, {"fresh-kill-at-" + std::to_string(point), "/s"}, work / "console");
        const auto kill = killedAt(work);
        ASSERT_TRUE(kill) << firstErrors;
        if (kill->test >= 1) begun = true;  // the first test has begun
        if (begun) break;
        if (kill->placed == 0) break;  // no record in place: the next start is a fresh one
        ASSERT_TRUE(fs::exists(work / "trialdeck.lst"));
        if (change == "renamed over") {
          writeFile(work / "users-save", users);
          fs::rename(work / "users-save", work / "trialdeck.html");
          const auto [next, errors] = runBounded(work, {"none", "/s"}, work / "console");
          EXPECT_EQ(readFile(work / "trialdeck.html"), users) << errors;
          EXPECT_EQ(howItEnded(next), "exit 8") << errors;
          EXPECT_TRUE(contains(errors, "trialdeck.html")) << errors;
        } else {
          if (change == "untouched") {
          } else if (change == "copied") {
            ASSERT_EQ(std::system(("cp -a '" + work.string() + "' '" + (folder / "restored").string() + "'").c_str()), 0);
            fs::remove_all(work);
            work = folder / "restored";
          } else {
            // Line 7, the device and inode of the file the head goes in place of: another device.
            std::string record = readFile(work / "trialdeck.lst");
            std::size_t at = 0;
            for (int line = 1; line < 7; ++line) at = record.find('\n', at) + 1;
            record.insert(at, "1");
            writeFile(work / "trialdeck.lst", record);
          }
          const std::vector<std::string> ends = runAgainUntilComplete(work, "none");
          for (const std::string& end : ends) EXPECT_NE(end, "exit 8");
          EXPECT_EQ(ends.back(), "exit 1");
          const std::string report = reportWithoutTimes(work);
          EXPECT_EQ(htmlProblems(report), "") << report;
          EXPECT_EQ(countOf(report, "<html>"), 1u) << report;
          EXPECT_FALSE(contains(report, "earlier sequence")) << report;
          const std::string outcome = readFile(work / "console") + report;
          if (change == "untouched") untouched = outcome;
          else EXPECT_EQ(outcome, untouched);
        }
        ++checked[change];
      }
      if (begun) break;
    }
    EXPECT_GE(checked["renamed over"], 1);
    EXPECT_GE(checked["copied"], 1);
  }
}

// A report that a user gives a second name while the run goes on is lost: the run says in its record
// that the report is given up, and only then removes its own name of the report (the user's name keeps
// the file). The program is killed at each point of its writes from the user's link on (the record
// staged, exchanged with the one before, in place; the report removed; the lines after it), and
// started again until the sequence ends. Whatever the point, no start refuses the record it finds (a
// record that still counts on a report already removed would be refused, status 8), every test ends
// once (an interrupted one once more), the stream is one a strict consumer accepts, no record is left,
// and the user's name keeps the bytes the report had when it was made.
TEST(CrashRecovery, AKillWhileALostReportIsGivenUpLeavesARecordTheNextStartTakesUp) {
  std::set<std::string> pointsKilled;
  for (int point = 1;; ++point) {
    SCOPED_TRACE("a kill at point " + std::to_string(point));
    TestFolder folder("lostReportKill", unitTesting::memoryFolder());
    writeFile(folder / "trialdeck.run", "ALL\n");
    const Sequence sequence = runUntilComplete(folder.path(), {"lose-report-kill-at-" + std::to_string(point), "/s"});
    const std::string& console = sequence.console;
    ASSERT_TRUE(fs::exists(folder / "users-report.expected")) << console;
    EXPECT_EQ(readFile(folder / "users-report"), readFile(folder / "users-report.expected"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "trialdeck.lst"))) << console;
    for (const ChildRun& run : sequence.runs) EXPECT_NE(howItEnded(run), "exit 8") << console;
    EXPECT_TRUE(howItEnded(sequence.runs.back()) == "exit 6" || howItEnded(sequence.runs.back()) == "exit 1")
        << howItEnded(sequence.runs.back()) << "\n" << console;
    EXPECT_EQ(teamcityProblems(console), "") << console;
    expectEachTestEndsOnce(console);
    EXPECT_EQ(countOf(console, "Number of tests run:"), 1u) << console;
    const auto kill = killedAt(folder.path());
    if (!kill) {
      // Beyond the last write point: the run that lost its report ends so, with status 6.
      EXPECT_EQ(sequence.runs.size(), 1u) << console;
      EXPECT_EQ(howItEnded(sequence.runs.back()), "exit 6") << console;
      break;
    }
    pointsKilled.insert(kill->point);
    EXPECT_EQ(howItEnded(sequence.runs.front()), "signal 9") << console;
  }
  // The window between the record that gives the report up and the report's removal was among them.
  for (const char* point : {"ProgressStaged", "ProgressExchanged", "ProgressWritten", "ReportRemoved"})
    EXPECT_EQ(pointsKilled.count(point), 1u) << point;
}

// The start after each way a run can end is killed at each point of its writes (testRun.h: its
// records staged and put in place, its console lines, each write of its report, each test's return),
// from its start on: the earlier run completed (a clean end, or with status 6, its report lost), or
// stopped with status 7 (its run-control file gone), with status 5 inside test 3 after its failed
// assertion and between tests 3 and 4 (a write lost for lack of room), by SIGTERM there, or was killed
// there (SIGKILL). The program is then started again until the sequence ends. Whatever the pair, no
// start refuses what an earlier one left, the stream is one a strict consumer accepts, every test ends
// once (an interrupted one runs again), a test is "Crashed" only where a kill cut it short, a death
// between tests is a test of its own, the counts are those of a run without kills plus what the
// deaths add, and where nothing crashed, the report's rows are those of a run without kills.
TEST(CrashRecovery, AKillAtEachWriteOfAStartAfterEachWayARunEndsLeavesASequenceThatCompletesAsAClean) {
  TestFolder clean("endClean", unitTesting::memoryFolder());
  writeFile(clean / "trialdeck.run", "ALL\n");
  const auto [cleanRun, cleanErrors] = runBounded(clean.path(), {"end-none-kill-at-0", "prepare", "/s"}, clean / "console");
  ASSERT_EQ(howItEnded(cleanRun), "exit 1") << cleanErrors;
  const Summary cleanCounts{6, 1, 2, 2, 1};
  ASSERT_TRUE(contains(cleanRun.console, summaryLines(cleanCounts))) << cleanRun.console;
  const std::string cleanRows = reportRows(clean.path());
  const std::map<std::string, int> cleanFailed{{"Fails once", 1}, {"Dies", 1}};
  const struct {
    const char* how;
    const char* ended;     // how the first run ended
    bool sequenceEnded;    // the first run ended its sequence: the one checked starts afresh
    const char* crashed;   // a test the end itself made "Crashed"
    int points;            // the write points of the start after it
  } endings[] = {
      {"clean", "exit 1", true, "", 57},
      {"lost", "exit 6", true, "", 57},
      {"control-gone", "exit 7", false, "", 7},
      {"room-in", "exit 5", false, "", 36},
      {"room-between", "exit 5", false, "", 24},
      {"term-in", "signal 15", false, "", 36},
      {"term-between", "signal 15", false, "", 24},
      {"kill-in", "signal 9", false, "Dies", 25},
      {"kill-between", "signal 9", false, "Crashed between tests", 25},
  };
  for (const auto& e : endings) {
    int killed = 0;
    for (int point = 1;; ++point) {
      SCOPED_TRACE(std::string(e.how) + ", then a kill at point " + std::to_string(point));
      TestFolder folder("endThenKill", unitTesting::memoryFolder());
      writeFile(folder / "trialdeck.run", "ALL\n");
      const fs::path console = folder / "console";
      const std::vector<std::string> arguments{"end-" + std::string(e.how) + "-kill-at-" + std::to_string(point),
                                               "prepare", "/s"};
      const auto [first, firstErrors] = runBounded(folder.path(), arguments, console);
      ASSERT_EQ(howItEnded(first), e.ended) << firstErrors;
      if (e.sequenceEnded) fs::remove(console);
      std::string errors;
      std::vector<ChildRun> runs;
      // Started again while a progress file is left, or while a run was killed (a fresh start killed
      // before its first progress file leaves none, and starts afresh again).
      do {
        const auto [run, said] = runBounded(folder.path(), arguments, console);
        runs.push_back(run);
        errors += said;
      } while ((fs::exists(fs::symlink_status(folder / "trialdeck.lst")) || !runs.back().exited) && runs.size() < 10);
      const std::string stream = readFile(console);
      EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "trialdeck.lst"))) << stream;
      EXPECT_FALSE(contains(errors, "cannot be taken up")) << errors;
      const auto kill = killedAt(folder.path());
      if (!kill) {
        // Beyond the start's last write point: the sequence as without a kill.
        EXPECT_EQ(runs.size(), 1u) << stream;
        break;
      }
      ++killed;
      SCOPED_TRACE("killed at " + kill->text);
      EXPECT_EQ(howItEnded(runs.front()), "signal 9");
      EXPECT_EQ(teamcityProblems(stream), "") << stream;
      // Every test ends once, an interrupted one once more.
      expectEachTestEndsOnce(stream);
      // "Crashed" only where a kill cut a test short: the end's own, and the kill's.
      const std::string cutShort = kill->cutShort();
      const auto failed = failedInLastAttempts(stream);
      std::set<std::string> crashed;
      for (const auto& test : suiteTests)
        if (contains(stream, "##teamcity[testFailed name='" + test + "' message='Crashed'")) crashed.insert(test);
      for (const auto& test : crashed) EXPECT_TRUE(test == cutShort || test == e.crashed) << test << "\n" << stream;
      const std::size_t between = countOf(stream, "##teamcity[testStarted name='Crashed between tests']");
      EXPECT_LE(between, std::string(e.crashed) == "Crashed between tests" ? 2u : 1u) << stream;
      for (const auto& [test, times] : cleanFailed) EXPECT_EQ(failed.count(test), 1u) << test << "\n" << stream;
      int failedTests = 0;
      for (const auto& [test, times] : failed) {
        EXPECT_TRUE(cleanFailed.count(test) || crashed.count(test) || test == "Crashed between tests") << test;
        failedTests += times;
      }
      // The counts: those without kills, plus the deaths between tests (run and failed), plus the tests a
      // kill failed; every run that put a record in place counts, but one that only completed a run that
      // had ended.
      const bool completedOnly = contains(stream, "    Note: the run before this one had completed the tests");
      const int counted = static_cast<int>(runs.size()) + (e.sequenceEnded ? 0 : 1) - (kill->placed == 0 ? 1 : 0) -
                          (completedOnly ? 1 : 0);
      EXPECT_EQ(countOf(stream, "Number of tests run:"), 1u) << stream;
      EXPECT_EQ(summaryValue(stream, "Number of tests run:"), cleanCounts.run + static_cast<int>(between)) << stream;
      EXPECT_EQ(summaryValue(stream, "Number of tests ignored:"), cleanCounts.ignored) << stream;
      EXPECT_EQ(summaryValue(stream, "Number of tests failed:"), failedTests) << stream;
      EXPECT_EQ(summaryValue(stream, "Number of runs needed to complete the tests:"), counted) << stream;
      // The failed assertions: those the last attempts show, or one more (counted before it is shown),
      // never more than without kills (a test a kill cut short may not have reached its own).
      const int assertions = summaryValue(stream, "Number of failed assertions:");
      const int shown = assertionsInLastAttempts(stream);
      EXPECT_GE(assertions, shown) << stream;
      EXPECT_LE(assertions, std::min(shown + 1, cleanCounts.assertions)) << stream;
      if (crashed.empty() && between == 0) {
        EXPECT_EQ(assertions, cleanCounts.assertions) << stream;
      }
      const std::string report = reportWithoutTimes(folder.path());
      EXPECT_EQ(htmlProblems(report), "") << report;
      for (const auto& test : suiteTests) EXPECT_EQ(countOf(report, "<td><b>\n" + test + "\n</b></td>"), 1u) << test;
      if (crashed.empty() && between == 0) {
        EXPECT_EQ(reportRows(folder.path()), rowsAfterRuns(cleanRows, counted)) << stream;
      }
    }
    EXPECT_GE(killed, e.points) << e.how;
  }
}

// A write that fails for lack of room ends the run at once, wherever it comes: the runner's own
// outputs (the progress file, the report, its standard output, here a file in the same folder), a
// test's own file ("Passes after" writes one) and one the suite writes between tests, before the
// failure its check makes is counted. The size limit of the process's files stands for a
// full disk (a write past it fails, with SIGXFSZ, which the shell would let end the program without
// a word), tried at every 131 bytes from nothing at all to more than the run writes, so that each
// output meets it at many places; and standard output meets it first, at every 37th byte of its
// lines, where it appends to the console of earlier runs. The run names the file on standard error, ends with status 5 and leaves its
// progress file as it was, marked; the next start, with room, goes on where it stopped: the summary
// and the report rows are those of a run that had room, nothing is "Crashed", a test the stop cut
// short runs again and every test ends once.
TEST(RunControl, AWriteLostForLackOfRoomStopsTheRunAndTheNextStartGoesOnAsIfItHadHadRoom) {
  TestFolder clean("roomClean");
  writeFile(clean / "trialdeck.run", "ALL\n");
  const auto [cleanRun, cleanErrors] = runBounded(clean.path(), {"none", "/s"}, clean / "console.txt");
  ASSERT_EQ(howItEnded(cleanRun), "exit 1") << cleanErrors;
  const std::string cleanRows = reportRows(clean.path());
  const auto largest = std::max({fs::file_size(clean / "console.txt"), fs::file_size(clean / "trialdeck.html"),
                                 fs::file_size(clean / "suite-output.txt")});
  static const std::regex said(R"(^trialdeck: could not write (.*) in \S*: File too large \(the size limit of the process's files, ulimit -f\)\. The run stops here\.)");
  std::set<std::string> named;
  const auto tryLimit = [&](rlim_t limit, const std::string& earlier) {
    TestFolder folder("room");
    writeFile(folder / "trialdeck.run", "ALL\n");
    const fs::path console = folder / "console.txt";
    writeFile(console, earlier);
    const auto [stopped, errors] = runBounded(folder.path(), {"none", "/s"}, console, limit);
    if (stopped.exited && stopped.exitStatus == 1) {
      EXPECT_GE(limit, largest) << errors;  // room for everything
      return;
    }
    ASSERT_EQ(howItEnded(stopped), "exit 5") << errors;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(errors, m, said)) << errors;
    const std::string file = std::regex_replace(m[1].str(), std::regex(R"(\(.*\))"), "(...)");
    EXPECT_TRUE(file == "trialdeck.lst" || file == "trialdeck.html" || file == "suite-output.txt" ||
                file == "suite-setup.txt" || file == "standard output (...)")
        << file;
    named.insert(file);
    const bool resumed = fs::exists(folder / "trialdeck.lst");
    for (int run = 0; run < 3 && (run == 0 || fs::exists(folder / "trialdeck.lst")); ++run) {
      const auto [next, nextErrors] = runBounded(folder.path(), {"none", "/s"}, console);
      EXPECT_EQ(nextErrors, "");
      EXPECT_EQ(howItEnded(next), "exit 1") << nextErrors;
    }
    const std::string stream = readFile(console);
    EXPECT_FALSE(fs::exists(folder / "trialdeck.lst"));
    EXPECT_EQ(teamcityProblems(stream), "") << stream;
    EXPECT_FALSE(contains(stream, "Crashed")) << stream;
    EXPECT_EQ(failedInLastAttempts(stream), (std::map<std::string, int>{{"Fails once", 1}})) << stream;
    for (const auto& test : suiteTests) {
      EXPECT_EQ(countOf(stream, "##teamcity[testFinished name='" + test + "']") -
                    countOf(stream, "##teamcity[testIgnored name='" + test + "' message='Interrupted: "),
                1u)
          << test;
    }
    EXPECT_EQ(countOf(stream, "Number of tests run:"), 1u);
    // A run stopped after it recorded its end is only completed by the next start.
    const int runs = resumed && !contains(stream, "    Note: the run before this one had completed the tests") ? 2 : 1;
    EXPECT_TRUE(contains(stream, summaryLines({6, 1, 1, 1, runs}))) << stream;
    EXPECT_EQ(reportRows(folder.path()), rowsAfterRuns(cleanRows, runs));
  };
  for (rlim_t limit = 0; limit <= largest + 131; limit += 131) {
    SCOPED_TRACE("files of at most " + std::to_string(limit) + " bytes");
    tryLimit(limit, "");
  }
  // Standard output meets the limit first, at every 37th byte of what the run writes there.
  constexpr rlim_t limit = 65536;
  for (std::uintmax_t room = 0; room <= fs::file_size(clean / "console.txt") + 37; room += 37) {
    SCOPED_TRACE("standard output a file with the console of earlier runs, and room for " + std::to_string(room) +
                 " bytes more");
    tryLimit(limit, std::string(limit - room - 1, '-') + "\n");
  }
  // Each output met the limit at some size.
  EXPECT_EQ(named, (std::set<std::string>{"trialdeck.lst", "trialdeck.html", "suite-output.txt", "suite-setup.txt",
                                          "standard output (...)"}));
}

// Links in place of the runner's outputs, to files of the user's elsewhere (one that does not exist
// yet among them): whatever the run and however it dies, no file elsewhere is written or made; the
// outputs are written whole under their names, and a progress file that is a link is none of the
// program's.
TEST(RunControl, NoOutputIsWrittenThroughALinkInItsPlace) {
  const std::vector<std::string> outputs{"trialdeck.html",         "trialdeck.lst",           "trialdeck.lst-new",
                                         "trialdeck.lst-returned", "trialdeck.lst-timed-out", "trialdeck.lock",
                                         "trialdeck.stop",         "last_error.txt"};
  for (const char* way : {"fatal", "stop", "signal"}) {
    SCOPED_TRACE(way);
    TestFolder folder("links");
    fs::create_directories(folder / "run");
    fs::create_directories(folder / "users");
    writeFile(folder / "run" / "trialdeck.run", "ALL\n");
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      const fs::path own = folder / "users" / ("file" + std::to_string(i));
      if (i != 2) writeFile(own, "the user's own file " + std::to_string(i) + "\n");
      fs::create_symlink(own, folder / "run" / outputs[i]);
    }
    // Started again, as a user would, while a progress file is left (the first start finds the
    // link in its place, which is no progress file of its, and starts afresh).
    std::string errors;
    for (int run = 0; run < 6; ++run) {
      errors += runSignalled(folder / "run", {way, "/s"}, folder / "console", 0).second;
      if (!fs::exists(fs::symlink_status(folder / "run" / "trialdeck.lst"))) break;
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "run" / "trialdeck.lst")));
    const std::string console = readFile(folder / "console");
    EXPECT_TRUE(contains(console, "    Note: trialdeck.lst is not a progress file of the program's own (the name is a "
                                  "link, and an output is never written through a link): it is not read, and the run "
                                  "starts afresh\n"))
        << console;
    EXPECT_TRUE(contains(console, summaryLines({6, 1, 2, 1, 2}))) << console << errors;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      const fs::path own = folder / "users" / ("file" + std::to_string(i));
      if (i == 2) EXPECT_FALSE(fs::exists(own)) << outputs[i];
      else EXPECT_EQ(readFile(own), "the user's own file " + std::to_string(i) + "\n") << outputs[i];
    }
  }
}

// One run of the program on a small file system of its own (tmpfs with `options`, mounted on `disk`
// in a user and mount namespace of the test's): the working folder `work` copied onto it, the run
// there (of the way given, standard output appended to `console`, relative to the small file system
// or absolute, standard error to `errors`), and what it left copied back to `work`. The status of
// std::system; 125 where the file system could not be made or the folder not copied.
int runOnSmallDisk(const fs::path& disk, const std::string& options, const fs::path& work, const fs::path& errors,
                   const std::string& console, const std::string& way = "none") {
  const std::string script =
      "mount -t tmpfs -o \"$2\" tmpfs \"$1\" || exit 125; cp -a \"$3\"/. \"$1\"/ || exit 125; "
      "cd \"$1\" && \"$4\" \"$7\" /s >> \"$6\" 2> \"$5\"; status=$?; cd / && "
      "find \"$3\" -mindepth 1 -delete && cp -a \"$1\"/. \"$3\"/ || exit 125; exit $status";
  const std::string command = "unshare -rm sh -c '" + script + "' sh '" + disk.string() + "' '" + options + "' '" +
                              work.string() + "' '" + TRIALDECK_CRASH_CHILD + "' '" + errors.string() + "' '" +
                              console + "' '" + way + "'";
  std::fflush(nullptr);
  return std::system(command.c_str());
}

// The folders of a run on a small file system (runOnSmallDisk) in a test folder of its own: the
// working folder `work`, which holds a run-control file of the set ALL, the mount point `disk`, and
// `errors`, the file of the run's standard error.
struct SmallDiskRun {
  explicit SmallDiskRun(const std::string& name)
      : folder(name), work(folder / "work"), disk(folder / "disk"), errors(folder / "errors") {
    fs::create_directories(work);
    fs::create_directories(disk);
    writeFile(work / "trialdeck.run", "ALL\n");
  }
  TestFolder folder;
  const fs::path work, disk, errors;
};

// The same on a disk that is really full: a file system of a few pages of its own (tmpfs, mounted
// in a user and mount namespace of the test's, where the system allows one; the test is skipped
// where it does not), on which the program runs with its standard output, until the run stops. What
// the file system then holds is the working folder of the next start, which has room.
TEST(RunControl, AFullDiskStopsTheRunAndTheNextStartGoesOnAsIfItHadHadRoom) {
  if (std::system("unshare -rm true > /dev/null 2>&1") != 0) GTEST_SKIP() << "no user and mount namespaces here";
  TestFolder clean("fullClean");
  writeFile(clean / "trialdeck.run", "ALL\n");
  ASSERT_EQ(howItEnded(runBounded(clean.path(), {"none", "/s"}, clean / "console.txt").first), "exit 1");
  const std::string cleanRows = reportRows(clean.path());
  int stops = 0;
  for (int pages = 1; pages <= 8; ++pages) {
    SCOPED_TRACE(std::to_string(pages) + " pages");
    const SmallDiskRun smallDisk("full");
    const fs::path& work = smallDisk.work;
    const int status =
        runOnSmallDisk(smallDisk.disk, "size=" + std::to_string(pages * 4096), work, smallDisk.errors, "console.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 125) << "the small file system could not be made";
    const std::string said = readFile(smallDisk.errors);
    if (WEXITSTATUS(status) == 1) continue;  // room for everything
    ++stops;
    ASSERT_EQ(WEXITSTATUS(status), 5) << said;
    EXPECT_TRUE(std::regex_search(said, std::regex(R"(^trialdeck: could not write .* in \S*: No space left on device\. The run stops here\.)")))
        << said;
    const bool resumed = fs::exists(work / "trialdeck.lst");
    for (int run = 0; run < 3 && (run == 0 || fs::exists(work / "trialdeck.lst")); ++run) {
      const auto [next, nextErrors] = runBounded(work, {"none", "/s"}, work / "console.txt");
      EXPECT_EQ(howItEnded(next), "exit 1") << nextErrors;
    }
    const std::string stream = readFile(work / "console.txt");
    EXPECT_EQ(teamcityProblems(stream), "") << stream;
    EXPECT_FALSE(contains(stream, "Crashed")) << stream;
    EXPECT_EQ(failedInLastAttempts(stream), (std::map<std::string, int>{{"Fails once", 1}})) << stream;
    const int runs = resumed && !contains(stream, "    Note: the run before this one had completed the tests") ? 2 : 1;
    EXPECT_TRUE(contains(stream, summaryLines({6, 1, 1, 1, runs}))) << stream;
    EXPECT_EQ(reportRows(work), rowsAfterRuns(cleanRows, runs));
  }
  EXPECT_GE(stops, 3);
}

// A line of the kernel's lost for lack of room by the logging library, to standard output and to
// its log file, on a file system of the run's own (tmpfs, in a user and mount namespace of the
// test's; skipped where the system allows none) that has no room for a moment, inside test 3: the
// disk has room again at the next write, and the run stops all the same with status 5, naming the
// file, where it ended 1 without a word; the next start goes on, and ends as a run that had room.
TEST(RunControl, AKernelLineLostForLackOfRoomStopsTheRunAndTheNextStartGoesOn) {
  if (std::system("unshare -rm true > /dev/null 2>&1") != 0) GTEST_SKIP() << "no user and mount namespaces here";
  TestFolder clean("lostLineClean");
  writeFile(clean / "trialdeck.run", "ALL\n");
  ASSERT_EQ(howItEnded(runBounded(clean.path(), {"none", "/s"}, clean / "console.txt").first), "exit 1");
  const std::string cleanRows = reportRows(clean.path());
  for (const std::string where : {"screen", "log"}) {
    SCOPED_TRACE(where);
    const SmallDiskRun smallDisk("lostLine");
    const fs::path& work = smallDisk.work;
    const std::string way = "lost-kernel-line-" + where;
    const int status = runOnSmallDisk(smallDisk.disk, "size=4m", work, smallDisk.errors, "console.txt", way);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 125) << "the small file system could not be made";
    const std::string said = readFile(smallDisk.errors);
    EXPECT_EQ(WEXITSTATUS(status), 5) << said;
    const std::string file = where == "log" ? "kernel\\.log" : "standard output \\(\\S*/console\\.txt\\)";
    EXPECT_TRUE(std::regex_search(said, std::regex("^trialdeck: could not write " + file +
                                                   R"( in \S*: No space left on device\. The run stops here\.)")))
        << said;
    const auto [next, nextErrors] = runBounded(work, {way, "/s"}, work / "console.txt");
    EXPECT_EQ(howItEnded(next), "exit 1") << nextErrors;
    const std::string stream = readFile(work / "console.txt");
    EXPECT_EQ(teamcityProblems(stream), "") << stream;
    EXPECT_FALSE(contains(stream, "Crashed")) << stream;
    EXPECT_EQ(failedInLastAttempts(stream), (std::map<std::string, int>{{"Fails once", 1}})) << stream;
    EXPECT_TRUE(contains(stream, summaryLines({6, 1, 1, 1, 2}))) << stream;
    EXPECT_EQ(reportRows(work), rowsAfterRuns(cleanRows, 2));
    EXPECT_FALSE(fs::exists(work / "trialdeck.lst"));
  }
}

// What can lie under the name of each output the runner and a test write, in place of each: a
// symbolic link and a hard link to a file of the user's outside the folder, a FIFO (whose open
// would wait for a reader for good) and a folder (holding a file of the user's). Whatever lies
// there, the user's files stay as they were and no run waits. A file the program writes whole (the
// report's head, the run-control file, the progress file, the lock file) is renamed over the name,
// and a mark it makes is made anew, which leaves what lay there alone: the sequence is then that of
// a clean run. A name it writes in place (a test's output) is refused and named on standard
// error, and so is a folder where a file must go; the run does not pass then, or, where it cannot
// go on (a folder in place of the lock file), ends before it writes anything.
TEST(RunControl, WhatLiesUnderTheNameOfAnOutputIsNeverWrittenThrough) {
  enum Shape { SymbolicLink, HardLink, Fifo, Folder };
  const char* const shapeNames[] = {"a symbolic link", "a hard link", "a FIFO", "a folder"};
  struct Expected {
    std::vector<std::string> named;  // what standard error names ("could not write NAME in")
    std::optional<Summary> summary;  // the closing counts; none: the run does not reach them
    int exitStatus = 1;
  };
  const Summary clean{6, 1, 1, 1, 1};
  const auto expected = [&](const std::string& output, Shape shape) -> Expected {
    if (output == "suite-output.txt") return {{output}, Summary{6, 1, 2, 2, 1}};
    if (output == "suite-setup.txt") return {{output}, Summary{6, 1, 1, 2, 1}};
    if (shape != Folder) return {{}, clean};
    if (output == "trialdeck.html" || output == "trialdeck.lst") return {{output}, clean};
    if (output == "trialdeck.run") return {{output}, std::nullopt};
    // A mark: not made, and nothing needs it. trialdeck.lock and trialdeck.lst-new are no names of the
    // program's (it locks the folder itself, and stages its records under names of their own).
    return {{}, clean};
  };
  const std::vector<std::string> outputs{"trialdeck.html",         "trialdeck.run",  "trialdeck.lst",
                                         "trialdeck.lst-new",      "trialdeck.lst-returned", "trialdeck.stop",
                                         "last_error.txt",         "trialdeck.lock", "suite-output.txt",
                                         "suite-setup.txt"};
  for (const auto& output : outputs) {
    for (const Shape shape : {SymbolicLink, HardLink, Fifo, Folder}) {
      SCOPED_TRACE(shapeNames[shape] + std::string(" in place of ") + output);
      TestFolder folder("shapes");
      const fs::path work = folder / "work";
      const fs::path users = folder / "users";
      fs::create_directories(work);
      fs::create_directories(users);
      const std::string text = "the user's own file, in place of " + output + "\n";
      const fs::path own = users / "file";
      if (shape == SymbolicLink || shape == HardLink) writeFile(own, text);
      if (shape == SymbolicLink) fs::create_symlink(own, work / output);
      if (shape == HardLink) fs::create_hard_link(own, work / output);
      if (shape == Fifo) {
        ASSERT_EQ(mkfifo((work / output).c_str(), 0644), 0);
      }
      if (shape == Folder) {
        fs::create_directories(work / output);
        writeFile(work / output / "keep.txt", text);
      }
      std::string errors;
      std::vector<ChildRun> runs;
      for (int run = 0; run < 4 && (run == 0 || fs::is_regular_file(fs::symlink_status(work / "trialdeck.lst"))); ++run) {
        const auto [ran, said] = runBounded(work, {"none", "prepare", "/s"}, folder / "console", RLIM_INFINITY, 20);
        runs.push_back(ran);
        errors += said;
      }
      Expected e = expected(output, shape);
      // A lost output has a status of its own, whatever the tests' results.
      if (!e.named.empty() && e.summary) e.exitStatus = 6;
      for (const auto& run : runs) EXPECT_TRUE(run.exited) << howItEnded(run) << " (a run that waited is ended by SIGALRM)";
      EXPECT_EQ(howItEnded(runs.back()), "exit " + std::to_string(e.exitStatus)) << errors;
      if (shape == SymbolicLink || shape == HardLink) {
        EXPECT_EQ(readFile(own), text);
      }
      if (shape == Folder) {
        EXPECT_EQ(readFile(work / output / "keep.txt"), text);
      }
      for (const auto& name : e.named) EXPECT_TRUE(contains(errors, "could not write " + name + " in ")) << errors;
      if (e.named.empty()) {
        EXPECT_EQ(errors, "");
      }
      const std::string console = readFile(folder / "console");
      if (e.summary) {
        EXPECT_TRUE(contains(console, summaryLines(*e.summary))) << console << errors;
      } else {
        EXPECT_FALSE(contains(console, "Number of tests run:")) << console;
      }
      EXPECT_EQ(teamcityProblems(console), "") << console;
      EXPECT_FALSE(contains(console, "Crashed")) << console;
    }
  }
}

// A second program started in the working folder of one that runs (there, or with /p from elsewhere)
// says so on standard error, naming the folder and its lock file, and ends with status 4 before it
// writes anything: the folder's files stay as they were, byte for byte. The first one goes on; its
// sequence runs every test once, with the counts of a run alone.
TEST(RunControl, ASecondProgramInTheFolderOfARunningOneIsRefused) {
  TestFolder folder("twoPrograms");
  const fs::path work = folder / "work";
  fs::create_directories(work);
  writeFile(work / "trialdeck.run", "ALL\n");
  const fs::path console = folder / "console";
  const fs::path err = folder / "first.stderr";
  std::fflush(nullptr);
  const pid_t first = fork();
  if (first == 0) {
    const int out = open(console.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(e, 2);
    execChild(work, {"interrupt-in-test", "/s"});
  }
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!contains(readFile(err), "waiting\n") && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(contains(readFile(err), "waiting\n"));
  const auto snapshot = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(work))
      files[entry.path().string()] = entry.is_regular_file() ? readFile(entry.path()) : "(not a file)";
    files["(console)"] = readFile(console);
    return files;
  };
  const auto before = snapshot();
  const std::string name = fs::canonical(work).string();
  for (const auto& [start, arguments] :
       {std::pair<fs::path, std::vector<std::string>>{work, {"none", "/s"}},
        {work, {"none", "prepare", "/s"}},
        {folder.path(), {"none", "prepare", "/p", "work", "/s"}}}) {
    const auto [second, errors] = runBounded(start, arguments, console, RLIM_INFINITY, 20);
    EXPECT_EQ(howItEnded(second), "exit 4") << errors;
    EXPECT_EQ(errors, "trialdeck: another trialdeck runs in " + name +
                          " (it holds the folder locked): this one ends without touching the folder's files\n");
    EXPECT_TRUE(snapshot() == before);
  }
  ::kill(first, SIGTERM);
  int status = 0;
  waitpid(first, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  const auto [last, errors] = runBounded(work, {"interrupt-in-test", "/s"}, console);
  EXPECT_EQ(howItEnded(last), "exit 1") << errors;
  const std::string stream = readFile(console);
  EXPECT_EQ(teamcityProblems(stream), "") << stream;
  EXPECT_FALSE(contains(stream, "Crashed")) << stream;
  for (const auto& test : suiteTests)
    EXPECT_EQ(countOf(stream, "##teamcity[testStarted name='" + test + "']"), test == "Dies" ? 2u : 1u) << test;
  EXPECT_TRUE(contains(stream, summaryLines({6, 1, 1, 1, 2}))) << stream;
  const std::string report = reportWithoutTimes(work);
  EXPECT_EQ(htmlProblems(report), "") << report;
  for (const auto& test : suiteTests) EXPECT_EQ(countOf(report, "<td><b>\n" + test + "\n</b></td>"), 1u) << test;
}

// What the start that cannot take up the record of an earlier run says on standard error.
std::string notTakenUp(const fs::path& folder, const std::string& why) {
  const std::string name = fs::canonical(folder).string();
  return "trialdeck: the progress file trialdeck.lst in " + name + " cannot be taken up (" + why +
         "): no test is run, and neither it nor the report is changed. Put back what the earlier run left, or "
         "remove " + name + "/trialdeck.lst to start afresh.\n";
}

// A start takes up a progress file only where the report agrees with it: a regular file, as long as
// the record says it was, ending there with the bytes the record holds, and holding the lines the
// record says it wrote. Otherwise it says why on standard error, runs no test and ends with status 8;
// the record, the report and a file of the user's that a link leads to stay as they were. A report
// that a user gave a second name is taken up: copied into a file of one name under the report's
// name, while the user's name keeps the file as it was.
TEST(CrashRecovery, AProgressFileTheReportDoesNotAgreeWithIsNotTakenUp) {
  enum Change { Removed, SymbolicLink, HardLink, Shorter, OtherLines, OtherFile, Fifo };
  const struct {
    Change change;
    std::string why;  // empty: taken up
  } cases[] = {
      {Removed, "the report trialdeck.html is gone"},
      {SymbolicLink, "the report trialdeck.html is not the program's own: the name is a link, and an output is never "
                     "written through a link"},
      {Fifo, "the report trialdeck.html is not the program's own: the name is not that of a regular file (a folder, "
             "a FIFO, a device or a socket)"},
      {HardLink, ""},
      {Shorter, "the report trialdeck.html is shorter than it recorded"},
      {OtherLines, "the report trialdeck.html does not hold the lines it recorded"},
      // A file as long as the report, of other bytes (a user's file renamed over it).
      {OtherFile, "the report trialdeck.html does not hold what it held when the record was written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TestFolder folder("disagrees");
    const fs::path work = folder / "work";
    fs::create_directories(work);
    writeFile(work / "trialdeck.run", "ALL\n");
    const fs::path console = folder / "console";
    const auto [died, dying] = runBounded(work, {"signal", "/s"}, console);
    ASSERT_EQ(howItEnded(died), "signal 6") << dying;
    const std::string report = readFile(work / "trialdeck.html");
    const std::string record = readFile(work / "trialdeck.lst");
    // A file of the user's, larger than the report, that begins as the report does.
    const fs::path own = folder / "users-file";
    const std::string users = report + std::string(200000, 'u');
    switch (c.change) {
      case Removed: fs::remove(work / "trialdeck.html"); break;
      case SymbolicLink:
        writeFile(own, users);
        fs::remove(work / "trialdeck.html");
        fs::create_symlink(own, work / "trialdeck.html");
        break;
      case Fifo:
        fs::remove(work / "trialdeck.html");
        ASSERT_EQ(mkfifo((work / "trialdeck.html").c_str(), 0644), 0);
        break;
      case HardLink: fs::create_hard_link(work / "trialdeck.html", own); break;
      case Shorter: fs::resize_file(work / "trialdeck.html", report.size() / 2); break;
      case OtherLines: writeFile(work / "trialdeck.html", report.substr(0, report.size() - 8) + "changed\n"); break;
      case OtherFile:
        writeFile(work / "trialdeck.html.user", std::string(report.size(), 'u'));
        fs::rename(work / "trialdeck.html.user", work / "trialdeck.html");
        break;
    }
    const std::string kept = fs::exists(own) ? readFile(own) : "";
    const std::string lying = fs::is_regular_file(work / "trialdeck.html") ? readFile(work / "trialdeck.html") : "";
    const auto [next, errors] = runBounded(work, {"signal", "/s"}, console);
    if (fs::exists(own)) {
      EXPECT_EQ(readFile(own), kept);
    }
    if (!c.why.empty()) {
      EXPECT_EQ(howItEnded(next), "exit 8") << errors;
      const std::string said = notTakenUp(work, c.why);
      EXPECT_TRUE(errors.starts_with(said.substr(0, said.find(c.why) + c.why.size()))) << errors;
      EXPECT_EQ(next.console, "");
      EXPECT_EQ(readFile(work / "trialdeck.lst"), record);
      if (fs::is_regular_file(fs::symlink_status(work / "trialdeck.html"))) {
        EXPECT_EQ(readFile(work / "trialdeck.html"), lying);
      }
      continue;
    }
    // Taken up: the crash of test 3 is reported, the run goes on after it, and the report is a file of
    // one name that holds every row once.
    EXPECT_EQ(howItEnded(next), "exit 1") << errors;
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(contains(next.console, summaryLines({6, 1, 2, 1, 2}))) << next.console;
    EXPECT_EQ(fs::hard_link_count(work / "trialdeck.html"), 1u);
    const std::string resumed = reportWithoutTimes(work);
    EXPECT_EQ(htmlProblems(resumed), "") << resumed;
    for (const auto& test : suiteTests) EXPECT_EQ(countOf(resumed, "<td><b>\n" + test + "\n</b></td>"), 1u) << test;
  }
}

// A progress file with a value missing, negative or impossible holds no record the program can take
// up (a file of the user's, or one a fault made): the start says why on standard error, runs no test,
// leaves the file and the report as they were, byte for byte, and ends with status 8.
TEST(CrashRecovery, ABadProgressFileIsNotTakenUp) {
  struct BadFile {
    std::string content;
    const char* why;
  };
  // The report of the earlier runs, with the row of the test that died still open, and the record's
  // values (testRun.h) standing on it, with the description "Dies" and the further lines.
  const std::string report = "<html>\n<head>\n</head>\n<body>\n<table>\n<tr>\n<td><b>\nDies\n</b></td>\n";
  const std::string length = std::to_string(report.size());
  const auto record = [&](const std::string& values) { return values + "\nDies\n\n\n\n\n" + recordTail(report) + "\n"; };
  const std::string endedTail = " 0 3 " + length + " 5 0 0 F F F 0 0 0 -1 0";
  const std::string before = "  2 0 1 2 0 0   T T 0 F 0 2 " + length + " 4 0 0 F F F 0 0 0 -1 0\\nFails once\\n";
  const BadFile cases[] = {
      {"not a progress file\n", "a value is missing or is not a number"},
      {"", "a value is missing or is not a number"},
      {" 3 0 1 125\n", "a value is missing or is not a number"},                // partly readable
      {" 3 0 1 3 0 0   T\n", "a value is missing or is not a number"},          // the seven values only
      {" 3 0 1 3 0 0   T T 0 F" + endedTail + "\n", "a value is missing or is not a number"},  // one line
      {" 3 0 1 3 0 0   T T 0 F" + endedTail + "\nDies\n\n", "a value is missing or is not a number"},
      {record(" 3 0 1 3 0 0   T T 0 F 0 3 0 5"), "a value is missing or is not a number"},  // an older file
      {record(" 3 0 1 3 0 0   T T 0 F 0 3 " + length + " 5 0 0 F F 0 0 0 -1 0"), "a value is missing or is not a number"},
      {" 3 0 1 3 0 0   T T 0 F" + endedTail + "\nDies\n\n\n\n\n", "a value is missing or is not a number"},  // six lines
      {record(" 3 99999999999 1 3 0 0   T T 0 F" + endedTail), "a value is missing or is not a number"},
      {record(" 3 -15 1 3 0 0   T T 0 F" + endedTail), "a count is negative"},
      {record(" 3 0 1 3 0 0   T T 0 F -1 3 " + length + " 5 0 0 F F F 0 0 0 -1 0"), "a count is negative"},
      {record(" 3 0 0 3 0 0   T T 0 F" + endedTail), "it counts no run"},
      {record(" 3 0 1 3 0 0   F T 0 F" + endedTail), "it holds no open report row"},
      // A report of the program's holds its head at least, and the record holds its last bytes.
      {record(" 3 0 1 3 0 0   T T 0 F 0 3 0 5 0 0 F F F 0 0 0 -1 0"), "the report it records cannot be"},
      {" 3 0 1 3 0 0   T T 0 F" + endedTail + "\nDies\n\n\n\n\nshort\n", "the report it records cannot be"},
      {record(" 3 0 1 3 4 1   T T 0 F" + endedTail), "it counts more failed and ignored tests than tests run"},
      {record(" 0 0 1 0 0 0   T F 0 F" + endedTail), "the running test it names cannot be"},
      // A test running without the record of the state before it, or with more failed assertions
      // at its start than now.
      {record(" 3 0 1 3 0 0   T F 0 F" + endedTail), "the running test it names cannot be"},
      {" 3 0 1 3 0 0   T F 0 F 0 3 " + length + " 5 1 0 F F F 0 0 0 -1 0\nDies\n\n" + before + "\n\n\n" +
           recordTail(report) + "\n",
       "the running test it names cannot be"},
      {record(" 3 0 1 3 0 0   T T 0 F 0 3 " + length + " 5 0 0 F F F 0 0 0 2 0"), "the end it records cannot be"},
      // How the run ended: one of four, and the first line's last character, where a run writes it.
      {record(" 3 0 1 3 0 0   T T 0 F 0 3 " + length + " 5 0 0 F F F 0 0 0 -1 4"), "the end it records cannot be"},
      {record(" 3 0 1 3 0 0   T T 0 F 0 3 " + length + " 5 0 0 F F F 0 0 0 -1 1 "), "the end it records cannot be"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    TestFolder folder("badProgress");
    writeFile(folder / "trialdeck.run", "ALL\n");
    writeFile(folder / "trialdeck.lst", c.content);
    writeFile(folder / "trialdeck.html", report);
    const auto [run, errors] = runBounded(folder.path(), {"none", "/s"}, folder / "console");
    EXPECT_EQ(howItEnded(run), "exit 8") << errors;
    EXPECT_EQ(errors, notTakenUp(folder.path(), c.why));
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(readFile(folder / "trialdeck.lst"), c.content);
    EXPECT_EQ(readFile(folder / "trialdeck.html"), report);
  }
  // The same record, whole, is taken up: the run goes on after test 3.
  TestFolder folder("goodProgress");
  writeFile(folder / "trialdeck.run", "ALL\n");
  writeFile(folder / "trialdeck.lst", record(" 3 0 1 3 0 0   T T 0 F" + endedTail));
  writeFile(folder / "trialdeck.html", report);
  const auto [run, errors] = runBounded(folder.path(), {"none", "/s"}, folder / "console");
  EXPECT_EQ(howItEnded(run), "exit 1") << errors;
  EXPECT_TRUE(run.console.starts_with("    Note: the program crashed\n    It died outside any test, after test 3 \"Dies\"\n"))
      << run.console;
  EXPECT_TRUE(contains(run.console, summaryLines({7, 1, 1, 0, 2}))) << run.console;
}

TEST(CrashRecovery, CountsNearTheLargestIntegerDoNotWrapAround) {
  TestFolder folder("largeCounts");
  writeFile(folder / "trialdeck.run", "ALL\n");
  // The first test had ended: the run goes on with "Fails once", whose failure is one too many.
  // The report of the earlier run, with the row of its test still open, and the record that stands on it.
  const std::string report = "<html>\n<head>\n</head>\n<body>\n<table>\n<tr>\n<td><b>\nPasses\n</b></td>\n";
  writeFile(folder / "trialdeck.html", report);
  writeFile(folder / "trialdeck.lst", " 1 2147483647 1 1 0 0   T T 0 F 0 1 " + std::to_string(report.size()) +
                                          " 1 0 0 F F F 0 0 0 -1 0\nPasses\n\n\n\n\n" + recordTail(report) + "\n");
  const Sequence sequence = runUntilComplete(folder.path(), {"none", "/s"});
  ASSERT_EQ(sequence.runs.size(), 1u);
  EXPECT_TRUE(contains(sequence.console, "Number of failed assertions:           2147483647\n")) << sequence.console;
  EXPECT_EQ(sequence.runs[0].exitStatus, 1);
}

// ---- Run control --------------------------------------------------------------------------------

struct ModeCase {
  const char* name;
  std::optional<std::string> runFile;  // content of trialdeck.run; nothing: no file
  std::vector<std::string> startedTests;
  bool summary;
  int exitStatus;
  std::string consoleStart;  // what the console begins with
};

TEST(RunControl, TheRunFileSelectsWhatRuns) {
  const std::vector<std::string> all{"Passes", "Fails once", "Dies", "Ignored by level", "Work in progress",
                                     "Passes after"};
  const ModeCase cases[] = {
      {"ALL", "ALL\n", all, true, 1, "\nTest: Passes\n"},
      {"lower-case list is read as a number and fails", "list\n", all, true, 1, "\nTest: Passes\n"},
      {"unreadable number", "x\n", all, true, 1, "\nTest: Passes\n"},
      {"empty file", "", all, true, 1, "\nTest: Passes\n"},
      {"LIST", "LIST\n", {}, false, 0,
       "Passes\nFails once\nDies\nIgnored by level\nWork in progress\nPasses after\n"},
      {"one failing test", "2\n", {"Fails once"}, false, 1, "\nTest: Fails once\n"},
      {"one passing test", "  3\n", {"Dies"}, false, 0, "\nTest: Dies\n"},
      {"a test number nobody has", "7\n", {}, false, 0, ""},
      {"no run-control file", std::nullopt, {}, false, 1, "No run-control file \"trialdeck.run\" in "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder folder("mode");
    if (c.runFile) writeFile(folder / "trialdeck.run", *c.runFile);
    const auto runs = runUntilComplete(folder.path(), {"none", "/s"}).runs;
    ASSERT_EQ(runs.size(), 1u);
    const std::string& console = runs[0].console;
    EXPECT_TRUE(console.starts_with(c.consoleStart)) << console;
    std::vector<std::string> started;
    static const std::regex startedLine("##teamcity\\[testStarted name='([^']*)'\\]");
    for (auto it = std::sregex_iterator(console.begin(), console.end(), startedLine); it != std::sregex_iterator(); ++it)
      started.push_back((*it)[1]);
    EXPECT_EQ(started, c.startedTests);
    EXPECT_EQ(contains(console, "Number of tests run:"), c.summary) << console;
    EXPECT_EQ(teamcityProblems(console), "") << console;
    EXPECT_EQ(contains(console, "ASSERTION FAILED"), c.runFile == "2\n") << console;
    EXPECT_EQ(runs[0].exitStatus, c.exitStatus);
    // No test started is no crash: the report gets no Crashed row.
    if (c.runFile) {
      const std::string report = readFile(folder / "trialdeck.html");
      EXPECT_FALSE(contains(report, "Crashed")) << report;
      EXPECT_FALSE(contains(console, "Crashed")) << console;
      EXPECT_EQ(htmlProblems(report), "") << report;
    } else {
      EXPECT_FALSE(fs::exists(folder / "trialdeck.html"));
    }
  }
}

TEST(RunControl, AllTestsModeReportsEveryKindOfRow) {
  TestFolder folder("rows");
  writeFile(folder / "trialdeck.run", "ALL\n");
  const auto runs = runUntilComplete(folder.path(), {"none", "/s"}).runs;
  ASSERT_EQ(runs.size(), 1u);
  std::string report = readFile(folder / "trialdeck.html");
  // Timings vary from run to run.
  report = std::regex_replace(report, std::regex(R"( <!--  cpu time: [0-9.]+ s.  wall time: [0-9.]+ s. -->\n)"),
                              " <!-- timing -->\n");
  EXPECT_EQ(report,
            R"(<html>
<head>
<meta charset="utf-8">
<title>Result of unit tests</title>
<style type="text/css">
span.indent {
   text-indent: 30;
}
span.red {
   background-color: #FF4040;
}
span.green {
   background-color: #00DD00;
}
span.yellow {
   background: yellow;
}
span.orange {
   background: orange;
}
</style>
</head>
<body>
<h3>Result of unit tests</h3>
<table>
<tr>
<td><b>
Passes
</b></td>
 <!-- timing -->
<td><span class="green">OK</span></td>
</tr>
<tr>
<td><b>
Fails once
</b></td>
<td><span class="red">Failed</span></td>
</tr><tr>
<td><span class="indent">
one is two
</span></td>
<td>Values: 
1 -- 2</td>
 <!-- timing -->
</tr>
<tr>
<td><b>
Dies
</b></td>
 <!-- timing -->
<td><span class="green">OK</span></td>
</tr>
<tr>
<td><b>
Ignored by level
</b></td>
<td><span class="yellow"> <acronym title="level = 5">Ignored</acronym> </span></td>
</tr>
<tr>
<td><b>
Work in progress
</b></td>
<td><span class="orange"> <acronym title="work-in-progress">Ignored</acronym> </span></td>
</tr>
<tr>
<td><b>
Passes after
</b></td>
 <!-- timing -->
<td><span class="green">OK</span></td>
</tr>
</table>
<h3>Summary:</h3>
<table cellspacing="0"> <tr> <td>Number of tests run: </td> <td>    6</td></tr>
<tr><td>Number of tests ignored: </td> <td><span class="yellow">1</span></td></tr>
<tr><td>Number of tests work-in-progress: </td> <td><span class="orange">1</span></td></tr>
<tr><td>Number of tests failed: </td> <td><span class="red">1</span></td></tr>
<tr><td>Number of failed assertions: </td> <td><span class="red">1</span></td></tr>
<tr><td>Number of runs needed to complete the tests: &nbsp;</td> <td><span class="green">1</span></td></tr></table>
</body>
</html>
)");
  EXPECT_EQ(htmlProblems(report), "");
}

// A file tool that fails after the last test (here the progress file, which is a folder, cannot
// be removed) counts a failed assertion outside any test: a build problem, never a testFailed
// line of the test that passed last.
TEST(RunControl, AFailureAfterTheLastTestIsABuildProblem) {
  TestFolder folder("lastFailure");
  writeFile(folder / "trialdeck.run", "ALL\n");
  fs::create_directories(folder / "trialdeck.lst");
  const ChildRun run = runChild(folder.path(), {"none", "/s"});
  EXPECT_TRUE(contains(run.console, "Could not write the progress file trialdeck.lst: ")) << run.console;
  EXPECT_TRUE(contains(run.console, summaryLines({6, 1, 1, 1, 1}) +
                                        "Output lost: could not write trialdeck.lst (Is a directory)\n"
                                        "    Could not open file for removal: trialdeck.lst\n"
                                        "##teamcity[buildProblem description='Failed outside a test: Could not "
                                        "open file for removal: trialdeck.lst (File operation failed)']\n"))
      << run.console;
  EXPECT_EQ(teamcityProblems(run.console), "") << run.console;
  // Its report row comes above the closing, whose counts include it.
  const std::string report = reportWithoutTimes(folder.path());
  EXPECT_TRUE(contains(report, "Passes after\n</b></td>\n <!-- timing -->\n<td><span class=\"green\">OK</span></td>\n"
                               "</tr>\n<tr><td><span class=\"red\">Output lost: could not write trialdeck.lst (Is a "
                               "directory)</span></td>\n</tr>\n<tr>\n<td><b>\nOutside any test\n</b></td>\n<td><span class=\"red\">Failed</span>"
                               "</td>\n</tr><tr>\n<td><span class=\"indent\">Could not open file for removal: "
                               "trialdeck.lst</span></td>\n<td>File operation failed</td>\n</tr>\n</table>\n"))
      << report;
  EXPECT_TRUE(contains(report, "<tr><td>Number of failed assertions: </td> <td><span class=\"red\">2</span></td></tr>"));
  EXPECT_EQ(htmlProblems(report), "") << report;
  EXPECT_EQ(countOf(report, "</html>"), 1u);
  // The progress file could not be written: a lost output.
  EXPECT_EQ(howItEnded(run), "exit 6");
}

// A run in which every test is ignored tested nothing: it says so and does not end as a pass.
TEST(RunControl, ARunThatIgnoresEveryTestFails) {
  TestFolder folder("allIgnored");
  writeFile(folder / "trialdeck.run", "ALL\n");
  const ChildRun run = runChild(folder.path(), {"all-ignored", "/s"});
  const std::string text = "No test was run: all 6 tests were ignored at run level -5";
  EXPECT_TRUE(contains(run.console, summaryLines({6, 6, 0, 0, 1}) + text + "\n##teamcity[buildProblem description='" +
                                        text + "']\n"))
      << run.console;
  EXPECT_EQ(teamcityProblems(run.console), "") << run.console;
  const std::string report = readFile(folder / "trialdeck.html");
  EXPECT_TRUE(contains(report, "<tr><td><span class=\"red\">" + text + "</span></td>\n</tr>\n</table>")) << report;
  EXPECT_EQ(htmlProblems(report), "") << report;
  EXPECT_EQ(howItEnded(run), "exit 1");
}

TEST(RunControl, ThePathSwitchMovesTheWholeRunOrEndsIt) {
  struct PathCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string runFolder;     // where the run happens, relative to the start folder; "": no run
    std::string consoleStart;  // what the console begins with
    int exitStatus;
  };
  const std::string longFolder(256, 'f');
  const PathCase cases[] = {
      // The program writes its run-control file in the folder of the run, and runs there.
      {"into a folder", {"none", "prepare", "-p", "elsewhere", "/s"}, "elsewhere", "\nTest: Passes\n", 1},
      {"a path over several switches", {"none", "prepare", "-path", "elsewhere", "/p", "../elsewhere", "/s"},
       "elsewhere", "\nTest: Passes\n", 1},
      {"no such folder", {"none", "prepare", "/path", "missing", "/s"}, "",
       "Could not enter the folder \"missing\" given with /path (No such file or directory): no test is run\n", 1},
      {"a folder name too long for its text", {"none", "prepare", "-p", longFolder, "/s"}, "",
       "The folder given with -p is longer than 255 characters: no test is run\n", 1},
      {"a folder without a run-control file", {"none", "/path", "empty", "-s"}, "",
       "No run-control file \"trialdeck.run\" in ", 1},
      {"a switch without a folder", {"none", "prepare", "/s", "-p"}, ".",
       "The switch -p has no folder after it: ignored\n\nTest: Passes\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder folder("path");
    fs::create_directories(folder / "elsewhere");
    fs::create_directories(folder / "empty");
    // A progress file left in the start folder must not be touched by a run elsewhere.
    if (c.runFolder != ".") writeFile(folder / "trialdeck.lst", "stale\n");
    const ChildRun run = runChild(folder.path(), c.arguments);
    EXPECT_TRUE(run.console.starts_with(c.consoleStart)) << run.console;
    EXPECT_EQ(howItEnded(run), "exit " + std::to_string(c.exitStatus));
    if (c.runFolder.empty()) {
      EXPECT_FALSE(contains(run.console, "Test:")) << run.console;
    } else {
      EXPECT_EQ(readFile(folder / c.runFolder / "trialdeck.run"), "ALL\n");
      EXPECT_TRUE(contains(run.console, summaryLines({6, 1, 1, 1, 1}))) << run.console;
      EXPECT_EQ(htmlProblems(readFile(folder / c.runFolder / "trialdeck.html")), "");
    }
    if (c.runFolder != ".") {
      EXPECT_EQ(readFile(folder / "trialdeck.lst"), "stale\n");
      EXPECT_FALSE(fs::exists(folder / "trialdeck.run"));
      EXPECT_FALSE(fs::exists(folder / "trialdeck.html"));
    }
  }
}

// A run of the program in `work` (standard output appended to `console`, standard error to
// `err`) started in a process of its own and left running once it says on standard error that it
// waits (a hook of the test program); its process id. That it reached the wait is checked: otherwise
// the phase under test was never reached.
pid_t startWaitingRun(const fs::path& work, const fs::path& console, const fs::path& err,
                      const std::vector<std::string>& arguments) {
  std::fflush(nullptr);
  const pid_t run = fork();
  if (run == 0) {
    const int out = open(console.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int e2 = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(e2, 2);
    execChild(work, arguments);
  }
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!contains(readFile(err), "waiting\n") && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(contains(readFile(err), "waiting\n")) << readFile(err);
  return run;
}

// The name of each of the program's files changed as a user would change it, in each way, at each
// phase of a run: between two tests, between two tests just before a stop (SIGTERM: the ending
// is written into the record in place), while a record is written beside the progress file before it
// is put in place, halfway through the writing of a test's own file, and while the run's closing is
// under way (the crash-test program makes the change itself, at that point of the run, way "change";
// the kernel and the suite then write to standard output), and between a stop (SIGTERM) and the next
// start. Files: a lock file an older program left (the program locks the folder itself now), the
// run-control file, the progress file, the report, the console (standard output, a file) and a test's
// own file. Ways: removed, a second name (a hard link, as `cp -al`
// makes), a symbolic link to a file of the user's, a FIFO, another file, a file renamed over it (an
// editor's save). Whatever happens: every file of the user's keeps its bytes, under its name or a
// name the program says (nothing written to it by any writer, nor replaced nor removed), a second
// program started meanwhile is refused (status 4), no run waits, no crash is reported, and each
// output lost is named on standard error and ends the run with its own status (6), never as a pass;
// a run-control file gone ends the run in words (status 7) and the next start goes on; a start that
// finds a file of the user's under the progress file's name, or a report that is not the one its
// record stands on, says so and ends with status 8, running nothing. The counts and rows are those of
// a clean run (with a note row per output lost), of a clean run in two runs where the next start goes
// on, and of a fresh start where the progress file is gone.
TEST(RunControl, ANameChangedWhileTheRunGoesOnIsNoticedBeforeTheNextWrite) {
  const Summary clean{6, 1, 1, 1, 1};
  const Summary resumed{6, 1, 1, 1, 2};
  struct Outcome {
    int status = 1;             // of the run in which the name changed (stopped phase: of the next start)
    std::string named;          // what standard error names; empty: it says nothing
    std::optional<Summary> summary;  // the closing counts of the sequence; none: no test runs
    bool goesOn = false;        // the run stops, and the next start goes on (run-control file gone)
  };
  const auto outcome = [&](std::string phase, const std::string& file, const std::string& kind) -> Outcome {
    const bool sameFileStays = kind == "hardlink";
    if (phase == "stopping") {
      // The stop comes before any write after the change: the next start finds what a change
      // between a stop and a start leaves, but for the progress file, whose record the stop's
      // ending went to. A record of two names goes on (the ending never went through the user's
      // name); a record removed is none: a fresh start.
      if (file == "lst" && kind == "removed") return {1, "", clean};
      phase = "stopped";
    }
    if (phase == "stopped") {
      if (file == "lst" && (kind == "removed" || kind == "symlink" || kind == "fifo")) return {1, "", clean};
      // A file of the user's in the record's place, or a report the record does not stand on.
      if ((file == "lst" && (kind == "other" || kind == "rename")) || (file == "report" && !sameFileStays))
        return {8, "trialdeck: the progress file trialdeck.lst in ", std::nullopt};
      return {1, "", resumed};
    }
    if (file == "lock") return {1, "", clean};
    // The test that writes it fails: its writes after the change reach no file.
    if (file == "output") return {6, "could not write suite-output.txt in ", Summary{6, 1, 2, 2, 1}};
    if (file == "run") {
      // Read when the run began: only a name that is no readable file any more stops the run, at
      // the run's end (the next check after the change); during the closing it is no longer read.
      if ((phase == "between" || phase == "staging") && (kind == "removed" || kind == "fifo"))
        return {7, "trialdeck: the run-control file trialdeck.run in ", resumed, true};
      return {1, "", clean};
    }
    if (file == "lst" && sameFileStays) return {1, "", clean};  // replaced whole, never written through
    if (file == "console") return {6, "could not write standard output (", clean};
    return {6, "could not write " + std::string(file == "lst" ? "trialdeck.lst" : "trialdeck.html") + " in ", clean};
  };
  TestFolder cleanFolder("namesClean");
  ASSERT_EQ(howItEnded(runBounded(cleanFolder.path(), {"none", "prepare", "/s"}, cleanFolder / "console").first),
            "exit 1");
  const std::string cleanRows = reportRows(cleanFolder.path());
  const auto withoutLostNotes = [](const std::string& rows) {
    return std::regex_replace(rows, std::regex("<tr><td><span class=\"red\">Output lost: [^\n]*</span></td>\n</tr>\n"),
                              "");
  };

  for (const std::string phase : {"between", "stopping", "staging", "writing", "closing", "stopped"}) {
    for (const std::string file : {"lock", "run", "lst", "report", "console", "output"}) {
      // A test's own output changes only while it is written.
      if ((phase == "writing") != (file == "output")) continue;
      for (const std::string kind : {"removed", "hardlink", "symlink", "fifo", "other", "rename"}) {
        SCOPED_TRACE(phase + " " + file + " " + kind);
        const Outcome e = outcome(phase, file, kind);
        TestFolder folder("names");
        const fs::path work = folder / "work";
        const fs::path users = folder / "users";
        fs::create_directories(work);
        fs::create_directories(users);
        writeFile(work / "trialdeck.lock", "");  // what an older program left
        const fs::path console = folder / "console";
        ::setenv("TRIALDECK_CONSOLE", console.c_str(), 1);
        ::setenv("TRIALDECK_CHANGE", (phase + " " + file + " " + kind).c_str(), 1);
        std::string errors, streams;
        ChildRun last;
        if (phase == "stopping") {
          // Changed between tests 3 and 4, then stopped there; the next start goes on, with a console
          // of its own made beforehand (a file made after a removal may get the removed file's
          // inode, which the record of the stopped run names).
          writeFile(folder / "console2", "");
          const pid_t first = startWaitingRun(work, console, folder / "first.stderr", {"change", "prepare", "/s"});
          ::kill(first, SIGTERM);
          int status = 0;
          waitpid(first, &status, 0);
          ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
          EXPECT_EQ(readFile(users / "second.status"), "4");
          if (file != "console") streams = readFile(console);
          const auto [run, said] = runBounded(work, {"change", "prepare", "/s"}, folder / "console2", RLIM_INFINITY, 20);
          last = run;
          errors = said;
          streams += run.console;
          EXPECT_EQ(howItEnded(run), "exit " + std::to_string(e.status)) << said;
        } else if (phase != "stopped") {
          const auto [run, said] = runBounded(work, {"change", "prepare", "/s"}, console, RLIM_INFINITY, 20);
          last = run;
          errors = said;
          EXPECT_EQ(howItEnded(run), "exit " + std::to_string(e.status)) << said;
          EXPECT_EQ(readFile(users / "second.status"), "4");
          if (file != "console") streams = run.console;
        } else {
          // The run waits between tests 3 and 4 (in the folder it holds: a second program is
          // refused), is stopped, and the name changes before the next start.
          const pid_t first = startWaitingRun(work, console, folder / "first.stderr", {"interrupt-between", "prepare", "/s"});
          const auto [second, secondSaid] = runBounded(work, {"none", "/s"}, folder / "second.console", RLIM_INFINITY, 20);
          EXPECT_EQ(howItEnded(second), "exit 4") << secondSaid;
          ::kill(first, SIGTERM);
          int status = 0;
          waitpid(first, &status, 0);
          ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
          streams = readFile(console);
          writeFile(folder / "console2", "");
          const auto [changed, changeSaid] = runBounded(work, {"change-only"}, folder / "change.console");
          ASSERT_EQ(howItEnded(changed), "exit 0") << changeSaid;
          // The next start writes to a console of its own (the old one's name is the user's now),
          // made before the change: a file made after a removal may get the removed file's inode,
          // which the record of the stopped run names.
          const auto [run, said] =
              runBounded(work, {"interrupt-between", "prepare", "/s"}, folder / "console2", RLIM_INFINITY, 20);
          last = run;
          errors = said;
          streams += run.console;
          EXPECT_EQ(howItEnded(run), "exit " + std::to_string(e.status)) << said;
        }
        EXPECT_TRUE(last.exited) << "a run that waited is ended by SIGALRM";
        if (e.named.empty()) {
          EXPECT_EQ(errors, "");
        } else {
          EXPECT_TRUE(contains(errors, e.named)) << errors;
        }
        // Every file of the user's keeps its bytes: a file put under the program's name stays there,
        // or is kept under the name the program says.
        for (const auto& entry : fs::directory_iterator(users)) {
          const fs::path expected = entry.path();
          if (expected.extension() != ".expected") continue;
          fs::path own = expected.stem() == "at-name" ? fs::path(readFile(users / "at-name.path"))
                                                      : users / expected.stem();
          std::smatch keptAs;
          const std::string said = streams + errors;
          if (expected.stem() == "at-name" &&
              std::regex_search(said, keptAs, std::regex(R"(is kept as (\S+\.trialdeck-aside-\w{6}))")))
            own = work / keptAs[1].str();
          EXPECT_EQ(readFile(own), readFile(expected)) << own;
        }
        std::string all = streams;
        if (e.goesOn) {
          // The next start goes on after the last test: no test runs again, none fails.
          const auto [next, nextSaid] = runBounded(work, {"change", "prepare", "/s"}, folder / "console2");
          EXPECT_EQ(howItEnded(next), "exit 1") << nextSaid;
          EXPECT_EQ(nextSaid, "");
          EXPECT_TRUE(contains(next.console, "    Note: the program was interrupted after test 6")) << next.console;
          all += next.console;
          streams += next.console;
        }
        EXPECT_FALSE(contains(all, "Crashed")) << all;
        EXPECT_FALSE(fs::exists(fs::symlink_status(work / "trialdeck.lst")) &&
                     fs::is_regular_file(fs::symlink_status(work / "trialdeck.lst")) &&
                     !(file == "lst" && (kind == "other" || kind == "rename")) && e.summary)
            << "a progress file is left where the sequence is complete";
        if (!e.summary) {
          // Nothing run: the record and the report stay as the stop left them, and so does the user's file.
          EXPECT_FALSE(contains(last.console, "Test: ")) << last.console;
          EXPECT_TRUE(fs::exists(fs::symlink_status(work / "trialdeck.lst")));
        } else if (file != "console" || phase == "stopped" || phase == "stopping") {
          EXPECT_TRUE(contains(streams, summaryLines(*e.summary))) << streams;
          EXPECT_EQ(teamcityProblems(streams), "") << streams;
        }
        if (e.status == 6) {
          // The report names what was lost, where the report is not what was lost and the loss was
          // found before the closing lines were collected.
          if (file != "report" && (phase == "between" || phase == "staging")) {
            EXPECT_TRUE(contains(readFile(work / "trialdeck.html"), "<tr><td><span class=\"red\">Output lost: "));
          }
          if (file != "console") {
            EXPECT_TRUE(contains(streams, "##teamcity[buildProblem description='Output lost: could not write ")) << streams;
          }
        }
        if (file == "report" && (phase == "between" || phase == "staging" || phase == "closing")) {
          // A report that lost rows is gone, or what lies under its name is the user's, never the
          // report cut short.
          const auto status = fs::symlink_status(work / "trialdeck.html");
          if (kind == "removed" || kind == "hardlink") EXPECT_FALSE(fs::exists(status));
          else EXPECT_FALSE(contains(fs::is_regular_file(status) ? readFile(work / "trialdeck.html") : "", "<html>"));
        } else if (e.summary && e.summary->failed == 1) {
          const std::string rows = withoutLostNotes(reportRows(work));
          EXPECT_EQ(rows, rowsAfterRuns(cleanRows, e.summary->runs));
        }
        ::unsetenv("TRIALDECK_CHANGE");
        ::unsetenv("TRIALDECK_CONSOLE");
      }
    }
  }
}

// The boundary of taking a record up: a report exactly as long as the record says it was before
// the record's lines is taken up (the lines go out again, and the run goes on with the death it
// records); one byte shorter lost what the record stands on, and is not.
TEST(CrashRecovery, AReportOneByteShorterThanItsRecordIsNotTakenUp) {
  for (const int shorter : {0, 1}) {
    SCOPED_TRACE(std::to_string(shorter) + " byte(s) shorter than recorded");
    TestFolder folder("oneByte");
    const fs::path work = folder / "work";
    fs::create_directories(work);
    writeFile(work / "trialdeck.run", "ALL\n");
    const fs::path console = folder / "console";
    const auto [died, dying] = runBounded(work, {"signal", "/s"}, console);
    ASSERT_EQ(howItEnded(died), "signal 6") << dying;
    // The length of the report before the record's lines: the thirteenth value of its first line.
    std::istringstream values(readFile(work / "trialdeck.lst"));
    std::string value;
    for (int i = 0; i <= 12; ++i) values >> value;
    const long long recorded = std::stoll(value);
    ASSERT_GT(static_cast<long long>(fs::file_size(work / "trialdeck.html")), recorded);
    fs::resize_file(work / "trialdeck.html", static_cast<std::uintmax_t>(recorded - shorter));
    const auto [next, errors] = runBounded(work, {"signal", "/s"}, console);
    const std::string refused = notTakenUp(work, "the report trialdeck.html is shorter than it recorded (" +
                                                     std::to_string(recorded - 1) + " bytes, not " +
                                                     std::to_string(recorded) + ")");
    if (shorter == 0) {
      EXPECT_EQ(howItEnded(next), "exit 1") << errors;
      EXPECT_EQ(errors, "");
      EXPECT_TRUE(contains(next.console, summaryLines({6, 1, 2, 1, 2}))) << next.console;
      const std::string report = reportWithoutTimes(work);
      EXPECT_EQ(htmlProblems(report), "") << report;
      for (const auto& test : suiteTests) EXPECT_EQ(countOf(report, "<td><b>\n" + test + "\n</b></td>"), 1u) << test;
    } else {
      EXPECT_EQ(howItEnded(next), "exit 8") << errors;
      EXPECT_EQ(errors, refused);
      EXPECT_EQ(next.console, "");
    }
  }
}

// A lack of room met where an output is made (no inode left on the disk: the open fails, not a
// write) stops the run as any write lost for lack of room does, with status 5, whatever output it
// is (the runner's own or a file a test writes): never a test failed for it, nor an output silently
// missing. The next start, with room, gives the counts of a clean run. A file system of a few inodes
// of its own (tmpfs, in a user and mount namespace of the test's; skipped where the system allows
// none), each size in turn.
TEST(RunControl, ALackOfRoomMetWhereAnOutputIsMadeStopsTheRun) {
  if (std::system("unshare -rm true > /dev/null 2>&1") != 0) GTEST_SKIP() << "no user and mount namespaces here";
  int stops = 0;
  for (int inodes = 3; inodes <= 14; ++inodes) {
    SCOPED_TRACE(std::to_string(inodes) + " inodes");
    const SmallDiskRun smallDisk("noInode");
    const fs::path& work = smallDisk.work;
    const fs::path console = smallDisk.folder / "console";
    const int status =
        runOnSmallDisk(smallDisk.disk, "size=4m,nr_inodes=" + std::to_string(inodes), work, smallDisk.errors, console.string());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 125) << "the small file system could not be made";
    const std::string said = readFile(smallDisk.errors);
    if (WEXITSTATUS(status) != 5) {
      // Room for everything: a clean run.
      EXPECT_EQ(WEXITSTATUS(status), 1) << said;
      EXPECT_TRUE(contains(readFile(console), summaryLines({6, 1, 1, 1, 1}))) << readFile(console) << said;
      continue;
    }
    ++stops;
    EXPECT_TRUE(std::regex_search(said, std::regex(R"(^trialdeck: could not write .* in \S*: No space left on device\. The run stops here\.)")))
        << said;
    for (int run = 0; run < 3 && (run == 0 || fs::exists(work / "trialdeck.lst")); ++run) {
      const auto [next, nextErrors] = runBounded(work, {"none", "/s"}, console);
      EXPECT_EQ(howItEnded(next), "exit 1") << nextErrors;
    }
    const std::string stream = readFile(console);
    EXPECT_EQ(teamcityProblems(stream), "") << stream;
    EXPECT_FALSE(contains(stream, "Crashed")) << stream;
    EXPECT_EQ(failedInLastAttempts(stream), (std::map<std::string, int>{{"Fails once", 1}})) << stream;
    EXPECT_TRUE(std::regex_search(stream, std::regex(R"(Number of failed assertions: +1\n)"))) << stream;
  }
  EXPECT_GE(stops, 3);

  // A test's own output made on a file system with no inode left (the runner's files have room): the
  // open fails for lack of room, and the run stops at the runner's next step; the test runs again at
  // the next start, with room, and passes.
  TestFolder folder("noInodeForATest");
  const fs::path work = folder / "work";
  fs::create_directories(work / "full");
  writeFile(work / "trialdeck.run", "ALL\n");
  const fs::path errors = folder / "errors";
  const fs::path console = folder / "console";
  const std::string script = "mount -t tmpfs -o size=1m,nr_inodes=1 tmpfs \"$1\"/full || exit 125; "
                             "cd \"$1\" && \"$2\" own-file-in-full /s >> \"$4\" 2> \"$3\"";
  const std::string command = "unshare -rm sh -c '" + script + "' sh '" + work.string() + "' '" +
                              TRIALDECK_CRASH_CHILD + "' '" + errors.string() + "' '" + console.string() + "'";
  std::fflush(nullptr);
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 125) << command;
  EXPECT_EQ(WEXITSTATUS(status), 5) << readFile(errors);
  EXPECT_TRUE(contains(readFile(errors), "trialdeck: could not write full/suite-output.txt in ")) << readFile(errors);
  const auto [next, nextErrors] = runBounded(work, {"own-file-in-full", "/s"}, console);
  EXPECT_EQ(howItEnded(next), "exit 1") << nextErrors;
  const std::string stream = readFile(console);
  EXPECT_EQ(failedInLastAttempts(stream), (std::map<std::string, int>{{"Fails once", 1}})) << stream;
  EXPECT_TRUE(contains(stream, summaryLines({6, 1, 1, 1, 2}))) << stream;
}

// The console rotated by a log rotation's default mode while the run goes on (renamed away, a new
// file made under its name), between tests or as the run closes: the file, of one name still, is the
// program's, and the console goes on in it to the end, summary included; the run ends as a clean one,
// losing nothing, and the new file under the name stays empty.
TEST(RunControl, AConsoleRenamedAwayIsWrittenOnToItsEnd) {
  const Summary clean{6, 1, 1, 1, 1};
  for (const std::string phase : {"between", "closing"}) {
    SCOPED_TRACE(phase);
    TestFolder folder("consoleRotated");
    const fs::path work = folder / "work";
    fs::create_directories(work);
    fs::create_directories(folder / "users");
    const fs::path console = folder / "console";
    ::setenv("TRIALDECK_CONSOLE", console.c_str(), 1);
    ::setenv("TRIALDECK_CHANGE", (phase + " console rotated").c_str(), 1);
    const auto [run, said] = runBounded(work, {"change", "prepare", "/s"}, console, RLIM_INFINITY, 20);
    ::unsetenv("TRIALDECK_CHANGE");
    ::unsetenv("TRIALDECK_CONSOLE");
    EXPECT_EQ(howItEnded(run), "exit 1") << said;
    EXPECT_FALSE(contains(said, "could not write")) << said;
    const std::string rotated = readFile(folder / "console.1");
    EXPECT_TRUE(contains(rotated, summaryLines(clean))) << rotated;
    EXPECT_EQ(teamcityProblems(rotated), "") << rotated;
    for (const auto& test : suiteTests)
      EXPECT_EQ(countOf(rotated, "##teamcity[testStarted name='" + test + "']"), 1u) << test;
    EXPECT_EQ(readFile(console), "");
  }
}

// A log rotation that copies the console and empties it, between a kill and the next start: the lines
// of the record in place went out before the kill, and the copy holds them. The next start writes them
// no second time: the copy and the console together are the console of a sequence in which every test
// starts and finishes once.
TEST(CrashRecovery, AConsoleCopiedAndEmptiedAfterAKillGetsTheRecordsLinesNoSecondTime) {
  int checked = 0;
  for (int point = 1; point <= 14; ++point) {
    SCOPED_TRACE("a kill at point " + std::to_string(point));
    TestFolder folder("consoleCopied");
    const fs::path console = folder / "console";
    writeFile(folder / "trialdeck.run", "ALL\n");
    const auto [killed, killedSaid] = runBounded(folder.path(), {"kill-at-" + std::to_string(point), "/s"}, console);
    const auto kill = killedAt(folder.path());
    if (!kill) break;
    // Only where the record's lines went out before the kill: elsewhere the copy lacks them.
    if (kill->point != "StreamWritten") continue;
    ::setenv("TRIALDECK_CONSOLE", console.c_str(), 1);
    ::setenv("TRIALDECK_CHANGE", "stopped console copytruncate", 1);
    const auto [changed, changeSaid] = runBounded(folder.path(), {"change-only"}, folder / "change.console");
    ::unsetenv("TRIALDECK_CHANGE");
    ::unsetenv("TRIALDECK_CONSOLE");
    ASSERT_EQ(howItEnded(changed), "exit 0") << changeSaid;
    const auto [next, said] = runBounded(folder.path(), {"kill-at-" + std::to_string(point), "/s"}, console);
    EXPECT_EQ(howItEnded(next), "exit 1") << said;
    const std::string stream = readFile(folder / "console.1") + readFile(console);
    EXPECT_EQ(teamcityProblems(stream), "") << stream;
    for (const auto& test : suiteTests) {
      EXPECT_EQ(countOf(stream, "##teamcity[testStarted name='" + test + "']"), 1u) << test << "\n" << stream;
      EXPECT_EQ(countOf(stream, "##teamcity[testFinished name='" + test + "']"), 1u) << test << "\n" << stream;
    }
    ++checked;
  }
  EXPECT_GE(checked, 2);
}

// What a writer killed inside its write left under a staging name is the program's own, and goes: an
// empty file (killed between its creation and its write), the start of a record whose values and
// description are whole (the write cut at a page's bound), a whole record, the start of the report's
// head; and what a power cut before its sync left of its text (zeros alone, or sectors of zeros among
// sectors of text). What holds anything else (a file of another's that an exchange took out of its
// place, a binary one among them) is kept.
// Under the name of a removal (one whose inode is not the file's: a copy restored), what the program
// removes there is its own (a record, a report, the stop marker, an empty mark), and nothing else, nor
// anything under the removal's name of a file the runner does not remove so.
TEST(CrashRecovery, AStagedFileAKillCutShortIsTheProgramsOwn) {
  TestFolder folder("stagedCutShort");
  writeFile(folder / "trialdeck.run", "ALL\n");
  runBounded(folder.path(), {"kill-at-2", "/s"}, folder / "console");
  ASSERT_TRUE(fs::exists(folder / "trialdeck.lst"));
  const std::string record = readFile(folder / "trialdeck.lst");
  const std::size_t second = record.find('\n', record.find('\n') + 1);
  const std::string twoLines = record.substr(0, second + 1);
  std::string badValue = twoLines;
  badValue[0] = 'x';
  // `text` as a power cut can leave it on the disk: its first sector (512 bytes) written back, the
  // others read back as zeros.
  const auto firstSector = [](const std::string& text) {
    std::string bytes = text.substr(0, 512);
    bytes.resize(text.size(), '\0');
    return bytes;
  };
  const std::string filler(1000, 'v');
  // A file of the user's that holds zeros, as binary files do: not in whole sectors alone.
  const std::string binary = "the user's data\n" + std::string(3, '\0') + filler;
  const std::string head = readFile(folder / "trialdeck.html").substr(0, 1000);
  ASSERT_GT(head.size(), 512u);
  const struct {
    std::string target;  // the file's name, and the mark after it (a staging file's where none is given)
    std::string text;
    bool own;
  } cases[] = {
      {"trialdeck.lst", "", true},
      {"trialdeck.lst", twoLines, true},
      {"trialdeck.lst", twoLines + "Passe", true},
      {"trialdeck.lst", record, true},
      {"trialdeck.lst", record.substr(0, twoLines.size() - 4), false},  // its description cut
      {"trialdeck.lst", badValue, false},
      {"trialdeck.lst", "the user's notes\n", false},
      {"trialdeck.lst", std::string(record.size(), '\0'), true},
      {"trialdeck.lst", firstSector(record + filler), true},
      {"trialdeck.lst", std::string(512, '\0') + record, true},
      {"trialdeck.lst", binary, false},
      {"trialdeck.lst", std::string(512, '\0') + binary, false},
      {"trialdeck.html", "", true},
      {"trialdeck.html", "<html>\n<he", true},
      {"trialdeck.html", "<html><body>the user's page</body></html>\n", false},
      {"trialdeck.html", std::string(head.size(), '\0'), true},
      {"trialdeck.html", firstSector(head), true},
      {"trialdeck.html", std::string(512, '\0') + binary, false},
      {"trialdeck.run", "", true},
      {"trialdeck.run", "ALL\n", true},
      {"trialdeck.run", std::string(4, '\0'), true},
      {"trialdeck.run", "the user's notes\n", false},
      {"trialdeck.lst.trialdeck-removing-1f-Ab12Cd", record, true},
      {"trialdeck.lst.trialdeck-removing-1f-Ab12Cd", "the user's notes\n", false},
      {"trialdeck.lst-returned.trialdeck-removing-1f-Ab12Cd", "", true},
      {"trialdeck.lst-returned.trialdeck-removing-1f-Ab12Cd", "the user's notes\n", false},
      {"trialdeck.lst-timed-out.trialdeck-removing-1f-Ab12Cd", "", true},
      {"trialdeck.stop.trialdeck-removing-1f-Ab12Cd", "the user's notes\n", false},
      {"trialdeck.html.trialdeck-removing-1f-Ab12Cd", readFile(folder / "trialdeck.html"), true},
      {"trialdeck.html.trialdeck-removing-1f-Ab12Cd", "<html><body>the user's page</body></html>\n", false},
      {"last_error.txt.trialdeck-removing-1f-Ab12Cd", "Unknown calculation scheme: XYZ\n", false},
      {"suite-output.txt.trialdeck-removing-1f-Ab12Cd", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target + " holding \"" + c.text.substr(0, 40) + "\"");
    const std::string name = contains(c.target, ".trialdeck-") ? c.target : c.target + ".trialdeck-staging-Ab12Cd";
    writeFile(folder / name, c.text);
    const int descriptor = open((folder / name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(framework::judge_staging_leftover(name, descriptor),
              c.own ? platform::Leftover::remove : platform::Leftover::keep);
    close(descriptor);
  }
}

// The working folder removed while the run goes on (between tests, while a record is written beside
// the progress file, halfway through a test's own file, as the run closes, or before a stop by SIGTERM):
// the run stops (with the status of a run-control file gone, or as the signal ends it), saying once that
// the folder is gone and that nothing is left there to go on with, by the name the folder had, and
// nothing else: no output it could not write there, no name the system gives a folder removed ("...
// (deleted)"), and no start there advised.
TEST(RunControl, AWorkingFolderRemovedMidRunIsSaidToBeGone) {
  for (const std::string phase : {"between", "staging", "writing", "closing", "stopping"}) {
    SCOPED_TRACE(phase);
    TestFolder folder("folderRemoved");
    const fs::path work = folder / "work";
    fs::create_directories(work);
    fs::create_directories(folder / "users");
    ::setenv("TRIALDECK_CHANGE", (phase + " folder removed").c_str(), 1);
    const bool stopped = phase == "stopping";
    const auto [run, said] = stopped ? runSignalled(work, {"change", "prepare", "/s"}, folder / "console", SIGTERM)
                                     : runBounded(work, {"change", "prepare", "/s"}, folder / "console", RLIM_INFINITY, 20);
    ::unsetenv("TRIALDECK_CHANGE");
    EXPECT_EQ(howItEnded(run), stopped ? "signal 15" : "exit 7") << said;
    EXPECT_EQ(countOf(said, "working folder " + fs::canonical(folder.path()).string() +
                                "/work is gone (removed while the run went on"),
              1u)
        << said;
    EXPECT_EQ(countOf(said, "trialdeck: "), 1u) << said;
    EXPECT_FALSE(contains(said, "(deleted)")) << said;
    EXPECT_FALSE(contains(said, "Started again in")) << said;
  }
}

// ---- Power cuts ------------------------------------------------------------------------------------

// The bytes of a file as a power cut can leave them, from its bytes as last synced (`synced`) and as
// written (`now`): from the first byte in which the two differ on, what the disk holds is what was
// written or what was there before, a sector (512 bytes) at a time, or a sector read back as zeros;
// and its length lies between the two. Each length between them at a line's end, in a line's middle
// and at a sector's bound, with the bytes as written; and at the length written, each sector old, new
// or zeros (every mix where the bytes that differ span at most three sectors, else one sector at a
// time).
std::set<std::string> tornVersions(const std::string& synced, const std::string& now) {
  std::set<std::string> versions;
  if (synced == now) return versions;
  constexpr std::size_t sector = 512;
  std::size_t same = 0;
  while (same < synced.size() && same < now.size() && synced[same] == now[same]) ++same;
  const std::size_t longest = std::max(synced.size(), now.size());
  const auto byteAt = [&](std::size_t i, char kind) {
    if (kind == 'z') return '\0';
    if (kind == 'n') return i < now.size() ? now[i] : synced[i];
    return i < synced.size() ? synced[i] : '\0';
  };
  const auto version = [&](std::size_t length, const std::string& kinds) {
    std::string bytes = now.substr(0, same);
    for (std::size_t i = same; i < length; ++i) bytes += byteAt(i, kinds[i / sector - same / sector]);
    versions.insert(bytes);
  };
  const std::size_t first = same / sector, sectors = (longest + sector - 1) / sector - first;
  const std::string allNew(sectors, 'n');
  std::set<std::size_t> lengths{synced.size(), now.size()};
  for (std::size_t i = same, lineStart = same; i < longest; ++i) {
    if (i % sector == 0) lengths.insert(i);
    if (byteAt(i, 'n') == '\n') {
      lengths.insert(i + 1);
      lengths.insert((lineStart + i + 1) / 2);
      lineStart = i + 1;
    }
  }
  for (const std::size_t length : lengths)
    if (length >= std::min(synced.size(), now.size()) && length <= longest) version(length, allNew);
  const std::size_t written = std::max(now.size(), synced.size() > now.size() ? longest : now.size());
  if (sectors <= 3) {
    std::size_t mixes = 1;
    for (std::size_t k = 0; k < sectors; ++k) mixes *= 3;
    for (std::size_t mix = 0; mix < mixes; ++mix) {
      std::string kinds;
      for (std::size_t k = 0, rest = mix; k < sectors; ++k, rest /= 3) kinds += "noz"[rest % 3];
      version(written, kinds);
    }
  } else {
    for (std::size_t k = 0; k < sectors; ++k)
      for (const char kind : {'o', 'z'}) {
        std::string kinds = allNew;
        kinds[k] = kind;
        version(written, kinds);
      }
  }
  versions.erase(now);
  return versions;
}

// The bytes of a file that the program wrote at once and had not synced (a record or a report's head
// staged beside its target), as a power cut can leave them: nothing, the start of them up to a sector's
// bound, or all of their length with each sector as written or read back as zeros (every mix where they
// span at most three sectors, else one sector of zeros at a time).
std::set<std::string> tornStagedVersions(const std::string& written) {
  constexpr std::size_t sector = 512;
  std::set<std::string> versions{""};
  for (std::size_t length = sector; length < written.size(); length += sector) versions.insert(written.substr(0, length));
  const std::size_t sectors = (written.size() + sector - 1) / sector;
  const auto zeroed = [&](const std::vector<bool>& zeros) {
    std::string bytes = written;
    for (std::size_t k = 0; k < sectors; ++k)
      if (zeros[k]) std::fill(bytes.begin() + k * sector, bytes.begin() + std::min(bytes.size(), (k + 1) * sector), '\0');
    versions.insert(bytes);
  };
  if (sectors <= 3) {
    for (std::size_t mix = 1; mix < (1u << sectors); ++mix) {
      std::vector<bool> zeros(sectors);
      for (std::size_t k = 0; k < sectors; ++k) zeros[k] = (mix >> k) & 1;
      zeroed(zeros);
    }
  } else {
    for (std::size_t k = 0; k < sectors; ++k) {
      std::vector<bool> zeros(sectors);
      zeros[k] = true;
      zeroed(zeros);
    }
  }
  return versions;
}

// A working folder as a file name and its bytes, for each regular file.
using FolderBytes = std::map<std::string, std::string>;

FolderBytes folderBytes(const fs::path& folder) {
  FolderBytes bytes;
  if (!fs::is_directory(folder)) return bytes;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) bytes[entry.path().filename().string()] = readFile(entry.path());
  return bytes;
}

// One power cut, kept by the crash-test program at a sync (tests/child/powerCut.cpp): the working folder
// as written and its files' bytes as last synced; the names as last synced with their files' bytes as
// last synced and as written.
struct PowerCut {
  int test = 0;      // the test registered last
  int returned = 0;  // the last test whose procedure had returned (and its mark been made)
  FolderBytes now, synced, names, namesNow;
};

std::vector<PowerCut> powerCutsIn(const fs::path& images) {
  std::vector<PowerCut> cuts;
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(images)) folders.push_back(entry.path());
  std::sort(folders.begin(), folders.end());
  for (const fs::path& image : folders) {
    PowerCut cut;
    std::istringstream info(readFile(image / "info"));
    info >> cut.test >> cut.returned;
    cut.now = folderBytes(image / "now");
    cut.synced = folderBytes(image / "synced");
    cut.names = folderBytes(image / "names");
    cut.namesNow = folderBytes(image / "namesnow");
    cuts.push_back(std::move(cut));
  }
  return cuts;
}

// The working folders a power cut at `cut` can leave, under the names as written and under the names
// as last synced (the changes of names since lost): the files as written (under the names as written:
// a kill), the runner's outputs (the report, the progress file, the console) all as last synced, and
// each of them in each of its torn versions, and each file staged beside one and never synced (a record
// or a report's head) in each of its (tornStagedVersions), the other files as written.
std::vector<FolderBytes> foldersAfter(const PowerCut& cut) {
  std::vector<FolderBytes> folders;
  for (const auto& [written, synced] : {std::pair{&cut.now, &cut.synced}, std::pair{&cut.namesNow, &cut.names}}) {
    const std::vector<std::string> outputs = {"trialdeck.html", "trialdeck.lst", "console"};
    folders.push_back(*written);
    FolderBytes allSynced = *written;
    for (const std::string& output : outputs)
      if (written->count(output) && synced->count(output)) allSynced[output] = synced->at(output);
    folders.push_back(allSynced);
    for (const std::string& output : outputs) {
      if (!written->count(output)) continue;
      const std::string before = synced->count(output) ? synced->at(output) : std::string();
      for (const std::string& version : tornVersions(before, written->at(output))) {
        FolderBytes folder = *written;
        folder[output] = version;
        folders.push_back(std::move(folder));
      }
    }
    for (const auto& [name, bytes] : *written) {
      if (!contains(name, ".trialdeck-staging-") || synced->count(name)) continue;
      for (const std::string& version : tornStagedVersions(bytes)) {
        FolderBytes folder = *written;
        folder[name] = version;
        folders.push_back(std::move(folder));
      }
    }
  }
  return folders;
}

// The sequence started again in `folder` (until it leaves no progress file, at most 4 runs, standard
// output appended to its file "console") after a power cut, in a run of `way`: no start refuses
// what the cut left; the stream is one a strict consumer accepts, every test starts and ends once, no
// line twice; a test is "Crashed" only where the cut came inside it (the record left names it as
// running) before its procedure returned (the mark of its return is not there, nor was it made before
// the cut), or where the way makes it crash (`crashes`); a death between tests only where the cut came
// outside a test or after a return; every other test keeps its result; the counts
// agree with the stream, and the report is well formed, each test's row once.
void expectGoesOnSoundly(const fs::path& folder, const std::string& way, const PowerCut& cut,
                         const std::set<std::string>& failing, const std::string& crashes) {
  // The test a power cut came inside: the one the record left names as running (its start recorded,
  // its end not), unless the mark of its return is there.
  int running = 0;
  std::string ended;
  std::istringstream record(fs::exists(folder / "trialdeck.lst") ? readFile(folder / "trialdeck.lst") : "");
  record >> running;
  for (int value = 2; value <= 8; ++value) record >> ended;  // the eighth: F while a test runs
  const bool returned = fs::exists(folder / "trialdeck.lst-returned");
  const bool inTest = ended == "F" && !returned;
  std::vector<ChildRun> runs;
  std::string said;
  do {
    // In a prepared layout, whose start removes what its writers left (a file of another's kept aside).
    const auto [run, errors] = runBounded(folder, {way, "prepare", "/s"}, folder / "console");
    runs.push_back(run);
    said += errors;
  } while (fs::exists(folder / "trialdeck.lst") && runs.size() < 4);
  for (const ChildRun& run : runs) EXPECT_NE(howItEnded(run), "exit 8") << said;
  // What a power cut tore of a file staged beside the program's own is the program's, and goes unsaid.
  EXPECT_FALSE(contains(said, "kept aside")) << said;
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_FALSE(contains(entry.path().filename().string(), ".trialdeck-aside-")) << entry.path() << "\n" << readFile(entry.path());
  EXPECT_FALSE(fs::exists(folder / "trialdeck.lst")) << said;
  EXPECT_EQ(howItEnded(runs.back()), "exit 1") << said;
  const std::string stream = readFile(folder / "console");
  EXPECT_EQ(teamcityProblems(stream), "") << stream;
  // Nothing a power cut tore is left (a sector read back as zeros in the middle of a line).
  EXPECT_EQ(stream.find('\0'), std::string::npos) << stream;
  for (const auto& test : suiteTests) {
    EXPECT_EQ(countOf(stream, "##teamcity[testStarted name='" + test + "']"), 1u) << test << "\n" << stream;
    EXPECT_EQ(countOf(stream, "##teamcity[testFinished name='" + test + "']"), 1u) << test << "\n" << stream;
  }
  const std::string cutShort = inTest && running >= 1 && running <= 6 && cut.returned != running
                                   ? suiteTests[running - 1] : "";
  for (const auto& test : suiteTests) {
    if (contains(stream, "##teamcity[testFailed name='" + test + "' message='Crashed'")) {
      EXPECT_TRUE(test == cutShort || test == crashes) << test << "\n" << stream;
    }
  }
  const std::size_t between = countOf(stream, "##teamcity[testStarted name='Crashed between tests']");
  EXPECT_LE(between, inTest ? 0u : 1u) << stream;
  const auto failed = failedInStream(stream);
  for (const auto& test : failing) EXPECT_EQ(failed.count(test), 1u) << test << "\n" << stream;
  for (const auto& [test, times] : failed)
    EXPECT_TRUE(failing.count(test) || test == cutShort || test == crashes || test == "Crashed between tests")
        << test << "\n" << stream;
  const auto [failedTests, assertionLines] = streamFailures(stream);
  EXPECT_EQ(summaryValue(stream, "Number of tests failed:"), failedTests) << stream;
  EXPECT_GE(summaryValue(stream, "Number of failed assertions:"), assertionLines) << stream;
  EXPECT_EQ(summaryValue(stream, "Number of tests run:"), 6 + static_cast<int>(between)) << stream;
  const std::string report = reportWithoutTimes(folder);
  EXPECT_EQ(htmlProblems(report), "") << report;
  EXPECT_EQ(report.find('\0'), std::string::npos) << report;
  EXPECT_EQ(countOf(report, "<html>"), 1u) << report;
  for (const auto& test : suiteTests) EXPECT_EQ(countOf(report, "<td><b>\n" + test + "\n</b></td>"), 1u) << test;
}

// A power cut at any moment of a run: the crash-test program keeps, at each sync it asks for, what the
// disk then holds at most (the files as written) and at least (as last synced), and each working folder
// a power cut can make of that (every file the runner writes torn at each line's end and each sector's
// bound, each sector old, new or zeros; the names as last synced) is the folder of the next start, which
// goes on soundly (expectGoesOnSoundly). The cuts: in a run whose test 3 fails an assertion and returns,
// from the start of test 3 to the end of the run, and in the start after one whose test 3 died, from its
// start to the end of test 4.
TEST(CrashRecovery, APowerCutAtAnySyncLeavesAFolderTheNextStartGoesOnFromSoundly) {
  const struct {
    std::string way;
    int fromRun, fromTest, toTest;  // the cuts checked: of this run of the sequence, these tests
    std::set<std::string> failing;
    std::string crashes;
  } ways[] = {
      {"kill-at-0", 0, 3, 6, {"Fails once", "Dies"}, ""},
      {"signal", 1, 0, 4, {"Fails once", "Dies"}, "Dies"},
  };
  std::set<std::string> seen;
  std::size_t checked = 0;
  for (const auto& w : ways) {
    TestFolder images("powerCutImages", unitTesting::memoryFolder());
    TestFolder first("powerCutRun", unitTesting::memoryFolder());
    writeFile(first / "trialdeck.run", "ALL\n");
    std::vector<PowerCut> cuts;
    for (int run = 0; run <= w.fromRun; ++run) {
      fs::create_directories(images / std::to_string(run));
      ::setenv("TRIALDECK_POWER_CUT", (images / std::to_string(run)).c_str(), 1);
      runBounded(first.path(), {w.way, "/s"}, first / "console");
      ::unsetenv("TRIALDECK_POWER_CUT");
    }
    for (const PowerCut& cut : powerCutsIn(images / std::to_string(w.fromRun))) {
      if (cut.test < w.fromTest || cut.test > w.toTest) continue;
      for (const FolderBytes& bytes : foldersAfter(cut)) {
        // The same folder is checked once for each thing it must not show (a test returned before the
        // cut crashed).
        std::string key = std::to_string(cut.returned);
        for (const auto& [name, content] : bytes) key += name + '\0' + std::to_string(content.size()) + '\0' + content;
        if (!seen.insert(w.way + '\0' + key).second) continue;
        SCOPED_TRACE(w.way + ", a power cut in test " + std::to_string(cut.test) + ", folder " + std::to_string(checked));
        TestFolder folder("powerCut", unitTesting::memoryFolder());
        for (const auto& [name, content] : bytes) writeFile(folder / name, content);
        writeFile(folder / ".trialdeck-made", "");
        expectGoesOnSoundly(folder.path(), w.way, cut, w.failing, w.crashes);
        ++checked;
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
  EXPECT_GE(checked, 100u);
}


// The console of a run killed at each write point of test 3 (its start, its failed assertion, its end:
// before the record's console and TeamCity lines went out, and after) comes back as another file:
// emptied by a log rotation that copies it first (copytruncate) or renamed away with a new one made
// under its name (create), restored with the working folder from a copy (cp -a: the same bytes under
// other inodes), moved with it to another file system (tmpfs, another device number, where the test
// can mount one), or under a device number the record does not give (a file system mounted anew). The
// next start writes the record's lines where they are not, and only there: the rotated file and the
// console together, or the copy alone, hold a stream a strict consumer accepts, in which every test
// starts and ends once. So does a console emptied by a copytruncate between two tests while the run
// goes on, and one that standard output does not append to (`trialdeck > console`), emptied so after
// the lines of a record went out, then written on (where the program's offset stood: after a hole of
// zeros as long as what the copy holds) and killed: the zeros are no record's lines torn by a power cut.
TEST(CrashRecovery, TheLinesOfAKilledRecordGoOutWhereverTheConsoleDoesNotHoldThem) {
  const bool canMount = std::system("unshare -rm true > /dev/null 2>&1") == 0;
  const auto expectWhole = [](const std::string& stream) {
    EXPECT_EQ(teamcityProblems(stream), "") << stream;
    for (const auto& test : suiteTests) {
      EXPECT_EQ(countOf(stream, "##teamcity[testStarted name='" + test + "']"), 1u) << test << "\n" << stream;
      EXPECT_EQ(countOf(stream, "##teamcity[testFinished name='" + test + "']"), 1u) << test << "\n" << stream;
    }
    EXPECT_EQ(countOf(stream, "Number of tests run:"), 1u) << stream;
  };
  std::set<std::string> pointsKilled;
  for (int point = 1;; ++point) {
    bool beyond = false;
    for (const std::string change : {"copytruncate", "create", "copied", "moved", "device"}) {
      SCOPED_TRACE("a kill at point " + std::to_string(point) + ", then the console " + change);
      TestFolder folder("consoleBack", unitTesting::memoryFolder());
      fs::path work = folder / "work";
      fs::create_directories(work);
      writeFile(work / "trialdeck.run", "ALL\n");
      const std::string way = "kill-at-" + std::to_string(point);
      runBounded(work, {way, "/s"}, work / "console");
      const auto kill = killedAt(work);
      if (!kill) {
        beyond = true;
        break;
      }
      pointsKilled.insert(kill->point);
      std::optional<fs::path> disk;
      if (change == "copytruncate") {
        fs::copy_file(work / "console", work / "console.1");
        fs::resize_file(work / "console", 0);
      } else if (change == "create") {
        fs::rename(work / "console", work / "console.1");
        writeFile(work / "console", "");
      } else if (change == "copied") {
        ASSERT_EQ(std::system(("cp -a '" + work.string() + "' '" + (folder / "restored").string() + "'").c_str()), 0);
        fs::remove_all(work);
        work = folder / "restored";
      } else if (change == "moved") {
        if (!canMount) continue;
        disk = folder / "disk";
        fs::create_directories(*disk);
      } else {
        // The record's device number of the console, the 20th value of its first line, made another.
        std::string record = readFile(work / "trialdeck.lst");
        std::size_t at = 0;
        for (int value = 1; value <= 20; ++value) at = record.find_first_not_of(' ', record.find(' ', at));
        record[at] = record[at] == '1' ? '2' : '1';
        writeFile(work / "trialdeck.lst", record);
      }
      const std::vector<std::string> ends = runAgainUntilComplete(work, way, disk);
      ASSERT_FALSE(ends.empty()) << "the file system could not be made";
      for (const std::string& end : ends) EXPECT_NE(end, "exit 8");
      EXPECT_EQ(ends.back(), "exit 1");
      expectWhole((fs::exists(work / "console.1") ? readFile(work / "console.1") : "") + readFile(work / "console"));
    }
    if (beyond) break;
  }
  // The kills came before the lines of a record went out, and after.
  for (const char* point : {"ProgressWritten", "StreamWritten"}) EXPECT_EQ(pointsKilled.count(point), 1u) << point;

  for (const bool appended : {true, false}) {
    SCOPED_TRACE(appended ? "a copytruncate between two tests"
                          : "a copytruncate between two tests of a console not appended to, then a kill");
    TestFolder folder("consoleCopied", unitTesting::memoryFolder());
    const fs::path work = folder / "work";
    fs::create_directories(work);
    fs::create_directories(folder / "users");
    ::setenv("TRIALDECK_CONSOLE", (work / "console").c_str(), 1);
    ::setenv("TRIALDECK_CHANGE", appended ? "between console copytruncate" : "killing console copytruncate", 1);
    const auto [run, said] =
        runBounded(work, {"change", "prepare", "/s"}, work / "console", RLIM_INFINITY, 60, appended);
    ::unsetenv("TRIALDECK_CHANGE");
    ::unsetenv("TRIALDECK_CONSOLE");
    if (appended) {
      EXPECT_EQ(howItEnded(run), "exit 1") << said;
    } else {
      EXPECT_EQ(howItEnded(run), "signal 9") << said;
      const std::string emptied = readFile(work / "console");
      ASSERT_GT(emptied.size(), fs::file_size(work / "console.1"));
      ASSERT_EQ(emptied.find_first_not_of('\0'), fs::file_size(work / "console.1")) << "no hole before what followed";
      const std::vector<std::string> ends = runAgainUntilComplete(work, "change");
      EXPECT_EQ(ends.back(), "exit 1");
    }
    expectWhole(readFile(work / "console.1") + readFile(work / "console"));
  }
}

// The crash-test program asked, in `folder`, whether `file` (its standard input) is the console of the
// run there (--console-check): its status and what it said.
std::pair<int, std::string> consoleCheck(const fs::path& folder, const fs::path& file) {
  const fs::path said = folder.parent_path() / (folder.filename().string() + ".check");
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(file.c_str(), O_RDONLY);
    const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    execChild(folder, {"--console-check"});
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string text = readFile(said);
  fs::remove(said);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text};
}

// Where the record in `folder` says its console lines go: the offset, the third value from the end of
// its first line.
long long recordedStreamAt(const fs::path& folder) {
  std::istringstream first(readFile(folder / "trialdeck.lst").substr(0, readFile(folder / "trialdeck.lst").find('\n')));
  std::vector<std::string> values;
  for (std::string value; first >> value;) values.push_back(value);
  return values.size() >= 3 ? std::stoll(values[values.size() - 3]) : -1;
}

// The console of a run killed at each write point of test 3 (its start, its failed assertion, whose
// record has no lines of its own, its end; before and after the record's lines went out) is known by
// what the record in place keeps of it: the file itself, and a copy of the working folder (cp -a)
// whatever its inodes, are the run's console; a file that differs from it in the byte before the
// record's lines, or in the first byte of those lines where they went out, one cut short before them
// (an older copy), and a file of the user's, are not, each said why. The check writes nothing.
TEST(CrashRecovery, AConsoleIsKnownByWhatTheRecordInPlaceKeepsOfIt) {
  std::set<std::string> pointsChecked;
  for (int point = 1;; ++point) {
    SCOPED_TRACE("a kill at point " + std::to_string(point));
    TestFolder folder("consoleKnown", unitTesting::memoryFolder());
    const fs::path work = folder / "work";
    fs::create_directories(work);
    writeFile(work / "trialdeck.run", "ALL\n");
    runBounded(work, {"kill-at-" + std::to_string(point), "/s"}, work / "console");
    const auto kill = killedAt(work);
    if (!kill) break;
    pointsChecked.insert(kill->point);
    const std::string console = readFile(work / "console");
    const long long at = recordedStreamAt(work);
    ASSERT_GT(at, 0);
    ASSERT_GE(static_cast<long long>(console.size()), at);
    const FolderBytes before = folderBytes(work);
    EXPECT_EQ(consoleCheck(work, work / "console"), std::make_pair(0, std::string()));
    ASSERT_EQ(std::system(("cp -a '" + work.string() + "' '" + (folder / "copied").string() + "'").c_str()), 0);
    EXPECT_EQ(consoleCheck(folder / "copied", folder / "copied" / "console"), std::make_pair(0, std::string()));
    const auto changed = [&](long long byte) {
      std::string bytes = console;
      bytes[static_cast<std::size_t>(byte)] ^= 1;
      return bytes;
    };
    std::vector<std::pair<std::string, std::string>> foreign{
        {changed(at - 1), "it does not hold what the console held before the record's lines\n"},
        {console.substr(0, static_cast<std::size_t>(at - 1)),
         "it is shorter (" + std::to_string(at - 1) + " bytes) than where the record's console lines go (" +
             std::to_string(at) + ")\n"},
        {"the user's own file\n", "it is shorter (20 bytes) than where the record's console lines go (" +
                                      std::to_string(at) + ")\n"}};
    // Where the record's last line says that its lines went out.
    const std::string record = readFile(work / "trialdeck.lst");
    if (record.substr(record.rfind('\n', record.size() - 2) + 1).starts_with("1 ")) {
      foreign.push_back({changed(at), "it does not hold the record's console lines where they go\n"});
      pointsChecked.insert("lines out");
    }
    for (const auto& [bytes, why] : foreign) {
      writeFile(folder / "foreign", bytes);
      EXPECT_EQ(consoleCheck(work, folder / "foreign"), std::make_pair(1, why));
    }
    EXPECT_TRUE(folderBytes(work) == before);
  }
  // The kills came at a record whose lines had not gone out, after they had, and at a failed
  // assertion's record, which has none.
  for (const char* point : {"ProgressWritten", "StreamWritten", "lines out"})
    EXPECT_EQ(pointsChecked.count(point), 1u) << point;
}

// What a removal that a kill cut short leaves (a record moved aside to be removed, an empty mark; under
// names that carry their inodes) comes back from a copy of the working folder (cp -a: under other
// inodes) in a prepared layout: the next start knows them by what they hold as the program's own and
// removes them without a word, as it removes them where they lay; a file of another's under such a
// name (the user's notes) is kept aside and said, once, and its bytes stay.
TEST(CrashRecovery, ARemovalLeftoverRestoredFromACopyIsTheProgramsOwn) {
  TestFolder folder("leftoverRestored", unitTesting::memoryFolder());
  const fs::path work = folder / "work";
  fs::create_directories(work);
  writeFile(work / "trialdeck.run", "ALL\n");
  runBounded(work, {"kill-at-4", "/s"}, work / "console");
  ASSERT_TRUE(fs::exists(work / "trialdeck.lst"));
  writeFile(work / "trialdeck.lst-returned", "");
  const std::string notes = "the user's notes\n";
  writeFile(work / "notes", notes);
  const struct {
    const char* from;
    std::string to;  // the removal's name, the inode of the file meant in it
  } removals[] = {
      {"trialdeck.lst", "trialdeck.lst.trialdeck-removing-" + unitTesting::inodeInHex(work / "trialdeck.lst") + "-Ab12Cd"},
      {"trialdeck.lst-returned",
       "trialdeck.lst-returned.trialdeck-removing-" + unitTesting::inodeInHex(work / "trialdeck.lst-returned") + "-Cd34Ef"},
      {"notes", "trialdeck.lst.trialdeck-removing-" + unitTesting::inodeInHex(work / "trialdeck.lst-returned") + "-Ef56Gh"},
  };
  for (const auto& removal : removals) fs::rename(work / removal.from, work / removal.to);
  const fs::path restored = folder / "restored";
  ASSERT_EQ(std::system(("cp -a '" + work.string() + "' '" + restored.string() + "'").c_str()), 0);
  writeFile(restored / platform::preparedLayoutMark, "");
  for (const auto& removal : removals)
    ASSERT_NE(unitTesting::inodeInHex(restored / removal.to), unitTesting::inodeInHex(work / removal.to));
  const auto [run, said] = runBounded(restored, {"none", "prepare", "/s"}, restored / "console");
  EXPECT_EQ(howItEnded(run), "exit 1") << said;
  EXPECT_EQ(countOf(said, "kept aside: "), 1u) << said;
  std::vector<std::string> aside;
  for (const auto& entry : fs::directory_iterator(restored)) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(contains(name, ".trialdeck-removing-")) << name;
    if (contains(name, ".trialdeck-aside-")) aside.push_back(name);
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(contains(said, "kept aside: " + aside[0])) << said;
  EXPECT_EQ(readFile(restored / aside[0]), notes);
  const auto [again, saidAgain] = runBounded(restored, {"none", "prepare", "/s"}, restored / "console");
  EXPECT_EQ(howItEnded(again), "exit 1") << saidAgain;
  EXPECT_FALSE(contains(saidAgain, "kept aside: ")) << saidAgain;
  EXPECT_EQ(readFile(restored / aside[0]), notes);
}

// A sync that fails before a record: for lack of room (a file system that allocates only as it writes
// back, such as NFS) the run stops at once with status 5, naming the file, and the next start goes on as
// after any stop for lack of room, with the counts of a clean run; for an error of the disk (EIO) the
// report is lost as a write that fails loses it (named, removed, status 6, no record left), and so are
// the console (named, written on to the end of the run) and the progress file, where the console's sync
// or the working folder's (the record's name) fails: each said once, status 6; a file system that syncs
// nothing (EINVAL) keeps nothing less for it, and the run is a clean one.
TEST(RunControl, ASyncThatFailsBeforeARecordIsAnOutputLostOrALackOfRoom) {
  const Summary clean{6, 1, 1, 1, 1};
  const struct {
    std::string fails;  // TRIALDECK_SYNC_FAILS: the error, the file (FOLDER: the working folder), which of its syncs
    std::string ends;   // how the run ends
    std::string said;   // what it says on standard error
    std::string lost;   // the output it loses (status 6)
  } cases[] = {
      {std::to_string(ENOSPC) + " trialdeck.html 5", "exit 5", "could not write trialdeck.html in ", ""},
      {std::to_string(ENOSPC) + " console 3", "exit 5", "could not write standard output (", ""},
      {std::to_string(EIO) + " trialdeck.html 4", "exit 6", "could not write trialdeck.html in ", "trialdeck.html"},
      {std::to_string(EIO) + " console 3", "exit 6", "could not write standard output (", "standard output ("},
      {std::to_string(EIO) + " FOLDER 5", "exit 6", "could not write trialdeck.lst in ", "trialdeck.lst"},
      {std::to_string(ENOSPC) + " FOLDER 2", "exit 5", "could not write trialdeck.lst in ", ""},
      {std::to_string(EINVAL) + " trialdeck.html 1", "exit 1", "", ""},
      {std::to_string(EINVAL) + " FOLDER 1", "exit 1", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fails);
    TestFolder folder("syncFails", unitTesting::memoryFolder());
    writeFile(folder / "trialdeck.run", "ALL\n");
    std::string fails = c.fails;
    if (const std::size_t at = fails.find("FOLDER"); at != std::string::npos)
      fails.replace(at, 6, folder.path().filename().string());
    ::setenv("TRIALDECK_SYNC_FAILS", fails.c_str(), 1);
    const auto [run, said] = runBounded(folder.path(), {"none", "/s"}, folder / "console");
    ::unsetenv("TRIALDECK_SYNC_FAILS");
    EXPECT_EQ(howItEnded(run), c.ends) << said;
    if (c.said.empty()) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_TRUE(contains(said, "trialdeck: " + c.said)) << said;
    }
    std::string stream = readFile(folder / "console");
    if (c.ends == "exit 5") {
      ASSERT_TRUE(fs::exists(folder / "trialdeck.lst"));
      const auto [next, nextSaid] = runBounded(folder.path(), {"none", "/s"}, folder / "console");
      EXPECT_EQ(howItEnded(next), "exit 1") << nextSaid;
      stream = readFile(folder / "console");
      EXPECT_TRUE(contains(stream, summaryLines({6, 1, 1, 1, 2}))) << stream;
    } else if (c.ends == "exit 1") {
      EXPECT_TRUE(contains(stream, summaryLines(clean))) << stream;
    } else {
      // The output lost, said once on standard error and in the stream.
      EXPECT_EQ(countOf(said, "trialdeck: could not write"), 1u) << said;
      EXPECT_EQ(countOf(stream, "buildProblem description='Output lost: could not write " + c.lost), 1u) << stream;
      if (c.lost == "trialdeck.html") EXPECT_FALSE(fs::exists(folder / "trialdeck.html"));
      else EXPECT_TRUE(contains(stream, summaryLines(clean))) << stream;
    }
    EXPECT_FALSE(fs::exists(folder / "trialdeck.lst")) << stream;
    EXPECT_EQ(teamcityProblems(stream), "") << stream;
    expectEachTestEndsOnce(stream);
    EXPECT_FALSE(contains(stream, "Crashed")) << stream;
  }
  // Killed at each write point of the run whose report a sync lost: no start refuses what it left.
  for (int point = 1;; ++point) {
    SCOPED_TRACE("the report lost by a sync, then a kill at point " + std::to_string(point));
    TestFolder folder("syncFailsKilled", unitTesting::memoryFolder());
    writeFile(folder / "trialdeck.run", "ALL\n");
    ::setenv("TRIALDECK_SYNC_FAILS", (std::to_string(EIO) + " trialdeck.html 4").c_str(), 1);
    const auto [run, said] = runBounded(folder.path(), {"fresh-kill-at-" + std::to_string(point), "/s"}, folder / "console");
    ::unsetenv("TRIALDECK_SYNC_FAILS");
    if (!killedAt(folder.path())) break;
    std::vector<std::string> ends;
    do ends.push_back(howItEnded(runBounded(folder.path(), {"none", "/s"}, folder / "console").first));
    while (fs::exists(folder / "trialdeck.lst") && ends.size() < 4);
    for (const std::string& end : ends) EXPECT_NE(end, "exit 8") << readFile(folder / "console");
    EXPECT_FALSE(fs::exists(folder / "trialdeck.lst"));
  }
}

} // namespace
