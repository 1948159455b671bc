#include "verification/framework/testRun.h"

#include "feedback/feedback.h"
#include "platform/clocks.h"
#include "platform/fileRule.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/freeFormatRead.h"
#include "platform/paths.h"
#include "platform/stagingFiles.h"
#include "platform/standardOutput.h"
#include "platform/textFormat.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/console.h"
#include "verification/framework/htmlReport.h"
#include "verification/framework/runnerSwitches.h"
#include "verification/framework/teamcity.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framework {

namespace {
constexpr const char* runControlFile = "trialdeck.run";
constexpr const char* progressFile = "trialdeck.lst";
// The progress file's companions (see testRun.h): a test's procedure returned; the time limit of
// the script that runs the program (run-sequence.sh) ended it; a test announced that it ends the
// program; the crash text of a fatal error.
constexpr const char* returnedMarkerFile = "trialdeck.lst-returned";
constexpr const char* timeLimitMarkerFile = "trialdeck.lst-timed-out";
constexpr const char* stopMarkerFile = "trialdeck.stop";
constexpr const char* crashTextFile = "last_error.txt";
// Every file beside the progress file that tells something about a run: the one list of what a
// start, the end of a recovery, each test and the end of a run remove, so that no old mark explains a
// later death.
constexpr const char* companionFiles[] = {returnedMarkerFile, timeLimitMarkerFile, stopMarkerFile, crashTextFile};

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
// The TeamCity reason of a test that an interruption cut short, and that the next start runs again.
constexpr const char* interruptedReason = "Interrupted: the test runs again when the program is started again";

// Deaths of the program's own (a fault, a fatal error, its time limit) in a row at one place outside
// any test after which the sequence of runs is given up: every further start would most likely die
// there too. A death from outside (SIGKILL by another process) never counts: it says nothing of the
// program, and under load kills can land between the same two tests again and again.
constexpr int deathsBeforeGivingUp = 3;

// Signals that stop the program from outside: the run goes on at the next start, and the test they
// cut short runs again. SIGPIPE comes when the reader of standard output (or error) is gone
// (`trialdeck CORE | head -n 5`), SIGHUP when its terminal closes.
constexpr int interruptionSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
// Signals that the program's own code raises when it fails (an abort, a bad address, ...): a crash.
constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// The progress file: a record of the run's state (see testRun.h).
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
  bool ended = false;           // F while a test runs
  int failuresInRow = 0;        // failure rows under the open report row
  bool ignored = false;         // the open row's status cell is Ignored
  int deaths = 0;               // deaths outside any test recovered since the test
  int testsCalled = 0;          // tests whose procedure was called
  long long reportBefore = 0;   // length of the report before the lines of this record
  long long serial = 0;         // the number of this record: 1, 2, ... over the sequence
  // While a test runs (ended F): its failed assertions when it began, and the report's length
  // before its row, for a start that runs it again.
  int failuresAtStart = 0;
  long long reportBeforeTest = 0;
  bool reportReplaced = false;  // the record's report lines replace the report (its head)
  // Where they do: the file the head goes in place of (what lay under the report's name when the run
  // started afresh; nothing, where nothing lay there), and of no other.
  platform::FileIdentity headOver;
  // ... and, where that was a regular file, its length and digest, which know a copy of it (restored
  // from a backup, on a file system mounted anew under another device number) where the identity is
  // another file's. -1: nothing kept (another kind of file, or a record of an earlier version).
  long long overLength = -1;
  std::uint64_t overDigest = 0;
  bool reportGivenUp = false;   // the run gave its report up (lost): no line goes to it any more
  // Where standard output stood when the record was written, when it is a file: its device,
  // its inode and the offset at which the record's lines go. (The device and the inode are written
  // and read only to keep the record's layout, which earlier versions of the program read and judged
  // by them; nothing here uses them: a start judges standard output by what it holds at that offset,
  // not by which file it is.)
  bool streamKnown = false;
  long long streamDevice = 0;
  long long streamInode = 0;
  long long streamAt = 0;
  // The file's last bytes before that offset (at most consoleTailLength; fewer where they could not
  // be read): with the record's lines after them, they know the console, or a copy of it, from
  // another file (console_disagrees).
  std::string streamTail;
  int exitStatus = -1;      // the run is finished and ends with this status; -1: it is not
  int ending = 0;           // how the run that wrote the record ended (Ending), changed in place
  long long endingAt = 0;   // where that character stands in the file (as read)
  std::string description;  // the last test started
  std::string reason;       // the ignore reason of the open row
  std::string before;       // while a test runs: the record of the state before it (its lines)
  std::string reportLines;  // the report lines of the change this record makes
  std::string outputLines;  // the console and TeamCity lines of that change
  std::string reportTail;   // the report's last bytes before `reportBefore` (at most 64)
  // Line 8, written in place while the record stands: whether the console and
  // TeamCity lines went out, and what the report got after the record's lines (inside a test, its
  // failure rows). `afterKnown` is false for a record of an earlier version, which has no line 8.
  bool afterKnown = false;
  bool linesOut = false;
  long long afterLength = 0;
  std::uint64_t afterDigest = 0;
};

// What a run writes after a record, kept in the record's last line, in place: a mark that the
// record's console and TeamCity lines went out, and the length and digest of what the report got
// after the record's own lines. Neither is synced: a kill leaves them as written (the files they
// speak of are in the system's cache), and a power cut may lose them, which only means that the
// next start writes the lines again where the console lacks them, and keeps no report bytes after
// the record's lines that it cannot tell from what a power cut tore.
//   "<out> <length> <digest>\n"   out 0 or 1, length and digest 16 hexadecimal digits each
constexpr std::size_t afterLineLength = 36;  // with its newline
constexpr long long consoleTailLength = 64;   // the console's bytes a record keeps before its lines
constexpr std::size_t afterLengthAt = 2;     // where the length (and the digest after it) stands in it

// The digest of bytes a record vouches for by it (FNV-1a, 64 bits), continued over `bytes`: what the
// report got after the record's lines, the file a fresh start's head goes in place of.
std::uint64_t digestOf(std::string_view bytes, std::uint64_t digest = 0xcbf29ce484222325ULL) {
  for (const char c : bytes) digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return digest;
}

// A length and a digest as a record holds them: 16 hexadecimal digits each.
std::string lengthAndDigest(long long length, std::uint64_t digest) {
  char text[40];
  std::snprintf(text, sizeof text, "%016llx %016llx", static_cast<unsigned long long>(length),
                static_cast<unsigned long long>(digest));
  return text;
}

bool readAfterLine(const std::string& line, Progress& p) {
  unsigned long long length = 0, digest = 0;
  char out = 0, rest = 0;
  if (line.size() + 1 != afterLineLength ||
      std::sscanf(line.c_str(), "%c %16llx %16llx%c", &out, &length, &digest, &rest) != 3 || (out != '0' && out != '1'))
    return false;
  p.linesOut = out == '1';
  p.afterLength = static_cast<long long>(length);
  p.afterDigest = digest;
  return true;
}

// Whether `held`, read where `written` was written, is what a power cut can leave of it: each byte the
// one written or a zero (a sector that never reached the disk reads back so), and where it is shorter,
// the file ends there.
bool tornFrom(std::string_view held, std::string_view written) {
  if (held.size() > written.size()) return false;
  for (std::size_t i = 0; i < held.size(); ++i)
    if (held[i] != written[i] && held[i] != '\0') return false;
  return true;
}

// Line 7 of a record that starts the report anew: the file its head goes in place of, "device inode",
// followed by its length and digest (16 hexadecimal digits each) where it is a regular file, or
// nothing.
std::string headOverLine(const Progress& p) {
  if (!p.headOver.exists) return "";
  return std::to_string(p.headOver.device) + " " + std::to_string(p.headOver.inode) +
         (p.overLength >= 0 ? " " + lengthAndDigest(p.overLength, p.overDigest) : std::string());
}

bool readHeadOverLine(const std::string& line, Progress& p) {
  p.headOver = {};
  p.overLength = -1;
  p.overDigest = 0;
  if (line.empty()) return true;
  unsigned long long device = 0, inode = 0, length = 0, digest = 0;
  char rest = 0;
  const int read = std::sscanf(line.c_str(), "%llu %llu %16llx %16llx%c", &device, &inode, &length, &digest, &rest);
  if (read != 2 && read != 4) return false;
  p.headOver = {true, static_cast<dev_t>(device), static_cast<ino_t>(inode)};
  if (read == 4) {
    p.overLength = static_cast<long long>(length);
    p.overDigest = digest;
  }
  return true;
}

// The length and digest of the regular file `file` under `name` (opened without following a link or
// waiting for a FIFO); a length of -1 where no such file lies there.
std::pair<long long, std::uint64_t> contentOf(const std::string& name, const platform::FileIdentity& file) {
  const int descriptor = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return {-1, 0};
  struct stat status = {};
  std::uint64_t digest = digestOf("");
  long long length = -1;
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
      platform::FileIdentity{true, status.st_dev, status.st_ino} == file) {
    char buffer[65536];
    length = 0;
    for (ssize_t got; (got = ::pread(descriptor, buffer, sizeof buffer, static_cast<off_t>(length))) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        length = -1;
        break;
      }
      digest = digestOf(std::string_view(buffer, static_cast<std::size_t>(got)), digest);
      length += got;
    }
  }
  ::close(descriptor);
  return {length, digest};
}

// How the run that wrote a record ended, when it ended otherwise than by finishing: the last
// character of the record's first line, written where it stands. It needs no room on the disk (a
// mark of a file of its own would, and a full disk is one of the ends it records), and a signal
// handler can write it (one pwrite on a descriptor kept open).
enum Ending {
  endingNone = 0,         // as written: the run goes on, or was killed from outside (SIGKILL)
  endingInterrupted = 1,  // a signal from outside stopped it (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE)
  endingOwnDeath = 2,     // it died by itself: a fault, a fatal error, the time limit of run-sequence.sh
  endingNoRoom = 3,       // it stopped: an output could not be written for lack of room
};

// A text as one line of the progress file: backslash, newline and return as \\, \n and \r.
std::string asEscapedLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    if (c == '\\') line += "\\\\";
    else if (c == '\n') line += "\\n";
    else if (c == '\r') line += "\\r";
    else line += c;
  }
  return line;
}

std::string fromEscapedLine(std::string_view line) {
  std::string text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      text += line[i];
      continue;
    }
    const char next = line[++i];
    text += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return text;
}

// A description or reason as one line of the progress file.
std::string asOneLine(std::string_view text) {
  std::string line = platform::trimRight(text);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line;
}

// The record's state: its values, the description and the reason, three lines.
std::string stateLines(const Progress& p) {
  using platform::freeInteger;
  using platform::freeLogical;
  return platform::freeRecord({freeInteger(p.lastTestStarted), freeInteger(p.failedAssertions),
                               freeInteger(p.runCount), freeInteger(p.testsRun), freeInteger(p.testsFailed),
                               freeInteger(p.testsIgnored), " ", freeLogical(p.rowOpen), freeLogical(p.ended),
                               freeInteger(p.failuresInRow), freeLogical(p.ignored), freeInteger(p.deaths),
                               freeInteger(p.testsCalled), freeInteger(p.reportBefore), freeInteger(p.serial),
                               freeInteger(p.failuresAtStart), freeInteger(p.reportBeforeTest),
                               freeLogical(p.reportReplaced), freeLogical(p.reportGivenUp), freeLogical(p.streamKnown),
                               freeInteger(p.streamDevice), freeInteger(p.streamInode), freeInteger(p.streamAt),
                               freeInteger(p.exitStatus), freeInteger(p.ending)}) +
         "\n" + asOneLine(p.description) + "\n" + asOneLine(p.reason);
}

