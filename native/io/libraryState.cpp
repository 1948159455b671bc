// The state of the library; see libraryState.h.

#include "native/io/libraryState.h"

#include <string>

namespace nativeIo {

LibraryState& libraryState() {
  static LibraryState* state = new LibraryState;
  return *state;
}

void recordOutcome(LibraryState& state, std::string_view exportName, const Outcome& outcome) {
  state.lastError = outcome.ok() ? std::string("No errors")
                                 : std::string(exportName) + ": " + outcome.reason;
}

} // namespace nativeIo
