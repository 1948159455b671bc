// The one rule by which the library takes a name for a file of its own; see ownFiles.h.

#include "native/io/database/ownFiles.h"

#include "platform/fileRule.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

namespace nativeIo {

namespace {

platform::FileNames fileNames(Names names) { return names == Names::one ? platform::FileNames::one : platform::FileNames::any; }

} // namespace

std::string notOwnFile(const struct stat& status, Names names) { return platform::notByRule(status, fileNames(names)); }

int openOwnFile(const char* path, int flags, mode_t mode, Names names, std::string& refusal,
                const platform::FileMount* mount) {
  const int descriptor = platform::openByRule(path, flags, mode, fileNames(names), refusal, mount);
  if (descriptor < 0 && !refusal.empty()) errno = EPERM;  // refused by the rule, whatever it found
  return descriptor;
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
