// Stand-in of "dllCrestwash.dll": the version export only. See crestwashLibrary.h.

#include "native/crestwash/crestwashLibrary.h"

#include <algorithm>
#include <cstring>

// Hands the build's version text to a caller's buffer; a null buffer or non-positive length writes
// nothing.
extern "C" __attribute__((visibility("default"))) void versionNumber(char* text, int32_t length) {
  if (text == nullptr || length <= 0) return;
  constexpr char version[] = TRIALDECK_VERSION_TEXT;
  // sizeof counts the closing NUL, so 1 is taken off to keep it out.
  const std::size_t n = std::min(sizeof(version) - 1, static_cast<std::size_t>(length));
  std::memset(text, ' ', static_cast<std::size_t>(length));
  std::memcpy(text, version, n);
}
