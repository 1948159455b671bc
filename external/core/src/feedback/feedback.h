#pragma once
// The kernel's only road for messages: routine stack, context texts, progress reports,
// warnings, errors and fatal errors.
//
// The binding keeps no log and no settings. The log file, the output mode, the verbosity, the
// routine stack, the context texts and the fatal-error state live in the logging library
// "feedbackDLL.dll", loaded at run time on the first call of any routine below and called by
// export name (see native/feedback/feedbackLibrary.h for its C interface). What the binding owns
// is the text of every message (prefixes, number forms, line building), the decision whether a
// progress report is printed, and which library calls (context, stack) follow a message.
//
// Number forms in messages (the field's leading blanks stay, its trailing blanks go):
//   progress reports, warnings, errors, fatal errors:
//     integer      " " + the digits                     ("Value: 42")
//     4-byte real  " " + general form, width 15, 6 significant digits
//     8-byte real  " " + general form, width 22, 12 significant digits
//   context entries (after the text and one blank):
//     integer the digits; 4-byte real G15.5; 8-byte real G21.12
//
// Every routine may be called from several threads at once (the limit-state functions of the
// probabilistic methods run in parallel loops); the logging library serialises the calls. The
// parallel loops hold what their evaluations report and hand it on in the order in which the method
// uses the evaluations (see "Reports held back" below), so that the log does not depend on the
// threads.
//
// A missing logging library, or a missing export of it, stops the program with status -1 and
// a message naming what is missing; nothing is ever called through a null address.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "feedback/feedback_parameters.h"
#include "platform/dynamicLibrary.h"

namespace feedback {

// ---- Library access -------------------------------------------------------------------------

// The handle of the logging library, loaded on first use (safe when the first calls come from
// several threads at once) and kept for the life of the process.
platform::LibraryHandle p();

// ---- Starting and ending ----------------------------------------------------------------------

// Starts logging in the given output mode (feedbackOutputMode) and verbosity level. The library
// starts the log file empty. Stops the program when the library lacks `Initialise`.
void feedbackInitialise(feedbackOutputMode outputMode, std::string_view logFileName,
                        verbosityLevel level);
// Closes the log file. Names left on the routine stack are reported first as the error
// "Stack not empty - possible programming error". Does nothing when no log file is open.
void feedbackClose();

// The library's error state (the log file could not be opened): while true, progress reports
// are suppressed; warnings, errors and fatal errors still print.
void feedbackError(bool& error);
bool feedbackError();

// The library's allow-logging switch.
bool allow_log();
void setAllowLogging(bool allow);

// Always 0: messages do not carry a thread number.
void getThreadId(int& threadId);

// ---- Progress reports -------------------------------------------------------------------------
// Printed only when `level` is at most the library's verbosity level and the library is not in
// its error state; the message is passed cut or blank-padded to 255 characters.

void progressReportTxt(verbosityLevel level, std::string_view text);
void progressReportInt(verbosityLevel level, std::string_view text, int value);
void progressReportReal(verbosityLevel level, std::string_view text, float value);
void progressReportDouble(verbosityLevel level, std::string_view text, double value);
void progressReportReal(verbosityLevel level, std::string_view text, double value) = delete;

// The text, then values(1..n) five per printed line; each continuation line begins with one
// blank. Nothing is printed when n < 1. Values beyond the end of `values` are never read.
void progressReportArray(verbosityLevel level, std::string_view text,
                         std::span<const double> values, int n);
// As progressReportArray, with the first line beginning with the text, one blank and `value`.
void progressReportValueAndArray(verbosityLevel level, std::string_view text, double value,
                                 std::span<const double> values, int n);

// ---- Warnings and errors ------------------------------------------------------------------------
// "Warning: " / "Error: " followed by the trimmed text (and the number). They never stop the
// program. A warning is followed by the context texts and the routine stack at verbosity 1 or
// more; an error by the context texts always and the routine stack at verbosity 1 or more.

void warningMessageTxt(std::string_view text);
void warningMessageInt(std::string_view text, int value);
void warningMessageReal(std::string_view text, float value);
void warningMessageDouble(std::string_view text, double value);
void warningMessageReal(std::string_view text, double value) = delete;

void errorMessageTxt(std::string_view text);
void errorMessageInt(std::string_view text, int value);
void errorMessageReal(std::string_view text, float value);
void errorMessageDouble(std::string_view text, double value);
void errorMessageReal(std::string_view text, double value) = delete;

// ---- Fatal errors -------------------------------------------------------------------------------
// Prints "Fatal error: " and the trimmed text (and the number), then the context texts and the
// routine stack. With fatal-error action 3 and the expected flag set it records the occurrence
// and the message ("Fatal error: " included) and returns to its caller, which must go on with a
// defined result. Otherwise it writes the message (without the prefix, as one line beginning
// with a blank) to "last_error.txt" and stops the program with status -1; a fatal error raised
// on several threads at once stops the program once, with one message in "last_error.txt".

void fatalErrorTxt(std::string_view text);
void fatalErrorInt(std::string_view text, int value);
void fatalErrorReal(std::string_view text, float value);
void fatalErrorDouble(std::string_view text, double value);
void fatalErrorReal(std::string_view text, double value) = delete;

// A routine called once when the program is stopped (a fatal error it does not return from, a
// missing logging library or export), right before it ends: the test runner marks the end as the
// program's own. Null (the default): none. It must not stop the program itself.
using ProgramStopHook = void (*)();
void setProgramStopHook(ProgramStopHook hook);

// ---- Fatal-error action and flags ---------------------------------------------------------------

void setFatalErrorAction(int action);
void setFatalErrorExpected(bool expected);
bool getFatalErrorExpected();
void setFatalErrorOccured(bool occured);
void resetFatalErrorOccured();
bool fatalErrorOccured();
// The message of the last fatal error that returned, "Fatal error: " included, as the library
// fills a buffer of `declaredLength` characters; trailing blanks removed.
void getFatalErrorMessage(std::string& message, int declaredLength = 255);
std::string getFatalErrorMessage();

// ---- Routine stack and context ------------------------------------------------------------------
// A refused push (stack full), pop (stack empty) or context text (store full) is reported as an
// error and has no further effect.

void feedbackEnter(std::string_view routineName);
void feedbackLeave();

void feedbackContextTxt(std::string_view text);
void feedbackContextInt(std::string_view text, int value);
void feedbackContextReal(std::string_view text, float value);
void feedbackContextDouble(std::string_view text, double value);
void feedbackContextReal(std::string_view text, double value) = delete;

void feedbackPrintContext();
void feedbackPrintStack();
void feedbackDropContext();

// ---- Reports held back --------------------------------------------------------------------------
// The parallel loops of the probabilistic methods evaluate the limit state ahead of the thread that
// uses the evaluations, on several threads at once and, when the method stops, beyond the point
// where one thread would have stopped. What such an evaluation reports must reach the log as if one
// thread had made the evaluations one after the other, as the method uses them: in that order,
// with the routine stack and context texts of that moment, and not at all for an evaluation the
// method never uses. So the loops hold the reports of each evaluation and the calling thread hands
// them on when it uses the evaluation.
//
// While a thread holds its reports (ReportHold), every routine above that prints something or
// changes the routine stack or the context texts adds a report to the holding record instead and
// does nothing else; a fatal error then returns at once, as in the expected-fatal-error mode, and
// marks the record (`fatal`), so that the loop can stop taking further items. Routines that only
// read (the error state, the allow-logging switch, the fatal-error flags and message) and those that
// set up the logging (start, close, switches, fatal-error action and flags) act at once. handOn
// makes the reports of a record, in order, on the calling thread, exactly as the routines would
// have made them there: the same lines, and a fatal error that stops the program stops it then. A
// record that is never handed on is dropped with its evaluation. Reports that do not go through
// this binding (the trace of the native input/output library, the computation log) are held as
// calls (holdOrReport).

// The reports of one evaluation, in the order they were made.
struct HeldReports {
  enum class Kind : unsigned char {
    progress,      // a progress report of `level`: the message as passed to the library
    warning,       // the text after "Warning: "
    error,         // the text after "Error: "
    fatal,         // the text after "Fatal error: "
    enter,         // a routine entered: its name
    leave,         // the routine left
    context,       // a context text, composed
    printContext,
    printStack,
    dropContext,
    call           // any other report: `call`
  };
  struct Report {
    Kind kind = Kind::call;
    int level = 0;
    std::string text;
    std::function<void()> call;
  };
  std::vector<Report> reports;
  bool fatal = false;  // a fatal error is among the reports

