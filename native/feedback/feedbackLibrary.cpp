// The logging library: output mode, log file, verbosity, routine stack, context texts and the
// fatal-error state of the process. The behaviour and the layout of what it prints are described
// in feedbackLibrary.h.
//
// Threads. The kernel enters and leaves a routine around every limit-state evaluation and asks
// the error state and the verbosity level before every progress report, from every thread of a
// parallel loop, so these calls must stay cheap when many threads make them at once:
//   - Every change of the state is made under the library's one lock (stateLock.h), held for the
//     change alone: texts are trimmed and cut before it is taken, and nothing is allocated or
//     formatted while it is held (names and texts go into fixed slots).
//   - Every setting that an export only reads (verbosity level, verbosity, error state, whether a
//     log is open, allow-logging switch, fatal-error action and flags) is an atomic: stored under
//     the lock, read without it. Such an export answers one setting, so it never needs two of
//     them to agree.
//   - Output is written under the lock, so that every line is whole and the lines of one printed
//     context or stack follow one another.

#include "feedbackLibrary.h"

#include "platform/fileUnits.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <unistd.h>

#include "native/feedback/stateLock.h"

namespace feedbackLibrary {

namespace {

constexpr feedbackLogical libraryTrue = -1;
constexpr feedbackLogical libraryFalse = 0;

// Output modes of Initialise.
constexpr int screenOnly = 0;
constexpr int logFileOnly = 1;
constexpr int screenAndLogFile = 2;

// What GetUnitNumber answers while a log file is open (0 when none is).
constexpr int logUnitNumber = 1;

// One name of the routine stack or one context text, in a slot of its own.
template <std::size_t Limit>
struct Entry {
  std::size_t length = 0;
  std::array<char, Limit> text;
  std::string_view view() const { return {text.data(), length}; }
  void assign(std::string_view value) {  // value is at most Limit characters
    length = value.size();
    std::copy(value.begin(), value.end(), text.begin());
  }
};

// The state of the library; one per process. The settings and the locked part lie on cache lines
// of their own, so that reading a setting does not stall on a thread that moves the stack.
struct LibraryState {
  // Settings: stored under the lock, read without it.
  alignas(64) std::atomic<int> verbosityLevel{0};  // progress reports print up to this level
  std::atomic<int> verbosity{0};                   // 1 or more: context and stack follow messages
  std::atomic<bool> feedbackError{false};          // the log file could not be opened
  std::atomic<int> unitNumber{0};                  // logUnitNumber while a log file is open, else 0
  std::atomic<bool> allowLogging{true};            // switch read by the calculation's report names
  std::atomic<int> fatalErrorAction{0};            // 3: an expected fatal error returns; else every one stops
  std::atomic<bool> fatalErrorExpected{false};
  std::atomic<bool> fatalErrorOccured{false};

