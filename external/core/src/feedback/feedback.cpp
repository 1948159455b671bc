// The logging binding: composes every message and hands it to the logging library.
//
// Every routine first makes sure the library is loaded, then makes sure it has the address of
// every export it may need in this call, before calling any of them. An address is looked up
// once, at the first call that needs it, and kept: the library is loaded once and never
// released, so an address found once stays valid, and looking the exports up by name at every
// call cost more than the calls themselves and made threads wait for one another. A missing
// export stops the program with a message naming it, at the first call that needs it, so nothing
// is ever called through a null address and no routine stops half-way through its library calls.

#include "feedback/feedback.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "native/feedback/feedbackLibrary.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/paths.h"
#include "platform/standardOutput.h"
#include "platform/textFormat.h"
#include "utilities/generalUtilities.h"

namespace feedback {

namespace {

// Text limits of the binding.
constexpr std::size_t progressLength = 255;     // a progress report is passed at this length
constexpr std::size_t arrayLineLength = 256;    // an array report's line while being built
constexpr std::size_t arrayElementLength = 40;  // one array element in free form
constexpr int fatalMessageLength = 255;         // getFatalErrorMessage's default buffer

constexpr feedbackLogical libraryTrue = -1;
constexpr feedbackLogical libraryFalse = 0;

feedbackLogical toLibrary(bool value) { return value ? libraryTrue : libraryFalse; }
bool fromLibrary(feedbackLogical value) { return (value & 1) != 0; }
feedbackLength lengthOf(std::string_view text) { return static_cast<feedbackLength>(text.size()); }

// Before anything goes to standard output (here or in the logging library, which writes there
// itself): where the program gave standard output up (its name changed: platform/standardOutput.h)
// the descriptor is no longer the file, and where no event tells of such a change the name is
// judged now, so that no line reaches a file of another's name.
void beforeScreenOutput() { platform::standardOutputStillOurs(); }

// Stops the program with status -1: `screenText` goes to standard output, `crashText` (when
// not empty) into the crash text for the test runner. Only the first thread that gets here
// stops the program: any other thread that reaches a stop waits here until the process ends,
// so the crash text is written once and never by two threads at the same time.
[[noreturn]] void stopProgram(std::string_view screenText, std::string_view crashText);

// The crash text: the message, trailing blanks removed, as one line beginning with one blank.
// A file that cannot be opened is passed over.
void writeCrashText(std::string_view message) {
  int unit = utilities::noFreeUnit;
  if (!utilities::getFreeLuNumber(unit)) return;
  if (platform::openUnit(unit, lastErrorFileName, platform::FileMode::Replace) == platform::ioOk) {
    platform::writeLine(unit, " " + platform::trimRight(message));
  }
  platform::closeUnit(unit);
}

// The binding's only state besides the library handle: who stops the program.
struct StopState {
  std::mutex lock;  // taken by the first thread that stops the program, never released
};
StopState stopState;
std::atomic<ProgramStopHook> programStopHook{nullptr};
thread_local bool stopping = false;  // this thread holds (or is taking) stopState.lock

// The record in which the calling thread holds its reports (ReportHold); null: it reports at once.
thread_local HeldReports* holding = nullptr;

// Adds a report to the calling thread's record, when it holds its reports; false when it does not.
bool held(HeldReports::Kind kind, std::string_view text = {}, int level = 0) {
  if (holding == nullptr) return false;
  HeldReports::Report& report = holding->reports.emplace_back();
  report.kind = kind;
  report.level = level;
  report.text.assign(text);
  if (kind == HeldReports::Kind::fatal) holding->fatal = true;
  return true;
}

void stopProgram(std::string_view screenText, std::string_view crashText) {
  if (!stopping) {
    stopping = true;
    stopState.lock.lock();  // never released: the process ends below
    beforeScreenOutput();
    if (!screenText.empty()) std::cout << screenText << '\n';
    if (!crashText.empty()) writeCrashText(crashText);
  }
  // Only the thread that holds the stop lock gets here (any other waits above for good).
  if (const ProgramStopHook hook = programStopHook.load()) hook();
  // The process ends without running exit handlers or destructors: other threads of a parallel
  // loop may still be running and must not see the program's state torn down under them.
  // Every file is written through C streams, so flushing them loses nothing.
  std::cout.flush();
  std::fflush(nullptr);
  std::_Exit(fatalErrorExitStatus);
}

// An export of the logging library by name, typed as the library's header declares it.
#define FEEDBACK_EXPORT_OF(name) exportOf<#name, decltype(&::name)>()

template <class Function>
Function lookUp(const char* name) {
  platform::LibraryHandle library = p();
  auto function = platform::findFunction<Function>(library, name);
  if (function == nullptr) {
    const std::string message = std::string(name) + " in feedbackDLL not found.";
    stopProgram(message, message);
  }
  return function;
}

// The name of an export as a template argument: one instantiation of exportOf per export.
template <std::size_t N>
struct ExportName {
  char text[N];
  constexpr ExportName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// The address of an export, looked up by the first call that needs it and kept for the life of
// the process: the library is never released, so the address stays valid. The first call from
// any thread looks it up while others wait for it (a function-local static); a missing export
// stops the program at that first call, as a lookup at every call would.
template <ExportName name, class Function>
Function exportOf() {
  static const Function function = lookUp<Function>(name.text);
  return function;
}

// The exports that follow every error: print the context, ask the verbosity, print the stack.
struct ErrorFollowUp {
  decltype(&::PrintMessage) printMessage = FEEDBACK_EXPORT_OF(PrintMessage);
  decltype(&::PrintContext) printContext = FEEDBACK_EXPORT_OF(PrintContext);
  decltype(&::GetVerbosity) getVerbosity = FEEDBACK_EXPORT_OF(GetVerbosity);
  decltype(&::PrintStack) printStack = FEEDBACK_EXPORT_OF(PrintStack);

