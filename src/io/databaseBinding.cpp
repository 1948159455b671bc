#include "io/databaseBinding.h"

#include <vector>

#include "feedback/feedback.h"
#include "platform/fixedText.h"
#include "platform/paths.h"

namespace io {
namespace {

// The module's state for the life of the process, never freed.
struct BindingState {
  platform::LibraryHandle library = nullptr;  // none until the library is first loaded
  databaseReadEntries entries;                // as initDllPointers last looked them up
};
BindingState state;

// The library's last-error text as the buffer holds it: up to its first NUL, trailing blanks gone.
std::string lastErrorText() {
  std::string text;
  getLastErrorMessage(text, lastErrorTextLength);
  return text;
}

// A failed transaction export: one fatal error with the library's reason in it, without the
// export's name that the reason begins with. The end of a transaction fails mostly because a write
// inside it failed; its fatal error is the last one a caller that goes on after fatal errors sees,
// so it must say that write's cause, not only that nothing was committed.
int reportTransaction(int status, std::string_view exportName, std::string_view failure) {
  if (status != 0) {
    std::string reason = lastErrorText();
    const std::string prefix = std::string(exportName) + ": ";
    if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
    feedback::fatalErrorTxt(std::string(failure) + ": " + reason);
  }
  return status;
}

using transactionExport = decltype(&nativeIoBeginTransaction);

int runTransactionExport(std::string_view routine, std::string_view exportName, std::string_view failure) {
  feedback::feedbackEnter(routine);
  int status = statusLibraryUnavailable;
  if (auto call = databaseExport<transactionExport>(exportName)) {
    call(&status);
    reportTransaction(status, exportName, failure);
  }
  feedback::feedbackLeave();
  return status;
}

} // namespace

platform::LibraryHandle getPointerToDatabaseDll() {
  if (state.library == nullptr) {
    std::string reason;
    state.library = platform::loadLibrary(databaseLibraryName, &reason);
    if (state.library == nullptr) feedback::fatalErrorTxt(reason);
  }
  return state.library;
}

void* findDatabaseExport(std::string_view exportName) {
  platform::LibraryHandle library = getPointerToDatabaseDll();
  if (library == nullptr) return nullptr;
  std::string reason;
  void* address = platform::findExport(library, exportName, &reason);
  if (address == nullptr) feedback::fatalErrorTxt(reason + " in " + std::string(databaseLibraryName));
  return address;
}

bool initDllPointers() {
  feedback::feedbackEnter("initDllPointers");
  databaseReadEntries& entries = state.entries;
  entries = databaseReadEntries{};
  if (getPointerToDatabaseDll() != nullptr) {
    entries.readAllData = databaseExport<decltype(entries.readAllData)>("_ReadAllData");
    entries.getData = databaseExport<decltype(entries.getData)>("_GetData");
    entries.getCount = databaseExport<decltype(entries.getCount)>("_GetCount");
    entries.freeData = databaseExport<decltype(entries.freeData)>("_FreeData");
  }
  feedback::feedbackLeave();
  return entries.complete();
}

const databaseReadEntries& readEntries() { return state.entries; }

void evaluateErrorCode(std::string_view file1, std::string_view file2, std::string_view file3, int status) {
  if (status == 0) return;
  for (std::string_view file : {file1, file2, file3}) {
    const std::string name = platform::trimRight(file);
    // A name of something that is no regular file (a folder, a FIFO) exists: the library's text
    // says what it is.
    if (name.empty() || !platform::nameExists(name)) {
      feedback::errorMessageTxt("Database file does not exist: " + name);
    }
  }
  feedback::fatalErrorTxt("Error message: " + lastErrorText());
}

void simpleEvaluateErrorCode(int status) {
  if (status == 0) return;
  // The text is taken up to its NUL here too: what follows a NUL is what is left of an older text.
  feedback::errorMessageTxt("Error message: " + lastErrorText());
  feedback::fatalErrorTxt("Retrieving data from the databases failed");
}

void getLastErrorMessage(std::string& text, int length) {
  feedback::feedbackEnter("GetLastErrorMessage");
  text.clear();
  if (auto call = databaseExport<decltype(&nativeIoGetLastErrorMessage)>("_GetLastErrorMessage")) {
    std::vector<char> buffer(static_cast<std::size_t>(length > 0 ? length : 0), ' ');
    call(buffer.data(), static_cast<nativeIoLength>(buffer.size()));
    text = platform::fromLibraryBuffer(buffer.data(), buffer.size());
  }
  feedback::feedbackLeave();
}

void getTempFile(std::string& name, int length) {
  feedback::feedbackEnter("GetTempFile");
  name.clear();
  if (auto call = databaseExport<decltype(&nativeIoCreateTempFile)>("_CreateTempFile")) {
    std::vector<char> buffer(static_cast<std::size_t>(length > 0 ? length : 0), ' ');
    call(buffer.data(), static_cast<nativeIoLength>(buffer.size()));
    name = platform::fromLibraryBuffer(buffer.data(), buffer.size());
  }
  feedback::feedbackLeave();
}

int beginDatabaseTransaction() {
  return runTransactionExport("BeginTransaction", "_BeginTransaction", "Beginning a database transaction failed");
}

int endDatabaseTransaction() {
  return runTransactionExport("EndTransaction", "_EndTransaction", "Ending a database transaction failed");
}

} // namespace io
