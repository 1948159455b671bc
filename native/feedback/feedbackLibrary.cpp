// The logging library: output mode, log file, verbosity, routine stack, context texts and the
// fatal-error state of the process. The behaviour and the layout of what it prints are described
// in feedbackLibrary.h.
//
// Every export takes the one lock of the library state for its whole call, so calls from the
// threads of a parallel loop are serialised and every line is written whole.

#include "feedbackLibrary.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr feedbackLogical libraryTrue = -1;
constexpr feedbackLogical libraryFalse = 0;

// Output modes of Initialise.
constexpr int screenOnly = 0;
constexpr int logFileOnly = 1;
constexpr int screenAndLogFile = 2;

// What GetUnitNumber answers while a log file is open (0 when none is).
constexpr int logUnitNumber = 1;

// The state of the library; one per process.
struct LibraryState {
  std::mutex lock;                   // held by every export for its whole call
  int outputMode = screenOnly;       // mode of the last Initialise (screen before any)
  std::FILE* logFile = nullptr;      // open log file; null in screen mode and after CloseFile
  int verbosityLevel = 0;            // progress reports print up to this level
  int verbosity = 0;                 // 1 or more: context and stack follow messages
  bool feedbackError = false;        // the log file could not be opened
  std::vector<std::string> stack;    // routine names, entered first at the front
  std::vector<std::string> context;  // context texts, in the order given
  bool allowLogging = true;          // switch read by the calculation's report names
  int fatalErrorAction = 0;          // 3: an expected fatal error returns; else every one stops
  bool fatalErrorExpected = false;
  bool fatalErrorOccured = false;
  std::string fatalErrorMessage;     // of the last fatal error that returned, prefix included
};

// Never destroyed: a thread may still log while the process ends.
LibraryState& state() {
  static LibraryState* instance = new LibraryState;
  return *instance;
}

bool fromLogical(feedbackLogical value) { return (value & 1) != 0; }
feedbackLogical toLogical(bool value) { return value ? libraryTrue : libraryFalse; }

// A text as it arrives: `length` characters, blank-padded; trailing blanks removed, cut at `limit`.
std::string receive(const char* text, feedbackLength length, std::size_t limit = std::string::npos) {
  if (text == nullptr || length <= 0) return {};
  std::string_view view(text, static_cast<std::size_t>(length));
  const std::size_t end = view.find_last_not_of(' ');
  view = end == std::string_view::npos ? std::string_view() : view.substr(0, end + 1);
  return std::string(view.substr(0, std::min(view.size(), limit)));
}

// One line in the current output mode. Output goes to the screen whenever no log file is open
// (screen mode, before the first Initialise, after CloseFile, or when the file could not be
// opened), so that no message is lost.
void writeLine(LibraryState& s, std::string_view line) {
  const bool toFile = s.logFile != nullptr;
  const bool toScreen = !toFile || s.outputMode == screenAndLogFile;
  if (toFile) {
    std::fwrite(line.data(), 1, line.size(), s.logFile);
    std::fputc('\n', s.logFile);
    std::fflush(s.logFile);
  }
  if (toScreen) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
}

void closeLog(LibraryState& s) {
  if (s.logFile != nullptr) std::fclose(s.logFile);
  s.logFile = nullptr;
}

bool isMode(const char* mode, feedbackLength length, std::string_view wanted) {
  return receive(mode, length) == wanted;
}

void getSetFlag(bool& flag, const char* mode, feedbackLogical* value, feedbackLength modeLength) {
  if (value == nullptr) return;
  if (isMode(mode, modeLength, "get")) {
    *value = toLogical(flag);
  } else if (isMode(mode, modeLength, "set")) {
    flag = fromLogical(*value);
  }
}

} // namespace

extern "C" {

void Initialise(const feedbackInt* outputMode, const char* logFileName,
                const feedbackInt* verbosityLevel, feedbackLength nameLength) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  closeLog(s);
  s.outputMode = outputMode != nullptr ? *outputMode : screenOnly;
  s.verbosityLevel = verbosityLevel != nullptr ? *verbosityLevel : 0;
  s.verbosity = s.verbosityLevel;
  s.feedbackError = false;
  if (s.outputMode == logFileOnly || s.outputMode == screenAndLogFile) {
    const std::string name = receive(logFileName, nameLength);
    s.logFile = name.empty() ? nullptr : std::fopen(name.c_str(), "w");  // started empty
    s.feedbackError = s.logFile == nullptr;
  }
}

