#pragma once
// The one rule by which the program opens a file that it writes, or that it reads beside the files
// it writes: its outputs (judged again before each write while the run goes on), the database files of the input/output library and every
// file beside one (journal, WAL, shared-memory file, super-journal), and the table files it maps.
//
// A name proves nothing: between a look at it and an open, another process may put a FIFO in its
// place (an open waits for the other end for good), a link to a file elsewhere, a second name of a
// user's file, or mount a user's file over it (a bind mount: the name then leads to the user's
// file, which passes every other test). So the file is opened first, without waiting and without
// following a link in the last part of its name, and judged on the open descriptor before a byte
// of it is read or written:
//   - it is a regular file (no FIFO, folder, device or socket);
//   - it has one name (one link), unless the caller only reads it (FileNames::any);
//   - the name still names it after the open (it was not swapped for another file meanwhile);
//   - it is no mount point (a file mounted over its name is another file's);
//   - it lies on the mount the caller expects, when the caller gives one (a file beside another
//     must be on that file's mount: a file mounted over a folder on the way is elsewhere).
// A file that fails is closed again, unread and unwritten, and refused by what it is. A file that the
// open itself makes (O_CREAT with O_EXCL) is new, regular, of one name and no mount point: it needs no
// look (but on the mount a caller expects, which is looked at).

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// How many names a file opened by the rule may have.
enum class FileNames {
  one,  // a file the program may write
  any   // a file the program only reads
};

// The mount a file lies on: the kernel's mount id where it gives one (statx), else the file
// system's device (st_dev), which tells file systems apart but not two mounts of one.
struct FileMount {
  std::uint64_t id = 0;
  bool mountId = false;  // `id` is the kernel's mount id; false: the device

  bool operator==(const FileMount&) const = default;
};

// The mount of the open file; nullopt when it cannot be looked at.
std::optional<FileMount> mountOf(int descriptor);

// Opens `path` with the open(2) flags and mode given, by the rule above (on `mount`, when given).
// The descriptor (blocking again, close-on-exec) when the file passes; -1 otherwise. A refused
// file: `refusal` says what it is ("is not a regular file", "has 2 names (hard links)", "is a
// symbolic link", "is a mount point (a file mounted over its name)", "lies on another mount than
// the file it belongs beside", "was replaced or removed while it was opened") and errno is ELOOP,
// ENXIO (EISDIR for a folder opened for writing), ESTALE (replaced), EMLINK (more names), EBUSY
// (a mount point) or EXDEV (another mount). An open that failed by itself (a file that is not there): `refusal` empty,
// errno the open's.
int openByRule(const char* path, int flags, mode_t mode, FileNames names, std::string& refusal,
               const FileMount* mount = nullptr);

// The rule's judgement of a file open on `descriptor` that `path` named (everything but the open
// itself), at its open or at any time after, while the program writes it (a name changed meanwhile
// is found so): "" when it passes; otherwise what it is, with `error` set as openByRule sets errno.
std::string judgeByRule(int descriptor, const char* path, FileNames names, int& error,
                        const FileMount* mount = nullptr);
// The part of that judgement that can change once a file passed it, for a file judged again while
// the program keeps it open, by system calls alone (a signal handler may call it): it is a regular
// file that still has the names allowed, and `path` still names it. (Whether it is a mount point, and
// on which mount it lies, is fixed by its open.) 0 when the file passes, otherwise the error, as
// openByRule sets errno; `status`, when given, gets what the descriptor is.
int stillByRule(int descriptor, const char* path, FileNames names, struct stat* status = nullptr);
// The same with the name looked up in the folder open on `folder` (AT_FDCWD: the working folder), so
// that a folder on the way renamed meanwhile changes nothing of the judgement.
int stillByRuleAt(int descriptor, int folder, const char* name, FileNames names, struct stat* status = nullptr);

// What the rule finds wrong with a file of the status given, by the status alone ("" when
// nothing): it is no regular file, it has no name any longer, or (FileNames::one) more than one.
std::string notByRule(const struct stat& status, FileNames names);

// For tests: called right after the open and before the file is judged, with the name opened
// (nothing when empty).
void setFileRuleOpenedHook(std::function<void(const char*)> hook);

} // namespace platform
