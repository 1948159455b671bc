#pragma once
// The test runner: one run state for the whole process, registration and running of tests, and
// recovery from runs that died.
//
// A run is driven explicitly (start_test_run, any number of run_tests and run_test calls, then
// finish_test_run) or implicitly (a program that only calls run_tests once: that call starts,
// runs and finishes the run).
//
// Files in the working folder and their life cycle (the state machine of a sequence of runs):
//
//   trialdeck.run   run control, read at the start of a run. First line "ALL": run all tests;
//                   "LIST": only list the descriptions; a number: run only that test. Without
//                   the file no test runs (and the start says so); when it goes away while the run
//                   goes on, the run stops at its next suite or at its end, in words
//                   (statusRunControlGone), and the next start goes on. The program writes it in the
//                   folder of the run, after the path switch.
//   trialdeck.lst   progress file: the record of the run's state. Line 1:
//                     test_number failed_assertions run_count tests_run tests_failed
//                     tests_ignored ' ' row_open  ended failures_in_row ignored deaths
//                     tests_called report_before serial failures_at_start report_before_test
//                     report_replaced report_given_up stream_known stream_device stream_inode
//                     stream_at exit_status ending
//                   (the first seven values are those every reader of the file knows; `ended`
//                   is F while a test runs and T otherwise; `failures_in_row` and `ignored`
//                   restore the pending status cell of the open report row; `deaths` counts the
//                   recovered deaths outside any test since that test; `tests_called` the tests
//                   whose procedure was called; `serial` numbers the records of a sequence;
//                   `report_given_up` is T where the run gave its report up (lost);
//                   `exit_status` is that of a run whose end the record holds, -1 before;
//                   `ending`, the line's last character, is how the run that wrote the record
//                   ended when it did not finish: 0 as written (it goes on, or something killed it
//                   from outside), 1 a signal from outside stopped it, 2 it died by itself (a fault
//                   of its own code, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP, where
//                   no other handler such as a sanitizer's is in place; a stop by a fatal error; the
//                   time limit of run-sequence.sh), 3 it stopped for lack of room. The run writes it
//                   into the record in place, through a descriptor it keeps open: one byte where it
//                   stands needs no room on a full disk, and a signal handler can write it);
//                   line 2: the last test's description; line 3: the pending row's ignore
//                   reason; line 4, while a test runs: the record of the state before it (three
//                   lines in one), with `failures_at_start` and `report_before_test`, for a start
//                   that runs the test again; lines 5 and 6: the report lines and the console and
//                   TeamCity lines of the change of state the record makes, with where they go
//                   (`report_before`, and the offset `stream_at` when standard output is a file);
//                   line 7: the report's last bytes before `report_before` (at most 64), which
//                   tell the report the record stands on from another file of that length (in a
//                   record that starts the report anew: the device and inode of the file its head
//                   goes in place of, and, where that is a regular file, its length and digest, 16
//                   hexadecimal digits each, which know a copy of it; empty where nothing lay there);
//                   line 8, written in place while the record stands: 1 once the console and
//                   TeamCity lines went out (else 0), and the length and digest of what the report
//                   got after the record's lines (inside a test, its failure rows), 16 hexadecimal
//                   digits each (a record without it, of an earlier version, is read as before).
//                   Lines 4 to 7 hold backslash, newline and return as \\, \n and \r. Written
//                   when a run starts, before and after every started test, right after a
//                   recovery, and after every failed assertion; removed when a run finishes. It
//                   is replaced whole (written beside it under a staging name of its own, synced,
//                   and exchanged with the record in place, which is then removed: only the
//                   record this run put there is ever replaced, see below), so a death at any
//                   moment leaves the old file or the new one. A file with a missing, negative
//                   or impossible value is not taken up, nor is one that the report does not agree
//                   with (below).
//   trialdeck.lst-returned   made as the first step after a test's procedure returns, removed
//                   once the test's end is recorded: a death in between does not fail the test.
//   trialdeck.lst-timed-out   made by the script that runs the program (run-sequence.sh) when it
//                   killed it for its time limit: a death of its own as well. The next start puts
//                   it into the record's ending before anything else, and removes it.
//   (A death that leaves ending 0 and no mark, SIGKILL by another process, is one from outside.)
//   trialdeck.stop  written by expect_program_stop just before a test ends the program itself.
//   last_error.txt  written by the fatal-error routine of the logging binding when it stops the
//                   program.
//   (no lock file: the running program holds the folder itself locked, flock on a descriptor of
//   the folder, until it ends; a second program started in the folder says so and ends with
//   statusFolderInUse before it writes anything. A trialdeck.lock an older program left means
//   nothing.)
//
//   fresh start (no trialdeck.lst, or none of the program's own under that name where nothing of a
//   user's is lost by replacing it: a link, a FIFO, a file of several names that holds no record,
//   which the start says; a folder stays, and the run has no progress file)
//                                   -> new report head, counters from 0, run_count 1,
//                                      trialdeck.lst (no test yet)
//   each started test               -> trialdeck.lst (ended F), test, trialdeck.lst-returned,
//                                      trialdeck.lst (ended T)
//   each ignored test               -> trialdeck.lst (ended T)
//   run finishes                    -> summary, report closed, trialdeck.lst deleted
//   run dies or is stopped          -> trialdeck.lst stays
//   next start finds trialdeck.lst  -> the lines of its record that may not have gone out go
//                                      out; counters restored, run_count + 1;
//      ended F, trialdeck.lst-returned: the test ends with its own result (no timing comment),
//                                        then as for ended T
//      ended F, ending 1 or 3 (stopped): the state goes back to that before the test, which is
//                                        closed as ignored ("Interrupted: ...") and runs again
//      ended F, trialdeck.stop holds T: "Note: the program correctly stopped", Stopped row,
//                                        the test fails (tests_failed + 1)
//      ended F otherwise:                "Note: the program crashed", Crashed row naming the
//                                        test, with the first line of last_error.txt; the test
//                                        fails
//      ended T, ending 1 or 3 (stopped): a note, and the run goes on; nothing fails
//      ended T otherwise (died between tests, or before the first test):
//                                        "Note: the program crashed", the finished test keeps
//                                        its own status and the death is a test of its own,
//                                        "Crashed between tests", run and failed
//      ended T, the third death of the program's own in a row at that place (ending 2):
//                                        reported as above, then the sequence is
//                                        given up (summary, report closed, trialdeck.lst deleted,
//                                        status 1), since every further start would most likely
//                                        die there too. Deaths from outside neither count nor
//                                        break the row: under load kills land between the same
//                                        two tests again and again.
//   -> trialdeck.lst written back (ended T), so that a death before the next test is a new
//      death, never the same one reported twice.
//   Then every test numbered up to the last one started is skipped, so the run resumes after
//   it. The registration order must be the same in every run.
//   The marks (trialdeck.lst-returned and -timed-out, trialdeck.stop, last_error.txt) are removed,
//   one list of them, at a fresh start, after a recovery, before each test starts and when a run
//   finishes, so that an old mark or message never explains a later death.
//   A record is taken up only where the report agrees with it: a regular file (one that a user
//   gave a second name is copied into a file of one name put in place of the report's name), at
//   least as long as the record says it was before the record's lines, ending there with the bytes
//   the record holds, and holding those lines as far as it reaches; a record whose run had given its
//   report up goes on without one. A file of one name under trialdeck.lst that holds no record (a
//   value missing, negative or impossible), and a record the report does not agree with, are not
//   taken up: the start says why on standard error and ends with statusRecordNotTakenUp, before it
//   runs a test or writes the record or the report, which stay as they are (it would otherwise run
//   the earlier runs' tests a second time, and put its record or report over a file it did not
//   make).
//
// No output is written through a name that is not the program's own file (the rule of outputs,
// platform/fileUnits.h: openOutput): the progress file, the run-control file, the stop marker and
// a new report head are written whole under a name of their own and put in place of what lies under
// their names (a record, a report head: only over the file the run means to replace, exchanged and
// judged, platform::replaceOnly; a file that took the name meanwhile stays); the report is appended
// to and cut back through the one descriptor the run holds, and the marks made, only while the name
// is a regular file of one name (never a link, a file that has another name too, a FIFO, which is
// never waited for, or a folder). A run-control file of one name that holds another text than the
// program writes is moved aside to a name of its own, which the start says. An output that cannot
// be written (refused so) is named on standard error once and makes the status statusOutputLost; a
// report that lost lines for another reason than room is removed rather than left cut short (moved
// aside, judged, and removed only when it is the program's report: a file put in its place stays,
// platform::removeOnly), and so is the record when the run finishes.
// Outputs stay the program's own for the whole run, not only when opened: before each write of the
// report and of the progress file's record the program checks that the name still names the file it
// made (the record by the exchange that puts the next one in place). Standard output, when it is a
// file of one name, is watched as the kernel tells of its names (platform/standardOutput.h): once its
// name no longer names it alone, the descriptor itself is given up, so that no writer of the process
// (the runner, the kernel's messages, the logging library, a suite's own lines) writes to it again.
// A name removed, linked or replaced while the run goes on is noticed before the next write: the
// output is no longer written (a descriptor given up has /dev/null in its place) and counts as lost.
// The progress file is the one exception for a second name (a hard link): its record is replaced
// whole, so the other name keeps its bytes, and the ending is never written in place through it
// (writeEnding); a start reads such a record. A write lost for lack of room (a full disk, `ulimit -f`: SIGXFSZ is caught, so that
// the write fails instead of ending the program) stops the run at once (output_lacks_room): the
// runner's own writes at the write, a test's or the suite's at the runner's next step (the test
// then runs again at the next start); the record in place gets ending 3, and the next start goes
// on as after an interruption.
//
// What the file says and what the outputs hold agree whatever the moment of death, a power cut's
// included. Every change of state (a test starts, a test ends, a recovery) is made in this order:
//   1. its report, console and TeamCity lines are collected, not written;
//   2. what the record will vouch for reaches the disk: the report and standard output (a file)
//      are synced;
//   3. the record of the new state, with those lines, goes in place of the progress file
//      (written beside it, synced, put in place of the record before it), and the folder is
//      synced, so that its name is on the disk before any of its lines;
//   4. the console and TeamCity lines go out, in one write, and the record says so (line 8);
//   5. the report is cut back where the change does that (an interrupted test that runs again),
//      and the report lines go out.
// A death before step 3 leaves the old record and none of the lines. A death after it leaves a
// record whose lines the next start completes: the report lines when the report does not hold
// them whole (lost or torn by a power cut: cut off and written again), the console and TeamCity
// lines where standard output does not hold them at the record's offset, judged by what the file
// holds there and not by which file it is (a copy restored, a file system mounted anew hold them
// there), unless line 8 says they went out (a log rotation then moved or copied them away).
// (Where standard output is a terminal or a pipe nothing can tell; the lines are then taken as
// written, which they are but for a death within microseconds of step 3.) Between tests, what the
// report got after the record (failure rows outside any test, counted by a later record) is cut
// off; inside a test, what follows belongs to that test, as far as line 8 vouches for it, and its
// Crashed row comes under it. The mark of a test's return is made once the test's lines are synced,
// and its name is synced. So a test's row is never left without its test in the file, a
// Crashed status never lands on the row before, every line goes out once, and a test whose
// procedure returned keeps its result, whatever the moment of death. A failed assertion is counted
// in the file before it is shown: the count can be one more than the lines show, never less.
//
// SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE stop the program at once (after the change of state
// under way, if any): it writes ending 1 into the record, says on standard error how to go on and
// how to start afresh, and ends as the signal ends a program (a shell sees status 130, 143, ...). A signal that
// the program inherited as ignored stays ignored. The next start in the folder runs the
// interrupted test again instead of counting it as crashed.
//
// TeamCity sees a failure only while a test is open (between its testStarted and testFinished
// lines): a failure made outside any test is sent as a build problem,
//   ##teamcity[buildProblem description='Failed outside a test: TEXT (DETAILS)']
// and its report rows go under a row of their own, "Outside any test", so that the test before
// it keeps its own status.

