// Text files written whole; see outputFile.h.

#include "native/io/outputFile.h"

#include "native/io/database/journalGuard.h"
#include "native/io/nativeIoLibrary.h"
#include "platform/fileUnits.h"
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

// A file lost for lack of room (a full disk or quota, the size limit of the process's files) is
// noted with its name, where the program that loaded the library notes its own writes lost so
// (platform/fileUnits.h): its run stops, to go on once there is room.
void noteLackOfRoom(const std::string& path, int error) {
  if (platform::isRoomError(error)) platform::noteRoomFailure(path, error);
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
    const int error = errno;
    noteLackOfRoom(path, error);
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "cannot write " + name + ": " + std::strerror(error));
  }
  bool written = writeAll(descriptor, content) && ::fsync(descriptor) == 0;
  int writeError = written ? 0 : errno;
  // (A network file system may tell of a lack of room only as the file is closed.)
  if (::close(descriptor) != 0 && written) {
    written = false;
    writeError = errno;
  }
  std::error_code error;
  if (written) std::filesystem::rename(temporary, path, error);
  if (!written || error) {
    noteLackOfRoom(path, error ? error.value() : writeError);
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT,
                   "cannot write " + name + ": " + (error ? error.message() : std::string(std::strerror(writeError))));
  }
  return success();
}

} // namespace nativeIo
