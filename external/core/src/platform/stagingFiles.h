#pragma once
// Staging files: a file that must never be seen half-written (a test database, a table dump, a
// report) is written under a temporary name beside its target and renamed into place when it is
// whole. A writer that is killed leaves its staging files behind. Their names carry a mark that
// only this program's writers use, followed by a unique part:
//   <target>.trialdeck-staging-XXXXXX      (XXXXXX: six letters and digits)
// and what SQLite adds to the name of a database file being built in it ("-journal", "-wal",
// "-shm"); a staging file may itself be the target of another ("<target>.trialdeck-staging-
// XXXXXX.trialdeck-staging-YYYYYY"). A name that merely resembles one (plan-new-2026q1,
// backup.writing-2024-12) is never a staging file.
//
// Which of them are stale, without guessing from ages or process ids (a process id comes back in
// another process): every writer holds a shared lock on the folder of its staging files for as long
// as they exist (FolderInUse), and a process that dies loses its locks. Whoever takes the folder's
// lock alone, without waiting, knows that no writer is at work there: every staging file in it was
// left by a writer that is gone. The lock is flock(2) on the folder itself.
//
// Stale staging files are removed only in the folders of a layout prepared for the program's runs
// (inPreparedLayout, platform/paths.h). Elsewhere (a folder of the user's own in which the program
// was started) nothing is removed.

#include "platform/paths.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

// True when `fileName` (a name without its folder) is that of a staging file.
bool isStagingFileName(const std::string& fileName);

// Creates a new, empty staging file beside `target`, with the permissions a file created in the
// ordinary way gets (the process's umask applies), and opens it for writing (`access`: O_WRONLY, or
// O_RDWR to read it as well). Returns the open descriptor (the caller closes it) and sets `name`; -1
// with errno set when no file can be made. The caller holds a FolderInUse of the target's folder
// for as long as the file exists, or holds the folder alone (its working folder).
int createStagingFile(const std::string& target, std::string& name, int access = O_WRONLY);
// The same into a buffer of `size` characters, by system calls alone (a signal handler may call it).
int createStagingFileAt(const char* target, char* name, std::size_t size, int access = O_WRONLY);

// What a name names (not followed when it is a link), or what a descriptor is open on: a device and
// an inode; `exists` false where nothing is.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity identityOfName(const char* path);
FileIdentity identityOfFile(int descriptor);

// Puts the staged file `staged` (a name of the caller's own beside `target`, naming the file `ours`)
// in place of `target` in one step, and only over `expected`, the file the caller means to replace
// (nothing, where `expected.exists` is false): the two names are exchanged (renameat2,
// RENAME_EXCHANGE; onto nothing: RENAME_NOREPLACE), and the file exchanged out is removed only when
// it is `expected`. A file that took `target` meanwhile (a user's file renamed over it, an editor's
// save) is put back under its name and the staged file removed; a folder is never replaced.
// `exchanged`, when given, is called between the exchange and the judgement of the file exchanged out
// (a test's point of death: the file exchanged out then lies under the staging name). Returns 0,
// ESTALE where `target` did not name `expected`, EISDIR where it names a folder (nothing changed, and
// the staged file is gone), or the error of the rename (the staged file is then still there). Where
// the file system exchanges no names (NFS, CIFS, many FUSE file systems: renameat2 refuses its flags
// with EINVAL), a file goes in place onto nothing all the same (a second name given, link(2), and the
// staging name dropped: neither replaces anything), and over a file by a rename once `target` is
// judged to name `expected`: a file that another process renames over `target` between that look and
// the rename (a few microseconds) is replaced, the one window such a file system leaves. System calls
// alone: a signal handler may call it.
int replaceOnly(const char* staged, const char* target, const FileIdentity& expected, const FileIdentity& ours,
                void (*exchanged)() = nullptr);
// Writes `text` whole into a new staging file beside `target` (opened for `access`: O_WRONLY, or
// O_RDWR to read it as well), synced to the disk, and puts it in place of `expected` (replaceOnly);
// `staged`, when given, is called once the file is written, before it is put in place, and
// `exchanged` as replaceOnly calls it. Returns the descriptor of the file in place (the caller closes
// it; `placed`, when given, gets its identity), or -1 with errno set: the error of the write or of the
// rename, ESTALE where `target` did not name `expected`, EISDIR where it names a folder. The staged
// file is gone then.
int putInPlace(const std::string& target, std::string_view text, const FileIdentity& expected, int access = O_WRONLY,
               void (*staged)() = nullptr, FileIdentity* placed = nullptr, void (*exchanged)() = nullptr);
// Moves `path` aside, only where it names `expected`: to a new name of the program's own beside it
// (`<path>.trialdeck-aside-XXXXXX`, into `aside` of `size` characters), which no file of another can
// take meanwhile; the file moved is looked at there. Another file is put back under `path`, or, where
// yet another took `path` meanwhile, stays under the name aside, which `kept` (of `keptSize`
// characters) then holds. A folder is never moved. Returns 0 when moved, ESTALE when another file lay
// there, or the error of the move (ENOENT: nothing lay there). It replaces nothing, also where the file
// system renames nothing only onto nothing: the name aside is unguessed, and a file goes back under
// `path` by a second name (link(2)). System calls alone.
int setAside(const char* path, const FileIdentity& expected, char* aside, std::size_t size, char* kept = nullptr,
             std::size_t keptSize = 0);
