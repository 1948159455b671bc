#include "platform/stagingFiles.h"

#include "platform/fileRule.h"

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <pthread.h>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view stagingMark = ".trialdeck-staging-";
constexpr std::size_t uniqueLength = 6;

bool allAlphanumeric(std::string_view text) {
  for (const char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return !text.empty();
}

int openFolder(const fs::path& folder) {
  return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Judges what writers that are gone left under staging names (setStagingLeftoverJudge).
std::atomic<LeftoverJudge> leftoverJudge{nullptr};

// Six letters and digits, written to `out`. System calls alone. The unique parts of a process are
// drawn from one stream of numbers, seeded once from the system's random source (from the clock
// where it gives none: the exclusive creation decides anyway): each draw takes a number of its own
// (a lock-free counter) and mixes it with the seed, so that names are neither repeated within the
// process nor guessed from outside, without a system call a name. (The exclusive creation decides
// between processes.)
std::atomic<std::uint64_t> nameSeed{0};
std::atomic<std::uint64_t> nameCount{0};

std::uint64_t mixed(std::uint64_t value) {
  value += 0x9E3779B97F4A7C15ULL;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
  return value ^ (value >> 31);
}

void uniquePart(char* out) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t seed = nameSeed.load(std::memory_order_relaxed);
  if (seed == 0) {
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
      struct timespec now = {};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      seed = static_cast<std::uint64_t>(now.tv_sec) * 1000000007ULL ^ static_cast<std::uint64_t>(now.tv_nsec);
    }
    seed |= 1;
    std::uint64_t none = 0;
    if (!nameSeed.compare_exchange_strong(none, seed)) {
      seed = none;
    } else {
      // A child made by fork draws its own names: with the parent's seed and count it would draw the
      // names its parent draws next, and those a sibling left behind when it was killed.
      static const bool reseededInChildren =
          ::pthread_atfork(nullptr, nullptr, [] { nameSeed.store(0, std::memory_order_relaxed); }) == 0;
      (void)reseededInChildren;
    }
  }
  std::uint64_t value = mixed(seed ^ mixed(nameCount.fetch_add(1, std::memory_order_relaxed)));
  for (std::size_t i = 0; i < uniqueLength; ++i, value /= sizeof alphabet - 1)
    out[i] = alphabet[value % (sizeof alphabet - 1)];
}

// `target`, then `mark`, then a unique part, into `name` of `size` characters; false when it does
// not fit. System calls alone.
bool nameBeside(const char* target, std::string_view mark, char* name, std::size_t size) {
  std::size_t length = std::strlen(target);
  // A name of a folder entry has at most NAME_MAX characters: the target's own name keeps as many
  // of its first characters as leave room for the mark and the unique part.
  const char* slash = std::strrchr(target, '/');
  const std::size_t folderLength = slash != nullptr ? static_cast<std::size_t>(slash - target) + 1 : 0;
  const std::size_t room = NAME_MAX - mark.size() - uniqueLength;
  if (length - folderLength > room) length = folderLength + room;
  if (length + mark.size() + uniqueLength + 1 > size) return false;
  std::memcpy(name, target, length);
  std::memcpy(name + length, mark.data(), mark.size());
  uniquePart(name + length + mark.size());
  name[length + mark.size() + uniqueLength] = '\0';
  return true;
}

// Removes `name` only while it names `ours`: a name of the program's own that nothing else takes.
void dropStaged(const char* name, const FileIdentity& ours) {
  if (identityOfName(name) == ours) ::unlink(name);
}

// For tests: the error with which renameat2 is taken to fail (0: the system's own answer): EINVAL
// for a file system that exchanges no names and renames nothing only onto nothing (NFS, CIFS, many
// FUSE file systems).
std::atomic<int> nameExchangeRefusal{0};

// renameat2, where every answer that it cannot do what its flags ask is EINVAL: a kernel without the
// call (ENOSYS) and a sandbox whose filter refuses it (EPERM, as container profiles older than the call
// do) exchange no names either. (A move that EPERM refuses for want of a right is refused by the
// plain rename that follows as well.)
int renameAt2(const char* from, const char* to, unsigned int flags) {
  int result = -1;
  if (const int refusal = nameExchangeRefusal.load(std::memory_order_relaxed); refusal != 0) {
    errno = refusal;
  } else {
    result = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
  }
  if (result != 0 && (errno == ENOSYS || errno == EPERM)) errno = EINVAL;
  return result;
}

