// The one rule by which the library takes a name for a file of its own; see ownFiles.h.

#include "native/io/database/ownFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

namespace nativeIo {

std::string notOwnFile(const struct stat& status, Names names) {
  if (!S_ISREG(status.st_mode)) return "is not a regular file";
  // No name at all: it was removed, or another file took its name, as it was looked at.
  if (status.st_nlink == 0) return "was replaced or removed while it was opened";
  if (names == Names::one && status.st_nlink != 1) return "has " + std::to_string(status.st_nlink) + " names (hard links)";
  return {};
}

int openOwnFile(const char* path, int flags, mode_t mode, Names names, std::string& refusal) {
  refusal.clear();
  const int descriptor = ::open(path, flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, mode);
  if (descriptor < 0) {
    const int error = errno;
    // What the open itself tells of the name: a link (O_NOFOLLOW), a folder, or a socket or FIFO
    // that cannot be opened as asked.
    if (error == ELOOP) refusal = "is a symbolic link";
    if (error == EISDIR || error == ENXIO) refusal = "is not a regular file";
    errno = error;
    return -1;
  }
  struct stat opened {}, named {};
  if (::fstat(descriptor, &opened) != 0) {
    refusal = "cannot be looked at";
  } else if (!S_ISREG(opened.st_mode)) {
    refusal = notOwnFile(opened, names);
  } else if (::lstat(path, &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
    refusal = "was replaced or removed while it was opened";
  } else if (std::string why = notOwnFile(opened, names); !why.empty()) {
    refusal = std::move(why);
  } else if (::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {  // blocking again, as asked
    refusal = "cannot be looked at";
  }
  if (refusal.empty()) return descriptor;
  ::close(descriptor);
  errno = EPERM;
  return -1;
}

std::optional<std::string> readOwnFile(const std::string& path, std::size_t most, Names names, std::string* refusal) {
  std::string why;
  const int descriptor = openOwnFile(path.c_str(), O_RDONLY, 0, names, why);
  if (refusal != nullptr) *refusal = why;
  if (descriptor < 0) return std::nullopt;
  std::string content;
  bool whole = false;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      whole = got == 0;
      break;
    }
    if (content.size() + static_cast<std::size_t>(got) > most) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  if (!whole) return std::nullopt;
  return content;
}

std::string realPlace(const std::string& path) {
  if (path.empty()) return path;
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : path;
}

} // namespace nativeIo
