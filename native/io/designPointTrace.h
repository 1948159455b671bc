#pragma once
// The trace of the logging exports (_LogDesignPoint, _LogZEvaluation, _LogValue).
//
// The kernel calls these exports at every limit-state evaluation, from the threads of the
// parallel loops. The trace is off unless the environment variable QUELLMARK_IO_TRACE names a
// file when the library is loaded; off, a call costs one relaxed atomic load. On, every call
// appends one whole line to that file under a lock of the trace's own (the line layouts are in
// nativeIoLibrary.h).

#include <string>

namespace nativeIo {

// True when the trace is on.
bool traceActive();

// Appends one line (without its newline) to the trace file.
void traceLine(const std::string& line);

// Text forms of the trace: an integer, a real with 17 significant digits, and n reals each
// preceded by a blank (nothing for a null or an n below 1).
std::string traceInteger(const int* value);
std::string traceReal(const double* value);
std::string traceReals(const double* values, int count);

} // namespace nativeIo
