#pragma once
// The module Database's road to the native input/output library "Quellmark.IO.Native.dll"
// (native/io/nativeIoLibrary.h holds its C interface). The reading, the writers and the database
// operations reach the library only through the routines below: the library is loaded once per
// process and never unloaded; exports are looked up by name at every use (the four read entries
// once per reading); a nonzero status of an export becomes messages and a fatal error carrying
// the library's last-error text.
//
// A library that cannot be loaded, or an export it lacks, is the fatal error "library
// Quellmark.IO.Native.dll could not be loaded (<where it was looked for>)" or "export <name> not
// found in Quellmark.IO.Native.dll"; the routine that needed it then makes no call, and where it
// has a status sets it to statusLibraryUnavailable. Nothing is ever called through a null address.
//
// Main thread only: the routines run in the reading, writing and reporting steps of a
// calculation, outside the parallel loops of the probabilistic methods.

#include <string>
#include <string_view>

#include "native/io/nativeIoLibrary.h"
#include "platform/dynamicLibrary.h"

namespace io {

inline constexpr std::string_view databaseLibraryName = "Quellmark.IO.Native.dll";

// The status of a routine that made no library call because the library or an export is missing.
constexpr int statusLibraryUnavailable = -4;

// Length of the buffer into which the library's last-error text is fetched.
constexpr int lastErrorTextLength = 255;

// ---- Library and exports ----------------------------------------------------------------------

// The library handle, loading the library first when there is none yet; null (after the fatal
// error above) when it cannot be loaded. Does not log.
platform::LibraryHandle getPointerToDatabaseDll();

// The address of an export, looked up by name in the library; null after the fatal error above.
void* findDatabaseExport(std::string_view exportName);

// findDatabaseExport typed as the library's header declares the export, for example
//   databaseExport<decltype(&nativeIoWriteData)>("_WriteData").
template <class Function>
Function databaseExport(std::string_view exportName) {
  return reinterpret_cast<Function>(findDatabaseExport(exportName));
}

// The four entries the reading of all input data uses, as initDllPointers last looked them up.
struct databaseReadEntries {
  decltype(&nativeIoReadAllData) readAllData = nullptr;
  decltype(&nativeIoGetData) getData = nullptr;
  decltype(&nativeIoGetCount) getCount = nullptr;
  decltype(&nativeIoFreeData) freeData = nullptr;

  bool complete() const { return readAllData && getData && getCount && freeData; }
};

// Announced as "initDllPointers": takes the handle as getPointerToDatabaseDll does, then looks up
// _ReadAllData, _GetData, _GetCount and _FreeData, in this order, and keeps them. True when all
// four were found.
bool initDllPointers();
const databaseReadEntries& readEntries();

// A text going into the library: its characters (at an address that is never null, also for an
// empty text) and its length, which the export receives by value after its other arguments.
struct textArgument {
  explicit textArgument(std::string_view value) : text(value) {}
  const char* data() const { return text.c_str(); }
  nativeIoLength length() const { return static_cast<nativeIoLength>(text.size()); }
  std::string text;
};

// ---- Statuses ----------------------------------------------------------------------------------

// Status 0: nothing. Otherwise, for file1, file2 and file3 in this order, the error
// "Database file does not exist: " with the name when no file of that name exists (an empty name
// never does), then the fatal error "Error message: " with the library's last-error text (up to
// its first NUL, without trailing blanks).
void evaluateErrorCode(std::string_view file1, std::string_view file2, std::string_view file3, int status);

// Status 0: nothing. Otherwise the error "Error message: " with the library's last-error text,
// then the fatal error "Retrieving data from the databases failed".
void simpleEvaluateErrorCode(int status);

// The library's last-error text (announced as "GetLastErrorMessage"), fetched into a buffer of
// `length` characters: everything from its first NUL on dropped, then trailing blanks.
void getLastErrorMessage(std::string& text, int length = lastErrorTextLength);

// The name of a new, empty temporary file that the library creates (announced as "GetTempFile"),
// at most `length` characters; empty when the library could not make one.
void getTempFile(std::string& name, int length = lastErrorTextLength);

// ---- Transactions ------------------------------------------------------------------------------
// Announced as "BeginTransaction" and "EndTransaction". Writes between the two are committed at
// the outermost end, all or nothing; which files a transaction covers is the library's affair.
// A call of the library that fails inside (a write, a query, a read) fails the transaction: its
// outermost end then commits nothing and fails, naming that call's failure.
// A failure is reported (the fatal error "Beginning a database transaction failed: " or "Ending a
// database transaction failed: " with the library's reason, which for an end after a failed call
// names that call and its cause) and its status returned: a commit that did not happen must not
// pass unnoticed.
int beginDatabaseTransaction();
int endDatabaseTransaction();

} // namespace io