  // Everything below is read and changed only under the lock.
  alignas(64) StateLock lock;
  std::size_t stackSize = 0;                       // names on the routine stack
  std::size_t contextSize = 0;                     // texts in the context store
  int outputMode = screenOnly;                     // mode of the last Initialise (screen before any)
  std::FILE* logFile = nullptr;                    // open log file; null in screen mode and after CloseFile
  std::string fatalErrorMessage;                   // of the last fatal error that returned, prefix included
  std::array<Entry<FEEDBACK_NAME_LENGTH>, FEEDBACK_STACK_CAPACITY> stack;    // entered first at 0
  std::array<Entry<FEEDBACK_TEXT_LENGTH>, FEEDBACK_CONTEXT_CAPACITY> context;  // in the order given
};

// Never destroyed: a thread may still log while the process ends.
LibraryState& state() {
  static LibraryState* instance = new LibraryState;
  return *instance;
}

using Guard = std::lock_guard<StateLock>;

bool fromLogical(feedbackLogical value) { return (value & 1) != 0; }
feedbackLogical toLogical(bool value) { return value ? libraryTrue : libraryFalse; }

// A text as it arrives: `length` characters, blank-padded; trailing blanks removed, cut at `limit`.
std::string_view receive(const char* text, feedbackLength length, std::size_t limit = std::string_view::npos) {
  if (text == nullptr || length <= 0) return {};
  std::string_view view(text, static_cast<std::size_t>(length));
  const std::size_t end = view.find_last_not_of(' ');
  view = end == std::string_view::npos ? std::string_view() : view.substr(0, end + 1);
  return view.substr(0, std::min(view.size(), limit));
}

// Writes one line; the system's error of the first part of it that could not be written, else 0.
int writeTo(std::FILE* file, std::string_view indent, std::string_view text) {
  int error = 0;
  const auto check = [&](bool written) {
    if (!written && error == 0) error = errno != 0 ? errno : EIO;
    errno = 0;
  };
  errno = 0;
  for (std::string_view part : {indent, text}) {
    if (!part.empty()) check(std::fwrite(part.data(), 1, part.size(), file) == part.size());
  }
  check(std::fputc('\n', file) != EOF);
  check(std::fflush(file) == 0);
  if (error != 0) std::clearerr(file);
  return error;
}

// A line lost for lack of room (a full disk or quota, the size limit of the process's files) on the
// screen is noted with its file's name, as the program notes its own writes lost so (and as the
// log's stream notes its own: platform/fileUnits.h): when the disk has room again at the next line,
// the console still lacks this one, and the program stops its run so that no result stands on it.
// Other failures are the output's own (a name given up by the rule of outputs is said where it is
// refused; a reader that is gone).
void noteLost(const std::string& file, int error) {
  if (platform::isRoomError(error)) platform::noteRoomFailure(file, error);
}

// Standard output as a lost line names it: by the file it is, where the system tells.
std::string standardOutputName() {
  char path[512] = {};
  const ssize_t length = ::readlink("/proc/self/fd/1", path, sizeof path - 1);
  return length > 0 ? "standard output (" + std::string(path, static_cast<std::size_t>(length)) + ")"
                    : std::string("standard output");
}

// One line in the current output mode: `indent` then `text`. Output goes to the screen whenever
// no log file is open (screen mode, before the first Initialise, after CloseFile, or when the file
// could not be opened), so that no message is lost.
void writeLine(LibraryState& s, std::string_view text, std::string_view indent = {}) {
  const bool toFile = s.logFile != nullptr;
  const bool toScreen = !toFile || s.outputMode == screenAndLogFile;
  // The log's stream notes a line it loses for lack of room itself, with the log's name
  // (platform::openOutputStream); standard output is a stream of the C library's.
  if (toFile) writeTo(s.logFile, indent, text);
  if (toScreen) {
    if (const int error = writeTo(stdout, indent, text); error != 0) noteLost(standardOutputName(), error);
  }
}

constexpr std::string_view entryIndent = "    ";

// The log file, emptied, by the rule of outputs (platform/fileUnits.h): only a regular file of one
// name, never through a link or a file of two names in its place (which would write the log into a
// file elsewhere), and never waiting for the reader of a FIFO. Such a name fails the open, as a file
// that cannot be made does, and is named on standard error.
std::FILE* openLog(const std::string& name) { return platform::openOutputStream(name, false); }

// A lack of room that the log's close tells of (a network file system may tell it only then, of
// lines its writes took) is noted by the log's stream itself, with the log's name, as a line it loses
// at a write (platform::openOutputStream).
void closeLog(LibraryState& s) {
  if (s.logFile != nullptr) std::fclose(s.logFile);
  s.logFile = nullptr;
  s.unitNumber = 0;
}

void getSetFlag(std::atomic<bool>& flag, const char* mode, feedbackLogical* value, feedbackLength modeLength) {
  if (value == nullptr) return;
  const std::string_view wanted = receive(mode, modeLength);
  if (wanted == "get") {
    *value = toLogical(flag);
  } else if (wanted == "set") {
    LibraryState& s = state();
    Guard guard(s.lock);
    flag = fromLogical(*value);
  }
}

// Stores a setting under the lock.
template <class Value, class From>
void store(std::atomic<Value>& setting, const From* value) {
  if (value == nullptr) return;
  LibraryState& s = state();
  Guard guard(s.lock);
  setting = static_cast<Value>(*value);
}

} // namespace

} // namespace feedbackLibrary

using namespace feedbackLibrary;