void CloseFile(void) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  closeLog(s);
}

void GetUnitNumber(feedbackInt* unit) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  if (unit != nullptr) *unit = s.logFile != nullptr ? logUnitNumber : 0;
}

void GetStackLevel(feedbackInt* level) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  if (level != nullptr) *level = static_cast<feedbackInt>(s.stack.size());
}

void PrintMessage(const char* text, feedbackLength length) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  writeLine(s, receive(text, length));
}

void GetVerbosityLevel(feedbackInt* level) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  if (level != nullptr) *level = s.verbosityLevel;
}

void GetVerbosity(feedbackInt* verbosity) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  if (verbosity != nullptr) *verbosity = s.verbosity;
}

void GetFeedbackError(feedbackLogical* error) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  if (error != nullptr) *error = toLogical(s.feedbackError);
}

void PushRoutine(const char* name, feedbackLogical* ok, feedbackLength nameLength) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  const bool room = s.stack.size() < FEEDBACK_STACK_CAPACITY;
  if (room) s.stack.push_back(receive(name, nameLength, FEEDBACK_NAME_LENGTH));
  if (ok != nullptr) *ok = toLogical(room);
}

void PopRoutine(feedbackLogical* ok) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  const bool any = !s.stack.empty();
  if (any) s.stack.pop_back();
  if (ok != nullptr) *ok = toLogical(any);
}

void ContextTxt(const char* text, feedbackLogical* ok, feedbackLength textLength) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  const bool room = s.context.size() < FEEDBACK_CONTEXT_CAPACITY;
  if (room) s.context.push_back(receive(text, textLength, FEEDBACK_TEXT_LENGTH));
  if (ok != nullptr) *ok = toLogical(room);
}

void PrintContext(void) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  if (s.context.empty()) {
    writeLine(s, "Context: none");
    return;
  }
  writeLine(s, "Context:");
  for (const std::string& text : s.context) writeLine(s, "    " + text);
}

void DropContext(void) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  s.context.clear();
}

void PrintStack(void) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  if (s.stack.empty()) {
    writeLine(s, "Routine stack: empty");
    return;
  }
  writeLine(s, "Routine stack (innermost first):");
  for (auto name = s.stack.rbegin(); name != s.stack.rend(); ++name) writeLine(s, "    " + *name);
}

void GetAllowLogging(feedbackLogical* allow) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  if (allow != nullptr) *allow = toLogical(s.allowLogging);
}

void SetAllowLogging(const feedbackLogical* allow) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  if (allow != nullptr) s.allowLogging = fromLogical(*allow);
}

void GetOnFatalErrorAction(feedbackInt* action) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  if (action != nullptr) *action = s.fatalErrorAction;
}

void SetOnFatalErrorAction(const feedbackInt* action) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  if (action != nullptr) s.fatalErrorAction = *action;
}

void SetFatalErrorMessage(const char* text, feedbackLength length) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  s.fatalErrorMessage = receive(text, length);
}

void GetFatalErrorMsg(char* buffer, feedbackLength length) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  if (buffer == nullptr || length <= 0) return;
  const std::size_t size = static_cast<std::size_t>(length);
  const std::size_t copied = std::min(size, s.fatalErrorMessage.size());
  s.fatalErrorMessage.copy(buffer, copied);
  std::fill(buffer + copied, buffer + size, ' ');
}

void GetSetFatalErrorExpected(const char* mode, feedbackLogical* flag, feedbackLength modeLength) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  getSetFlag(s.fatalErrorExpected, mode, flag, modeLength);
}

void GetSetFatalErrorOccured(const char* mode, feedbackLogical* flag, feedbackLength modeLength) {
  LibraryState& s = state();
  std::lock_guard guard(s.lock);
  getSetFlag(s.fatalErrorOccured, mode, flag, modeLength);
}

} // extern "C"
