// A small program for the runner's own tests. It drives the runner as the verification program
// does, over one scripted suite, and can die in each of the ways a test, or the suite between
// two tests, can take a program down:
//
//   framework_crashchild <way> [prepare] [runner switches]
//     none                 every test returns
//     passing              every test returns, and "Fails once" passes
//     signal               test 3 aborts the process
//     bad-address          test 3 gets SIGSEGV, as a bad address gives it
//     fatal                test 3 raises a fatal error that no test expects (the program stops
//                          with -1)
//     stop                 test 3 announces its stop and ends the program itself
//     fail-then-crash      test 3 fails an assertion, then aborts the process
//     between              the suite aborts the process between tests 3 and 4, once
//     between-after-crash  test 3 aborts, once; then the suite aborts between tests 3 and 4, once
//     always-between       the suite aborts between tests 3 and 4 at every start
//     fatal-always-between the suite raises a fatal error that nothing expects between tests 3 and
//                          4 at every start
//     wait-between-while-marked  the suite waits between tests 3 and 4 until a signal stops the
//                          program, at every start while the file "keep-waiting" exists; while the
//                          file "abort-between" exists it aborts there instead; while the file
//                          "kill-in-recovery" exists, a start that recovers an earlier death kills
//                          itself (SIGKILL) once its recovery is in the progress file, once
//     crash-always-between test 3 aborts, once; the suite aborts between tests 3 and 4 at every
//                          start after that
//     assert-between       the suite makes a failing assertion between tests 1 and 2
//     assert-then-die      the suite makes a failing assertion between tests 3 and 4 and then
//                          aborts, once
//     before-first         the suite aborts before test 1, once
//     all-ignored          every test is ignored (run level -5)
//     kill-at-K            test 3 fails an assertion and returns; the program kills itself
//                          (SIGKILL) at the K-th point of the runner's writes (testRun.h) from the
//                          start of test 3 to the start of test 4, once
//     kill-passing-at-K    the same, test 3 passing
//     kill-ignored-at-K    the same in the writes of test 4, which is ignored
//     kill-recovery-at-K   test 3 aborts, once; the next run kills itself at the K-th point of
//                          its writes, from its start (the recovery of test 3's death first), once
//     fresh-kill-at-K      the program kills itself (SIGKILL) at the K-th point of the runner's
//                          writes from its start, once
//     lose-report-kill-at-K  test 2 fails its assertion; between tests 3 and 4, once, the
//                          report gets a second name, "users-report", as a user's hard link (its
//                          bytes then are copied to "users-report.expected"), so that the run gives
//                          the report up at its next write; the program kills itself (SIGKILL) at
//                          the K-th point of the runner's writes from there on, once
//     end-HOW-kill-at-K    test 3 fails an assertion at every run; the first run ends as HOW says
//                          (once), and the start after that end kills itself (SIGKILL) at the K-th
//                          point of its writes, counted from its start, once; HOW is one of
//                            none           nothing ends the first run (nor is anything killed)
//                            clean          the first run completes (its sequence ends)
//                            lost           the report is removed between tests 3 and 4: the
//                                           first run completes with status 6
//                            control-gone   the run-control file is removed between tests 3 and
//                                           4: the first run stops with status 7
//                            room-in        a write of test 3 is lost for lack of room, after its
//                                           failed assertion: status 5 inside the test
//                            room-between   a write between tests 3 and 4 is lost so: status 5
//                            term-in        test 3 gets SIGTERM, after its failed assertion
//                            term-between   SIGTERM between tests 3 and 4
//                            kill-in        test 3 gets SIGKILL, after its failed assertion
//                            kill-between   SIGKILL between tests 3 and 4
//     interrupt-in-test    test 3 waits until a signal stops the program, once (it passes when it
//                          runs again)
//     interrupt-between    the suite waits between tests 3 and 4 until a signal stops the
//                          program, once
//     change               at the phase that TRIALDECK_CHANGE names ("between": between tests 3
//                          and 4; "stopping": there too, and then the suite waits until a signal
//                          stops the program, before the next write; "killing": there too, and then
//                          the program kills itself (SIGKILL), before the next write; "staging": while the record of
//                          test 4's start is written beside the progress file, before it is put in
//                          place; "writing": halfway through the writing of test 6's own file;
//                          "closing": once the run's closing lines are collected, before they and
//                          their record go out), the name of one of the program's files is
//                          changed as a user would change it (changeName below), the kernel writes
//                          a message and the suite a line of its own to standard output, and a
//                          second program is started in the folder, whose status goes into
//                          ../users/second.status; every test returns
//     own-file-in-full     every test returns; test 6 writes its file into the folder "full" (where
//                          the tests mount a file system that has no room for a new file)
//     lost-kernel-line-WHERE  test 3, once, has the kernel write a warning through the logging
//                          library while the working folder's file system has no room (the suite
//                          fills it with a file of its own, removed again at once): WHERE "screen"
//                          writes it to standard output (which a line of the suite's own fills to
//                          the end of a page of 4 KiB first), "log" to the log file "kernel.log"
//     change-only          no run: only the change of TRIALDECK_CHANGE, made at once (a change
//                          between a stop and the next start)
//   TRIALDECK_NO_NAME_EXCHANGE (set): every renameat2 fails with EINVAL, as on a file system that
//   exchanges no names.
//   TRIALDECK_CHANGE: "<phase> <file> <kind>", file one of lock, run, lst, report, console (standard
//   output, whose name TRIALDECK_CONSOLE gives), output (test 6's own file), folder (the working
//   folder, with kind removed: removed with all it holds), kind one of removed,
//   hardlink, symlink, fifo, other, rename, rotated (renamed to <name>.1, a new empty file made under
//   the name), copytruncate (copied to <name>.1, then emptied). The user's files go to ../users: each with a copy "<name>.expected" of the bytes it
//   must keep; a file of the user's put under the program's name is noted as "at-name" (its path in
//   at-name.path).
//   "once" is remembered by marker files in the working folder ("died-in-test", "died-between",
//   "killed", which names the write point, "waited"). A program that waits says "waiting" on
//   standard error first.
//   --console-check (anywhere): as the verification program answers it, nothing else.
//   prepare: as the verification program does, in the folder of the path switch: remove what
//   writers and removals cut short left there (in a prepared layout; a file kept aside instead is
//   named on standard error, "kept aside: NAME"), and write "ALL" into the run-control file; without
//   it the tests lay out the working folder themselves.
//
// The suite, at run level 3:
//   1 "Passes"                 level 1
//   2 "Fails once"             level 1, one failed assertion
//   3 "Dies"                   level 1, dies as asked
//   4 "Ignored by level"       level 5
//   5 "Work in progress"       level 1, marked work in progress
//   6 "Passes after"           level 1, writes the file "suite-output.txt" (40 lines of 100
//                              characters) and asserts that it was written, as a test that writes
//                              an output of its own does
// Between tests 1 and 2 the suite writes the file "suite-setup.txt" (8 lines of 100 characters)
// and asserts that it was written, as a suite that makes a test database for its tests does.