// Reads the three lines of stateLines; false when a value is missing or is not a number.
bool readStateLines(std::string_view text, Progress& p) {
  const std::size_t first = text.find('\n');
  const std::size_t second = first == std::string_view::npos ? first : text.find('\n', first + 1);
  if (second == std::string_view::npos) return false;
  platform::FreeReader reader(std::string(text.substr(0, first)));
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
  reader.read(p.reportBefore);
  reader.read(p.serial);
  reader.read(p.failuresAtStart);
  reader.read(p.reportBeforeTest);
  reader.read(p.reportReplaced);
  reader.read(p.reportGivenUp);
  reader.read(p.streamKnown);
  reader.read(p.streamDevice);
  reader.read(p.streamInode);
  reader.read(p.streamAt);
  reader.read(p.exitStatus);
  reader.read(p.ending);
  // The ending is written in place: it must be the first line's last character.
  p.endingAt = first > 0 && text[first - 1] == static_cast<char>('0' + p.ending) ? static_cast<long long>(first) - 1 : -1;
  p.description = std::string(text.substr(first + 1, second - first - 1));
  const std::size_t end = text.find('\n', second + 1);
  p.reason = std::string(text.substr(second + 1, end == std::string_view::npos ? end : end - second - 1));
  return reader.ok();
}

// What deferring an interruption needs, reached from the signal handler: only lock-free atomics
// and fixed buffers, initialised before the program starts (no guard for the handler to take).
struct Interruption {
  std::atomic<int> criticalDepth{0};  // > 0 while the runner changes its state (transitions)
  std::atomic<int> pending{0};        // a signal that came during such a change
  std::atomic<bool> active{false};    // a progress file of this run is in place
  // The record in place, open (one descriptor number for the whole run, so that a handler never
  // writes through a number that another file has taken), and where its ending stands.
  std::atomic<int> record{-1};
  std::atomic<long long> endingAt{0};
  char staged[4200] = {};             // the name of a copy of the record being put in place
  char note[600] = {};                // what the program says when it stops
  char goneNote[900] = {};            // ... when it stops once its working folder is gone
  // The size limit of the process's files (`ulimit -f`), and the file found at it when a write met
  // it (SIGXFSZ); the signal is caught, so that the write fails instead of ending the program.
  long long sizeLimit = -1;
  std::atomic<bool> sizeLimitMet{false};
  char sizeLimitFile[512] = {};
};
Interruption interruptionState;
Interruption& interruption() { return interruptionState; }

