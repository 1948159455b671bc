#include "utilities/executableInfo.h"

#include "native/winapi/winapiLibrary.h"
#include "platform/fixedText.h"

#include <cstdint>
#include <mutex>
#include <vector>

#ifndef TRIALDECK_VERSION_TEXT
#define TRIALDECK_VERSION_TEXT "0.0.0.0"
#endif

namespace utilities {

namespace {

// The version stamp of the program: the marker of GetFileVersion and the build's version, ended by
// the string's NUL. `used` keeps it in the object file, and the linker takes it into every program
// that calls getFileVersion or getFileNameModule, since it lives in their object file.
[[gnu::used]] constexpr char fileVersionStamp[] = WINAPI_FILE_VERSION_MARKER TRIALDECK_VERSION_TEXT;

constexpr const char* winapiLibraryName = "winapi.dll";

// Module state: the handle of the utility library, empty until a load succeeds.
struct WinapiState {
  std::mutex lock;
  platform::LibraryHandle handle = nullptr;
};
WinapiState& state() {
  static WinapiState s;
  return s;
}

} // namespace

platform::LibraryHandle getWinapiHandle() {
  auto& s = state();
  std::lock_guard guard(s.lock);
  if (!s.handle) s.handle = platform::loadLibrary(winapiLibraryName);
  return s.handle;
}

std::string getFileVersion(std::string_view fileName, platform::Array<int>& version) {
  version.assign(4, 0);
  if (auto library = getWinapiHandle()) {
    if (auto getVersion = platform::findFunction<decltype(&GetFileVersion)>(library, "GetFileVersion")) {
      int32_t numbers[4] = {0, 0, 0, 0};
      const std::string name(fileName);
      getVersion(name.c_str(), numbers, static_cast<int32_t>(name.size()));
      for (int i = 1; i <= 4; ++i) version(i) = numbers[i - 1];
    }
  }
  std::string text;
  for (int i = 1; i <= 4; ++i) text += (i > 1 ? "." : "") + std::to_string(version(i));
  return platform::cutTo(text, fileVersionTextLength);
}

int getFileNameModule(int module, std::string& fileName, std::size_t length) {
  auto library = getWinapiHandle();
  if (!library) return 0;
  auto getName = platform::findFunction<decltype(&GetFileNameModule)>(library, "GetFileNameModule");
  if (!getName) return 0;
  // A buffer the library leaves alone gives the caller's text back.
  std::vector<char> buffer(length, ' ');
  platform::toPaddedBuffer(fileName, buffer.data(), length);
  const int32_t moduleNumber = module;
  const int32_t result = getName(&moduleNumber, buffer.data(), static_cast<int32_t>(length));
  fileName = platform::fromLibraryBuffer(buffer.data(), length);
  return result;
}

std::string_view programVersion() {
  constexpr std::size_t markerLength = sizeof(WINAPI_FILE_VERSION_MARKER) - 1;
  return std::string_view(fileVersionStamp).substr(markerLength);
}

} // namespace utilities
