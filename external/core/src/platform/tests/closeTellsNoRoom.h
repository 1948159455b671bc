#pragma once
// The test program's own close(2), for tests of a lack of room told only at a file's close: a network
// file system may take every write and tell that the quota had no room for the bytes only as the file
// is closed. Where closeTellsNoRoomOf is set, the close of that file (its path, as the system names
// it) closes it all the same and tells EDQUOT; every other close is the system's. A program that
// exports it (its link options) has the libraries it loads call it too.
// Include in one source file of a test program: it defines the program's close.

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace unitTesting {
inline std::string closeTellsNoRoomOf;
} // namespace unitTesting

extern "C" int close(int descriptor) {
  bool tells = false;
  if (!unitTesting::closeTellsNoRoomOf.empty()) {
    char name[4096];
    const ssize_t size = ::readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), name, sizeof name);
    tells = size > 0 && std::string_view(name, static_cast<std::size_t>(size)) == unitTesting::closeTellsNoRoomOf;
  }
  const int closed = static_cast<int>(::syscall(SYS_close, descriptor));
  if (closed != 0 || !tells) return closed;
  errno = EDQUOT;
  return -1;
}