  bool empty() const { return reports.empty(); }
  // Writes nothing when already empty: records of neighbouring items may share a cache line.
  void clear() {
    if (!reports.empty()) reports.clear();
    if (fatal) fatal = false;
  }
};

// The record the calling thread holds its reports in; null while it reports at once.
HeldReports* heldReports();

// While it lives, the calling thread holds its reports in `held`, which starts empty; the thread's
// earlier record (or none) is restored after it.
class ReportHold {
public:
  explicit ReportHold(HeldReports& held);
  ~ReportHold();
  ReportHold(const ReportHold&) = delete;
  ReportHold& operator=(const ReportHold&) = delete;

private:
  HeldReports* previous_;
};

// While one lives, the calling thread makes its reports at once, even where it holds them in a record
// (which it holds them in again after it): for a report of the process's own rather than of the
// evaluation under way on the thread (a file of the program's changed under the process), which is
// made once and must not be dropped with an evaluation that the method never uses.
class ReportsAtOnce {
public:
  ReportsAtOnce();
  ~ReportsAtOnce();
  ReportsAtOnce(const ReportsAtOnce&) = delete;
  ReportsAtOnce& operator=(const ReportsAtOnce&) = delete;

private:
  HeldReports* previous_;
};

// Makes the reports of `held` in the order they were held, on the calling thread, and empties it.
// On a thread that holds its own reports they are added to its record.
void handOn(HeldReports& held);

// Makes `report` (a call) now, or adds it to the calling thread's record when it holds its reports.
// What it uses of the evaluation (values, texts) must be captured by value.
void holdOrReport(std::function<void()> report);

} // namespace feedback
