// The state of the library; see libraryState.h.

#include "native/io/libraryState.h"

#include <string>

namespace nativeIo {

// Keeps the one process-wide state behind a pointer that is never deleted, so a call during
// process exit still finds its lock, and one error text per thread.
LibraryState& libraryState() {
  static LibraryState* state = new LibraryState;
  return *state;
}

std::string& lastError() {
  thread_local std::string text = "No errors";
  return text;
}

void recordOutcome(std::string_view exportName, const Outcome& outcome) {
  lastError() = outcome.ok() ? std::string("No errors") : std::string(exportName) + ": " + outcome.reason;
}

} // namespace nativeIo
