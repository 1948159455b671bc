// Stand-in of the utility library "winapi.dll": file versions read from the stamp inside a file,
// and the file name of the running program. See winapiLibrary.h for the contract.

#include "native/winapi/winapiLibrary.h"

#include "platform/fixedText.h"
#include "platform/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#define WINAPI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

namespace fs = std::filesystem;

using Version = std::array<int32_t, 4>;

// The longest version text accepted after the marker: four numbers of at most 9 digits, three
// points and the closing NUL.
constexpr std::size_t maxVersionText = 4 * 9 + 3 + 1;

// The version written at `text` (at most `length` characters): four numbers of 1 to 9 digits
// joined by points and ended by a NUL. Anything else is no version.
std::optional<Version> parseVersion(const char* text, std::size_t length) {
  Version version{};
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    int64_t number = 0;
    std::size_t digits = 0;
    while (pos < length && text[pos] >= '0' && text[pos] <= '9' && digits < 10) {
      number = number * 10 + (text[pos] - '0');
      ++pos;
      ++digits;
    }
    if (digits == 0 || digits > 9) return std::nullopt;
    version[part] = static_cast<int32_t>(number);
    const char expected = part < 3 ? '.' : '\0';
    if (pos >= length || text[pos] != expected) return std::nullopt;
    ++pos;
  }
  return version;
}

// Reads up to `count` bytes of an open file into `to`; fewer only at its end (or on an error).
std::size_t readUpTo(int file, char* to, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = read(file, to + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Scans the file for the first marker followed by a well-formed version. The file is read in
// blocks that start at a page and double up to 1 MiB: a program of this project carries its stamp
// in its first page (a note beside the build id), so asking for its version costs one small read,
// and any other file is still scanned to its end. Each block keeps the tail of the one before, so
// a stamp across a block edge is found.
std::optional<Version> scanForStamp(int file) {
  const std::string_view marker = WINAPI_FILE_VERSION_MARKER;
  const std::size_t keep = marker.size() + maxVersionText;
  constexpr std::size_t firstBlock = 1 << 12;
  constexpr std::size_t largestBlock = 1 << 20;
  std::vector<char> buffer;
  std::vector<char> block;
  std::size_t readSoFar = 0;
  bool atEnd = false;
  while (!atEnd) {
    block.resize(std::clamp(readSoFar, firstBlock, largestBlock));
    const std::size_t got = readUpTo(file, block.data(), block.size());
    readSoFar += got;
    atEnd = got < block.size();
    buffer.insert(buffer.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    // Markers whose version may still be incomplete wait for the next block.
    const std::size_t searchEnd = atEnd ? buffer.size() : (buffer.size() > keep ? buffer.size() - keep : 0);
    auto from = buffer.begin();
    const auto limit = buffer.begin() + static_cast<std::ptrdiff_t>(searchEnd);
    while (true) {
      auto hit = std::search(from, buffer.end(), marker.begin(), marker.end());
      if (hit == buffer.end() || hit >= limit) break;
      const std::size_t start = static_cast<std::size_t>(hit - buffer.begin()) + marker.size();
      if (auto version = parseVersion(buffer.data() + start, buffer.size() - start)) return version;
      from = hit + 1;
    }
    buffer.erase(buffer.begin(), limit);
  }
  return std::nullopt;
}

std::optional<Version> readStamp(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  const std::optional<Version> version = scanForStamp(file);
  close(file);
  return version;
}

// What makes a file the same file: a file rewritten in place gets another size or modification
// time, a file put in its place another inode.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedSeconds = 0;
  long modifiedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

// The running program's version, which a calculation asks for more than once: read the first time
// it is asked for, together with the identity of its file, and kept while the file keeps it. Any
// other file is read at every call, since it may change between calls.
struct ProgramVersion {
  std::mutex lock;
  std::optional<FileIdentity> identity;  // of the file the version was read from; none yet
  std::optional<Version> version;
};
ProgramVersion& programVersion() {
  static ProgramVersion cached;
  return cached;
}

// The running program's path, read once.
const std::string& programFile() {
  static const std::string path = platform::programPath();
  return path;
}

// The stamp of the file at `path`: read now, unless it is the running program's file as it was when
// its version was read.
std::optional<Version> stampOf(const std::string& path) {
  const std::optional<FileIdentity> identity = identityOf(path);
  if (!identity) return readStamp(path);
  ProgramVersion& cached = programVersion();
  {
    std::lock_guard guard(cached.lock);
    if (cached.identity == identity) return cached.version;
  }
  const std::optional<Version> version = readStamp(path);
  if (identity == identityOf("/proc/self/exe")) {
    std::lock_guard guard(cached.lock);
    cached.identity = identity;
    cached.version = version;
  }
  return version;
}

bool endsWithExe(const std::string& name) {
  return name.size() > 4 && platform::lowerCase(name.substr(name.size() - 4)) == ".exe";
}

// The file a name given to GetFileVersion stands for; empty when none exists.
std::string resolveFile(const std::string& name) {
  std::vector<std::string> folders;
  if (name.find('/') != std::string::npos) {
    folders.push_back("");
  } else {
    std::string folder = fs::path(programFile()).parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    folders.push_back(folder);
    folders.push_back("./");
  }
  for (const auto& folder : folders) {
    const std::string path = folder + name;
    if (platform::fileExists(path)) return path;
    if (endsWithExe(path)) {
      const std::string bare = path.substr(0, path.size() - 4);
      if (platform::fileExists(bare)) return bare;
    }
  }
  return {};
}

// A text handed in: it ends at the first NUL or after `length` characters; blanks are trimmed.
std::string textArgument(const char* text, int32_t length) {
  if (!text || length <= 0) return {};
  return platform::trim(platform::fromLibraryBuffer(text, static_cast<std::size_t>(length)));
}

} // namespace

WINAPI_EXPORT int32_t GetFileVersion(const char* fileName, int32_t* version, int32_t fileNameLength) {
  if (!version) return 0;
  std::fill(version, version + 4, 0);
  const std::string name = textArgument(fileName, fileNameLength);
  if (name.empty()) return 0;
  const std::string path = resolveFile(platform::portablePath(name));
  if (path.empty()) return 0;
  const auto stamp = stampOf(path);
  if (!stamp) return 0;
  std::copy(stamp->begin(), stamp->end(), version);
  return 1;
}

WINAPI_EXPORT int32_t GetFileNameModule(const int32_t* module, char* buffer, int32_t bufferLength) {
  if (!module || *module != 0 || !buffer || bufferLength <= 0) return 0;
  const std::string& name = programFile();
  if (name.empty() || name.size() > static_cast<std::size_t>(bufferLength)) return 0;
  platform::toPaddedBuffer(name, buffer, static_cast<std::size_t>(bufferLength));
  return static_cast<int32_t>(name.size());
}