// The runner's module state: the run state record and what the runner keeps beside it.
struct Runner {
  TestRunState state;
  std::vector<std::string> arguments;  // command-line arguments, without the program name
  bool runControlFound = false;        // "trialdeck.run" existed when the run started
  bool progressProblemSaid = false;    // a failure to write the progress file has been said
  // Outputs that could not be written (lost), each named once, with why.
  std::vector<std::pair<std::string, std::string>> unwritten;
  std::size_t lostSent = 0;            // of those, the ones the TeamCity stream has been told of
  bool progressLost = false;           // the progress file's name no longer names this run's record
  // What the next record is put in place of: the record in place, or what a start found under the
  // progress file's name and means to replace (nothing, a link, a FIFO, a file of several names).
  platform::FileIdentity recordIdentity;
  bool recordPlaced = false;           // a record of this run was put in place
  bool progressRefused = false;        // a folder lies under the progress file's name: no record is put there
  bool pathSwitchApplied = false;      // the path switch has been applied (once per process)
  bool finishing = false;              // the run is being finished: its progress file goes away
  std::string lastTestDescription;     // the last test started in the sequence (progress file)
  int deathsHere = 0;                  // deaths outside any test recovered since that test
  int testsCalled = 0;                 // tests whose procedure was called, over the sequence
  long long serial = 0;                // the serial of the last record written
  // The record in place: the last one this run put there, or the record of the earlier run it took up.
  std::optional<Progress> lastRecord;
  // While a start takes up the record of an earlier run, the stream may still have that run's test
  // open: lost outputs are told of once the recovery has closed it.
  bool recovering = false;
  std::string beforeTest;              // the running test: the state before it (stateLines)
  long long reportBeforeTest = 0;      // the running test: the report's length before its row
  // The last line of the record in place (line 8): where it stands in the record's file (-1:
  // no record of this run's stands), the report's length once the record's own lines are in it, and
  // the length and digest of what the report got after them.
  long long afterAt = -1;
  long long afterFrom = 0;
  long long afterLength = 0;
  std::uint64_t afterDigest = 0;
  long long consoleSynced = -1;        // standard output's length when it was last synced
  platform::FileIdentity consoleSyncedFile;  // ... and the file it was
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

int freeUnit() {
  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  return unit;
}

// ---- Interruptions ------------------------------------------------------------------------------

// Writes a text to standard error from the signal handler.
void writeError(const char* text) {
  std::size_t length = std::strlen(text);
  while (length > 0) {
    const ssize_t written = ::write(2, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Writes `length` bytes into the record in place at `at`, where it stands, while the progress file's
// name names it and it has no other name; false otherwise (a second name is a user's, whose bytes must
// stay as they were). Async-signal-safe.
bool writeInRecord(const char* bytes, std::size_t length, off_t at, struct stat* opened = nullptr) {
  auto& i = interruption();
  const int record = i.record.load();
  if (!i.active.load() || record < 0) return false;
  struct stat own = {};
  struct stat& status = opened ? *opened : own;
  struct stat named = {};
  if (::fstat(record, &status) != 0 || ::lstat(progressFile, &named) != 0 || named.st_dev != status.st_dev ||
      named.st_ino != status.st_ino || status.st_nlink != 1)
    return false;
  return ::pwrite(record, bytes, length, at) == static_cast<ssize_t>(length);
}

// Records in the record in place how the run ended (Ending). Async-signal-safe (only system calls
// and fixed buffers). The record is written in place only while it is the progress file's name's
// file of one name: never through a name that a user gave it too (a hard link made while the run
// went on), whose copy must stay as it was. Then the record is copied beside it with the ending,
// and the copy put in place of the record under the progress file's name (replaceOnly), which leaves
// the user's name and its bytes alone. Where the name no longer names the record at all (removed, or
// another file put there), nothing is written: what lies there is not the program's.
void writeEnding(Ending ending) {
  auto& i = interruption();
  const int record = i.record.load();
  if (!i.active.load() || record < 0) return;
  const char digit = static_cast<char>('0' + ending);
  const off_t at = static_cast<off_t>(i.endingAt.load());
  struct stat opened = {};
  if (writeInRecord(&digit, 1, at, &opened)) return;
  struct stat named = {};
  if (::lstat(progressFile, &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino ||
      opened.st_nlink == 1)
    return;  // not recorded: the start after it finds no record of this run's (or reports a death from outside)
  static char copy[8192];
  // The record's descriptor is open for writing only: its bytes are read through its name, which
  // names the same file (checked on the descriptor opened).
  const int source = ::open(progressFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat read = {};
  if (source < 0 || ::fstat(source, &read) != 0 || read.st_dev != opened.st_dev || read.st_ino != opened.st_ino) {
    if (source >= 0) ::close(source);
    return;
  }
  const int aside = platform::createStagingFileAt(progressFile, i.staged, sizeof i.staged);
  if (aside < 0) {
    ::close(source);
    return;
  }
  bool whole = true;
  for (off_t from = 0; whole;) {
    const ssize_t got = ::pread(source, copy, sizeof copy, from);
    if (got <= 0) {
      whole = got == 0;
      break;
    }
    if (at >= from && at < from + got) copy[at - from] = digit;
    whole = ::write(aside, copy, static_cast<std::size_t>(got)) == got;
    from += got;
  }
  whole = whole && ::fsync(aside) == 0;
  const platform::FileIdentity ours = platform::identityOfFile(aside);
  ::close(aside);
  ::close(source);
  if (!whole || platform::replaceOnly(i.staged, progressFile, {true, opened.st_dev, opened.st_ino}, ours) != 0)
    if (platform::identityOfName(i.staged) == ours) ::unlink(i.staged);
}

// Ends the program as the signal does by default. Async-signal-safe.
[[noreturn]] void endBySignal(int signal) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

const char* stoppedText(int signal) {
  switch (signal) {
    case SIGINT: return "trialdeck: stopped by SIGINT. ";
    case SIGTERM: return "trialdeck: stopped by SIGTERM. ";
    case SIGHUP: return "trialdeck: stopped by SIGHUP (its terminal is gone). ";
    case SIGQUIT: return "trialdeck: stopped by SIGQUIT. ";
    case SIGPIPE: return "trialdeck: stopped by SIGPIPE (the reader of its output is gone). ";
    default: return "trialdeck: stopped by a signal. ";
  }
}

// Ends the program as the signal would have, after leaving the interruption mark beside the
// progress file and saying how to go on, where standard error can still take it. Async-signal-safe.
[[noreturn]] void stopByInterruption(int signal) {
  auto& i = interruption();
  ::signal(SIGPIPE, SIG_IGN);  // standard error may be a pipe whose reader is gone
  if (i.active.load()) {
    writeEnding(endingInterrupted);
    writeError(stoppedText(signal));
    struct stat folder = {};
    writeError(::stat(".", &folder) == 0 && folder.st_nlink == 0 ? i.goneNote : i.note);
  }
  endBySignal(signal);
}

// A fault of the program's own: the record says so (a death by itself, which counts towards giving
// the sequence up), then the program dies of it as it would have.
extern "C" void onFault(int signal) {
  writeEnding(endingOwnDeath);
  endBySignal(signal);
}

// A fatal error stops the program (status -1): a death by itself too.
void onProgramStop() { writeEnding(endingOwnDeath); }

// A write met the size limit of the process's files: the write fails (EFBIG) rather than ending the
// program, and the file is noted, for the runner to stop the run at its next step (a test that lost
// a write holds no result). The file is the open one that reached the limit. Async-signal-safe.
extern "C" void onFileSizeLimit(int) {
  auto& i = interruption();
  if (i.sizeLimitMet.exchange(true)) return;
  for (int descriptor = 0; descriptor < 4096 && i.sizeLimit >= 0; ++descriptor) {
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < i.sizeLimit) continue;
    char link[32] = "/proc/self/fd/";
    char digits[12];
    int n = 0;
    for (int d = descriptor; n == 0 || d > 0; d /= 10) digits[n++] = static_cast<char>('0' + d % 10);
    std::size_t at = std::strlen(link);
    while (n > 0) link[at++] = digits[--n];
    link[at] = '\0';
    const ssize_t length = ::readlink(link, i.sizeLimitFile, sizeof i.sizeLimitFile - 1);
    if (length > 0) {
      i.sizeLimitFile[length] = '\0';
      return;
    }
  }
}

// An interruption: the program stops at once, unless the runner is changing its state, which it
// then finishes first (a few milliseconds: the lines of one change and one progress file).
extern "C" void onInterruption(int signal) {
  auto& i = interruption();
  i.pending.store(signal);
  if (i.criticalDepth.load() == 0) stopByInterruption(signal);
}

void handleInterruptions() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signal : interruptionSignals) {
    struct sigaction previous = {};
    ::sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // left to whoever started the program
    struct sigaction action = {};
    action.sa_handler = onInterruption;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
  }
  // A fault handler runs on a stack of its own, so that a stack overflow still leaves its mark.
  static char faultStack[64 * 1024];
  stack_t stack = {};
  stack.ss_sp = faultStack;
  stack.ss_size = sizeof faultStack;
  ::sigaltstack(&stack, nullptr);
  for (const int signal : faultSignals) {
    struct sigaction previous = {};
    ::sigaction(signal, nullptr, &previous);
    // A handler already there (a sanitizer's) reports the fault better; the death then counts as
    // one from outside.
    if ((previous.sa_flags & SA_SIGINFO) || previous.sa_handler != SIG_DFL) continue;
    struct sigaction action = {};
    action.sa_handler = onFault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    ::sigaction(signal, &action, nullptr);
  }
  feedback::setProgramStopHook(onProgramStop);
}

// A write at the size limit of the process's files is caught, not fatal (onFileSizeLimit): the write
// fails, and the run stops at its next step, naming the file. Caught even when the program was
// started with the signal ignored, which gives the same failed write.
void catchFileSizeLimit() {
  auto& i = interruption();
  rlimit limit = {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    i.sizeLimit = static_cast<long long>(limit.rlim_cur);
  struct sigaction action = {};
  action.sa_handler = onFileSizeLimit;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGXFSZ, &action, nullptr);
}

// A write lost for lack of room since the run started (by the runner, a test or the suite's code
// between tests; noted by the platform's writers, or met at the size limit of the process): the run
// stops, so that no result stands on it.
void stopIfRoomWasLacking() {
  const platform::RoomFailure failure = platform::firstRoomFailure();
  if (!failure.file.empty()) output_lacks_room(failure.file, failure.error);
  const auto& i = interruption();
  if (i.sizeLimitMet.load())
    output_lacks_room(i.sizeLimitFile[0] != '\0' ? std::string(i.sizeLimitFile) : std::string("a file"), EFBIG);
}

// An output refused for what lies under its name (openOutput's rule): named on standard error, and
// the run does not pass.
void refusedOutput(const std::string& name, int status) { output_not_written(name, platform::ioErrorText(status)); }

[[noreturn]] void cannotHoldFolder(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "trialdeck: %s\n", text.c_str());
  std::fflush(stderr);
  std::exit(statusFolderInUse);
}

// One program at a time in a working folder: two would write one progress file, one report and
// one console between them, run tests twice and report false crashes. The running program holds
// the folder itself locked alone (flock(2) on a descriptor of the folder, kept open until it ends,
// whatever ends it): no name in the folder takes part, so nothing done to the folder's files (a
// lock file removed, linked or replaced) lets a second program in. A second program started there
// says so and ends before it writes anything; so does one that cannot lock the folder (a folder it
// may not read, a file system without locks), since it could not keep a second one out. Staging
// writers of the program take no shared lock in a folder it holds so (platform/stagingFiles.h).
void holdWorkingFolder() {
  platform::setOutputRefusalHook(refusedOutput);
  platform::setStagingLeftoverJudge(judge_staging_leftover);
  catchFileSizeLimit();
  watch_standard_output();
  const std::string folder = platform::currentFolder();
  const int descriptor = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0)
    cannotHoldFolder("cannot lock the working folder " + folder + " (" + std::strerror(errno) +
                     "), so it cannot keep a second program out of it: this one ends without touching the folder's "
                     "files");
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return;  // held until the process ends
  const int error = errno;
  ::close(descriptor);
  if (error == EWOULDBLOCK)
    cannotHoldFolder("another trialdeck runs in " + folder +
                     " (it holds the folder locked): this one ends without touching the folder's files");
  cannotHoldFolder("cannot lock the working folder " + folder + " (" + std::strerror(error) +
                   "), so it cannot keep a second program out of it: this one ends without touching the folder's "
                   "files");
}

// A change of the runner's state that an interruption must not cut in two.
class Uninterrupted {
public:
  Uninterrupted() { interruption().criticalDepth.fetch_add(1); }
  ~Uninterrupted() {
    auto& i = interruption();
    if (i.criticalDepth.fetch_sub(1) == 1 && i.pending.load() != 0) stopByInterruption(i.pending.load());
  }
  Uninterrupted(const Uninterrupted&) = delete;
  Uninterrupted& operator=(const Uninterrupted&) = delete;
};

// ---- Standard output -----------------------------------------------------------------------------

// The last bytes of the file `path` (opened for reading) before `at`, at most consoleTailLength; fewer
// (none) where they cannot be read.
std::string bytesBefore(const char* path, long long at) {
  const long long from = std::max(0LL, at - consoleTailLength);
  std::string bytes(static_cast<std::size_t>(at - from), '\0');
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return "";
  const ssize_t read = ::pread(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(from));
  ::close(descriptor);
  return read == static_cast<ssize_t>(bytes.size()) ? bytes : std::string();
}

// Where standard output stands, when it is a file: the lines written next go to this offset.
void streamPosition(Progress& p) {
  std::fflush(stdout);
  struct stat status = {};
  p.streamKnown = false;
  if (::fstat(1, &status) != 0 || !S_ISREG(status.st_mode)) return;
  // Whether it appends, asked once per file it is.
  static dev_t device = 0;
  static ino_t inode = 0;
  static bool appends = false;
  if (status.st_dev != device || status.st_ino != inode) {
    const int flags = ::fcntl(1, F_GETFL);
    appends = flags >= 0 && (flags & O_APPEND);
    device = status.st_dev;
    inode = status.st_ino;
  }
  const off_t at = appends ? status.st_size : ::lseek(1, 0, SEEK_CUR);
  if (at < 0) return;
  p.streamKnown = true;
  p.streamDevice = static_cast<long long>(status.st_dev);
  p.streamInode = static_cast<long long>(status.st_ino);
  p.streamAt = static_cast<long long>(at);
  p.streamTail = bytesBefore("/proc/self/fd/1", p.streamAt);
}

void markLinesOut();

// Writes the console and TeamCity lines of a change, and says in the record in place that they went
// out.
void writeOutputLines(const std::string& lines) {
  if (lines.empty()) return;
  write_standard_output(lines);
  markLinesOut();
  reached_write_point(WritePoint::StreamWritten);
}

// Where the record's console and TeamCity lines stand in the file standard output is now, judged by
// what the file holds at the offset the record gives, not by which file it is: a copy restored from a
// backup (cp -a, rsync -a, tar), or a file system mounted anew under another device number or moved
// elsewhere, holds the same bytes at the same place.
enum class LinesAt {
  unknown,    // standard output is no file, or was none when the record was written: nothing can tell
  there,      // the file holds the lines at their place
  cut,        // it holds the start of them there and then ends (the write was cut short, or never made),
              // or holds them torn by a power cut (bytes read back as zeros) after what came before
  elsewhere,  // it holds nothing at that place, or other bytes: another file, one a rotation emptied
};

LinesAt findOutputLines(const Progress& p) {
  if (!p.streamKnown) return LinesAt::unknown;
  struct stat status = {};
  if (::fstat(1, &status) != 0 || !S_ISREG(status.st_mode)) return LinesAt::unknown;
  if (static_cast<long long>(status.st_size) < p.streamAt) return LinesAt::elsewhere;
  const int descriptor = ::open("/proc/self/fd/1", O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return LinesAt::unknown;
  // The byte before the place too: what came before the lines was on the disk before the record, and
  // is never a zero where a power cut tore the lines (a hole a rotation left in a file is all zeros).
  const long long from = std::max(0LL, p.streamAt - 1);
  std::string found(static_cast<std::size_t>(p.streamAt - from) + p.outputLines.size(), '\0');
  const ssize_t read = ::pread(descriptor, found.data(), found.size(), static_cast<off_t>(from));
  ::close(descriptor);
  if (read < p.streamAt - from) return LinesAt::unknown;
  found.resize(static_cast<std::size_t>(read));
  const bool zeroBefore = p.streamAt > 0 && found[0] == '\0';
  const std::string_view held = std::string_view(found).substr(static_cast<std::size_t>(p.streamAt - from));
  if (held == p.outputLines) return LinesAt::there;
  if (!zeroBefore && tornFrom(held, p.outputLines)) return LinesAt::cut;
  return LinesAt::elsewhere;
}

// An unfinished last line of standard output (a file) is ended, so that what follows starts a line of
// its own.
void endUnfinishedOutputLine() {
  struct stat status = {};
  if (::fstat(1, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0) return;
  const int descriptor = ::open("/proc/self/fd/1", O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  char last = '\n';
  const ssize_t read = ::pread(descriptor, &last, 1, status.st_size - 1);
  ::close(descriptor);
  if (read == 1 && last != '\n') write_standard_output("\n");
}

// The record's console and TeamCity lines go out where they did not: where standard output holds only
// the start of them at their place, or them torn by a power cut, they are cut off there and written
// whole; where it holds nothing of them (another file, or one a log rotation emptied or made anew),
// they are written unless the record says they went out, to the file that a rotation then moved or
// copied away (a second time they would come twice in the stream). Where standard output is a
// terminal or a pipe, nothing can tell whether they went out: they are taken as written, which they
// are unless the death came within microseconds of the record. A record of an earlier version, which
// does not say whether they went out, takes them as written where the file holds nothing of them.
void completeOutputLines(const Progress& p) {
  if (p.outputLines.empty()) return;
  switch (findOutputLines(p)) {
    case LinesAt::unknown:
    case LinesAt::there:
      return;
    case LinesAt::cut:
      if (::ftruncate(1, static_cast<off_t>(p.streamAt)) != 0) {
        // Not cut: the lines then follow what is there.
      }
      break;
    case LinesAt::elsewhere:
      if (!p.afterKnown || p.linesOut) return;
      endUnfinishedOutputLine();
      break;
  }
  writeOutputLines(p.outputLines);
}

// What follows the record's lines on standard output, where the file holds them at their place, is a
// test's or the suite's own: a line of it that a run left unfinished (its write cut short for lack of
// room) is cut off, and so is what a power cut tore, from its first zero byte on (back to the end of
// the whole line before it). Elsewhere an unfinished last line is ended.
void cutUnfinishedOutputLine(const Progress& p) {
  struct stat status = {};
  if (::fstat(1, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0) return;
  if (findOutputLines(p) != LinesAt::there) {
    endUnfinishedOutputLine();
    return;
  }
  const long long after = p.streamAt + static_cast<long long>(p.outputLines.size());
  const int descriptor = ::open("/proc/self/fd/1", O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  std::string tail(static_cast<std::size_t>(std::max(0LL, static_cast<long long>(status.st_size) - after)), '\0');
  const ssize_t read = ::pread(descriptor, tail.data(), tail.size(), static_cast<off_t>(after));
  ::close(descriptor);
  if (read != static_cast<ssize_t>(tail.size()) || tail.empty()) return;
  const std::size_t zero = tail.find('\0');
  if (zero != std::string::npos) tail.resize(zero);
  if (zero == std::string::npos && tail.back() == '\n') return;
  const std::size_t lastLine = tail.rfind('\n');
  const long long cutAt = after + (lastLine == std::string::npos ? 0 : static_cast<long long>(lastLine) + 1);
  if (::ftruncate(1, static_cast<off_t>(cutAt)) != 0) write_standard_output("\n");
}

// ---- The progress file -----------------------------------------------------------------------------

void stopIfWorkingFolderGone();

// Whether a sync that failed with `error` keeps less on the disk than was given: not where the file
// system cannot sync at all (EINVAL, ENOSYS: some FUSE and special file systems), which keeps nothing
// less for it. A lack of room (a file system that allocates only as it writes back, such as NFS) stops
// the run at once, naming `file` (status 5); any other error (EIO: the disk could not keep what it was
// given) is for the caller to tell.
bool syncLostBytes(int error, const std::string& file) {
  if (error == EINVAL || error == ENOSYS) return false;
  if (platform::isRoomError(error)) output_lacks_room(file, error);
  return true;
}

// What a record vouches for reaches the disk before the record does: the report up to the length the
// record gives, and standard output, where it is a file, up to where the record's lines go. Otherwise a
// power cut could keep the record (synced) and lose what the kernel had not yet written back of the
// others: a report shorter than recorded, which no start can take up, or console lines that no start
// writes again. Standard output is synced only where it grew since (or is another file). A console
// that the disk could not keep (its sync failed with an error of the disk) is an output lost, as the
// report is: what the disk holds of it may lack lines, which a power cut, or the system's cache giving
// them up, would show.
void syncOutputsBeforeRecord() {
  sync_report();
  struct stat status = {};
  if (::fstat(1, &status) != 0 || !S_ISREG(status.st_mode)) return;
  auto& r = runner();
  const platform::FileIdentity console{true, status.st_dev, status.st_ino};
  if (console == r.consoleSyncedFile && static_cast<long long>(status.st_size) == r.consoleSynced) return;
  r.consoleSyncedFile = console;
  r.consoleSynced = static_cast<long long>(status.st_size);
  if (::fdatasync(1) == 0) return;
  const int error = errno;  // (naming standard output reads its link, which may set errno)
  const std::string name = standard_output_name();
  if (syncLostBytes(error, name))
    output_not_written(name, platform::ioErrorText(error) + " at its sync: the disk may not hold all it was given");
}

// The names in the working folder (a record put in place, a mark made) are on the disk. Where they
// cannot be put there (an error of the disk), the progress file is an output lost: a power cut could
// leave the record before it, which does not know of the lines that went out since.
void syncWorkingFolder() {
  const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  const int error = ::fsync(folder) == 0 ? 0 : errno;
  ::close(folder);
  if (error != 0 && syncLostBytes(error, progressFile))
    output_not_written(progressFile, "its name could not be put on the disk (" + platform::ioErrorText(error) +
                                         "): after a power cut the run might not be resumed");
}

// The console and TeamCity lines of the record in place went out: said in its last line, in place.
void markLinesOut() {
  auto& r = runner();
  const char out = '1';
  if (r.afterAt >= 0 && writeInRecord(&out, 1, static_cast<off_t>(r.afterAt)) && r.lastRecord)
    r.lastRecord->linesOut = true;
}

// A progress file that cannot be written: for lack of room the run stops (the record in place
// still agrees with the outputs, and the next start goes on from it); otherwise (a folder in its
// place, no right to write) it goes on, said once, but a run that dies cannot be resumed.
void progressNotWritten(int status) {
  if (platform::isRoomError(status)) output_lacks_room(progressFile, status);
  stopIfWorkingFolderGone();
  auto& r = runner();
  if (r.progressProblemSaid) return;
  console_line(std::string("Could not write the progress file ") + progressFile + ": " + platform::ioErrorText(status) +
               "; a run that dies cannot be resumed");
  r.progressProblemSaid = true;
  output_not_written(progressFile, platform::ioErrorText(status));
}

// The progress file's name no longer names this run's record (removed, or another file, a link or a
// FIFO put there while the run went on): whatever lies there is not the program's, and is not
// written, replaced or removed. The run goes on without a progress file, and does not pass. The
// descriptor of the record is given up (/dev/null in its place): nothing writes to it any more.
void progressLostMidRun() {
  auto& r = runner();
  r.progressLost = true;
  auto& i = interruption();
  i.active.store(false);
  if (const int record = i.record.load(); record >= 0) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup3(null, record, O_CLOEXEC);
      ::close(null);
    }
  }
  output_not_written(progressFile, "its name no longer names the program's progress file (removed or replaced while "
                                   "the run went on): it is left alone, and a run that dies now cannot be resumed");
}

// The record of the run state as it is now. `ended` is false only while a test runs;
// `pendingIgnored` and `pendingReason` describe the status cell the open report row still needs.
Progress snapshot(bool ended, bool pendingIgnored, std::string_view pendingReason) {
  const auto& r = runner();
  const auto& s = r.state;
  Progress p;
  // Suite code between tests runs again in a resumed run before it reaches the tests still to
  // run: the last test started is the larger of the two numbers.
  p.lastTestStarted = std::max(s.test_number, s.last_test_started);
  p.failedAssertions = s.failed_assertions;
  p.runCount = s.run_count;
  p.testsRun = s.tests_run;
  p.testsFailed = s.tests_failed;
  p.testsIgnored = s.tests_ignored;
  p.rowOpen = s.row_open;
  p.ended = ended;
  p.failuresInRow = s.failures_in_row;
  p.ignored = pendingIgnored;
  p.deaths = r.deathsHere;
  p.testsCalled = r.testsCalled;
  p.description = r.lastTestDescription;
  p.reason = std::string(pendingReason);
  if (!ended) {
    p.failuresAtStart = s.failures_at_test_start;
    p.reportBeforeTest = r.reportBeforeTest;
    p.before = r.beforeTest;
  }
  return p;
}

// Puts the record in place of the progress file: written beside it under a name of its own, synced,
// and put in place of the record before it (replaceOnly): a file that took the progress file's name
// meanwhile (a user's file renamed over it while the record was staged) is put back and left alone,
// and the progress file is lost. The record's descriptor stays open, for the ending to be written
// into it where it stands.
void writeRecord(Progress& p) {
  auto& r = runner();
  r.afterAt = -1;
  if (r.progressLost || r.progressRefused) return;
  // What the record vouches for is on the disk before the record is. A report that its sync lost (an
  // error of the disk) is given up, and the record says so.
  syncOutputsBeforeRecord();
  if (r.progressLost || r.progressRefused) return;
  if (report_given_up()) p.reportGivenUp = true;
  p.serial = ++r.serial;
  const std::string state = stateLines(p);
  std::string text = state + "\n";
  for (const std::string* line : {&p.before, &p.reportLines, &p.outputLines})
    text += asEscapedLine(*line) + "\n";
  text += (p.reportReplaced ? headOverLine(p) : asEscapedLine(p.reportTail)) + "\n";
  text += asEscapedLine(p.streamKnown ? p.streamTail : "") + "\n";
  text += std::string(p.linesOut ? "1 " : "0 ") + lengthAndDigest(0, digestOf("")) + "\n";
  platform::FileIdentity placed;
  const int descriptor = platform::putInPlace(
      progressFile, text, r.recordIdentity, O_WRONLY, [] { reached_write_point(WritePoint::ProgressStaged); }, &placed,
      [] { reached_write_point(WritePoint::ProgressExchanged); });
  if (descriptor < 0) {
    // A folder under the name stays, and no record is tried again.
    const int error = errno;
    if (error == EISDIR) r.progressRefused = true;
    if (error == ESTALE) progressLostMidRun();
    else progressNotWritten(error);
    return;
  }
  r.recordIdentity = placed;
  r.recordPlaced = true;
  r.lastRecord = p;
  r.afterAt = static_cast<long long>(text.size() - afterLineLength);
  r.afterFrom = (p.reportReplaced ? 0 : p.reportBefore) + static_cast<long long>(p.reportLines.size());
  r.afterLength = 0;
  r.afterDigest = digestOf("");
  auto& i = interruption();
  // The ending is the last character of the first line. It is placed before the descriptor, so
  // that a handler in between writes at most into the record just replaced.
  i.endingAt.store(static_cast<long long>(state.find('\n')) - 1);
  if (i.record.load() < 0) {
    i.record.store(descriptor);
  } else {
    ::dup3(descriptor, i.record.load(), O_CLOEXEC);
    ::close(descriptor);
  }
  i.active.store(true);
  // The record's name is on the disk before any line it vouches for goes out: a power cut that kept
  // the lines but not the name would leave the record before it, which does not know of them. (Synced
  // once the record is the run's, so that a lack of room met here is recorded in it.)
  syncWorkingFolder();
  reached_write_point(WritePoint::ProgressWritten);
}

// Where the report stands for a record: its length (or `length`, where the change cuts it back
// there), the bytes before it, and whether the report was given up.
void reportPosition(Progress& p, long long length = -1) {
  const long long now = std::max(report_length(), 0LL);
  p.reportBefore = length >= 0 ? std::min(length, now) : now;
  p.reportTail = report_tail(p.reportBefore);
  p.reportGivenUp = report_given_up();
}

// One change of the run state (a test starts or ends, a recovery): its console, TeamCity and
// report lines are collected while it is made, then the record of the new state goes in place,
// and only then do the lines go out (and is the report cut back, where the change does that). A
// death at any moment leaves a record whose lines either went out or go out at the next start
// (recoverEarlierRun), never lines without their record, nor a report that lacks what the record in
// place stands on.
class StateChange {
public:
  StateChange() {
    capture_standard_output(&output_);
    capture_report(&report_);
  }
  ~StateChange() { release(); }
  StateChange(const StateChange&) = delete;
  StateChange& operator=(const StateChange&) = delete;

  // The report lines collected so far, in bytes.
  std::size_t reportCollected() const { return report_.text.size(); }
  // The change cuts the report back to `length` bytes: once its record is in place, before its lines.
  void cutReportBackTo(long long length) { cutTo_ = length; }

  // Puts the record of the new state in place, then writes the lines; returns the record.
  Progress commit(bool ended, bool pendingIgnored, std::string_view pendingReason, int exitStatus = -1) {
    release();
    Progress p = snapshot(ended, pendingIgnored, pendingReason);
    p.exitStatus = exitStatus;
    p.reportReplaced = report_.replace;
    p.headOver = report_.over;
    if (report_.replace && report_.over.exists) {
      const auto [length, digest] = contentOf(platform::portablePath(runner().state.report_file), report_.over);
      p.overLength = length;
      p.overDigest = digest;
    }
    if (!report_.replace) reportPosition(p, cutTo_);
    p.reportLines = report_.text;
    p.outputLines = output_;
    streamPosition(p);
    writeRecord(p);
    writeOutputLines(output_);
    if (cutTo_ >= 0) cut_report_to(cutTo_);
    write_report_lines(report_);
    return p;
  }

private:
  void release() {
    capture_standard_output(nullptr);
    capture_report(nullptr);
  }
  Uninterrupted uninterrupted_;
  std::string output_;
  ReportCapture report_;
  long long cutTo_ = -1;
};

// A record without lines of its own (a failed assertion counted).
void writeProgressFile(bool ended, bool pendingIgnored, std::string_view pendingReason) {
  const Uninterrupted uninterrupted;
  Progress p = snapshot(ended, pendingIgnored, pendingReason);
  reportPosition(p);
  // Where standard output stands: a line after it that a stop cut short is cut off at the next start.
  streamPosition(p);
  writeRecord(p);
}

// Why values read from a progress file cannot be those this runner wrote; empty when they can.
std::string progressProblem(const Progress& p) {
  for (const long long value : {static_cast<long long>(p.lastTestStarted), static_cast<long long>(p.failedAssertions),
                                static_cast<long long>(p.runCount), static_cast<long long>(p.testsRun),
                                static_cast<long long>(p.testsFailed), static_cast<long long>(p.testsIgnored),
                                static_cast<long long>(p.failuresInRow), static_cast<long long>(p.deaths),
                                static_cast<long long>(p.testsCalled), p.reportBefore, p.serial,
                                static_cast<long long>(p.failuresAtStart), p.reportBeforeTest, p.streamAt})
    if (value < 0) return "a count is negative";
  if (p.runCount < 1) return "it counts no run";
  // Only before the first test, or once the report is closed, may no report row be open.
  if (!p.rowOpen && !(p.ended && (p.lastTestStarted == 0 || p.exitStatus >= 0))) return "it holds no open report row";
  // A report of the program's holds its head at least, unless the record starts it anew or the run
  // had given it up.
  if (!p.reportReplaced && !p.reportGivenUp && p.reportBefore == 0) return "the report it records cannot be";
  // A test that failed or was ignored was run.
  if (static_cast<long long>(p.testsFailed) + p.testsIgnored > static_cast<long long>(p.testsRun))
    return "it counts more failed and ignored tests than tests run";
  if (!p.reportReplaced && !p.reportGivenUp &&
      static_cast<long long>(p.reportTail.size()) != std::min(p.reportBefore, static_cast<long long>(reportTailLength)))
    return "the report it records cannot be";
  if ((p.exitStatus != -1 && p.exitStatus != 0 && p.exitStatus != 1 && p.exitStatus != statusOutputLost) ||
      (p.exitStatus >= 0 && !p.ended) || p.ending < endingNone ||
      p.ending > endingNoRoom || p.endingAt < 0)
    return "the end it records cannot be";
  Progress before;
  if (!p.ended && (p.lastTestStarted < 1 || p.ignored || p.deaths != 0 || p.failuresAtStart > p.failedAssertions ||
                   !readStateLines(p.before, before) || !before.ended))
    return "the running test it names cannot be";
  return "";
}

enum class ProgressRead { Read, CannotRead, Unusable };

// Whether the file open on `record` holds the start of a record cut short where its write was: its
// values and its description whole (the first two lines), the values read as those a record holds,
// and not all seven lines.
bool isRecordStart(int record) {
  std::string text;
  char buffer[4096];
  for (off_t from = 0;;) {
    const ssize_t got = ::pread(record, buffer, sizeof buffer, from);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    from += got;
  }
  if (std::count(text.begin(), text.end(), '\n') >= 7) return false;
  const std::size_t second = text.find('\n', text.find('\n') + 1);
  if (second == std::string::npos) return false;
  Progress p;
  return readStateLines(text.substr(0, second + 1), p);
}

// Reads the progress file whole, through the descriptor of the file examined (`record`). Nothing of
// it is used unless every value is there and fits: `problem` says why when it is not.
ProgressRead readProgressFile(int record, Progress& p, std::string& problem) {
  std::string text;
  char buffer[4096];
  for (off_t from = 0;;) {
    const ssize_t got = ::pread(record, buffer, sizeof buffer, from);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem = std::string("it cannot be read: ") + std::strerror(errno);
      return ProgressRead::CannotRead;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    from += got;
  }
  // Seven lines, then the console's bytes before the record's lines and the last line, written in
  // place (a record of an earlier version has only the last line, or neither: its lines are counted).
  std::string lines[9];
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size() && count < 9; ++count) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines[count] = text.substr(at, end - at);
    if (!lines[count].empty() && lines[count].back() == '\r') lines[count].pop_back();
    at = end + 1;
  }
  bool complete = count >= 7;
  if (count == 9) p.streamTail = fromEscapedLine(lines[7]);
  const std::string& afterLine = lines[count == 9 ? 8 : 7];
  // A last line that cannot be read (torn where it was written in place) tells of nothing after the
  // record: no report bytes after its lines are kept.
  p.afterKnown = count >= 8;
  if (p.afterKnown && !readAfterLine(afterLine, p)) {
    p.linesOut = false;
    p.afterLength = 0;
    p.afterDigest = digestOf("");
  }
  complete = complete && readStateLines(lines[0] + "\n" + lines[1] + "\n" + lines[2], p);
  if (complete) {
    p.before = fromEscapedLine(lines[3]);
    p.reportLines = fromEscapedLine(lines[4]);
    p.outputLines = fromEscapedLine(lines[5]);
    if (p.reportReplaced) {
      if (!readHeadOverLine(lines[6], p)) {
        problem = "the report it records cannot be";
        return ProgressRead::Unusable;
      }
    } else {
      p.reportTail = fromEscapedLine(lines[6]);
    }
  }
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

// How many of the report's bytes after the record's lines (ending at `whole`) are what the run wrote
// there: inside a test, its failure rows, which the record's last line gives the length and digest of.
// Bytes a power cut tore (lost, or read back as zeros), and those the run wrote after it last said so
// there, are none of them. A record of an earlier version says nothing: all of them are taken.
long long writtenAfterRecord(const Progress& p, long long whole) {
  const long long length = report_length();
  if (!p.afterKnown) return std::max(0LL, length - whole);
  if (length < whole + p.afterLength ||
      digestOf(report_bytes(whole, static_cast<std::size_t>(p.afterLength))) != p.afterDigest)
    return 0;
  return p.afterLength;
}

// Whether what lies under the report's name now (`lying`) is what a fresh start's head was to go in
// place of (the record `p`): nothing, where nothing lay there; the file itself; or, judged by what it
// holds and not by which file it is, a copy of it (a backup restored by cp -a, rsync -a or tar, a file
// system mounted anew under another device number), where the record keeps the length and digest of a
// regular file. A file of another's that took the name since is none of these.
bool headOverLies(const Progress& p, platform::FileIdentity& lying) {
  const std::string name = platform::portablePath(runner().state.report_file);
  lying = platform::identityOfName(name.c_str());
  if (lying == p.headOver) return true;
  if (!lying.exists || p.overLength < 0) return false;
  const auto [length, digest] = contentOf(name, lying);
  return length == p.overLength && digest == p.overDigest;
}

// The lines of a record that may not have gone out when its run died go out now: the console and
// TeamCity lines unless standard output shows them, and the report lines unless the report holds
// them (where it holds their start, or them torn by a power cut, they are cut off and written whole).
// Between tests, what the report got after the record (a failure row outside any test
// that the record does not count) is cut off, so that the report holds what the record names;
// inside a test, what follows belongs to that test, as far as the record vouches for it (what a power
// cut tore goes: the test's Crashed row follows its failure rows). A record that starts the report anew (its head)
// finds the head in place, or puts it in place of the file the run that wrote the record meant to
// replace (what lay under the report's name then, recorded: that file, or a copy of it), and of no
// other: a file that took the name since stays, and the report is given up.
void completeRecord(const Progress& p) {
  completeOutputLines(p);
  if (p.reportGivenUp || report_given_up()) return;
  const long long whole = p.reportBefore + static_cast<long long>(p.reportLines.size());
  if (p.reportReplaced) {
    const ReportFile report = examine_report();
    if (report.length >= whole && report_bytes(0, p.reportLines.size()) == p.reportLines && take_up_report()) {
      if (p.ended) cut_report_to(whole);
    } else if (platform::FileIdentity lying; headOverLies(p, lying)) {
      forget_report();
      write_report_lines({p.reportLines, true, lying});
    } else {
      give_up_report("what lies under its name is not the file that the run before this one put its head in place "
                     "of, and is left alone");
    }
    return;
  }
  if (report_bytes(p.reportBefore, p.reportLines.size()) != p.reportLines) {
    cut_report_to(p.reportBefore);
    if (!p.reportLines.empty()) write_report_lines({p.reportLines, false, {}});
  }
  cut_report_to(whole + (p.ended ? 0 : writtenAfterRecord(p, whole)));
}

// Why the report under its name is not the one the record stands on; empty when it is. Where the
// record starts the report anew (its head), the report holds that head already, or its name still
// names the file the head was to go in place of (or a copy of it); where the run that wrote the record had given its
// report up, none is. Otherwise the report must be a regular file (of any number of
// names: one of several is copied when it is taken up), at least as long as it was before the
// record's lines, end there with the bytes the record holds, and hold the record's lines after them,
// as far as it reaches (where a power cut tore them, their bytes that reached the disk): a report
// that lost lines, or another file, cannot be completed into the report of the sequence.
std::string reportDisagrees(const Progress& p) {
  if (p.reportGivenUp) return "";
  const ReportFile report = examine_report();
  const std::string name = "the report " + runner().state.report_file;
  if (p.reportReplaced) {
    // The head in place already, or still the file it was to go in place of (nothing, where nothing
    // lay there): a file that took the name since is another's.
    const long long whole = static_cast<long long>(p.reportLines.size());
    if (report.length >= whole && report_bytes(0, p.reportLines.size()) == p.reportLines) return "";
    if (platform::FileIdentity lying; headOverLies(p, lying)) return "";
    return name + " is not the file the run before this one started its report in place of (another file took "
                  "its name), and is left alone";
  }
  if (!report.exists) return name + " is gone";
  if (report.length < 0) return name + " is not the program's own: " + report.why;
  if (report.length < p.reportBefore)
    return name + " is shorter than it recorded (" + std::to_string(report.length) + " bytes, not " +
           std::to_string(p.reportBefore) + ")";
  const long long tailAt = p.reportBefore - static_cast<long long>(p.reportTail.size());
  if (report_bytes(tailAt, p.reportTail.size()) != p.reportTail)
    return name + " does not hold what it held when the record was written";
  const long long whole = p.reportBefore + static_cast<long long>(p.reportLines.size());
  const std::string held = report_bytes(p.reportBefore, static_cast<std::size_t>(std::min(report.length, whole) -
                                                                                  p.reportBefore));
  // Lines a power cut tore (bytes lost, or read back as zeros) are the record's all the same.
  if (!tornFrom(held, p.reportLines)) return name + " does not hold the lines it recorded";
  return "";
}

// Writes `ending` into the record in place, where it stands (the record `p` read from it, open on
// `record`), while it is a file of one name; true when it is there.
bool endRecordFound(int record, const Progress& p, Ending ending) {
  struct stat status = {};
  const char digit = static_cast<char>('0' + ending);
  return ::fstat(record, &status) == 0 && status.st_nlink == 1 &&
         ::pwrite(record, &digit, 1, static_cast<off_t>(p.endingAt)) == 1;
}

// A mark counts only as a file of the program's own: a link or a folder of its name says nothing.
bool isMark(const char* file) { return platform::outputNameStatus(file) == platform::ioOk; }

// Removes a mark: what lies under its name (a mark, or a link or a name of a file of several names in
// its place: the link's file and the file's other names stay), only that file, however its name
// changes meanwhile (moved aside, judged there, removed: platform::removeOnly); never a folder.
void removeMark(const char* file) {
  const platform::FileIdentity lying = platform::identityOfName(file);
  if (lying.exists) platform::removeOnly(file, lying);
}

// Removes the progress file's companions (companionFiles).
void removeCompanions() {
  for (const char* file : companionFiles) removeMark(file);
}

// Takes over the state of a record.
void takeOver(const Progress& p) {
  auto& r = runner();
  auto& s = r.state;
  s.last_test_started = p.lastTestStarted;
  s.failed_assertions = p.failedAssertions;
  s.run_count = p.runCount;
  s.tests_run = p.testsRun;
  s.tests_failed = p.testsFailed;
  s.tests_ignored = p.testsIgnored;
  s.row_open = p.rowOpen;
  s.failures_in_row = p.failuresInRow;
  s.previous_ignore = p.ignored;
  s.previous_reason = p.reason;
  r.testsCalled = p.testsCalled;
  r.deathsHere = p.deaths;
  r.lastTestDescription = p.description;
}

// The previous run died inside the test the progress file names: it fails, by its own name.
void reportDeathInTest(const Progress& p) {
  auto& s = runner().state;
  countUp(s.tests_failed);
  const bool stopped = readStopMarker();
  const auto crashText = stopped ? std::nullopt : readCrashText();
  StateChange change;
  console_line(stopped ? "    Note: the program correctly stopped" : "    Note: the program crashed");
  if (stopped) write_stopped_row();
  else write_crashed_row(crashText);
  runner().deathsHere = 0;
  teamcity_test_failed(p.description, stopped ? "Stopped" : "Crashed", stopped ? stoppedNote : crashNote(crashText));
  teamcity_test_finished(p.description);
  change.commit(true, false, "");
}

// The previous run died between two tests: the finished test keeps its own status, and the
// death is a test of its own, run and failed. Only a death by itself (`own`) counts towards giving
// the sequence up.
void reportDeathBetweenTests(bool own) {
  auto& s = runner().state;
  // A stop announced by a test that then returned explains nothing here.
  const auto crashText = readCrashText();
  countUp(s.tests_run);
  countUp(s.tests_failed);
  StateChange change;
  console_line("    Note: the program crashed");
  console_line("    It died outside any test, " + placeNamed());
  write_test_row_start(crashBetweenTestsName);
  write_crashed_row(crashText);
  if (own) countUp(runner().deathsHere);
  teamcity_test_started(crashBetweenTestsName);
  teamcity_test_failed(crashBetweenTestsName, "Crashed", crashNote(crashText));
  teamcity_test_finished(crashBetweenTestsName);
  change.commit(true, false, "");
}

// The previous run was stopped between two tests, by a signal from outside or for lack of room
// (`how`): no test failed, and the run goes on where it stopped.
void reportInterruptionBetweenTests(std::string_view how) {
  const auto& s = runner().state;
  StateChange change;
  console_line("    Note: the program was " + std::string(how) + " " + placeNamed() + "; it goes on from there");
  change.commit(true, s.previous_ignore, s.previous_reason);
}

// The previous run was stopped inside a test, by a signal from outside or for lack of room (`how`):
// the test is closed as interrupted, and the state goes back to that before it, so that this run
// runs it again.
void reportInterruptionInTest(const Progress& p, std::string_view how) {
  auto& s = runner().state;
  Progress before;
  readStateLines(p.before, before);
  takeOver(before);
  s.run_count = p.runCount;
  countUp(s.run_count);
  StateChange change;
  // The report goes back to its length before the test, once the record that says so is in place.
  change.cutReportBackTo(p.reportBeforeTest);
  console_line("    Note: the program was " + std::string(how) + " in test " + std::to_string(p.lastTestStarted) +
               " \"" + p.description + "\"; the test runs again");
  teamcity_test_ignored(p.description, interruptedReason);
  teamcity_test_finished(p.description);
  change.commit(true, s.previous_ignore, s.previous_reason);
}

void endOfTest(std::optional<std::pair<double, std::int64_t>> timing);

// The previous run died after the procedure of the test the progress file names had returned: the
// test keeps its own result, ended as the run would have ended it (without its timing, which is
// lost).
void completeReturnedTest(const Progress& p) {
  auto& r = runner();
  auto& s = r.state;
  s.test_name = p.description;
  s.failures_at_test_start = p.failuresAtStart;
  s.previous_ignore = false;
  s.previous_reason.clear();
  s.test_open = true;
  endOfTest(std::nullopt);
  r.state.ignore_test = false;
}

// A fresh start: the report starts anew. From here on the run leaves a progress file when it dies,
// also before its first test. Marks of an earlier sequence mean nothing to this one. What lies under
// the progress file's name but a record of the program's own (`progressName` says what it is: a
// link, a FIFO, a file of several names that holds none) is not read, and the record is put in its
// place (`lying`): nothing of a user's is lost by that (a link's file, a file's other names stay). A
// folder stays, and the run then has no progress file.
void startAfresh(int progressName, const platform::FileIdentity& lying) {
  auto& r = runner();
  auto& s = r.state;
  removeCompanions();
  countUp(s.run_count);
  r.recordIdentity = lying;
  StateChange change;
  write_html_header();
  if (progressName != ENOENT)
    console_line(std::string("    Note: ") + progressFile + " is not a progress file of the program's own (" +
                 platform::ioErrorText(progressName) + "): it is not read, and the run starts afresh");
  change.commit(true, false, "");
}

// A start that cannot take up the record of an earlier run (a file under the progress file's name
// that holds no record of the program's, or a record that the report does not agree with) says why
// on standard error and ends with statusRecordNotTakenUp, before it writes its outputs: it would
// otherwise run the earlier runs' tests again, or write over a file it did not make.
[[noreturn]] void refuseEarlierRecord(const std::string& why) {
  const std::string folder = platform::currentFolder();
  std::fflush(stdout);
  std::fprintf(stderr,
               "trialdeck: the progress file %s in %s cannot be taken up (%s): no test is run, and neither it nor "
               "the report is changed. Put back what the earlier run left, or remove %s/%s to start afresh.\n",
               progressFile, folder.c_str(), why.c_str(), folder.c_str(), progressFile);
  std::fflush(stderr);
  std::exit(statusRecordNotTakenUp);
}

void sendLostOutputs();

// Takes over the counts of the runs before this one from the progress file (open on `record`, with
// `names` names) and reports how the previous run ended; the recovery is in the progress file before
// the next step. Returns the number of deaths in a row at this place outside any test (0 after a
// death in a test).
int recoverEarlierRun(int record, long long names) {
  auto& r = runner();
  auto& s = r.state;
  const Uninterrupted uninterrupted;
  struct Recovering {
    Recovering() { runner().recovering = true; }
    ~Recovering() {
      runner().recovering = false;
      sendLostOutputs();
    }
  } recovering;
  r.recordIdentity = platform::identityOfFile(record);
  Progress p;
  std::string problem;
  const ProgressRead read = readProgressFile(record, p, problem);
  if (read != ProgressRead::Read && names > 1) {
    // A file of several names that holds no record of the program's (a user's file linked there)
    // is no progress file of its own, as a link is not: a fresh start, nothing counted; the record
    // is put in place of this name of it.
    ::close(record);
    startAfresh(platform::ioOutputHasOtherNames, r.recordIdentity);
    return 0;
  }
  if (read != ProgressRead::Read) refuseEarlierRecord(problem);
  if (const std::string disagrees = reportDisagrees(p); !disagrees.empty()) refuseEarlierRecord(disagrees);
  if (!p.reportReplaced && !p.reportGivenUp && !take_up_report())
    refuseEarlierRecord("the report " + s.report_file + " could not be put under its name as a file of its own");
  if (p.reportGivenUp) give_up_report("an earlier run of the sequence had given it up");
  // The record in place, for a report given up before this run puts its own there.
  r.lastRecord = p;
  // A kill by the time limit of the script that runs the program, which the script marks beside the
  // record, goes into the record itself before anything else: a death before this recovery is
  // recorded then finds the same record with the same ending, and a death after it a new record
  // that the mark no longer explains.
  if (isMark(timeLimitMarkerFile) && p.ending == endingNone && endRecordFound(record, p, endingOwnDeath)) {
    p.ending = endingOwnDeath;
    r.lastRecord = p;
    removeMark(timeLimitMarkerFile);
  }
  ::close(record);
  r.serial = p.serial;
  completeRecord(p);
  if (p.exitStatus >= 0) {
    // The previous run had finished, all but removing the progress file: nothing is left to do.
    console_line("    Note: the run before this one had completed the tests; nothing is left to run");
    platform::removeOnly(progressFile, r.recordIdentity);
    removeCompanions();
    std::fflush(stdout);
    std::exit(p.exitStatus);
  }
  cutUnfinishedOutputLine(p);
  takeOver(p);
  // This run is counted before the recovery is written back, so that a further death of it is
  // a run of its own.
  countUp(s.run_count);
  const bool interrupted = p.ending == endingInterrupted || p.ending == endingNoRoom;
  const bool own = p.ending == endingOwnDeath;
  const char* const stopped = p.ending == endingNoRoom ? "stopped for lack of room" : "interrupted";
  const bool returned = !p.ended && isMark(returnedMarkerFile);
  if (returned) {
    completeReturnedTest(p);
    if (interrupted) reportInterruptionBetweenTests(stopped);
    else reportDeathBetweenTests(own);
  } else if (!p.ended && interrupted) {
    reportInterruptionInTest(p, stopped);
  } else if (!p.ended) {
    reportDeathInTest(p);
  } else if (interrupted) {
    reportInterruptionBetweenTests(stopped);
  } else {
    reportDeathBetweenTests(own);
  }
  removeCompanions();
  return (p.ended || returned) && !interrupted && own ? r.deathsHere : 0;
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

// What the program says of a working folder `name` removed while the run went on: `article` and the
// folder, then `stop` and what is left to go on with.
std::string folderGoneText(const std::string& name, const char* article, const char* stop) {
  return std::string(article) + " working folder " + name +
         " is gone (removed while the run went on, with the run-control file, the progress file and the report in "
         "it)" + stop + " is left there to go on with: lay out a working folder anew (scripts/prepare-workdir.sh, or "
         "scripts/trialdeck.sh) to start afresh.\n";
}

// The working folder removed while the run goes on (with the run-control file, the progress file and
// the report in it): the run stops in words, with the status of a run-control file gone, and says that
// nothing is left there to go on with. A folder removed keeps no name: the one it had is said.
void stopIfWorkingFolderGone() {
  struct stat folder = {};
  if (::stat(".", &folder) != 0 || folder.st_nlink > 0) return;
  std::string name = platform::currentFolder();
  if (name.ends_with(" (deleted)")) name.resize(name.size() - std::strlen(" (deleted)"));
  const std::string text = "trialdeck: " + folderGoneText(name, "the", ". The run stops here; nothing");
  std::fflush(stdout);
  writeError(text.c_str());
  std::exit(statusRunControlGone);
}

// The run-control file, read when the run started, is still a file the next start can read (not
// removed, nor a FIFO or a dangling link put in its place): the run stops otherwise, in words, as
// an interruption between tests stops it, so that the next start (which finds a run-control file
// again, as the verification program writes one) goes on where it stopped, with no test failed.
void stopIfRunControlGone() {
  struct stat status = {};
  if (::stat(runControlFile, &status) == 0 && S_ISREG(status.st_mode)) return;
  stopIfWorkingFolderGone();
  writeEnding(endingInterrupted);
  const std::string folder = platform::currentFolder();
  const std::string text = "trialdeck: the run-control file " + std::string(runControlFile) + " in " + folder +
                           " is gone (removed, or not a file any more) while the run went on. The run stops here. "
                           "Started again in " + folder + ", the program goes on where it stopped; to start afresh, "
                           "remove " + folder + "/" + progressFile + " first.\n";
  std::fflush(stdout);
  writeError(text.c_str());
  std::exit(statusRunControlGone);
}

// The TeamCity stream is told of each lost output as a build problem, where it still can be (not
// when it is standard output that is lost): at once outside any test, or once the open test has
// ended (a build problem inside a test is no message a consumer takes).
void sendLostOutputs() {
  auto& r = runner();
  if (r.state.test_open || r.recovering) return;
  for (; r.lostSent < r.unwritten.size(); ++r.lostSent) {
    const auto& [file, why] = r.unwritten[r.lostSent];
    teamcity_build_problem("Output lost: could not write " + file + " (" + why + ")");
  }
}

// The status a finished run ends with: an output lost outranks every test's result, since what the
// run leaves is not what it reports.
int finalStatus(bool nothingTested) {
  const auto& r = runner();
  const auto& s = r.state;
  if (!r.unwritten.empty()) return statusOutputLost;
  return s.tests_failed > 0 || s.failed_assertions > 0 || nothingTested ? 1 : 0;
}

// Ends the run (finish_test_run), after a note about the whole run when one is given (a sequence
// that is given up). The summary, the note and the closing of the report are one change of state,
// recorded with the status the program ends with: a death before the progress file is removed
// leaves a record from which the next start only completes the lines and ends as this run would.
void finishRun(std::optional<bool> stop, const std::optional<std::string>& note) {
  auto& r = runner();
  auto& s = r.state;
  if (!r.runControlFound) return;
  stopIfRunControlGone();
  // The run's closing counts stand only on writes that were made.
  stopIfRoomWasLacking();
  // Standard output judged once more, also for what no change of its names tells of.
  judge_standard_output();
  // An interruption waits for the end of the run (the program then ends as it would have).
  const Uninterrupted uninterrupted;
  // A run in which every test was ignored (at a negative run level, say) tested nothing: it must
  // not pass for a run whose tests passed.
  const bool nothingTested = s.mode == 0 && r.testsCalled == 0;
  r.finishing = true;
  long long openReportLength = 0;
  bool rowOpen = false;
  {
    StateChange change;
    if (note) {
      console_line("    " + *note);
      write_note_row(*note);
      teamcity_build_problem(*note);
    }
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
    if (nothingTested) {
      const std::string text = s.tests_run == 0 ? std::string("No test was run: the test set holds no test")
                                                : "No test was run: all " + std::to_string(s.tests_run) +
                                                      " tests were ignored at run level " + std::to_string(s.run_level);
      console_line(text);
      write_note_row(text);
      teamcity_build_problem(text);
    }
    // Each output lost so far, in the report too (where the report is not the one lost).
    for (const auto& [file, why] : r.unwritten) {
      const std::string text = "Output lost: could not write " + file + " (" + why + ")";
      console_line(text);
      write_note_row(text);
    }
    sendLostOutputs();
    const std::size_t closingAt = change.reportCollected();
    rowOpen = s.row_open;
    close_html_report();
    reached_write_point(WritePoint::ClosingCollected);
    openReportLength = change.commit(true, false, "", finalStatus(nothingTested)).reportBefore +
                       static_cast<long long>(closingAt);
  }
  // Only the record of this run's own is removed (moved aside, looked at, removed only when it is
  // that record): a file put under its name is left alone.
  interruption().active.store(false);  // nothing is left to go on with
  // Where no record of this run was ever put in place (a folder under the name), what lies there is
  // not removed: a failure, as any file that cannot be removed.
  const int removed = r.progressLost              ? 0
                      : !r.recordPlaced           ? (platform::identityOfName(progressFile).exists ? EISDIR : 0)
                                                  : platform::removeOnly(progressFile, r.recordIdentity);
  if (removed == ESTALE) {
    progressLostMidRun();
  } else if (removed != 0) {
    // The failure gets its row above the closing, whose counts then include it.
    cut_report_to(openReportLength);
    s.row_open = rowOpen;
    fileToolFailure(r.recordPlaced ? "    Removal of file unsuccessful: " : "    Could not open file for removal: ",
                    progressFile);
    close_html_report();
  }
  removeCompanions();
  if (s.mode == 0 && !silent_switch_given()) open_html_report();
  r.finishing = false;

  if (stop.value_or(true)) {
    std::fflush(stdout);
    std::exit(finalStatus(nothingTested));
  }
}

// The end of a test whose procedure returned: it failed when its failed assertions grew. `timing`
// is its processor seconds and wall-clock counts; none when a later start ends it.
void endOfTest(std::optional<std::pair<double, std::int64_t>> timing) {
  auto& s = runner().state;
  const bool failed = s.failed_assertions != s.failures_at_test_start;
  {
    StateChange change;
    if (timing) write_timing_comment(timing->first, timing->second);
    if (failed) countUp(s.tests_failed);
    // A failure that wrote no report row (arrays of different sizes, a file tool) still marks
    // the row Failed.
    if (failed && s.failures_in_row == 0) write_failed_status();
    s.row_open = true;
    if (s.mode == 1 && failed) console_line("ASSERTION FAILED");
    teamcity_test_finished(s.test_name);
    change.commit(true, false, "");
  }
  s.test_open = false;
  removeMark(returnedMarkerFile);
  sendLostOutputs();
}
} // namespace

TestRunState& runState() { return runner().state; }

void count_failed_assertion() {
  // A write lost for lack of room before it most likely made the failure (a test or the suite's code
  // checks what it wrote): the run stops before the failure is counted or shown, and the test, or the
  // suite's code between tests, runs again at the next start.
  stopIfRoomWasLacking();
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

void record_report_given_up() {
  auto& r = runner();
  if (!r.lastRecord || r.lastRecord->reportGivenUp) return;
  const Uninterrupted uninterrupted;
  Progress p = *r.lastRecord;
  p.reportGivenUp = true;
  writeRecord(p);
}

std::string console_disagrees(int descriptor) {
  struct stat status = {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return "it is no regular file";
  std::string refusal;
  const int record = platform::openByRule(progressFile, O_RDONLY, 0, platform::FileNames::any, refusal);
  if (record < 0)
    return std::string(progressFile) + " cannot be read" + (refusal.empty() ? "" : " (it " + refusal + ")");
  Progress p;
  std::string problem;
  const ProgressRead read = readProgressFile(record, p, problem);
  ::close(record);
  if (read != ProgressRead::Read)
    return std::string(progressFile) + " holds no record the program can take up (" + problem + ")";
  if (!p.streamKnown) return "the record knows of no console file";
  const long long length = static_cast<long long>(status.st_size);
  if (length < p.streamAt)
    return "it is shorter (" + std::to_string(length) + " bytes) than where the record's console lines go (" +
           std::to_string(p.streamAt) + ")";
  const auto bytesAt = [descriptor](long long from, long long count) {
    std::string bytes(static_cast<std::size_t>(std::max(0LL, count)), '\0');
    const ssize_t got = ::pread(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(from));
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
  };
  // The bytes before the lines, where the record keeps them all (a record of an earlier version keeps
  // none: its lines alone, whole, must tell).
  const bool tailKept = p.streamTail.size() == static_cast<std::size_t>(std::min(p.streamAt, consoleTailLength));
  const auto tailLength = static_cast<long long>(p.streamTail.size());
  if (tailKept && bytesAt(p.streamAt - tailLength, tailLength) != p.streamTail)
    return "it does not hold what the console held before the record's lines";
  // The lines, whole or as far as the file reaches, unless the record says that they never went out
  // (the run died between the record and them): what follows then is another's (the words of the
  // script that ran the program), and the next start writes them after it.
  const std::string held = bytesAt(p.streamAt, static_cast<long long>(p.outputLines.size()));
  const bool neverOut = p.afterKnown && !p.linesOut;
  if (tailKept ? !neverOut && !tornFrom(held, p.outputLines) : p.outputLines.empty() || held != p.outputLines)
    return "it does not hold the record's console lines where they go";
  return "";
}

void note_report_appended(std::string_view text, long long length) {
  auto& r = runner();
  // Only what continues the bytes noted so far after the record's own lines (which end at afterFrom);
  // a report cut back meanwhile is noted no further, and the next start keeps none of what it cannot
  // tell.
  const long long from = length - static_cast<long long>(text.size());
  const long long noted = r.afterFrom + r.afterLength;
  if (r.afterAt < 0 || length <= noted || from > noted || (from < noted && r.afterLength > 0)) return;
  text.remove_prefix(static_cast<std::size_t>(noted - from));
  r.afterLength += static_cast<long long>(text.size());
  r.afterDigest = digestOf(text, r.afterDigest);
  const std::string fields = lengthAndDigest(r.afterLength, r.afterDigest);
  writeInRecord(fields.data(), fields.size(), static_cast<off_t>(r.afterAt + afterLengthAt));
}

namespace {
// The most of a file left under a staging name that is read to judge it as torn by a power cut: far
// more than a record or a report's head holds (a longer file is judged by its first part).
constexpr std::size_t maxTornLength = 1 << 20;
constexpr std::size_t sectorLength = 512;

// Whether `bytes` are what a power cut can leave of text that its writer had not yet synced: its
// sectors (512 bytes from the file's start, the last one up to its end) each as written, free of zeros,
// or read back as zeros alone (never written back), at least one of them so. (Text holds no zeros; a
// file of another's that holds any, a binary one, holds them elsewhere than in whole sectors too.)
bool tornByAPowerCut(const std::string& bytes) {
  bool torn = false;
  for (std::size_t from = 0; from < bytes.size(); from += sectorLength) {
    const auto sector = std::string_view(bytes).substr(from, sectorLength);
    const std::size_t zeros = static_cast<std::size_t>(std::count(sector.begin(), sector.end(), '\0'));
    if (zeros == sector.size()) torn = true;
    else if (zeros > 0) return false;
  }
  return torn;
}
} // namespace

platform::Leftover judge_staging_leftover(const std::string& fileName, int descriptor) {
  // Under the name of a removal: a copy of what the program removes there (another inode than the name
  // gives: a backup restored, a move), told by what it holds, or another's.
  const std::string removed = platform::removedNameOf(fileName);
  const std::string target = removed.empty() ? fileName.substr(0, fileName.find(".trialdeck-staging-")) : removed;
  const auto isMarkName = [&] {
    return target == returnedMarkerFile || target == timeLimitMarkerFile || target == stopMarkerFile;
  };
  if (!removed.empty() && target != progressFile && target != platform::portablePath(runner().state.report_file) &&
      !isMarkName())
    return platform::Leftover::keep;
  const auto start = [descriptor](std::size_t count) {
    std::string bytes(count + 1, '\0');
    const ssize_t got = ::pread(descriptor, bytes.data(), bytes.size(), 0);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
  };
  // A writer makes its file empty (an exclusive creation), then writes it: one killed before its
  // write leaves an empty file, one killed inside it the start of what it writes, which is whole up to
  // where the system cut the write (a page's bound). Such a start is told by what it holds.
  // A power cut before the writer's sync leaves what the disk had of the file: nothing, or its length
  // with sectors of it, or all of them, read back as zeros. The program writes text in each of these
  // (a record, a report's head, a run-control line, the stop marker).
  const std::string report = platform::portablePath(runner().state.report_file);
  bool own = true;
  if (start(0).empty()) {
    own = true;
  } else if ((target == progressFile || target == report || target == runControlFile || target == stopMarkerFile) &&
             tornByAPowerCut(start(maxTornLength))) {
    own = true;
  } else if (target == progressFile) {
    Progress p;
    std::string problem;
    own = readProgressFile(descriptor, p, problem) == ProgressRead::Read || isRecordStart(descriptor);
  } else if (target == report) {
    own = could_be_report_start(start(4096));
  } else if (target == runControlFile) {
    // What the program writes there: one line it reads as a mode (ALL, LIST or a test's number).
    const std::string text = start(runControlLineLength + 1);
    int number = 0;
    own = text.size() <= runControlLineLength + 1 && text.ends_with('\n') &&
          text.find('\n') == text.size() - 1 &&
          (text == "ALL\n" || text == "LIST\n" || platform::FreeReader(text.substr(0, text.size() - 1)).read(number));
  } else if (target == stopMarkerFile) {
    own = start(8) == platform::freeRecord({platform::freeLogical(true)}) + "\n";
  } else if (isMarkName()) {
    own = false;  // the other marks are empty files
  }
  return own ? platform::Leftover::remove : platform::Leftover::keep;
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

void forget_earlier_runs() {
  runner().afterAt = -1;
  runner().consoleSynced = -1;
  runner().progressLost = false;
  runner().recordPlaced = false;
  runner().progressRefused = false;
  runner().recordIdentity = {};
  if (auto& i = interruption(); i.record.load() >= 0) {
    i.active.store(false);
    ::close(i.record.exchange(-1));
  }
  forget_report();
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
  forget_earlier_runs();

  // The folder switch comes first, so that the report, like every other file of the run, is
  // written in the folder where the run happens.
  change_to_path_switch();

  r.runControlFound = platform::fileExists(runControlFile);
  if (!r.runControlFound) {
    console_line(std::string("No run-control file \"") + runControlFile + "\" in " +
                 platform::currentFolder() + ": no test is run");
    return;
  }

  // What the program says when SIGINT or SIGTERM stops it (written by the signal handler).
  const std::string folder = platform::currentFolder();
  std::snprintf(interruption().note, sizeof interruption().note,
                "Started again in %s, the program goes on where it stopped and runs the interrupted test "
                "again; to start afresh, remove %s/%s first.\n",
                folder.c_str(), folder.c_str(), progressFile);
  std::snprintf(interruption().goneNote, sizeof interruption().goneNote, "%s",
                folderGoneText(folder, "The", "; nothing").c_str());
  handleInterruptions();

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

  // What lies under the progress file's name, looked at once and opened as what it was found to be: a
  // regular file (a record with a second name, a hard link a user made, is read all the same: it is
  // replaced whole, never written through that name), or what a fresh start replaces.
  int record = -1;
  long long names = 0;
  for (int look = 0; record < 0; ++look) {
    struct stat found = {};
    if (::lstat(progressFile, &found) != 0) {
      if (errno == ENOENT) {
        startAfresh(ENOENT, {});
        return;
      }
      refuseEarlierRecord(std::string("it cannot be looked at: ") + std::strerror(errno));
    }
    const platform::FileIdentity lying{true, found.st_dev, found.st_ino};
    if (!S_ISREG(found.st_mode)) {
      startAfresh(S_ISLNK(found.st_mode) ? platform::ioOutputIsLink : platform::ioNotAFile, lying);
      return;
    }
    std::string refusal;
    record = platform::openByRule(progressFile, O_RDWR, 0, platform::FileNames::any, refusal);
    struct stat opened = {};
    if (record >= 0 && (::fstat(record, &opened) != 0 || !(platform::identityOfFile(record) == lying))) {
      // Another file took the name between the look and the open: looked at again.
      ::close(record);
      record = -1;
    }
    if (record < 0 && look == 3)
      refuseEarlierRecord("it cannot be opened: " + (refusal.empty() ? std::string(std::strerror(errno)) : refusal));
    names = static_cast<long long>(opened.st_nlink);
  }

  const int deaths = recoverEarlierRun(record, names);
  if (deaths >= deathsBeforeGivingUp) {
    finishRun(std::nullopt, "The program died " + std::to_string(deaths) + " times in a row " + placeNamed() +
                                ", outside any test: the sequence of runs is given up, and the tests after it "
                                "are not run");
  }
}

void run_tests(SuiteProcedure suite) {
  auto& s = runner().state;
  if (s.suite_init_hook) s.suite_init_hook();
  if (s.implicit_init_final) init_test_run();
  if (!runner().runControlFound) return;
  stopIfRunControlGone();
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

  // A write lost for lack of room since the last test (by the suite's code between tests) stops the
  // run before the next test.
  stopIfRoomWasLacking();
  // A marker or crash text left from before this test must not explain a later death.
  removeCompanions();

  // The start of every started test: counted, its row opened, its console line.
  const auto startTest = [&] {
    countUp(s.tests_run);
    s.test_started = true;
    r.lastTestDescription = platform::trimRight(description);
    r.deathsHere = 0;
    s.test_name = platform::trimRight(description);
    write_test_row_start(description);
    s.outside_row_open = false;
    console_empty_line();
    console_line("Test: " + s.test_name);
  };

  if (s.ignore_test) {
    StateChange change;
    startTest();
    if (s.ignore_reason == workInProgress) countUp(s.tests_work_in_progress);
    else countUp(s.tests_ignored);
    teamcity_test_started(description);
    teamcity_test_ignored(description, s.ignore_reason);
    teamcity_test_finished(description);
    change.commit(true, true, s.ignore_reason);
  } else {
    {
      StateChange change;
      // The state before the test, for a start that runs it again after an interruption.
      Progress before = snapshot(true, s.previous_ignore, s.previous_reason);
      before.lastTestStarted = s.test_number - 1;
      r.beforeTest = stateLines(before);
      r.reportBeforeTest = std::max(report_length(), 0LL);
      startTest();
      s.failures_at_test_start = s.failed_assertions;
      countUp(r.testsCalled);  // in the file before the call: a test that dies was called
      teamcity_test_started(description);
      change.commit(false, false, "");
      s.test_open = true;
    }

    const double cpuStart = platform::processorSeconds();
    std::int64_t wallStart = 0, wallEnd = 0, rate = 0;
    platform::systemClock(wallStart, rate);
    test();
    const Uninterrupted uninterrupted;
    const double cpuEnd = platform::processorSeconds();
    platform::systemClock(wallEnd, rate);
    // A test that lost a write for lack of room has no result: it runs again at the next start.
    stopIfRoomWasLacking();
    // The first step after the test: from here on a death no longer fails the test. The mark is a
    // new, empty file of its own, whose name is on the disk before the step is done (a power cut then
    // does not fail the test either), and after what the test wrote to the report and the console
    // (its failures' lines, which the next start then finds, as it finds them after a kill).
    removeMark(returnedMarkerFile);
    syncOutputsBeforeRecord();
    const int marker = platform::openOutput(returnedMarkerFile, O_CREAT | O_EXCL);
    if (marker >= 0) ::close(marker);
    syncWorkingFolder();
    reached_write_point(WritePoint::TestReturned);
    endOfTest(std::make_pair(cpuEnd - cpuStart, wallEnd - wallStart));
  }

  s.previous_ignore = s.ignore_test;
  s.previous_reason = s.ignore_reason;
}

void run_test_without_level(TestProcedure test, std::string_view description, std::optional<bool> ignore) {
  run_test(test, description, 0, ignore);
}

void finish_test_run(std::optional<bool> stop) { finishRun(stop, std::nullopt); }

void expect_program_stop() {
  console_free_line("Warning: the feature \"expect_program_stop\" is incomplete!");
  // The marker goes in place of nothing (the marks were removed when the test started), or of a link or
  // a name of a file of several names (their files stay); a file of one name that came meanwhile is
  // another's, and stays.
  struct stat found = {};
  platform::FileIdentity lying;
  if (::lstat(stopMarkerFile, &found) == 0 && !(S_ISREG(found.st_mode) && found.st_nlink == 1))
    lying = {true, found.st_dev, found.st_ino};
  const int descriptor =
      platform::putInPlace(stopMarkerFile, platform::freeRecord({platform::freeLogical(true)}) + "\n", lying);
  if (descriptor >= 0) {
    ::close(descriptor);
    return;
  }
  // Without its marker the stop would be taken for a crash.
  const int status = errno;
  if (platform::isRoomError(status)) output_lacks_room(stopMarkerFile, status);
  output_not_written(stopMarkerFile, status == ESTALE ? std::string("another file lies under its name, and is left alone")
                                                      : platform::ioErrorText(platform::outputStatus(status)));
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
  holdWorkingFolder();
}

void write_run_control_file(std::string_view line) {
  change_to_path_switch();
  const std::string text = std::string(line) + "\n";
  // A run-control file that holds the line already stays as it is.
  std::string refusal;
  if (const int current = platform::openByRule(runControlFile, O_RDONLY, 0, platform::FileNames::any, refusal);
      current >= 0) {
    char held[runControlLineLength + 8];
    const ssize_t got = ::pread(current, held, sizeof held, 0);
    ::close(current);
    if (got == static_cast<ssize_t>(text.size()) && text.compare(0, text.size(), held, text.size()) == 0) return;
  }
  // Otherwise it is written whole under a name of its own and put in place of what lies under its
  // name: a link, a FIFO, a file of several names (nothing of a user's is lost by that: a link's
  // file, a file's other names stay). A file of one name that holds another text (a user's) is first
  // moved aside to a name of its own, which the start says.
  struct stat found = {};
  platform::FileIdentity lying;
  int status = 0;
  if (::lstat(runControlFile, &found) == 0) {
    lying = {true, found.st_dev, found.st_ino};
    if (S_ISREG(found.st_mode) && found.st_nlink == 1) {
      // Never put in place over it: only moved aside, which keeps it.
      char aside[4096];
      const int moved = platform::setAside(runControlFile, lying, aside, sizeof aside);
      if (moved == 0) {
        console_line(std::string("    Note: ") + runControlFile + " held another text than the program writes: it is "
                     "kept as " + aside + ", and written anew");
        lying = {};
      } else if (moved == ENOENT) {
        lying = {};
      } else {
        status = moved;
      }
    }
  }
  if (status == 0) {
    const int descriptor = platform::putInPlace(runControlFile, text, lying);
    status = descriptor < 0 ? errno : 0;
    if (descriptor >= 0) ::close(descriptor);
  }
  if (status == 0) return;
  if (platform::isRoomError(status)) output_lacks_room(runControlFile, status);
  const std::string why = status == ESTALE ? "another file took its name while it was written, and is left alone"
                                           : platform::ioErrorText(platform::outputStatus(status));
  console_line(std::string("Could not write the run-control file ") + runControlFile + ": " + why);
  output_not_written(runControlFile, why);
}

void output_lacks_room(std::string_view file, int error) {
  writeEnding(endingNoRoom);
  const std::string folder = platform::currentFolder();
  const std::string text =
      "trialdeck: could not write " + std::string(file) + " in " + folder + ": " + platform::ioErrorText(error) +
      (error == EFBIG ? " (the size limit of the process's files, ulimit -f)" : "") +
      ". The run stops here. Started again in " + folder +
      " once there is room, the program goes on where it stopped (the test it was in runs again); to start "
      "afresh, remove " + folder + "/" + progressFile + " first.\n";
  writeError(text.c_str());
  // Nothing more goes out: what standard output still holds is what could not be written.
  ::_exit(statusNoRoom);
}

void output_not_written(std::string_view file, std::string_view reason) {
  // Every output is lost where the working folder went away with all it held: that is said, once.
  stopIfWorkingFolderGone();
  auto& unwritten = runner().unwritten;
  for (const auto& [name, why] : unwritten)
    if (name == file) return;
  unwritten.emplace_back(file, reason);
  std::fflush(stdout);
  // Standard error may be the console's file (2>&1): given up with it where its name changed.
  platform::standardOutputStillOurs();
  std::fprintf(stderr, "trialdeck: could not write %.*s in %s: %.*s\n", static_cast<int>(file.size()), file.data(),
               platform::currentFolder().c_str(), static_cast<int>(reason.size()), reason.data());
  std::fflush(stderr);
  sendLostOutputs();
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