#include "feedback/feedback.h"
#include "platform/fileUnits.h"
#include "platform/paths.h"
#include "platform/stagingFiles.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string way;
std::string endHow;  // way end-HOW-kill-at-K: how the first run ends

void initTestProgram() { feedback::setFatalErrorAction(feedback::fatalErrorActionReturn); }
void initTest() {
  feedback::setFatalErrorExpected(false);
  feedback::resetFatalErrorOccured();
}

// True the first time it is asked for `marker` in this working folder.
bool firstTime(const char* marker) {
  if (platform::fileExists(marker)) return false;
  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  platform::openUnit(unit, marker, platform::FileMode::Replace);
  platform::closeUnit(unit);
  return true;
}

void passes() { framework::assert_true(true, "true holds"); }
void failsOnce() { framework::assert_equal_integer(1, way == "passing" ? 1 : 2, "one is two"); }

// Waits until a signal ends the program.
[[noreturn]] void waitForASignal() {
  std::fputs("waiting\n", stderr);
  std::fflush(stderr);
  for (;;) ::pause();
}

// Waits, the first time, until a signal ends the program.
void waitForASignalOnce() {
  if (firstTime("waited")) waitForASignal();
}

// The end of the first run of way end-HOW-kill-at-K, where HOW says it comes (`at`: "in" test 3 or
// "between" tests 3 and 4), once.
void endTheFirstRun(const std::string& at) {
  if (endHow.empty() || !endHow.ends_with(at) || !firstTime("ended")) return;
  if (endHow.starts_with("room-")) platform::noteRoomFailure("own-output.txt", ENOSPC);
  if (endHow.starts_with("term-")) std::raise(SIGTERM);
  if (endHow.starts_with("kill-")) std::raise(SIGKILL);
}