#include "platform/stagingFiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

using TestProcedure = void (*)();
using SuiteProcedure = void (*)();
using Hook = void (*)();

// The runner's single state record. Texts hold their values; where a text is cut, the
// operation that sets it says so.
struct TestRunState {
  int run_level = 99;            // tests registered with a higher level are ignored
  int mode = 0;                  // 0 run all tests, 1 run only `selected_test`, 2 only list
  int selected_test = -1;        // number of the one test to run in mode 1
  bool implicit_init_final = true;  // run_tests starts and finishes the run itself
  int test_number = 0;           // number of the last test registered in this run (1, 2, ...)
  int last_test_started = 0;     // tests up to this number were handled by an earlier run
  int tests_run = 0;             // tests started, ignored ones included, over the sequence
  int failed_assertions = 0;     // failed assertions over the sequence
  int run_count = 0;             // runs of the program needed so far for the sequence
  int tests_failed = 0;          // tests that failed, crashed or stopped
  int tests_ignored = 0;         // tests ignored for another reason than work in progress
  int tests_work_in_progress = 0;  // tests ignored as work in progress (this run only)
  int failures_at_test_start = 0;  // failed_assertions when the running test began
  std::string test_name;         // full description of the running test (every TeamCity line)
  bool ignore_test = false;      // the test being registered is ignored
  std::string ignore_reason;     // "work-in-progress" or "level = " and the level; empty
  bool previous_ignore = false;  // the open report row belongs to an ignored test
  std::string previous_reason;   // the ignore reason of that test
  bool test_started = false;     // a test was started (run or ignored) in this run
  bool row_open = false;         // the report holds a row whose status is still pending
  int failures_in_row = 0;       // failure rows under the open row; 1 after a crash row
  bool test_open = false;        // a test is between its testStarted and testFinished lines
  bool outside_row_open = false;  // the open report row collects failures made outside a test
  std::string report_title = "Result of unit tests";  // at most 80 characters
  std::string report_file = "trialdeck.html";
  Hook program_init_hook = nullptr;  // run once by init_test_run
  Hook suite_init_hook = nullptr;    // run at the start of every run_tests
};

