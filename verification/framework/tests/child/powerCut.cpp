// The power cuts of the runner's tests: linked into the crash-test program with every call of fsync
// and fdatasync wrapped (the linker's --wrap), this keeps, while TRIALDECK_POWER_CUT names a folder,
// what a power cut could leave of the working folder at each sync the program asks for, just before
// it is made. At that moment what the disk holds is at most what the program has written, and at
// least what it synced: each image holds, for every regular file of the working folder (standard
// output, a file there, among them),
//   now/<name>     its bytes as written (what the system's cache holds),
//   synced/<name>  its bytes as last synced (or as they were when the program started), where any,
//   names/<name>   for each name the folder had at the last sync that reached the names (an fsync of
//                  any file: the file system's journal commits every change of names before it), the
//                  bytes its file had as last synced (nothing where it never was),
//   namesnow/<name>  ... and the bytes that file has as written, where it still has a name (the
//                  kernel may have written them back while the later changes of names were lost),
// and `info`: the number of the test registered last, the last test whose procedure had returned (its
// mark made), and the file about to be synced.
// The tests make from each image the working folders a power cut can leave (tests/crashRecoveryTests.cpp)
// and start the program there.
//
// While TRIALDECK_SYNC_FAILS is "<error> <name> <n>", the n-th sync (counted from 1) of a file whose
// path ends with <name> fails with the error number given, as a disk that cannot keep what it was
// given answers (EIO), or a file system that allocates only when it writes back (NFS: ENOSPC).

#include "verification/framework/testRun.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int lastReturnedTest();  // crashChild.cpp

extern "C" int __real_fsync(int descriptor);
extern "C" int __real_fdatasync(int descriptor);

namespace {

using Key = std::pair<dev_t, ino_t>;

// What the disk is known to hold, as the program synced it.
struct Disk {
  std::string images;                  // where the images go; empty: none are kept
  int taken = 0;
  std::map<Key, std::string> synced;   // each file's bytes as last synced
  std::map<std::string, Key> names;    // the folder's regular files as last synced
};
Disk disk;

std::string bytesOf(const std::string& path) {
  std::string bytes;
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return bytes;
  char buffer[8192];
  for (ssize_t n; (n = ::read(descriptor, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  ::close(descriptor);
  return bytes;
}

void save(const std::string& path, const std::string& bytes) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) std::abort();
  if (::write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  ::close(descriptor);
}

std::map<std::string, Key> namesNow() {
  std::map<std::string, Key> names;
  DIR* folder = ::opendir(".");
  if (!folder) return names;
  while (const dirent* entry = ::readdir(folder)) {
    struct stat status = {};
    if (::lstat(entry->d_name, &status) == 0 && S_ISREG(status.st_mode))
      names[entry->d_name] = {status.st_dev, status.st_ino};
  }
  ::closedir(folder);
  return names;
}

void takeImage(int descriptor) {
  char number[32];
  std::snprintf(number, sizeof number, "/%d-%04d", static_cast<int>(::getpid()), ++disk.taken);
  const std::string image = disk.images + number;
  for (const char* part : {"", "/now", "/synced", "/names", "/namesnow"})
    if (::mkdir((image + part).c_str(), 0755) != 0) std::abort();
  std::map<Key, std::string> written;
  for (const auto& [name, key] : namesNow()) {
    written[key] = bytesOf(name);
    save(image + "/now/" + name, written[key]);
    if (const auto synced = disk.synced.find(key); synced != disk.synced.end())
      save(image + "/synced/" + name, synced->second);
  }
  for (const auto& [name, key] : disk.names) {
    const auto synced = disk.synced.find(key);
    const std::string bytes = synced == disk.synced.end() ? std::string() : synced->second;
    save(image + "/names/" + name, bytes);
    const auto now = written.find(key);
    save(image + "/namesnow/" + name, now == written.end() ? bytes : now->second);
  }
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", descriptor);
  char target[4096] = {};
  const ssize_t length = ::readlink(path, target, sizeof target - 1);
  const auto& state = framework::runState();
  save(image + "/info", std::to_string(state.test_number) + " " + std::to_string(lastReturnedTest()) + " " +
                            (length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "?") + "\n");
}

// After a sync of `descriptor`: its bytes are on the disk, and with `names` the folder's names too.
void noteSynced(int descriptor, bool names) {
  struct stat status = {};
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
    disk.synced[{status.st_dev, status.st_ino}] = bytesOf("/proc/self/fd/" + std::to_string(descriptor));
  if (names) disk.names = namesNow();
}

// What lies in the folder when the program starts is on the disk.
struct Start {
  Start() {
    const char* images = std::getenv("TRIALDECK_POWER_CUT");
    if (!images || !*images) return;
    disk.images = images;
    disk.names = namesNow();
    for (const auto& [name, key] : disk.names) disk.synced[key] = bytesOf(name);
  }
} start;

// Whether this sync of `descriptor` is the one TRIALDECK_SYNC_FAILS makes fail (errno then set).
bool failsNow(int descriptor) {
  static int error = 0, nth = 0, seen = 0;
  static std::string name;
  static const bool read = [] {
    const char* fails = std::getenv("TRIALDECK_SYNC_FAILS");
    char which[256] = {};
    return fails && std::sscanf(fails, "%d %255s %d", &error, which, &nth) == 3 && (name = which, true);
  }();
  if (!read) return false;
  char target[4096] = {};
  const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), target, sizeof target - 1);
  const std::string path(target, length > 0 ? static_cast<std::size_t>(length) : 0);
  if (!path.ends_with(name) || ++seen != nth) return false;
  errno = error;
  return true;
}

} // namespace

extern "C" int __wrap_fsync(int descriptor) {
  if (failsNow(descriptor)) return -1;
  if (disk.images.empty()) return __real_fsync(descriptor);
  takeImage(descriptor);
  const int result = __real_fsync(descriptor);
  if (result == 0) noteSynced(descriptor, true);
  return result;
}

// fdatasync makes a file's bytes durable; a change of names is not counted on.
extern "C" int __wrap_fdatasync(int descriptor) {
  if (failsNow(descriptor)) return -1;
  if (disk.images.empty()) return __real_fdatasync(descriptor);
  takeImage(descriptor);
  const int result = __real_fdatasync(descriptor);
  if (result == 0) noteSynced(descriptor, false);
  return result;
}