// Moves the file of `from`, a name of the program's own that nothing else takes, to `to` where
// nothing lies there. Where the file system renames nothing only onto nothing, the file gets the
// second name first (link(2) never replaces either) and loses its own; where it gives no second
// names either (EPERM, EOPNOTSUPP, ENOSYS: FAT, CIFS and FUSE mounts, the last a FUSE file system
// without links whose answer the kernel passes on), it is renamed once `to` is found to name
// nothing: a file that took `to` between the look and the rename would be replaced, the one window
// left on such a file system (a few microseconds). 0, or the error (EEXIST: something lies under
// `to`).
int moveOntoNothing(const char* from, const char* to) {
  if (renameAt2(from, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  if (::link(from, to) == 0) {
    ::unlink(from);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  struct stat lying = {};
  if (::lstat(to, &lying) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::rename(from, to) == 0 ? 0 : errno;
}

// Moves what lies under `path` (a name others may change) to `aside`, a new name of the program's own
// that nothing else knows. Where the file system renames nothing only onto nothing, it is renamed
// once nothing lies under `aside`: the name is the program's own and unguessed, so nothing comes
// there meanwhile. 0, or the error.
int moveAway(const char* path, const char* aside) {
  if (renameAt2(path, aside, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  struct stat lying = {};
  if (::lstat(aside, &lying) == 0) return EEXIST;
  return ::rename(path, aside) == 0 ? 0 : errno;
}

// Where the file system exchanges no names (NFS, CIFS, many FUSE file systems: renameat2 refuses its
// flags with EINVAL): `target` is judged, and the staged file renamed over it only where it names
// `expected` (no folder). A file that another process renames over `target` between the look and
// the rename (a few microseconds) is replaced, the one window this leaves. As replaceOnly returns.
int renameOverJudged(const char* staged, const char* target, const FileIdentity& expected, const FileIdentity& ours,
                     void (*exchanged)()) {
  struct stat lying = {};
  if (::lstat(target, &lying) != 0) {
    if (errno != ENOENT) return errno;
    dropStaged(staged, ours);
    return ESTALE;
  }
  if (!(FileIdentity{true, lying.st_dev, lying.st_ino} == expected)) {
    dropStaged(staged, ours);
    return ESTALE;
  }
  if (S_ISDIR(lying.st_mode)) {
    dropStaged(staged, ours);
    return EISDIR;
  }
  if (::rename(staged, target) != 0) return errno;
  // (The point after the exchange, where the file replaced would be judged: here it is gone.)
  if (exchanged != nullptr) exchanged();
  return 0;
}

// Where a file kept aside goes (setAside; a leftover that may be another's): a name of the program's
// own, never a staging file's (whatever it holds, no removal of staging files takes it).
constexpr std::string_view asideMark = ".trialdeck-aside-";
// Where a file being removed goes (removeOnly), the inode of the file meant in its name:
// `<path>.trialdeck-removing-<inode in hex>-XXXXXX`. A process killed between the move and the removal
// leaves it; whoever finds it later knows from the name alone whether it is the file meant (the
// program's own, which goes) or one that took the name meanwhile (kept aside, and said).
constexpr std::string_view removalMark = ".trialdeck-removing-";

// The mark of a removal of the file of inode `inode`, into `mark` (at least 40 characters): the
// removal mark, the inode in hex, a dash. System calls alone. Its length.
std::size_t removalMarkOf(ino_t inode, char* mark) {
  std::memcpy(mark, removalMark.data(), removalMark.size());
  std::size_t length = removalMark.size();
  char digits[32];
  std::size_t count = 0;
  auto value = static_cast<unsigned long long>(inode);
  do {
    digits[count++] = "0123456789abcdef"[value % 16];
    value /= 16;
  } while (value != 0);
  while (count > 0) mark[length++] = digits[--count];
  mark[length++] = '-';
  return length;
}

// The inode a removal leftover's name gives (`<path>.trialdeck-removing-<hex>-XXXXXX`); false where
// the name is none.
bool removalLeftoverInode(std::string_view name, ino_t& inode) {
  const std::size_t at = name.rfind(removalMark);
  if (at == std::string_view::npos || at == 0) return false;
  std::string_view rest = name.substr(at + removalMark.size());
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 16 || rest.size() != dash + 1 + uniqueLength ||
      !allAlphanumeric(rest.substr(dash + 1)))
    return false;
  unsigned long long value = 0;
  for (const char c : rest.substr(0, dash)) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<unsigned long long>(digit);
  }
  inode = static_cast<ino_t>(value);
  return true;
}

// Moves what lies under `path` to a new name beside it of the mark given (into `aside` of `size`
// characters), where it names `expected`: as setAside does. Returns 0 when moved (also where the file
// moved is gone from the name aside already: only a removal that found it to be the file meant takes
// it there), ESTALE when another file lay there, or the error of the move. System calls alone.
int moveAsideUnder(const char* path, const FileIdentity& expected, std::string_view mark, char* aside,
                   std::size_t size, char* kept, std::size_t keptSize) {
  if (kept && keptSize > 0) kept[0] = '\0';
  struct stat lying = {};
  if (::lstat(path, &lying) != 0) return errno;
  if (S_ISDIR(lying.st_mode)) return EISDIR;  // never a folder
  // A name aside that a process killed before its removal left is passed over for another.
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    if (!nameBeside(path, mark, aside, size)) return ENAMETOOLONG;
    error = moveAway(path, aside);
  }
  if (error != 0) return error;
  // Nothing but this program knows the name aside: what lies there is what lay under `path`.
  const FileIdentity moved = identityOfName(aside);
  if (moved == expected || !moved.exists) return 0;
  if (moveOntoNothing(aside, path) != 0 && kept && keptSize > 0) {
    const std::size_t length = std::strlen(aside);
    if (length < keptSize) std::memcpy(kept, aside, length + 1);
  }
  return ESTALE;
}

// Kept: moved from `path` to a name aside beside `beside`, which no removal of staging files takes,
// added to `kept`.
void keepAside(const std::string& path, const std::string& beside, std::vector<std::string>* kept) {
  char aside[4096];
  if (nameBeside(beside.c_str(), asideMark, aside, sizeof aside) && moveOntoNothing(path.c_str(), aside) == 0 && kept)
    kept->push_back(fs::path(aside).filename().string());
}

// The mount of what lies under `path`, not followed, and its status (into `status`, where given),
// both from one look at the same file; nullopt where it cannot be looked at.
std::optional<FileMount> mountOfName(const char* path, struct stat* status = nullptr) {
  const int descriptor = ::open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  std::optional<FileMount> mount;
  if (status == nullptr || ::fstat(descriptor, status) == 0) mount = mountOf(descriptor);
  ::close(descriptor);
  return mount;
}

// What a removal killed between its move aside and its removal left under `name` in `folder`
// (removalMark), the inode of the file meant `inode`: the file meant goes; any other stays as it is.
// A folder under such a name is none that a removal moved (it moves no folder), and is passed over.
// The file meant lies on the folder's mount, where the removal moved it within the folder (a file
// mounted over the name is another); the device alone cannot tell, since an overlay whose layers lie
// on two file systems gives its folders a device of its own and the files in them their layer's.
LeftRemoval judgeLeftRemoval(const fs::path& folder, const std::string& name, ino_t inode) {
  const std::string named = folder.empty() ? name : (folder / name).string();
  struct stat lying = {};
  const std::optional<FileMount> lyingOn = mountOfName(named.c_str(), &lying);
  if (!lyingOn || S_ISDIR(lying.st_mode)) return LeftRemoval::none;
  const std::optional<FileMount> folderOn = mountOfName(folder.empty() ? "." : folder.c_str());
  if (!folderOn) return LeftRemoval::none;
  if (!(*lyingOn == *folderOn) || lying.st_ino != inode) return LeftRemoval::other;
  // Only the file judged: the name is the program's own, and nothing else takes it. (Gone meanwhile:
  // a removal at work, or another process's look, took it.)
  if (identityOfName(named.c_str()) == FileIdentity{true, lying.st_dev, lying.st_ino} && ::unlink(named.c_str()) == 0)
    return LeftRemoval::removed;
  return LeftRemoval::none;
}

// A regular file of one name under `path` (its name `name`) that this user owns and the judge finds to
// be the program's own is removed, only that file (removeOnly), and its name added to `removed`: 0.
// ESTALE where it is none such, or no judge is set; the error of the removal otherwise.
int judgedOwn(const std::string& path, const std::string& name, LeftoverJudge judge, std::vector<std::string>& removed) {
  if (judge == nullptr) return ESTALE;
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return ESTALE;
  struct stat status = {};
  const bool own = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1 &&
                   status.st_uid == ::geteuid() && judge(name, descriptor) == Leftover::remove;
  // Held open until the removal returns, so that no file made meanwhile takes its inode (removeOnly).
  const int error = own ? removeOnly(path.c_str(), FileIdentity{true, status.st_dev, status.st_ino}) : ESTALE;
  ::close(descriptor);
  if (error == 0) removed.push_back(name);
  return error;
}

// What a writer that is gone left under a staging name in `folder` goes (or, where the judge finds that
// it may not be the program's, is kept under a name aside), its name noted in `removed` or `kept`;
// staging files only where `staging` (a prepared layout), the file a killed removal meant wherever. Only
// looked for where no writer is at work (the caller holds the folder's lock alone).
void removeStagingFilesIn(const fs::path& folder, std::vector<std::string>& removed, std::vector<std::string>* kept,
                          bool staging) {
  std::error_code error;
  const LeftoverJudge judge = leftoverJudge.load();
  for (fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (ino_t inode = 0; removalLeftoverInode(name, inode)) {
      // Another file is kept aside beside the name it was removed from, in a prepared layout, unless it
      // holds what the program wrote there (the judge's word): a copy of the file meant, which a backup
      // restored or a move to another file system gave another inode, goes as the file meant does.
      const LeftRemoval left = judgeLeftRemoval(folder, name, inode);
      if (left == LeftRemoval::removed) {
        removed.push_back(name);
      } else if (left == LeftRemoval::other && staging) {
        const std::string path = entry->path().string();
        if (judgedOwn(path, name, judge, removed) == 0) continue;
        keepAside(path, path.substr(0, path.size() - name.size() + name.rfind(removalMark)), kept);
      }
      continue;
    }
    if (!staging || !isStagingFileName(name)) continue;
    const std::string path = entry->path().string();
    // A link (its file stays), or a name of a file that has others too, goes with nothing of anyone's;
    // a FIFO, a socket or a folder stays.
    struct stat status = {};
    if (::lstat(path.c_str(), &status) != 0 || !(S_ISREG(status.st_mode) || S_ISLNK(status.st_mode))) continue;
    // The file looked at (the link itself, for a link) is held open from the look until its removal
    // returns, so that no file made meanwhile takes its inode and passes for it (removeOnly). A name
    // that no longer names it is left to a later look.
    const int held = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat heldStatus = {};
    if (held < 0 || ::fstat(held, &heldStatus) != 0 || heldStatus.st_ino != status.st_ino ||
        heldStatus.st_dev != status.st_dev) {
      if (held >= 0) ::close(held);
      continue;
    }
    Leftover verdict = Leftover::remove;
    // A file of one name that another user owns was written by no process of the program's.
    if (S_ISREG(status.st_mode) && status.st_nlink == 1 && status.st_uid != ::geteuid()) {
      verdict = Leftover::keep;
    } else if (judge != nullptr && S_ISREG(status.st_mode) && status.st_nlink == 1) {
      const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      struct stat opened = {};
      if (descriptor < 0 || ::fstat(descriptor, &opened) != 0 || opened.st_ino != status.st_ino ||
          opened.st_dev != status.st_dev) {
        verdict = Leftover::keep;
      } else {
        verdict = judge(name, descriptor);
      }
      if (descriptor >= 0) ::close(descriptor);
    }
    if (verdict == Leftover::remove) {
      // Only the file judged: one that took the name meanwhile stays.
      if (removeOnly(path.c_str(), FileIdentity{true, status.st_dev, status.st_ino}) == 0) removed.push_back(name);
    } else {
      keepAside(path, path, kept);
    }
    ::close(held);
  }
}

} // namespace

FileIdentity identityOfName(const char* path) {
  struct stat status = {};
  if (::lstat(path, &status) != 0) return {};
  return {true, status.st_dev, status.st_ino};
}

FileIdentity identityOfFile(int descriptor) {
  struct stat status = {};
  if (::fstat(descriptor, &status) != 0) return {};
  return {true, status.st_dev, status.st_ino};
}

void setNoNameExchangeForTests(bool none, int refusal) { nameExchangeRefusal.store(none ? refusal : 0); }

int replaceOnly(const char* staged, const char* target, const FileIdentity& expected, const FileIdentity& ours,
                void (*exchanged)()) {
  if (!expected.exists) {
    const int error = moveOntoNothing(staged, target);
    if (error == EEXIST) {
      dropStaged(staged, ours);
      return ESTALE;
    }
    return error;
  }
  if (renameAt2(staged, target, RENAME_EXCHANGE) != 0) {
    const int error = errno;
    if (error == ENOENT && !identityOfName(target).exists) {
      // What was to be replaced is gone: nothing is put in its place.
      dropStaged(staged, ours);
      return ESTALE;
    }
    if (error != EINVAL) return error;
    return renameOverJudged(staged, target, expected, ours, exchanged);
  }
  if (exchanged != nullptr) exchanged();
  // `staged` now names what lay under `target`.
  struct stat out = {};
  const bool meant = ::lstat(staged, &out) == 0 && FileIdentity{true, out.st_dev, out.st_ino} == expected;
  if (meant && !S_ISDIR(out.st_mode)) {
    ::unlink(staged);
    return 0;
  }
  // Another file lay there, or a folder: it goes back under its name, and the staged file goes.
  if (renameAt2(staged, target, RENAME_EXCHANGE) == 0) dropStaged(staged, ours);
  return meant ? EISDIR : ESTALE;
}

int putInPlace(const std::string& target, std::string_view text, const FileIdentity& expected, int access,
               void (*staged)(), FileIdentity* placed, void (*exchanged)()) {
  std::string name;
  const int descriptor = createStagingFile(target, name, access);
  if (descriptor < 0) return -1;
  int error = 0;
  for (std::size_t done = 0; error == 0 && done < text.size();) {
    const ssize_t written = ::write(descriptor, text.data() + done, text.size() - done);
    if (written > 0) done += static_cast<std::size_t>(written);
    else if (written == 0 || errno != EINTR) error = written < 0 ? errno : EIO;
  }
  if (error == 0 && ::fsync(descriptor) != 0) error = errno;
  const FileIdentity ours = identityOfFile(descriptor);
  if (error == 0) {
    if (staged != nullptr) staged();
    error = replaceOnly(name.c_str(), target.c_str(), expected, ours, exchanged);
  }
  if (error == 0) {
    if (placed != nullptr) *placed = ours;
    return descriptor;
  }
  dropStaged(name.c_str(), ours);
  ::close(descriptor);
  errno = error;
  return -1;
}

int setAside(const char* path, const FileIdentity& expected, char* aside, std::size_t size, char* kept,
             std::size_t keptSize) {
  return moveAsideUnder(path, expected, asideMark, aside, size, kept, keptSize);
}

int removeOnly(const char* path, const FileIdentity& expected, char* kept, std::size_t size) {
  char mark[64];
  const std::string_view removal(mark, removalMarkOf(expected.inode, mark));
  char aside[4096];
  char left[4096];
  const int moved = moveAsideUnder(path, expected, removal, aside, sizeof aside, left, sizeof left);
  if (moved == ENOENT) return 0;
  if (moved == ESTALE && left[0] != '\0') {
    // Another file that could not go back under `path` (yet another took it): kept under a name aside
    // of its own, not under the name of a removal, whose inode it does not have.
    char keptAside[4096];
    const bool keptThere = nameBeside(path, asideMark, keptAside, sizeof keptAside) &&
                           moveOntoNothing(left, keptAside) == 0;
    const char* const name = keptThere ? keptAside : left;
    if (kept && size > std::strlen(name)) std::memcpy(kept, name, std::strlen(name) + 1);
  } else if (kept && size > 0) {
    kept[0] = '\0';
  }
  if (moved != 0) return moved;
  // Gone already where a removal that found it to be the file meant took it.
  return ::unlink(aside) == 0 || errno == ENOENT ? 0 : errno;
}

bool isStagingFileName(const std::string& fileName) {
  const std::string_view name = fileName;
  const std::size_t first = name.find(stagingMark);
  if (first == std::string_view::npos || first == 0) return false;  // no mark, or no target
  const std::size_t last = name.rfind(stagingMark);
  const std::size_t unique = last + stagingMark.size();
  if (name.size() < unique + uniqueLength || !allAlphanumeric(name.substr(unique, uniqueLength))) return false;
  const std::string_view rest = name.substr(unique + uniqueLength);
  return rest.empty() || rest == "-journal" || rest == "-wal" || rest == "-shm";
}

int createStagingFileAt(const char* target, char* name, std::size_t size, int access) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!nameBeside(target, stagingMark, name, size)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const int descriptor = ::open(name, access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor >= 0) return descriptor;
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

int createStagingFile(const std::string& target, std::string& name, int access) {
  std::vector<char> buffer(target.size() + stagingMark.size() + uniqueLength + 1);
  const int descriptor = createStagingFileAt(target.c_str(), buffer.data(), buffer.size(), access);
  if (descriptor >= 0) name = buffer.data();
  return descriptor;
}

bool folderHeldByThisProcess(int descriptor) {
  struct stat folder = {};
  if (::fstat(descriptor, &folder) != 0) return false;
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (!locks) return false;
  bool held = false;
  char line[256];
  while (!held && std::fgets(line, sizeof line, locks)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:247066 0 EOF"; a waiter's line has "->" after the number.
    char kind[16] = {}, access[16] = {};
    long pid = 0;
    unsigned int major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(line, "%*d: FLOCK %15s %15s %ld %x:%x:%llu", kind, access, &pid, &major, &minor, &inode) != 6)
      continue;
    held = std::string_view(access) == "WRITE" && pid == static_cast<long>(::getpid()) &&
           major == ::major(folder.st_dev) && minor == ::minor(folder.st_dev) &&
           inode == static_cast<unsigned long long>(folder.st_ino);
  }
  std::fclose(locks);
  return held;
}

void setStagingLeftoverJudge(LeftoverJudge judge) { leftoverJudge.store(judge); }

std::string removedNameOf(std::string_view name) {
  ino_t inode = 0;
  if (!removalLeftoverInode(name, inode)) return {};
  return std::string(name.substr(0, name.rfind(removalMark)));
}

LeftRemoval removeLeftRemoval(const std::string& folder, const std::string& name) {
  ino_t inode = 0;
  if (!removalLeftoverInode(name, inode)) return LeftRemoval::none;
  return judgeLeftRemoval(folder, name, inode);
}

std::vector<std::string> removeStaleStagingFiles(const std::string& folder, std::vector<std::string>* kept) {
  const int descriptor = openFolder(folder);
  if (descriptor < 0) return {};
  std::vector<std::string> removed;
  // The folder held alone by this process (the working folder of a run) has no writer of another
  // process at work in it either.
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 || folderHeldByThisProcess(descriptor))
    removeStagingFilesIn(folder, removed, kept, inPreparedLayout(folder));
  ::close(descriptor);
  return removed;
}

FolderInUse::FolderInUse(const std::vector<std::string>& filesInFolders) {
  std::set<fs::path> folders;
  for (const std::string& file : filesInFolders) folders.insert(fs::path(file).parent_path());
  for (const fs::path& folder : folders) {
    const int descriptor = openFolder(folder);
    if (descriptor < 0) continue;  // the writer itself will say what is wrong with the folder
    std::vector<std::string> removed;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
      removeStagingFilesIn(folder, removed, nullptr, inPreparedLayout(folder.string()));
    // (Turning the lock into a shared one may let go of it for a moment: harmless, as nothing of
    // this writer's is in the folder yet.) A folder this process holds alone (the working folder of
    // a run) keeps every other process out already; waiting there for a shared lock would wait for
    // good.
    if (::flock(descriptor, LOCK_SH | LOCK_NB) != 0 && !folderHeldByThisProcess(descriptor))
      ::flock(descriptor, LOCK_SH);
    descriptors_.push_back(descriptor);
  }
}

FolderInUse::~FolderInUse() {
  for (const int descriptor : descriptors_) ::close(descriptor);
}

} // namespace platform
