#pragma once
// The state of the library for the life of the process, and how an export runs against it.
//
// Every export except the three logging exports and _GetLastErrorMessage holds the one lock of the
// state for its whole call (runExport), under the time bound of one call (CallTime), and turns
// the Outcome of the export's work into the caller's status and the calling thread's last-error
// text: "No errors" after a success, "<export>: <reason>" after a failure.

#include "native/io/fileAccess.h"
#include "native/io/inputTables.h"
#include "native/io/nativeIoLibrary.h"
#include "native/io/outcome.h"
#include "native/io/resultWriter.h"

#include <exception>
#include <mutex>
#include <string>
#include <string_view>

namespace nativeIo {

// Connections: a read opens the three files read-only for its own call and closes them before it
// returns; nothing stays open between calls. The write side opens the file it writes read-write
// (synchronous FULL) for the call and commits before it returns, except between _BeginTransaction
// and the outermost _EndTransaction, when it keeps one connection for the files written here: the
// first one opened under BEGIN IMMEDIATE, the others attached at their first write, all committed
// together (or none) at the outermost end (fileAccess.h). The answer of _SelectData and the
// last-error text are not state of the library but of the calling thread (lastError() below,
// nativeIoLibrary.cpp): what a thread reads is the outcome of its own last call, whatever other
// threads called since.
struct LibraryState {
  std::mutex lock;                     // held by every export but the logging ones
  InputTables input;                   // the input tables of the last read
  WriteSession writes;                 // the transaction and the files open in it
  PendingCriteria closingCriteria;     // what a closing criterion's first write leaves its second
};

// The one state of the process; never destroyed.
LibraryState& libraryState();

// The calling thread's last-error text: what _GetLastErrorMessage answers on this thread ("No
// errors" until the thread's first call).
std::string& lastError();

// Runs an export's work under the lock: sets *status (when not null) and the last-error text
// from its outcome. A failure escaping the work as an exception (out of memory) becomes a
// database error; nothing escapes to the caller. A failure inside an open transaction also fails
// the transaction (failCall in fileAccess.h): its outermost end commits nothing.
template <class Work>
void runExport(std::string_view exportName, int* status, Work&& work);

// The same for the exports without a status (_FreeData, _CreateTempFile, _RunProject): they work
// on no database, and a failure of theirs leaves an open transaction alone.
template <class Work>
void runExportWithoutStatus(std::string_view exportName, Work&& work);

// Sets the calling thread's last-error text from an outcome.
void recordOutcome(std::string_view exportName, const Outcome& outcome);

// The work's outcome, with an exception turned into a database error.
template <class Work>
Outcome outcomeOf(LibraryState& state, Work&& work) {
  try {
    return work(state);
  } catch (const std::exception& e) {
    return failure(NATIVEIO_STATUS_DATABASE_ERROR, std::string("internal failure: ") + e.what());
  } catch (...) {
    return failure(NATIVEIO_STATUS_DATABASE_ERROR, "internal failure");
  }
}

template <class Work>
void runExport(std::string_view exportName, int* status, Work&& work) {
  LibraryState& state = libraryState();
  std::lock_guard<std::mutex> guard(state.lock);
  // The call's time starts once it holds the lock: a call that waited for another one still has
  // its whole time.
  const CallTime time;
  const Outcome outcome = outcomeOf(state, work);
  recordOutcome(exportName, outcome);
  if (!outcome.ok()) failCall(state.writes, lastError());
  if (status != nullptr) *status = outcome.status;
}

template <class Work>
void runExportWithoutStatus(std::string_view exportName, Work&& work) {
  LibraryState& state = libraryState();
  std::lock_guard<std::mutex> guard(state.lock);
  recordOutcome(exportName, outcomeOf(state, work));
}

} // namespace nativeIo
