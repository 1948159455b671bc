// Texts crossing the library's boundary; see textArguments.h.

#include "native/io/textArguments.h"

#include "platform/fixedText.h"
#include "platform/paths.h"

#include <cstring>

namespace nativeIo {

// Converts between caller-owned character buffers with explicit lengths and C++ strings, in both
// directions. Each direction tests pointer and signed length before the cast to size_t, where a
// negative length would turn into a huge size.
std::string receivedText(const char* text, nativeIoLength length) {
  if (text == nullptr || length <= 0) return {};
  return platform::fromLibraryBuffer(text, static_cast<std::size_t>(length));
}

std::string receivedPath(const char* text, nativeIoLength length) {
  const std::string name = receivedText(text, length);
  // An empty name skips the conversion, so an absent argument stays empty.
  return name.empty() ? name : platform::portablePath(name);
}

void returnPadded(std::string_view text, char* buffer, nativeIoLength length) {
  if (buffer == nullptr || length <= 0) return;
  platform::toPaddedBuffer(text, buffer, static_cast<std::size_t>(length));
}

void returnNulTerminated(std::string_view text, char* buffer, nativeIoLength length) {
  if (buffer == nullptr || length <= 0) return;
  const std::size_t size = static_cast<std::size_t>(length);
  // Blanks go in first, so bytes beyond the text and its NUL don't keep old contents.
  std::memset(buffer, ' ', size);
  platform::toNulTerminatedBuffer(text, buffer, size);
}

} // namespace nativeIo
