// Text files written whole; see outputFile.h.

#include "native/io/outputFile.h"

#include "native/io/database/journalGuard.h"
#include "native/io/nativeIoLibrary.h"
#include "platform/stagingFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace nativeIo {

namespace {

bool writeAll(int descriptor, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(descriptor, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

} // namespace

Outcome writeWholeFile(const std::string& path, const std::string& name, std::string_view content) {
  if (path.empty()) return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "no output file named");
  if (std::string refused = companionRefusal(path, name); !refused.empty()) {
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT, refused);
  }
  // A writer that dies leaves its temporary file behind; the folder held as in use tells later
  // runs that it is stale once this writer is gone.
  const platform::FolderInUse inUse({path});
  std::string temporary;
  const int descriptor = platform::createStagingFile(path, temporary);
  if (descriptor < 0) {
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "cannot write " + name + ": " + std::strerror(errno));
  }
  bool written = writeAll(descriptor, content) && ::fsync(descriptor) == 0;
  const int writeError = errno;
  written = ::close(descriptor) == 0 && written;
  std::error_code error;
  if (written) std::filesystem::rename(temporary, path, error);
  if (!written || error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT,
                   "cannot write " + name + ": " + (error ? error.message() : std::string(std::strerror(writeError))));
  }
  return success();
}

} // namespace nativeIo
