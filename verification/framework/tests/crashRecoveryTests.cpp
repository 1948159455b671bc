// The runner across real program runs: a small program (tests/child/crashChild.cpp) runs a
// scripted suite of six tests and dies in each way a test can take a program down; it is started
// again, as a user would, until a run completes. Then the console notes, the report rows, the
// TeamCity lines, the skipped tests and the closing counts are checked. The run-control modes are
// checked with the same program.

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <regex>
#include <sys/wait.h>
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

ChildRun runChild(const fs::path& folder, const std::vector<std::string>& arguments) {
  const fs::path out = folder.parent_path() / (folder.filename().string() + ".stdout");
  const fs::path err = folder.parent_path() / (folder.filename().string() + ".stderr");
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<std::string> all{TRIALDECK_CRASH_CHILD};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ChildRun run;
  run.exited = WIFEXITED(status);
  if (run.exited) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.console = readFile(out);
  fs::remove(out);
  fs::remove(err);
  return run;
}

// Starts the program again while it leaves its progress file behind (at most 10 runs).
std::vector<ChildRun> runUntilComplete(const fs::path& folder, const std::vector<std::string>& arguments) {
  std::vector<ChildRun> runs;
  do {
    runs.push_back(runChild(folder, arguments));
  } while (fs::exists(folder / "trialdeck.lst") && runs.size() < 10);
  return runs;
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
    if (name == "br") continue;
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

struct CrashCase {
  std::string way;
  std::function<bool(const ChildRun&)> firstRunDied;
  std::string note;           // console note of the second run
  std::string reportRows;     // lines the second run adds to the report for the dead run
  std::string teamcity;       // TeamCity lines of the second run for the dead run
};

TEST(CrashRecovery, EachWayOfDyingIsReportedAndTheRunResumesAfterIt) {
  const auto abortedBySignal = [](const ChildRun& r) { return r.signal == SIGABRT; };
  const CrashCase cases[] = {
      {"signal", abortedBySignal, "    Note: the program crashed\n",
       "<td><span class=\"red\">Crashed</span></td></tr>\n"
       "<tr><td><span class=\"indent\">Possible run-time failure: \ncheck the log file\n</span></td>\n",
       "##teamcity[testFailed name='Dies' message='Crashed' details='Possible run-time failure: check the log "
       "file']\n##teamcity[testFinished name='Dies']\n"},
      {"fatal", [](const ChildRun& r) { return r.exited && r.exitStatus == 255; }, "    Note: the program crashed\n",
       "<td><span class=\"red\">Crashed</span></td></tr>\n"
       "<tr><td><span class=\"indent\">Possible run-time failure: \n Unknown calculation scheme: XYZ\n</span></td>\n",
       "##teamcity[testFailed name='Dies' message='Crashed' details='Possible run-time failure:  Unknown calculation "
       "scheme: XYZ']\n##teamcity[testFinished name='Dies']\n"},
      {"stop", [](const ChildRun& r) { return r.exited && r.exitStatus == 0; },
       "    Note: the program correctly stopped\n",
       "<td><span class=\"green\">Stopped</span></td></tr>\n"
       "<tr><td><span class=\"indent\">Deliberate stop, but run-time failure is still possible: check the log "
       "file</span></td>\n<td><span class=\"green\">OK</span></td>\n</tr>\n",
       "##teamcity[testFinished name='Dies']\n"},
      {"between", abortedBySignal, "    Note: the program crashed\n",
       "<td><span class=\"green\">OK</span></td>\n</tr>\n<tr>\n<td><b>\nCrashed between tests\n</b></td>\n"
       "<td><span class=\"red\">Crashed</span></td></tr>\n"
       "<tr><td><span class=\"indent\">Possible run-time failure: \ncheck the log file\n</span></td>\n",
       "##teamcity[testStarted name='Crashed between tests']\n"
       "##teamcity[testFailed name='Crashed between tests' message='Crashed' details='Possible run-time failure: "
       "check the log file']\n##teamcity[testFinished name='Crashed between tests']\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    TestFolder folder("crash-" + c.way);
    writeFile(folder / "trialdeck.run", "ALL\n");
    const auto runs = runUntilComplete(folder.path(), {c.way, "/s"});
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(c.firstRunDied(runs[0])) << "exit " << runs[0].exitStatus << " signal " << runs[0].signal;

    const std::string& first = runs[0].console;
    const std::string& second = runs[1].console;
    EXPECT_EQ(countOf(first, "\nTest: "), 3u) << first;
    EXPECT_TRUE(second.starts_with(c.note)) << second;
    EXPECT_TRUE(contains(second, c.teamcity)) << second;
    // The run resumes after the test that died: the first three tests are not started again.
    EXPECT_EQ(countOf(second, "##teamcity[testStarted"), c.way == "between" ? 4u : 3u) << second;
    for (const char* done : {"Passes'", "Fails once'", "Dies'"})
      EXPECT_FALSE(contains(second, std::string("testStarted name='") + done)) << done;
    EXPECT_TRUE(contains(second, "##teamcity[testIgnored name='Ignored by level' message='level = 5']"));
    EXPECT_TRUE(contains(second, "##teamcity[testIgnored name='Work in progress' message='work-in-progress']"));

    // The closing counts cover the whole sequence: the test that died counts as failed (for a
    // death between tests, the death itself does, not the test that had passed).
    EXPECT_TRUE(contains(second, summaryLine("Number of tests run:", 6) + summaryLine("Number of tests ignored:", 1) +
                                     summaryLine("Number of tests failed:", 2) +
                                     "Number of failed assertions:                    1\n" +
                                     summaryLine("Number of runs needed to complete the tests:", 2)))
        << second;
    EXPECT_TRUE(runs[1].exited);
    EXPECT_EQ(runs[1].exitStatus, 1);

    const std::string report = readFile(folder / "trialdeck.html");
    EXPECT_TRUE(contains(report, c.reportRows)) << report;
    EXPECT_EQ(htmlProblems(report), "") << report;
    EXPECT_EQ(countOf(report, "<html>"), 1u);
    EXPECT_TRUE(contains(report, "<td>Number of runs needed to complete the tests: &nbsp;</td> <td><span "
                                 "class=\"red\">2</span></td></tr></table>"));
    EXPECT_FALSE(fs::exists(folder / "trialdeck.lst"));
    EXPECT_FALSE(fs::exists(folder / "trialdeck.stop"));
    EXPECT_FALSE(fs::exists(folder / "last_error.txt"));
  }
}

TEST(CrashRecovery, AnUnreadableProgressFileCountsOneFailedTestAndRestartsTheCounts) {
  TestFolder folder("unreadable");
  writeFile(folder / "trialdeck.run", "ALL\n");
  writeFile(folder / "trialdeck.lst", "not a progress file\n");
  const auto runs = runUntilComplete(folder.path(), {"none", "/s"});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FALSE(contains(runs[0].console, "Note:"));
  // The six tests run (the file named no test), the earlier run counts one failed test.
  EXPECT_TRUE(contains(runs[0].console, summaryLine("Number of tests run:", 6)));
  EXPECT_TRUE(contains(runs[0].console, summaryLine("Number of tests failed:", 2)));
  EXPECT_TRUE(contains(runs[0].console, summaryLine("Number of runs needed to complete the tests:", 1)));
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
    const auto runs = runUntilComplete(folder.path(), {"none", "/s"});
    ASSERT_EQ(runs.size(), 1u);
    const std::string& console = runs[0].console;
    EXPECT_TRUE(console.starts_with(c.consoleStart)) << console;
    std::vector<std::string> started;
    static const std::regex startedLine("##teamcity\\[testStarted name='([^']*)'\\]");
    for (auto it = std::sregex_iterator(console.begin(), console.end(), startedLine); it != std::sregex_iterator(); ++it)
      started.push_back((*it)[1]);
    EXPECT_EQ(started, c.startedTests);
    EXPECT_EQ(contains(console, "Number of tests run:"), c.summary) << console;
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
  const auto runs = runUntilComplete(folder.path(), {"none", "/s"});
  ASSERT_EQ(runs.size(), 1u);
  std::string report = readFile(folder / "trialdeck.html");
  // Timings vary from run to run.
  report = std::regex_replace(report, std::regex(R"( <!--  cpu time: [0-9.]+ s.  wall time: [0-9.]+ s. -->\n)"),
                              " <!-- timing -->\n");
  EXPECT_EQ(report,
            R"(<html>
<head>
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

TEST(RunControl, ThePathSwitchMovesTheWholeRun) {
  TestFolder folder("path");
  fs::create_directories(folder / "elsewhere");
  fs::create_directories(folder / "empty");
  writeFile(folder / "trialdeck.run", "ALL\n");
  writeFile(folder / "elsewhere" / "trialdeck.run", "ALL\n");

  auto runs = runUntilComplete(folder.path(), {"none", "-p", "elsewhere", "/s"});
  EXPECT_TRUE(contains(runs[0].console, "Number of tests run:"));
  EXPECT_TRUE(fs::exists(folder / "elsewhere" / "trialdeck.html"));
  EXPECT_EQ(htmlProblems(readFile(folder / "elsewhere" / "trialdeck.html")), "");
  EXPECT_FALSE(fs::exists(folder / "trialdeck.html"));

  // A folder without a run-control file runs nothing, and says so.
  runs = runUntilComplete(folder.path(), {"none", "/path", "empty", "-s"});
  EXPECT_TRUE(contains(runs[0].console, "No run-control file \"trialdeck.run\" in ")) << runs[0].console;
  EXPECT_TRUE(contains(runs[0].console, "/empty: no test is run")) << runs[0].console;
  EXPECT_FALSE(contains(runs[0].console, "Test:"));
  EXPECT_EQ(runs[0].exitStatus, 1);
}

} // namespace
