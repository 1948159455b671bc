// Loaded before the C library (LD_PRELOAD) into a program and everything it starts, this makes the
// machine look like a file system that exchanges no names and renames nothing only onto nothing: every
// renameat2 with flags fails with EINVAL, as on NFS, CIFS and many FUSE file systems; a plain rename
// goes on as before. The kill and resume tests run under it as they run on a local disk.

#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" int renameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath, unsigned int flags) {
  if (flags != 0) {
    errno = EINVAL;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_renameat2, oldFolder, oldPath, newFolder, newPath, 0));
}