// Way lost-kernel-line-WHERE: a warning of the kernel written while the working folder's file
// system has no room, which then has room again at once.
void loseAKernelLine(const std::string& where) {
  if (where == "log") feedback::feedbackInitialise(feedback::outputLogFile, "kernel.log", feedback::verboseBasic);
  if (where == "screen") {
    // Standard output filled to the end of the page of its file system that it ends in (4 KiB) by a
    // line of the suite's own, so that the kernel's line needs room that the file system lacks.
    std::fflush(stdout);
    struct stat console {};
    if (::fstat(1, &console) != 0) std::abort();
    const auto rest = static_cast<std::size_t>(4096 - console.st_size % 4096);
    if (rest < 4096) std::fputs((std::string(rest - 1, 'p') + "\n").c_str(), stdout);
    std::fflush(stdout);
  }
  const char* const filler = "room-filler";
  const int descriptor = ::open(filler, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) std::abort();
  const std::string block(4096, 'f');
  // Blocks, then ever smaller pieces once a block finds no room, until not one byte more fits.
  for (std::size_t size = block.size(); size > 0;) {
    if (::write(descriptor, block.data(), size) > 0) continue;
    if (errno != ENOSPC) std::abort();
    size /= 2;
  }
  feedback::warningMessageTxt("a line of the kernel while the disk has no room");
  ::close(descriptor);
  ::unlink(filler);
  if (where == "log") feedback::feedbackClose();
}

void dies() {
  if (way.starts_with("lost-kernel-line-") && firstTime("lost")) loseAKernelLine(way.substr(17));
  if (way.starts_with("kill-at-")) framework::assert_true(false, "fails before it is killed");
  if (!endHow.empty()) {
    framework::assert_true(false, "fails in every run");
    endTheFirstRun("in");
  }
  if (way.starts_with("kill-recovery-at-") && firstTime("died-in-test")) std::abort();
  if (way == "interrupt-in-test") waitForASignalOnce();
  if (way == "signal") std::abort();
  if (way == "bad-address") std::raise(SIGSEGV);
  if (way == "fail-then-crash") {
    framework::assert_true(false, "fails before it dies");
    std::abort();
  }
  if (way == "fatal") feedback::fatalErrorTxt("Unknown calculation scheme: XYZ");
  if (way == "stop") {
    framework::expect_program_stop();
    std::exit(0);
  }
  if ((way == "between-after-crash" || way == "crash-always-between") && firstTime("died-in-test")) std::abort();
}

void neverCalled() { framework::report_failure("an ignored test was called"); }

void changeAt(const std::string& phase);

// Writes a file of `lines` lines of 100 characters and asserts that it was written. Halfway, what
// has been written goes to the file, and its name may change there (way "change", phase "writing").
void writeOwnFile(const std::string& name, int lines) {
  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  int status = platform::openUnit(unit, name, platform::FileMode::Replace);
  for (int line = 1; line <= lines && status == platform::ioOk; ++line) {
    status = platform::writeLine(unit, std::string(99, static_cast<char>('a' + line % 26)));
    if (line == lines / 2 && status == platform::ioOk) {
      status = platform::flushUnit(unit);
      if (name == "suite-output.txt") changeAt("writing");
    }
  }
  const int closed = platform::closeUnit(unit);
  framework::assert_true(status == platform::ioOk && closed == platform::ioOk, name + " is written");
}

