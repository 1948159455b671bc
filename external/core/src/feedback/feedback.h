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
// probabilistic methods run in parallel loops); the logging library serialises the calls.
//
// A missing logging library, or a missing export of it, stops the program with status -1 and
// a message naming what is missing; nothing is ever called through a null address.

#include <span>
#include <string>
#include <string_view>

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

} // namespace feedback