  void print(std::string_view message) const {
    beforeScreenOutput();
    printMessage(message.data(), lengthOf(message));
  }
  int verbosity() const {
    feedbackInt value = 0;
    getVerbosity(&value);
    return value;
  }
  // An error: the message, the context always, the stack at verbosity 1 or more.
  void error(std::string_view message) const {
    print(message);
    beforeScreenOutput();
    printContext();
    if (verbosity() >= 1) printStack();
  }
};

// "Error: " and the text of a refused push, pop or context text, or of names left at close.
void stackFault(const ErrorFollowUp& library, std::string_view fault) {
  library.error("Error: " + std::string(fault));
}

// Number texts of messages (progress reports, warnings, errors, fatal errors): one blank, then
// the integer's digits or the real in general form; only trailing blanks are removed, so the
// blanks that lead the field stay between the text and the digits.
std::string messageNumber(int value) { return " " + platform::formatI(value, 0); }
std::string messageNumber(float value) { return platform::trimRight(" " + platform::formatG(value, 15, 6)); }
std::string messageNumber(double value) { return platform::trimRight(" " + platform::formatG(value, 22, 12)); }

// Number texts of context entries.
std::string contextNumber(int value) { return platform::formatI(value, 0); }
std::string contextNumber(float value) { return platform::trimRight(platform::formatG(value, 15, 5)); }
std::string contextNumber(double value) { return platform::trimRight(platform::formatG(value, 21, 12)); }

template <class Number>
std::string withNumber(std::string_view text, Number value) {
  return platform::trimRight(text) + messageNumber(value);
}

// A progress report: printed when the library is not in its error state and the report's level
// is at most the library's level; passed cut or blank-padded to 255 characters.
void progressReport(verbosityLevel level, std::string_view message) {
  if (held(HeldReports::Kind::progress, message, level)) return;
  auto getFeedbackError = FEEDBACK_EXPORT_OF(GetFeedbackError);
  auto getVerbosityLevel = FEEDBACK_EXPORT_OF(GetVerbosityLevel);
  auto printMessage = FEEDBACK_EXPORT_OF(PrintMessage);

  feedbackLogical error = libraryFalse;
  getFeedbackError(&error);
  if (fromLibrary(error)) return;
  feedbackInt libraryLevel = 0;
  getVerbosityLevel(&libraryLevel);
  if (level > libraryLevel) return;
  std::array<char, progressLength> line;
  platform::toPaddedBuffer(message, line.data(), line.size());
  beforeScreenOutput();
  printMessage(line.data(), static_cast<feedbackLength>(line.size()));
}

// The lines of an array report: the first begins with `head`; values(1..n) follow, five per
// line, each after one blank; every following line begins with one blank.
void arrayReport(verbosityLevel level, std::string_view head, std::span<const double> values, int n) {
  if (n < 1) return;
  const int count = std::min<int>(n, static_cast<int>(values.size()));
  std::string line = platform::cutTo(head, arrayLineLength);
  for (int i = 1; i <= count; ++i) {
    const std::string element =
        platform::trimLeft(platform::cutTo(platform::freeReal(values[static_cast<std::size_t>(i - 1)]),
                                           arrayElementLength));
    line = platform::cutTo(platform::trimRight(line) + " " + element, arrayLineLength);
    if (i % 5 == 0 || i == count) {
      progressReport(level, platform::trimRight(line));
      line = " ";
    }
  }
}

// A warning: the message whatever the settings, then context and stack at verbosity 1 or more.
void warning(std::string_view message) {
  if (held(HeldReports::Kind::warning, message)) return;
  ErrorFollowUp library;
  library.print("Warning: " + std::string(message));
  if (library.verbosity() >= 1) {
    beforeScreenOutput();
    library.printContext();
    library.printStack();
  }
}

// An error: the message, the context always, the stack at verbosity 1 or more.
void error(std::string_view message) {
  if (held(HeldReports::Kind::error, message)) return;
  ErrorFollowUp library;
  library.error("Error: " + std::string(message));
}

// The fatal-error sequence for the message text m (trailing blanks removed):
//   1. "Fatal error: " + m is printed, whatever the verbosity and the error state;
//   2. the fatal-error action is asked and, when it is 3, the expected flag;
//   3. a fatal error that will stop the program writes m to the crash text "last_error.txt";
//      one that returns leaves the crash text alone, so that a later crash of the same run is
//      never shown with the message of an expected fatal error;
//   4. the context texts and the routine stack are printed, whatever the verbosity;
//   5. with action 3 and the expected flag set: the occurred flag is set, the message is stored
//      ("Fatal error: " included) and the routine returns; otherwise the program stops with
//      status -1.
void fatalError(const std::string& m) {
  if (held(HeldReports::Kind::fatal, m)) return;
  auto printMessage = FEEDBACK_EXPORT_OF(PrintMessage);
  auto getOnFatalErrorAction = FEEDBACK_EXPORT_OF(GetOnFatalErrorAction);
  auto setFatalErrorMessage = FEEDBACK_EXPORT_OF(SetFatalErrorMessage);
  auto printContext = FEEDBACK_EXPORT_OF(PrintContext);
  auto printStack = FEEDBACK_EXPORT_OF(PrintStack);
  auto getSetFatalErrorExpected = FEEDBACK_EXPORT_OF(GetSetFatalErrorExpected);
  auto getSetFatalErrorOccured = FEEDBACK_EXPORT_OF(GetSetFatalErrorOccured);

  const std::string message = "Fatal error: " + m;
  beforeScreenOutput();
  printMessage(message.data(), lengthOf(message));

  feedbackInt action = 0;
  getOnFatalErrorAction(&action);
  bool returns = false;
  if (action == fatalErrorActionReturn) {
    feedbackLogical expected = libraryFalse;
    getSetFatalErrorExpected("get", &expected, 3);
    returns = fromLibrary(expected);
  }

  if (!returns) {
    // The stop lock is taken before the crash text is written, so that threads failing at the
    // same moment write it once.
    stopping = true;
    stopState.lock.lock();
    writeCrashText(m);
    beforeScreenOutput();
    printContext();
    printStack();
    stopProgram("", "");
  }

  beforeScreenOutput();
  printContext();
  printStack();
  feedbackLogical occurred = libraryTrue;
  getSetFatalErrorOccured("set", &occurred, 3);
  setFatalErrorMessage(message.data(), lengthOf(message));
}

void setFlag(decltype(&::GetSetFatalErrorExpected) getSet, bool value) {
  feedbackLogical flag = toLibrary(value);
  getSet("set", &flag, 3);
}

bool getFlag(decltype(&::GetSetFatalErrorExpected) getSet) {
  feedbackLogical flag = libraryFalse;
  getSet("get", &flag, 3);
  return fromLibrary(flag);
}

} // namespace

void setProgramStopHook(ProgramStopHook hook) { programStopHook.store(hook); }

// ---- Library access -------------------------------------------------------------------------

platform::LibraryHandle p() {
  // A function-local static is initialised once, also when the first calls come from several
  // threads at once.
  static const platform::LibraryHandle handle = [] {
    std::string reason;
    platform::LibraryHandle library = platform::loadLibrary(feedbackLibraryName, &reason);
    if (library == nullptr) {
      const std::string message = std::string("error loading ") + feedbackLibraryName;
      if (!reason.empty()) std::cerr << reason << '\n';
      stopProgram(message, message);
    }
    return library;
  }();
  return handle;
}

// ---- Starting and ending ----------------------------------------------------------------------

void feedbackInitialise(feedbackOutputMode outputMode, std::string_view logFileName,
                        verbosityLevel level) {
  auto initialise = platform::findFunction<decltype(&::Initialise)>(p(), "Initialise");
  if (initialise == nullptr) {
    const std::string message = "initialise in feedbackDLL not found.";
    stopProgram(message, message);
  }
  // The name is handed over in the portable form in which every file of the system is opened.
  const std::string name = platform::portablePath(logFileName);
  const feedbackInt mode = outputMode;
  const feedbackInt verbosity = level;
  initialise(&mode, name.data(), &verbosity, lengthOf(name));
}

void feedbackClose() {
  auto getUnitNumber = FEEDBACK_EXPORT_OF(GetUnitNumber);
  auto getStackLevel = FEEDBACK_EXPORT_OF(GetStackLevel);
  auto closeFile = FEEDBACK_EXPORT_OF(CloseFile);
  ErrorFollowUp library;

  feedbackInt unit = 0;
  getUnitNumber(&unit);
  if (unit < 1) return;
  feedbackInt stackLevel = 0;
  getStackLevel(&stackLevel);
  if (stackLevel >= 1) stackFault(library, "Stack not empty - possible programming error");
  closeFile();
}

void feedbackError(bool& error) {
  auto getFeedbackError = FEEDBACK_EXPORT_OF(GetFeedbackError);
  feedbackLogical value = libraryFalse;
  getFeedbackError(&value);
  error = fromLibrary(value);
}

bool feedbackError() {
  bool error = false;
  feedbackError(error);
  return error;
}

bool allow_log() {
  auto getAllowLogging = FEEDBACK_EXPORT_OF(GetAllowLogging);
  feedbackLogical value = libraryFalse;
  getAllowLogging(&value);
  return fromLibrary(value);
}

void setAllowLogging(bool allow) {
  auto setAllow = FEEDBACK_EXPORT_OF(SetAllowLogging);
  const feedbackLogical value = toLibrary(allow);
  setAllow(&value);
}

void getThreadId(int& threadId) { threadId = 0; }

// ---- Progress reports -------------------------------------------------------------------------

void progressReportTxt(verbosityLevel level, std::string_view text) { progressReport(level, text); }

// The number is formatted before anything is decided, as for every number variant.
void progressReportInt(verbosityLevel level, std::string_view text, int value) {
  progressReport(level, withNumber(text, value));
}

void progressReportReal(verbosityLevel level, std::string_view text, float value) {
  progressReport(level, withNumber(text, value));
}

void progressReportDouble(verbosityLevel level, std::string_view text, double value) {
  progressReport(level, withNumber(text, value));
}

void progressReportArray(verbosityLevel level, std::string_view text,
                         std::span<const double> values, int n) {
  arrayReport(level, text, values, n);
}

// The first line begins with the text as given (its trailing blanks included), one blank and
// the value in the free form of an array element.
void progressReportValueAndArray(verbosityLevel level, std::string_view text, double value,
                                 std::span<const double> values, int n) {
  const std::string head = std::string(text) + " " + platform::trimLeft(platform::freeReal(value));
  arrayReport(level, platform::cutTo(head, arrayLineLength), values, n);
}

// ---- Warnings and errors ------------------------------------------------------------------------

void warningMessageTxt(std::string_view text) { warning(platform::trimRight(text)); }
void warningMessageInt(std::string_view text, int value) { warning(withNumber(text, value)); }
void warningMessageReal(std::string_view text, float value) { warning(withNumber(text, value)); }
void warningMessageDouble(std::string_view text, double value) { warning(withNumber(text, value)); }

void errorMessageTxt(std::string_view text) { error(platform::trimRight(text)); }
void errorMessageInt(std::string_view text, int value) { error(withNumber(text, value)); }
void errorMessageReal(std::string_view text, float value) { error(withNumber(text, value)); }
void errorMessageDouble(std::string_view text, double value) { error(withNumber(text, value)); }

// ---- Fatal errors -------------------------------------------------------------------------------

void fatalErrorTxt(std::string_view text) { fatalError(platform::trimRight(text)); }
void fatalErrorInt(std::string_view text, int value) { fatalError(withNumber(text, value)); }
void fatalErrorReal(std::string_view text, float value) { fatalError(withNumber(text, value)); }
void fatalErrorDouble(std::string_view text, double value) { fatalError(withNumber(text, value)); }

// ---- Fatal-error action and flags ---------------------------------------------------------------

void setFatalErrorAction(int action) {
  auto setAction = FEEDBACK_EXPORT_OF(SetOnFatalErrorAction);
  const feedbackInt value = action;
  setAction(&value);
}

void setFatalErrorExpected(bool expected) {
  setFlag(FEEDBACK_EXPORT_OF(GetSetFatalErrorExpected), expected);
}

bool getFatalErrorExpected() { return getFlag(FEEDBACK_EXPORT_OF(GetSetFatalErrorExpected)); }

void setFatalErrorOccured(bool occured) {
  setFlag(FEEDBACK_EXPORT_OF(GetSetFatalErrorOccured), occured);
}

void resetFatalErrorOccured() { setFlag(FEEDBACK_EXPORT_OF(GetSetFatalErrorOccured), false); }

bool fatalErrorOccured() { return getFlag(FEEDBACK_EXPORT_OF(GetSetFatalErrorOccured)); }

void getFatalErrorMessage(std::string& message, int declaredLength) {
  auto getMessage = FEEDBACK_EXPORT_OF(GetFatalErrorMsg);
  std::string buffer(static_cast<std::size_t>(std::max(declaredLength, 0)), ' ');
  getMessage(buffer.data(), lengthOf(buffer));
  message = platform::fromLibraryBuffer(buffer.data(), buffer.size());
}

std::string getFatalErrorMessage() {
  std::string message;
  getFatalErrorMessage(message, fatalMessageLength);
  return message;
}

// ---- Routine stack and context ------------------------------------------------------------------

void feedbackEnter(std::string_view routineName) {
  if (held(HeldReports::Kind::enter, routineName)) return;
  auto pushRoutine = FEEDBACK_EXPORT_OF(PushRoutine);
  ErrorFollowUp library;
  feedbackLogical ok = libraryFalse;
  pushRoutine(routineName.data(), &ok, lengthOf(routineName));
  if (!fromLibrary(ok)) stackFault(library, "Limit to traceback stack reached - possible programming error");
}

void feedbackLeave() {
  if (held(HeldReports::Kind::leave)) return;
  auto popRoutine = FEEDBACK_EXPORT_OF(PopRoutine);
  ErrorFollowUp library;
  feedbackLogical ok = libraryFalse;
  popRoutine(&ok);
  if (!fromLibrary(ok)) stackFault(library, "Traceback stack already empty - programming error");
}

namespace {
void context(std::string_view text) {
  if (held(HeldReports::Kind::context, text)) return;
  auto contextTxt = FEEDBACK_EXPORT_OF(ContextTxt);
  ErrorFollowUp library;
  feedbackLogical ok = libraryFalse;
  contextTxt(text.data(), &ok, lengthOf(text));
  if (!fromLibrary(ok)) stackFault(library, "Too many text strings for context array - possible program error");
}

template <class Number>
std::string contextEntry(std::string_view text, Number value) {
  return platform::trimRight(text) + " " + contextNumber(value);
}
} // namespace

void feedbackContextTxt(std::string_view text) { context(text); }
void feedbackContextInt(std::string_view text, int value) { context(contextEntry(text, value)); }
void feedbackContextReal(std::string_view text, float value) { context(contextEntry(text, value)); }
void feedbackContextDouble(std::string_view text, double value) { context(contextEntry(text, value)); }

void feedbackPrintContext() {
  if (held(HeldReports::Kind::printContext)) return;
  beforeScreenOutput();
  FEEDBACK_EXPORT_OF(PrintContext)();
}

void feedbackPrintStack() {
  if (held(HeldReports::Kind::printStack)) return;
  beforeScreenOutput();
  FEEDBACK_EXPORT_OF(PrintStack)();
}

void feedbackDropContext() {
  if (held(HeldReports::Kind::dropContext)) return;
  FEEDBACK_EXPORT_OF(DropContext)();
}

// ---- Reports held back --------------------------------------------------------------------------

HeldReports* heldReports() { return holding; }

ReportHold::ReportHold(HeldReports& record) : previous_(holding) {
  record.clear();
  holding = &record;
}

ReportHold::~ReportHold() { holding = previous_; }

ReportsAtOnce::ReportsAtOnce() : previous_(holding) { holding = nullptr; }

ReportsAtOnce::~ReportsAtOnce() { holding = previous_; }

// Each report is made by the routine that held it, with the text it composed then; so a progress
// report is compared with the verbosity level, and a fatal error decides whether to return, when it
// is handed on. On a thread that holds its own reports (a method run inside a limit-state
// evaluation) the reports go to that thread's record, never back into `record`, which belongs to an
// evaluation that has ended. The record keeps its storage for the next evaluation.
void handOn(HeldReports& record) {
  using Kind = HeldReports::Kind;
  for (HeldReports::Report& report : record.reports) {
    switch (report.kind) {
    case Kind::progress: progressReport(report.level, report.text); break;
    case Kind::warning: warning(report.text); break;
    case Kind::error: error(report.text); break;
    case Kind::fatal: fatalError(report.text); break;
    case Kind::enter: feedbackEnter(report.text); break;
    case Kind::leave: feedbackLeave(); break;
    case Kind::context: context(report.text); break;
    case Kind::printContext: feedbackPrintContext(); break;
    case Kind::printStack: feedbackPrintStack(); break;
    case Kind::dropContext: feedbackDropContext(); break;
    case Kind::call: holdOrReport(std::move(report.call)); break;
    }
  }
  record.clear();
}

void holdOrReport(std::function<void()> report) {
  if (!report) return;
  if (holding != nullptr) {
    HeldReports::Report& entry = holding->reports.emplace_back();
    entry.kind = HeldReports::Kind::call;
    entry.call = std::move(report);
    return;
  }
  report();
}

} // namespace feedback