extern "C" {

void Initialise(const feedbackInt* outputMode, const char* logFileName,
                const feedbackInt* verbosityLevel, feedbackLength nameLength) {
  LibraryState& s = state();
  const std::string name(receive(logFileName, nameLength));
  Guard guard(s.lock);
  closeLog(s);
  s.outputMode = outputMode != nullptr ? *outputMode : screenOnly;
  const int level = verbosityLevel != nullptr ? *verbosityLevel : 0;
  s.verbosityLevel = level;
  s.verbosity = level;
  bool error = false;
  if (s.outputMode == logFileOnly || s.outputMode == screenAndLogFile) {
    s.logFile = name.empty() ? nullptr : openLog(name);  // started empty
    error = s.logFile == nullptr;
  }
  s.unitNumber = s.logFile != nullptr ? logUnitNumber : 0;
  s.feedbackError = error;
}

void CloseFile(void) {
  LibraryState& s = state();
  Guard guard(s.lock);
  closeLog(s);
}

void GetUnitNumber(feedbackInt* unit) {
  if (unit != nullptr) *unit = state().unitNumber;
}

void GetStackLevel(feedbackInt* level) {
  if (level == nullptr) return;
  LibraryState& s = state();
  Guard guard(s.lock);
  *level = static_cast<feedbackInt>(s.stackSize);
}

void PrintMessage(const char* text, feedbackLength length) {
  LibraryState& s = state();
  const std::string_view line = receive(text, length);
  Guard guard(s.lock);
  writeLine(s, line);
}

void GetVerbosityLevel(feedbackInt* level) {
  if (level != nullptr) *level = state().verbosityLevel;
}

void GetVerbosity(feedbackInt* verbosity) {
  if (verbosity != nullptr) *verbosity = state().verbosity;
}

void GetFeedbackError(feedbackLogical* error) {
  if (error != nullptr) *error = toLogical(state().feedbackError);
}

void PushRoutine(const char* name, feedbackLogical* ok, feedbackLength nameLength) {
  LibraryState& s = state();
  const std::string_view entry = receive(name, nameLength, FEEDBACK_NAME_LENGTH);
  bool room = false;
  {
    Guard guard(s.lock);
    room = s.stackSize < s.stack.size();
    if (room) s.stack[s.stackSize++].assign(entry);
  }
  if (ok != nullptr) *ok = toLogical(room);
}

void PopRoutine(feedbackLogical* ok) {
  LibraryState& s = state();
  bool any = false;
  {
    Guard guard(s.lock);
    any = s.stackSize > 0;
    if (any) --s.stackSize;
  }
  if (ok != nullptr) *ok = toLogical(any);
}

void ContextTxt(const char* text, feedbackLogical* ok, feedbackLength textLength) {
  LibraryState& s = state();
  const std::string_view entry = receive(text, textLength, FEEDBACK_TEXT_LENGTH);
  bool room = false;
  {
    Guard guard(s.lock);
    room = s.contextSize < s.context.size();
    if (room) s.context[s.contextSize++].assign(entry);
  }
  if (ok != nullptr) *ok = toLogical(room);
}

void PrintContext(void) {
  LibraryState& s = state();
  Guard guard(s.lock);
  if (s.contextSize == 0) {
    writeLine(s, "Context: none");
    return;
  }
  writeLine(s, "Context:");
  for (std::size_t i = 0; i < s.contextSize; ++i) writeLine(s, s.context[i].view(), entryIndent);
}

void DropContext(void) {
  LibraryState& s = state();
  Guard guard(s.lock);
  s.contextSize = 0;
}

void PrintStack(void) {
  LibraryState& s = state();
  Guard guard(s.lock);
  if (s.stackSize == 0) {
    writeLine(s, "Routine stack: empty");
    return;
  }
  writeLine(s, "Routine stack (innermost first):");
  for (std::size_t i = s.stackSize; i-- > 0;) writeLine(s, s.stack[i].view(), entryIndent);
}

void GetAllowLogging(feedbackLogical* allow) {
  if (allow != nullptr) *allow = toLogical(state().allowLogging);
}

void SetAllowLogging(const feedbackLogical* allow) {
  if (allow == nullptr) return;
  const bool value = fromLogical(*allow);
  store(state().allowLogging, &value);
}

void GetOnFatalErrorAction(feedbackInt* action) {
  if (action != nullptr) *action = state().fatalErrorAction;
}

void SetOnFatalErrorAction(const feedbackInt* action) { store(state().fatalErrorAction, action); }

void SetFatalErrorMessage(const char* text, feedbackLength length) {
  LibraryState& s = state();
  std::string message(receive(text, length));  // the old message leaves after the lock
  Guard guard(s.lock);
  s.fatalErrorMessage.swap(message);
}

void GetFatalErrorMsg(char* buffer, feedbackLength length) {
  if (buffer == nullptr || length <= 0) return;
  LibraryState& s = state();
  const std::size_t size = static_cast<std::size_t>(length);
  Guard guard(s.lock);
  const std::size_t copied = std::min(size, s.fatalErrorMessage.size());
  s.fatalErrorMessage.copy(buffer, copied);
  std::fill(buffer + copied, buffer + size, ' ');
}

void GetSetFatalErrorExpected(const char* mode, feedbackLogical* flag, feedbackLength modeLength) {
  getSetFlag(state().fatalErrorExpected, mode, flag, modeLength);
}

void GetSetFatalErrorOccured(const char* mode, feedbackLogical* flag, feedbackLength modeLength) {
  getSetFlag(state().fatalErrorOccured, mode, flag, modeLength);
}

} // extern "C"
