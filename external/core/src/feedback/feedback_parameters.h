#pragma once
// Named constants of the logging binding: output modes, verbosity levels and the fatal-error
// action that lets an expected fatal error return. The binding passes them to the logging
// library unchanged.

namespace feedback {

// Output mode of feedbackInitialise.
using feedbackOutputMode = int;
constexpr feedbackOutputMode outputScreen = 0;           // screen only; no log file is opened
constexpr feedbackOutputMode outputLogFile = 1;          // log file only
constexpr feedbackOutputMode outputScreenAndLogFile = 2; // both

// Level of a progress report, compared with the logging library's level: a report prints when
// its level is at most the library's.
using verbosityLevel = int;
constexpr verbosityLevel verboseBasic = 0;
constexpr verbosityLevel verboseDetailed = 1;
constexpr verbosityLevel verboseDebugging = 2;

// Fatal-error action: with this action an expected fatal error returns to its caller; with any
// other action every fatal error stops the program.
constexpr int fatalErrorActionReturn = 3;

// Exit status of the program stopped by a fatal error (and by a missing logging library).
constexpr int fatalErrorExitStatus = -1;

// Name of the logging library as the program loads it.
constexpr const char* feedbackLibraryName = "feedbackDLL.dll";

// Crash text: the message of the fatal error that stopped the program, read by the test runner.
constexpr const char* lastErrorFileName = "last_error.txt";

} // namespace feedback
