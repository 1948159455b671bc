#include "utilities/executableInfo.h"

#include "native/winapi/winapiLibrary.h"
#include "platform/fixedText.h"

#include <cstddef>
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
//
// The stamp is the description of an ELF note (owner "Quellmark", type 1, the owner and the
// description each padded to 4 bytes): the linker puts notes beside the build id, in the first page
// of the program file, where GetFileVersion finds the stamp after reading that page alone. Anything
// that scans the whole file finds the same text.
constexpr char fileVersionStamp[] = WINAPI_FILE_VERSION_MARKER TRIALDECK_VERSION_TEXT;
constexpr char noteOwner[] = "Quellmark";
constexpr std::uint32_t versionNoteType = 1;
constexpr std::size_t paddedTo4(std::size_t bytes) { return (bytes + 3) / 4 * 4; }

struct VersionNote {
  std::uint32_t ownerBytes;
  std::uint32_t descriptionBytes;
  std::uint32_t type;
  char owner[paddedTo4(sizeof noteOwner)];
  char description[paddedTo4(sizeof fileVersionStamp)];
};

constexpr VersionNote makeVersionNote() {
  VersionNote note{sizeof noteOwner, sizeof fileVersionStamp, versionNoteType, {}, {}};
  for (std::size_t i = 0; i < sizeof noteOwner; ++i) note.owner[i] = noteOwner[i];
  for (std::size_t i = 0; i < sizeof fileVersionStamp; ++i) note.description[i] = fileVersionStamp[i];
  return note;
}

// A section whose name begins with ".note" is a note section; notes are 4-byte aligned, and an
// explicit alignment keeps the compiler from aligning the object further (which would break the
// note's layout for the tools that read notes).
[[gnu::used, gnu::section(".note.quellmark.version"), gnu::aligned(4)]] constexpr VersionNote versionNote =
    makeVersionNote();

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