void passesAfter() { writeOwnFile(way == "own-file-in-full" ? "full/suite-output.txt" : "suite-output.txt", 40); }

// ---- Changes of names (way "change") ----------------------------------------------------------

namespace fs = std::filesystem;

void writeText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string changePhase, changeFile, changeKind;

// Changes the name of one of the program's files as a user would: removes it, gives its file a
// second name (a hard link, as `cp -al` makes), or puts a symbolic link to a file of the user's, a
// FIFO, another file or a file renamed over it (an editor's save) in its place.
void changeName() {
  const fs::path users = fs::absolute("../users");
  if (changeFile == "folder") {
    // The working folder removed, with everything in it.
    fs::remove_all(fs::current_path());
    return;
  }
  const char* console = std::getenv("TRIALDECK_CONSOLE");
  const std::string name = changeFile == "lock"      ? "trialdeck.lock"
                           : changeFile == "run"     ? "trialdeck.run"
                           : changeFile == "lst"     ? "trialdeck.lst"
                           : changeFile == "report"  ? "trialdeck.html"
                           : changeFile == "console" ? std::string(console ? console : "")
                           : changeFile == "output"  ? "suite-output.txt"
                                                     : std::string();
  if (name.empty()) std::abort();
  std::error_code ignored;
  const std::string text = "the user's own file, in place of " + changeFile + "\n";
  if (changeKind == "removed") {
    fs::remove(name, ignored);
  } else if (changeKind == "hardlink") {
    fs::create_hard_link(name, users / "hardlink");
    writeText(users / "hardlink.expected", readText(users / "hardlink"));
  } else if (changeKind == "symlink") {
    writeText(users / "target", text);
    writeText(users / "target.expected", text);
    fs::remove(name, ignored);
    fs::create_symlink(users / "target", name);
  } else if (changeKind == "fifo") {
    fs::remove(name, ignored);
    if (::mkfifo(name.c_str(), 0644) != 0) std::abort();
  } else if (changeKind == "rotated") {
    // A log rotation's default move: the file renamed away, a new one made under its name.
    fs::rename(name, name + ".1");
    writeText(name, "");
    writeText(users / "at-name.expected", "");
    writeText(users / "at-name.path", fs::absolute(name).string());
  } else if (changeKind == "copytruncate") {
    // A log rotation that copies the file and empties it.
    fs::copy_file(name, name + ".1");
    fs::resize_file(name, 0);
  } else if (changeKind == "other" || changeKind == "rename") {
    if (changeKind == "other") {
      fs::remove(name, ignored);
      writeText(name, text);
    } else {
      writeText(name + ".user-save", text);
      fs::rename(name + ".user-save", name);
    }
    writeText(users / "at-name.expected", text);
    writeText(users / "at-name.path", fs::absolute(name).string());
  } else {
    std::abort();
  }
}

// A second program started in the folder while this one runs: its status (4: refused).
void startASecondProgram() {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) ::_exit(126);
    ::execl(self, self, "none", "/s", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  writeText("../users/second.status", std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)));
}

void changeAt(const std::string& phase) {
  if (way != "change" || phase != changePhase || !firstTime("changed")) return;
  changeName();
  // Whatever writes to standard output next: the kernel's messages (through the logging library,
  // which writes there itself) and a line of the suite's own.
  feedback::warningMessageTxt("a message of the kernel after the change");
  std::fputs("a line of the suite's own after the change\n", stdout);
  std::fflush(stdout);
  startASecondProgram();
  if (phase == "stopping") waitForASignal();
  if (phase == "killing") std::raise(SIGKILL);
}