// The run state (alive for the whole process).
TestRunState& runState();

// One more failed assertion (of the running test, or made outside any test). The count stops at
// the largest integer. After a write lost for lack of room the run stops instead (output_lacks_room):
// the failure most likely stems from it.
void count_failed_assertion();
// The TeamCity side of a failed assertion: a testFailed line of the running test while a test is
// open, otherwise a build problem "Failed outside a test: MESSAGE (DETAILS)".
void send_failure(std::string_view message, std::string_view details);
// Keeps the count of failed assertions (and, outside any test, the state of the report row that
// collects them) in the progress file, so that a death before the file is next written loses
// none of it. count_failed_assertion and the failure rows call it.
void save_progress_after_failure();
// The report was given up (lost) while the run goes on: the record in place is written again saying
// so, before anything of the report's is removed, so that a death at any moment leaves a record that
// agrees with what lies under the report's name.
void record_report_given_up();
// Whether the file open on `descriptor` (for reading) is the console of the run whose record lies in
// the progress file of the current folder, judged by what it holds, not by which file it is: where
// the record's console and TeamCity lines go, it holds the bytes the console held before them (the
// record keeps the last 64) and then those lines, whole or as far as it reaches (where a power cut
// tore them, the bytes of them that reached the disk), unless the record says that they never went
// out. (A record of an earlier version, which keeps no bytes before them, must find them whole.) So
// a copy of the console taken with the progress file at any moment (a backup restored, a move to
// another file system) is known, and a file of another's is not. Empty when it is; otherwise why
// not. Nothing is written.
std::string console_disagrees(int descriptor);
// The report got `text`, appended by the run's own writer, and is `length` bytes long now: the record
// in place keeps the length and digest of what the report got after the record's own lines (inside a
// test, its failure rows), so that the next start keeps them where a kill left them, and drops what a
// power cut tore of them.
void note_report_appended(std::string_view text, long long length);
// What the program writes under the staging names of its files put in place by exchange (the
// progress file, the run-control file, the report's head, the stop marker): a leftover under such a
// name that holds something else may be a file of another's that the exchange took out of its place,
// and is kept (platform::setStagingLeftoverJudge; set when the run holds its working folder). What a
// writer killed inside its write leaves is the program's too: an empty file, the start of a record
// (its values and description whole) or of the report's head; and so is what a power cut before the
// writer's sync leaves of its text: sectors of it read back as zeros (512 bytes of zeros alone, each
// other sector free of zeros), all of them or some. Under the name of a removal of the
// progress file, the report or a mark, whose inode is not the one the name gives (a backup restored, a
// move to another file system), what the program removes there is its own: a record, a report, the
// stop marker, an empty mark; anything else, and any other file under a removal's name, is kept.
platform::Leftover judge_staging_leftover(const std::string& fileName, int descriptor);

