// The one rule by which the library takes a name for a file of its own; see ownFiles.h.

#include "native/io/database/ownFiles.h"

#include "platform/fileRule.h"
#include "platform/stagingFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace nativeIo {

namespace {

platform::FileNames fileNames(Names names) { return names == Names::one ? platform::FileNames::one : platform::FileNames::any; }

// Built on the first call and shared by setJudgedRemovalHook, which replaces it, and
// removeJudgedFile, which calls it when it is not empty.
std::function<void(const std::string&)>& removalHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

// Writes the names of the folder of `path` through to the disk.
void syncFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "a/b.db" gives "a", "/b.db" gives "/", and "b.db", which has no slash, gives ".".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The sync is best effort: the removal is already done, and removeJudgedFile reports it as done
  // either way.
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

} // namespace

FileIdentity identityOf(const struct stat& status) { return {true, status.st_dev, status.st_ino}; }

std::string notOwnFile(const struct stat& status, Names names) { return platform::notByRule(status, fileNames(names)); }

int openOwnFile(const char* path, int flags, mode_t mode, Names names, std::string& refusal,
                const platform::FileMount* mount) {
  const int descriptor = platform::openByRule(path, flags, mode, fileNames(names), refusal, mount);
  if (descriptor < 0 && !refusal.empty()) errno = EPERM;  // refused by the rule, whatever it found
  return descriptor;
}

// The caller keeps its own descriptor and still has to close it. A failed fcntl gives -1, which is
// the state of holding none.
HeldFile HeldFile::duplicateOf(int descriptor) { return HeldFile(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0)); }

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  // Without this test a move onto itself would close the descriptor and keep its number, which the
  // destructor would then close a second time.
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

HeldFile::~HeldFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<std::string> readOwnFile(const std::string& path, std::size_t most, Names names, std::string* refusal,
                                       FileIdentity* identity, HeldFile* held) {
  std::string why;
  const int descriptor = openOwnFile(path.c_str(), O_RDONLY, 0, names, why);
  // Set on success too, so that no text of an earlier call stays in it.
  if (refusal != nullptr) *refusal = why;
  if (descriptor < 0) return std::nullopt;
  if (identity != nullptr) {
    struct stat status {};
    // Taken from the descriptor and not from the path, so that it belongs to the file whose bytes
    // are read below.
    if (::fstat(descriptor, &status) != 0) {
      ::close(descriptor);
      return std::nullopt;
    }
    *identity = identityOf(status);
  }
  std::string content;
  bool whole = false;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Only a read of 0 bytes, the end of the file, makes the content whole; an error or the size
      // limit leaves it false.
      whole = got == 0;
      break;
    }
    // Tested before appending, so content never exceeds `most`. With `most` 10, a file of 10 bytes
    // passes and one of 11 ends here and gives nullopt.
    if (content.size() + static_cast<std::size_t>(got) > most) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  // Ownership goes to `held` only with a whole content; otherwise the descriptor is closed here
  // and `held` stays as it was.
  if (held != nullptr && whole) {
    *held = HeldFile(descriptor);
  } else {
    ::close(descriptor);
  }
  if (!whole) return std::nullopt;
  return content;
}

Removed removeJudgedFile(const std::string& path, const FileIdentity& judged, bool syncFolder, std::string& why) {
  why.clear();
  // Runs before the name is looked at, so a test can swap or remove the file between judgement and
  // removal.
  if (removalHook()) removalHook()(path);
  // Nothing under the name is told apart from a removal (SQLite reports the two differently).
  if (!platform::identityOfName(path.c_str()).exists) return Removed::missing;
  char kept[4096] = "";
  const int code = platform::removeOnly(path.c_str(), judged, kept, sizeof kept);
  if (code == 0) {
    if (syncFolder) syncFolderOf(path);
    return Removed::judged;
  }
  if (code == ESTALE) {
    why = "another file took its name after it was judged; that file is left";
    if (kept[0] != '\0') {
      const std::string aside(kept);
      // Only the last part of the name is told; without a slash, npos + 1 wraps to 0 and the whole
      // name is kept.
      why += ", as " + aside.substr(aside.rfind('/') + 1);
    }
    return Removed::other;
  }
  why = std::string("it could not be removed (") + std::strerror(code) + "); it is left";
  return Removed::failed;
}

void setJudgedRemovalHook(std::function<void(const std::string&)> hook) { removalHook() = std::move(hook); }

std::string realPlace(const std::string& path) {
  if (path.empty()) return path;
  // Given no buffer, realpath allocates the result with malloc, hence free as the deleter; null
  // means it could not resolve the name.
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : path;
}

} // namespace nativeIo