// The changes made at a point of the runner's writes: while the record of test 4's start is staged
// (written beside the progress file, not yet in its place), and once the run's closing lines are
// collected.
void changeAtWritePoint(framework::WritePoint point) {
  if (point == framework::WritePoint::ProgressStaged && framework::runState().test_number == 4) changeAt("staging");
  if (point == framework::WritePoint::ClosingCollected) changeAt("closing");
}

void killFromHere();

// What the suite does between tests 3 and 4.
void betweenThreeAndFour() {
  endTheFirstRun("between");
  if (endHow == "clean") firstTime("ended");
  if (endHow == "lost" && firstTime("ended")) platform::deleteFile("trialdeck.html");
  if (endHow == "control-gone" && firstTime("ended")) platform::deleteFile("trialdeck.run");
  if (way.starts_with("lose-report-kill-at-") && firstTime("linked")) {
    std::filesystem::create_hard_link("trialdeck.html", "users-report");
    std::filesystem::copy_file("users-report", "users-report.expected");
    killFromHere();
  }
  changeAt("between");
  changeAt("stopping");
  changeAt("killing");
  if (way == "interrupt-between") waitForASignalOnce();
  if (way == "wait-between-while-marked" && platform::fileExists("keep-waiting")) waitForASignal();
  if (way == "wait-between-while-marked" && platform::fileExists("abort-between")) std::abort();
  if (way == "fatal-always-between") feedback::fatalErrorTxt("Unknown calculation scheme: XYZ");
  if (way == "assert-then-die") {
    framework::assert_equal_integer(0, 1, "Create test database 490");
    if (firstTime("died-between")) std::abort();
  }
  if ((way == "between" || way == "between-after-crash") && firstTime("died-between")) std::abort();
  if (way == "always-between" || (way == "crash-always-between" && platform::fileExists("died-in-test")))
    std::abort();
}

// The kills: the runner's write points counted in the writes of test `killTest` (0: from the
// start of the run), and the program killed at the K-th.
int killTest = 3;
int killAt = 0;
int writePoints = 0;
int recordsPlaced = 0;  // the progress files this run put in place
int returnedTest = 0;  // the last test whose procedure returned
void killAtWritePoint(framework::WritePoint point) {
  // The point of the run's closing is where the changes of names are made (way "change"), not a write.
  if (point == framework::WritePoint::ClosingCollected) return;
  const int test = framework::runState().test_number;
  if (point == framework::WritePoint::TestReturned) returnedTest = test;
  if (killTest != 0 && test != killTest) return;
  if (point == framework::WritePoint::ProgressWritten) ++recordsPlaced;
  if (++writePoints != killAt || platform::fileExists("killed")) return;
  // The marker says where, for the tests' checks: the number of the last test registered, the
  // point, whether that test's procedure had returned ("returned") or not ("running"), and how many
  // progress files this run had put in place (at ProgressWritten, and at ProgressExchanged, where the
  // new one is in place and the one it replaced not yet removed: that one among them).
  static const char* const names[] = {"ProgressStaged", "ProgressWritten", "StreamWritten",   "ReportWritten",
                                      "TestReturned",   "ClosingCollected", "ProgressExchanged", "ReportCut",
                                      "ReportRemoved"};
  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  platform::openUnit(unit, "killed", platform::FileMode::Replace);
  platform::writeLine(unit, std::to_string(test) + " " + names[static_cast<int>(point)] + " " +
                                (returnedTest == test ? "returned" : "running") + " " +
                                std::to_string(recordsPlaced + (point == framework::WritePoint::ProgressExchanged)));
  platform::closeUnit(unit);
  std::raise(SIGKILL);
}

// The writes counted from here on, and the program killed at the K-th (way lose-report-kill-at-K).
void killFromHere() {
  killTest = 0;
  killAt = std::atoi(way.c_str() + std::strlen("lose-report-kill-at-"));
  framework::set_write_hook(killAtWritePoint);
}

