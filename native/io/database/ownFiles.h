#pragma once
// When the library takes a name for a file of its own: the one rule by which it opens a database
// file and every file beside one (journal, WAL, shared-memory file, super-journal), whoever opens
// it: SQLite, through the library's VFS (journalGuard.h), or the library itself.
//
// The file is opened by the program's one rule for the files it writes (platform/fileRule.h):
// without blocking and without following a link in the last part of its name, and judged on the
// open descriptor before a byte of it is read or written: a regular file, still the file its name
// names, of one name unless the caller only reads it (Names::any), no mount point, and, for a
// file beside a database, on the database's own mount. A file that fails is closed again, unread
// and unwritten, and refused by what it is.
//
// A database that the caller names through a symbolic link is used at its real place (realPlace):
// the link is the caller's way of naming the file, and SQLite keeps the journal beside the file it
// opens, so that the journal of the real file must lie beside it. The library's own outputs are no
// such names: they are written under a staging name and renamed over a link in their place.

#include "platform/fileRule.h"
#include "platform/stagingFiles.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace nativeIo {

// How many names a file opened by the rule may have.
enum class Names {
  one,  // a file the library or SQLite may write (every database file and every file beside one)
  any   // a file the library only reads (an SQL script a caller sends)
};

// Opens `path` with the open(2) flags and mode given, by the rule above. The descriptor (blocking,
// close-on-exec) when the file passes; -1 otherwise, with `refusal` saying what the file is ("is
// not a regular file", "has 2 names (hard links)", "is a symbolic link", "is a mount point (a file
// mounted over its name)", "was replaced or removed while it was opened", ...) and errno EPERM, or
// with `refusal` empty and errno set when the open itself failed (a file that is not there, say).
// `mount`: the mount the file must lie on (that of the database it lies beside), when given.
int openOwnFile(const char* path, int flags, mode_t mode, Names names, std::string& refusal,
                const platform::FileMount* mount = nullptr);

// What the rule finds wrong with a file of the status given ("" when nothing): it is no regular
// file, it has no name any longer, or (Names::one) it has more than one name.
std::string notOwnFile(const struct stat& status, Names names);

// Which file a name named when the library judged it: its device and inode, taken from the
// descriptor the rule opened (the program's one identity of a file, platform/stagingFiles.h).
using FileIdentity = platform::FileIdentity;
FileIdentity identityOf(const struct stat& status);

// A descriptor of a file that the library judged, held open from the judgement until the file's
// removal (removeJudgedFile): while a descriptor of a file is open, the file keeps its inode, and the
// system gives that inode to no other file, also where another hand removes the file's name
// meanwhile. Without it, an inode freed is given to the next file made (ext4 does so at once), and a
// file that another hand made then and put under the name would carry the identity judged and be
// removed in its place (or left under the removal's name, where a kill cut the removal short, as if
// it were the library's). Never held on a file on which SQLite holds locks (the database, its
// shared-memory file): closing any descriptor of a file lets go of every lock of the process on it.
// Closed as it goes.
class HeldFile {
public:
  HeldFile() = default;
  // Holds a descriptor of its own of the file open on `descriptor` (none where it cannot be had).
  static HeldFile duplicateOf(int descriptor);
  // Holds `descriptor` itself, which it then closes.
  explicit HeldFile(int descriptor) : descriptor_(descriptor) {}
  HeldFile(HeldFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile();

private:
  int descriptor_ = -1;  // -1: none held
};

// The whole content of the file at `path`, opened by the rule, when it holds at most `most` bytes;
// nullopt when it cannot be opened, fails the rule (why in `refusal`, when given), is larger or
// cannot be read. `identity`, when given, gets the identity of the file read, and `held`, when given,
// holds the file open (for its removal by that identity).
std::optional<std::string> readOwnFile(const std::string& path, std::size_t most, Names names,
                                       std::string* refusal = nullptr, FileIdentity* identity = nullptr,
                                       HeldFile* held = nullptr);

// Removes the file of identity `judged`, which the name `path` named when the library judged it,
// and no other file: between the judgement and the removal another file may have taken the name
// (a user's file renamed into it). The caller holds the file judged open until this returns (a
// HeldFile, or SQLite's own descriptor of a shared-memory file that it removes), so that no other
// file can have its identity. The program's one removal of a file it judged does it
// (platform::removeOnly): the name is moved atomically aside beside it, which takes whatever file
// the name names at that moment; that file is removed when it is the one judged, and otherwise put
// back under its name (or, when another file took the name meanwhile, left under the name aside,
// which is said); where the file system moves no name so, the name is looked at and removed. With
// `syncFolder` the folder is synced after the removal. What became of it:
enum class Removed {
  judged,   // the file judged was removed
  missing,  // the name named nothing
  other,    // the name named another file, which is left
  failed    // the name could not be moved (`why` says why)
};
Removed removeJudgedFile(const std::string& path, const FileIdentity& judged, bool syncFolder, std::string& why);

// For tests: called with the name just before a file judged is removed (nothing when empty).
void setJudgedRemovalHook(std::function<void(const std::string&)> hook);

// The real place of a database file that a caller names: the name with every symbolic link in it
// resolved (the canonical path; two names of one file give one place). The name itself when it
// names nothing (yet).
std::string realPlace(const std::string& path);

} // namespace nativeIo
