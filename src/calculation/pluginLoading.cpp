/*
 * Turns the names in a submechanism's data into a library handle and three procedure addresses
 * kept in its entry. The library is opened first because the lookups need its handle. Whatever
 * fails or is not named stays null, which code using the entry can test.
 */
#include "calculation/pluginLoading.h"

#include <string>

#include "feedback/feedback.h"
#include "platform/fixedText.h"

namespace calculation {

namespace {

// The fatal error of a library that is not loaded, with the reason as a context text that goes
// with this message only.
void libraryError(const std::string& name, const std::string& reason) {
  feedback::feedbackContextTxt(reason);
  feedback::fatalErrorTxt("Error loading dll " + name + ".");
  feedback::feedbackDropContext();
}

} // namespace

void* loadDllFunction(platform::LibraryHandle library, std::string_view procedureName) {
  const std::string name = platform::trim(procedureName);
  // Tested before the library, so an unnamed procedure gives no error even when the library failed
  // to load.
  if (name.empty()) return nullptr;
  void* address = library ? platform::findExport(library, name) : nullptr;
  if (address == nullptr) feedback::fatalErrorTxt("Error loading function " + name + ".");
  return address;
}

void loadPluginEntry(io::submechanism& entry) {
  // Clearing first keeps the early return below from leaving addresses of a previous load.
  entry.libraryHandle = nullptr;
  entry.zFunction = nullptr;
  entry.initializeFunction = nullptr;
  entry.finalizeFunction = nullptr;
  const std::string library = platform::trim(entry.dllName);
  if (library.empty()) return;

  if (!platform::isPlainLibraryName(library)) {
    libraryError(library, "plug-in names must be plain file names");
  } else {
    std::string reason;
    entry.libraryHandle = platform::loadLibrary(library, &reason);
    if (entry.libraryHandle == nullptr) libraryError(library, reason);
  }
  // The lookup goes by name only, so the cast relies on the export having the contract's
  // signature.
  entry.zFunction = reinterpret_cast<io::pluginZFunction>(loadDllFunction(entry.libraryHandle, entry.zFunctionName));
  entry.initializeFunction = reinterpret_cast<io::pluginInitializeFunction>(
      loadDllFunction(entry.libraryHandle, entry.initializeFunctionName));
  entry.finalizeFunction = reinterpret_cast<io::pluginFinalizeFunction>(
      loadDllFunction(entry.libraryHandle, entry.finalizeFunctionName));
}

void loadSubmechanismDlls(io::allData& data) {
  // Iterates by reference because the results are stored in the entries themselves.
  for (io::submechanism& entry : data.submechanisms) loadPluginEntry(entry);
  loadPluginEntry(data.preparatorySubmechanism);
}

} // namespace calculation