// Removes `path` only where it names `expected`: moved aside, to a new name of the program's own that
// carries the inode of `expected` (`<path>.trialdeck-removing-<inode in hex>-XXXXXX`), and removed
// there. A process killed between the two leaves that name; whoever finds it later (removeStaleStagingFiles,
// FolderInUse, removeLeftRemoval) knows from the name whether it is the file meant, and removes it, or
// another file, which is kept aside (`<path>.trialdeck-aside-XXXXXX`) and said. An identity is the
// file's only while the file exists: once its last name and descriptor are gone, the system may give
// its inode to the next file made (ext4 does so at once), which would then pass for it here and under
// the removal's name, unless the caller keeps the file meant open (or knows a descriptor of it open)
// from the moment it took `expected` until this returns. Returns 0 when removed or when nothing lay
// there, ESTALE when another file lay there (left alone: put back, or kept aside under the name `kept`
// then holds), or the error of the move. System calls alone.
int removeOnly(const char* path, const FileIdentity& expected, char* kept = nullptr, std::size_t size = 0);
// For tests: the file system taken as one that exchanges no names and renames only onto nothing
// without a look of its own (renameat2 fails with EINVAL), as NFS, CIFS and many FUSE file systems do;
// `refusal`: the error renameat2 gives instead (ENOSYS: a kernel without it; EPERM: a sandbox that
// refuses it).
void setNoNameExchangeForTests(bool none, int refusal = EINVAL);

// What becomes of a staging file that a writer that is gone left: it goes, or it is kept under a name
// aside (`<name>.trialdeck-aside-XXXXXX`), which no removal takes. A file put in place by exchange
// (putInPlace) leaves the file it took out of the target's place under the staging name until it has
// judged it, and that file may be another's (a file renamed over the target meanwhile): the judge,
// given the leftover's name and a descriptor open on it for reading, tells the program's own from the
// rest. Without a judge every leftover goes. The judge is asked too of a file under the name of a
// removal (removeOnly) whose inode is not the one its name gives, in a prepared layout: a copy of the
// file meant (a backup restored, a move to another file system) goes where the judge finds it the
// program's own, and is kept aside otherwise.
enum class Leftover { remove, keep };
using LeftoverJudge = Leftover (*)(const std::string& fileName, int descriptor);
void setStagingLeftoverJudge(LeftoverJudge judge);

// Removes every staging file of the folder when the folder belongs to a prepared layout and no
// writer is at work in it; does nothing otherwise (a writer's files are its own) or when the
// folder cannot be opened. A link or a FIFO under such a name: a link goes (its file stays), a FIFO
// stays; a regular file of one name that another user owns, or that the judge
// (setStagingLeftoverJudge) keeps, is moved aside, its new name added to `kept`. What goes is removed
// only while its name names the file judged (removeOnly). What a removal killed midway left
// (removeOnly) goes too, where no writer is at work, in any folder: the file meant by the removal; a
// file of another inode goes in a prepared layout where the judge finds it the program's own (a regular
// file of one name that this user owns), is kept aside there otherwise, its name added to `kept`, and
// is left as it is elsewhere. Returns the names removed.
std::vector<std::string> removeStaleStagingFiles(const std::string& folder, std::vector<std::string>* kept = nullptr);

// What a removal (removeOnly) killed between its move aside and its removal left under the name
// `name` in `folder`, judged alone: the file the removal meant (of the inode the name gives, on the
// folder's mount) is removed; another file under such a name (one that the removal caught as it
// would have put it back, or one that another hand put there) stays as it is. Takes no lock: a
// removal of the same file at work in another process meanwhile finds its file gone and takes it as
// removed. For a library that removes files beside its own (a database's journal) in folders of any
// kind, when it takes up such a file again.
enum class LeftRemoval {
  none,     // no removal's name, or nothing under it (gone meanwhile, or a folder, which no removal moves)
  removed,  // the file the removal meant, removed
  other     // another file, left as it is
};
LeftRemoval removeLeftRemoval(const std::string& folder, const std::string& name);
// The name whose removal left `name` (`<path>` of `<path>.trialdeck-removing-<inode in hex>-XXXXXX`);
// "" where `name` is no removal's.
std::string removedNameOf(std::string_view name);

// True when this process holds the folder open on `descriptor` locked alone (flock, LOCK_EX, on
// any descriptor of its own): the verification program holds its working folder so for the whole
// run, to keep a second program out. Its writers then take no shared lock there (it would wait for
// good), and its stale staging files are its own to remove.
bool folderHeldByThisProcess(int descriptor);

// The folders of the given files held as in use by a writer of staging files, for as long as the
// object lives. Taking them first removes what writers that are gone left in them, where no other
// writer is at work: their staging files where the folder belongs to a prepared layout, and the files
// their removals meant to remove (removeOnly) in any folder.
class FolderInUse {
public:
  explicit FolderInUse(const std::vector<std::string>& filesInFolders);
  ~FolderInUse();
  FolderInUse(const FolderInUse&) = delete;
  FolderInUse& operator=(const FolderInUse&) = delete;

private:
  std::vector<int> descriptors_;  // one per folder, each holding its shared lock
};

} // namespace platform