void suite() {
  using framework::run_test;
  if (way == "before-first" && firstTime("died-between")) std::abort();
  run_test(passes, "Passes", 1);
  writeOwnFile("suite-setup.txt", 8);
  if (way == "assert-between") framework::assert_equal_integer(0, 1, "Create test database 490");
  run_test(failsOnce, "Fails once", 1);
  run_test(dies, "Dies", 1);
  betweenThreeAndFour();
  run_test(neverCalled, "Ignored by level", 5);
  run_test(neverCalled, "Work in progress", 1, true);
  run_test(passesAfter, "Passes after", 1);
}

} // namespace

// The last test whose procedure returned, for the power cuts' images (powerCut.cpp).
int lastReturnedTest() { return returnedTest; }

int main(int argc, char** argv) {
  // As the verification program answers it: whether standard input is the console of the run here.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) != "--console-check") continue;
    const std::string why = framework::console_disagrees(0);
    if (!why.empty()) std::printf("%s\n", why.c_str());
    return why.empty() ? 0 : 1;
  }
  way = argc > 1 ? argv[1] : "none";
  if (way == "change" || way == "change-only") {
    std::istringstream change(std::getenv("TRIALDECK_CHANGE") ? std::getenv("TRIALDECK_CHANGE") : "");
    change >> changePhase >> changeFile >> changeKind;
    if (way == "change-only") {
      changeName();
      return 0;
    }
    framework::set_write_hook(changeAtWritePoint);
  }
  // The file system taken as one that exchanges no names (renameat2 refused with EINVAL).
  if (std::getenv("TRIALDECK_NO_NAME_EXCHANGE")) platform::setNoNameExchangeForTests(true);
  framework::set_program_arguments(argc, argv);
  framework::set_program_init_hook(initTestProgram);
  framework::set_suite_init_hook(initTest);
  for (int i = 2; i < argc; ++i) {
    if (std::string(argv[i]) != "prepare") continue;
    // What writers and removals that a death cut short left in the folder goes first, as the
    // verification program has it; a file kept aside is named on standard error.
    framework::change_to_path_switch();
    std::vector<std::string> kept;
    platform::removeStaleStagingFiles(".", &kept);
    for (const std::string& name : kept) std::fprintf(stderr, "kept aside: %s\n", name.c_str());
    framework::write_run_control_file("ALL");
  }
  for (const auto& [prefix, test] : {std::pair<std::string, int>{"kill-at-", 3}, {"kill-passing-at-", 3},
                                      {"kill-ignored-at-", 4}, {"kill-recovery-at-", 0}}) {
    if (!way.starts_with(prefix)) continue;
    killTest = test;
    killAt = std::atoi(way.c_str() + prefix.size());
    // A recovery is killed in the run after the death of test 3.
    if (test != 0 || platform::fileExists("died-in-test")) framework::set_write_hook(killAtWritePoint);
  }
  if (way.starts_with("fresh-kill-at-")) {
    killTest = 0;
    killAt = std::atoi(way.c_str() + std::strlen("fresh-kill-at-"));
    framework::set_write_hook(killAtWritePoint);
  }
  // end-HOW-kill-at-K: the start after the first run's end is killed at its K-th write point.
  if (const std::size_t kill = way.find("-kill-at-"); way.starts_with("end-") && kill != std::string::npos) {
    endHow = way.substr(4, kill - 4);
    killTest = 0;
    killAt = std::atoi(way.c_str() + kill + 9);
    const bool afterTheEnd = platform::fileExists("ended") || endHow == "none";
    if (afterTheEnd && endHow != "none") framework::set_write_hook(killAtWritePoint);
  }
  // While the power cuts' images are kept, the tests whose procedure returned are followed (no kill).
  if (std::getenv("TRIALDECK_POWER_CUT") && way == "signal") framework::set_write_hook(killAtWritePoint);
  if (way == "wait-between-while-marked" && platform::fileExists("kill-in-recovery")) {
    killTest = 0;
    killAt = 2;  // the progress file of the recovery, in place
    framework::set_write_hook(killAtWritePoint);
  }
  framework::start_test_run();
  framework::set_run_level(way == "all-ignored" ? -5 : 3);
  framework::run_tests(suite);
  framework::finish_test_run();
  return 1;  // reached only without a run-control file
}
