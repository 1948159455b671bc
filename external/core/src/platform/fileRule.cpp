// The one rule by which the program opens its files; see fileRule.h.

#include "platform/fileRule.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <utility>

namespace platform {

namespace {

// What statx tells of the open file: whether it is the root of a mount, and its mount id.
struct MountFacts {
  bool known = false;      // statx answered
  bool mountRoot = false;  // the kernel says it is the root of a mount
  std::optional<FileMount> mount;
};

MountFacts mountFacts(int descriptor) {
  MountFacts facts;
  struct statx status {};
  if (::statx(descriptor, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_MNT_ID, &status) != 0) {
    struct stat plain {};
    if (::fstat(descriptor, &plain) == 0) facts.mount = FileMount{static_cast<std::uint64_t>(plain.st_dev), false};
    return facts;
  }
  facts.known = true;
  facts.mountRoot = (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                    (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  if ((status.stx_mask & STATX_MNT_ID) != 0) {
    facts.mount = FileMount{status.stx_mnt_id, true};
  } else {
    facts.mount = FileMount{static_cast<std::uint64_t>(::makedev(status.stx_dev_major, status.stx_dev_minor)), false};
  }
  return facts;
}

std::function<void(const char*)>& openedHook() {
  static std::function<void(const char*)> hook;
  return hook;
}

} // namespace

void setFileRuleOpenedHook(std::function<void(const char*)> hook) { openedHook() = std::move(hook); }

std::optional<FileMount> mountOf(int descriptor) { return mountFacts(descriptor).mount; }

std::string notByRule(const struct stat& status, FileNames names) {
  if (!S_ISREG(status.st_mode)) return "is not a regular file";
  // No name at all: it was removed, or another file took its name, as it was looked at.
  if (status.st_nlink == 0) return "was replaced or removed while it was opened";
  if (names == FileNames::one && status.st_nlink != 1) {
    return "has " + std::to_string(status.st_nlink) + " names (hard links)";
  }
  return {};
}

int stillByRule(int descriptor, const char* path, FileNames names, struct stat* status) {
  return stillByRuleAt(descriptor, AT_FDCWD, path, names, status);
}

int stillByRuleAt(int descriptor, int folder, const char* name, FileNames names, struct stat* status) {
  struct stat opened {}, named {};
  if (::fstat(descriptor, &opened) != 0) return EIO;
  if (status != nullptr) *status = opened;
  if (!S_ISREG(opened.st_mode)) return ENXIO;
  if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino)
    return ESTALE;
  // No name at all: it was removed, or another file took its name, as it was looked at.
  if (opened.st_nlink == 0) return ESTALE;
  if (names == FileNames::one && opened.st_nlink != 1) return EMLINK;
  return 0;
}

std::string judgeByRule(int descriptor, const char* path, FileNames names, int& error, const FileMount* mount) {
  struct stat opened {};
  error = stillByRule(descriptor, path, names, &opened);
  switch (error) {
    case 0: break;
    case EIO: return "cannot be looked at";
    case ESTALE: return "was replaced or removed while it was opened";
    default: return notByRule(opened, names);
  }
  const MountFacts facts = mountFacts(descriptor);
  if (facts.mountRoot) {
    error = EBUSY;
    return "is a mount point (a file mounted over its name)";
  }
  if (mount != nullptr && facts.mount && facts.mount->mountId == mount->mountId && !(*facts.mount == *mount)) {
    error = EXDEV;
    return "lies on another mount than the file it belongs beside";
  }
  return {};
}

int openByRule(const char* path, int flags, mode_t mode, FileNames names, std::string& refusal,
               const FileMount* mount) {
  refusal.clear();
  // A file is emptied only once it has passed: an open with O_TRUNC would empty a user's file (a
  // second name of it, or one mounted over the name) before the rule could refuse it.
  const bool truncate = (flags & O_TRUNC) != 0;
  // A file that this open makes (O_CREAT with O_EXCL: nothing lay under the name, not even a link) is
  // a new regular file of one name and no mount point, whatever its name names afterwards: it
  // passes without a look, unless it must lie on a given mount.
  const bool made = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && mount == nullptr;
  const int descriptor =
      ::open(path, (flags & ~O_TRUNC) | (made ? 0 : O_NONBLOCK) | O_NOFOLLOW | O_CLOEXEC, mode);
  if (descriptor >= 0 && openedHook()) openedHook()(path);
  if (descriptor >= 0 && made) return descriptor;
  if (descriptor < 0) {
    const int error = errno;
    // What the open itself tells of the name: a link (O_NOFOLLOW), a folder, or a socket or FIFO
    // that cannot be opened as asked.
    if (error == ELOOP) refusal = "is a symbolic link";
    if (error == EISDIR || error == ENXIO) refusal = "is not a regular file";
    errno = error;
    return -1;
  }
  int error = 0;
  refusal = judgeByRule(descriptor, path, names, error, mount);
  if (refusal.empty() && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {  // blocking again, as asked
    refusal = "cannot be looked at";
    error = EIO;
  }
  if (refusal.empty() && truncate && ::ftruncate(descriptor, 0) != 0) {
    error = errno;
    ::close(descriptor);
    errno = error;
    return -1;
  }
  if (refusal.empty()) return descriptor;
  ::close(descriptor);
  errno = error;
  return -1;
}

} // namespace platform