// For the runner's own tests: the points at which a death must leave files that the next start
// reads consistently. The hook, when set, is called at each of them.
enum class WritePoint {
  ProgressStaged,   // the new progress file is written beside the old one, not yet in place
  ProgressWritten,  // the new progress file is in place
  StreamWritten,    // console and TeamCity lines of a change of state went out
  ReportWritten,    // lines were appended to the report
  TestReturned,     // a test's procedure returned, and the mark that says so is in place
  ClosingCollected,  // the run's closing lines are collected, before their record and they go out
  ProgressExchanged,  // the new progress file and the old one exchanged names: the old one lies under
                      // the staging name, not yet judged and removed
  ReportCut,        // the report was cut back
  ReportRemoved,    // the report, lost, was removed (after the record that says it was given up)
};
using WriteHook = void (*)(WritePoint);
void set_write_hook(WriteHook hook);
void reached_write_point(WritePoint point);

// The program's command-line arguments (without the program name), for the silent and path
// switches. A program that never calls this has none.
void set_program_arguments(std::vector<std::string> arguments);
void set_program_arguments(int argc, char** argv);

void set_run_level(int level);
// The title, cut to 80 characters.
void set_report_title(std::string_view title);
void set_program_init_hook(Hook hook);
void set_suite_init_hook(Hook hook);

void start_test_run();
void init_test_run();
// Nothing of an earlier run of this process is this run's: its progress record, its report, a
// progress file it lost. A run's start does it (init_test_run); so does code that runs several
// runs in one process, each in a folder of its own, with a fresh run state (the suites' own tests).
void forget_earlier_runs();
void run_tests(SuiteProcedure suite);
// Registers one test and, unless it is skipped, runs it at once. `ignore` true marks it as work
// in progress.
void run_test(TestProcedure test, std::string_view description, int level,
              std::optional<bool> ignore = std::nullopt);
void run_test_without_level(TestProcedure test, std::string_view description,
                            std::optional<bool> ignore = std::nullopt);
// Ends the run: summary (all-tests mode), report closed, progress file deleted, report shown
// (not when silent). In the all-tests mode a sequence in which no test procedure was called
// (every test ignored) says so. Unless `stop` is given and false it then ends the program, with
// status 0 when tests ran and no test and no assertion failed over the sequence, statusOutputLost
// when an output was lost, and 1 otherwise. Returns at once when there was no run-control file at
// the start; when it went away since, the run stops (statusRunControlGone), as run_tests does.
void finish_test_run(std::optional<bool> stop = std::nullopt);
// Announces that the running test will end the program itself.
void expect_program_stop();

// True when an argument is "-s", "/s", "-silent" or "/silent".
bool silent_switch_given();
// Changes the working folder to the argument after "-p", "/p", "-path" or "/path", once per
// process (a later call does nothing). A folder that cannot be entered, or that is longer than
// 255 characters, ends the program with a message and status 1: the run would otherwise happen
// in another folder than the one asked for. Then the program holds the folder (the folder
// itself, locked): a second program there says so on standard error and ends with
// statusFolderInUse, before it writes anything; so does one that cannot lock the folder.
void change_to_path_switch();
// Writes `line` as the run-control file of the folder where the run happens (the path switch is
// applied first).
void write_run_control_file(std::string_view line);
// True when the run-control file "trialdeck.run" was found when the run started.
bool run_control_found();
// True when the next test to be registered was started by an earlier run of this sequence, so
// that this run resumes past it: suite code that writes one file over all its tests appends to
// what the earlier runs wrote instead of starting the file anew.
bool next_test_started_earlier();

// An output of the run that cannot be written (the report, the progress file, the run-control
// file, standard output, and every output that the rule of outputs refuses: a link, a file of two
// names, a FIFO or a folder in its place), or that was lost while the run went on (its name no
// longer names the file the program wrote): named on standard error and as a TeamCity build
// problem, once per file, then in a note row of the report and on the console at the end; the run
// then ends with statusOutputLost, whatever the tests' results, since what it leaves is not what it
// reports.
void output_not_written(std::string_view file, std::string_view reason);
// A write lost for lack of room (a full disk or quota, or the size limit of the process's files,
// `ulimit -f`): the file is named on standard error with how to go on, the progress file in place
// records the stop, and the program ends at once with statusNoRoom. The record in place still
// agrees with the outputs (every change is recorded before its lines are written, and the next
// start writes what a change could not), so the next start, with room, goes on as after an
// interruption: a test the stop cut short runs again, and the counts and rows are those of a run
// that had room.
[[noreturn]] void output_lacks_room(std::string_view file, int error);

// The statuses the program ends with besides 0 and 1: another program runs in the working folder, or
// the folder cannot be locked (nothing is written); a write lost for lack of room stopped the run (it
// goes on at the next start); an output was lost (finish_test_run: whatever the tests' results, the
// outputs do not hold all of them); the run-control file went away while the run went on (the run
// stopped, and goes on at the next start); what lies under the progress file's name cannot be taken
// up as the record of an earlier run (nothing is run, and nothing is written). 3 is
// run-sequence.sh's own: the sequence did not complete.
constexpr int statusFolderInUse = 4;
constexpr int statusNoRoom = 5;
constexpr int statusOutputLost = 6;
constexpr int statusRunControlGone = 7;
constexpr int statusRecordNotTakenUp = 8;

bool file_exists(std::string_view name);
// Deletes the file; a failure is a failed assertion of the running test.
void remove_file(std::string_view name);
// Replaces the file by an empty one; a failure is a failed assertion of the running test.
void make_empty_file(std::string_view name);

} // namespace framework
