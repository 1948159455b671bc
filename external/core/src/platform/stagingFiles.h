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

#include <string>
#include <vector>

namespace platform {

// True when `fileName` (a name without its folder) is that of a staging file.
bool isStagingFileName(const std::string& fileName);

// Creates a new, empty staging file beside `target`, with the permissions a file created in the
// ordinary way gets (the process's umask applies), and opens it for writing. Returns the open
// descriptor (the caller closes it) and sets `name`; -1 with errno set when no file can be made.
// The caller holds a FolderInUse of the target's folder for as long as the file exists.
int createStagingFile(const std::string& target, std::string& name);

// Removes every staging file of the folder when the folder belongs to a prepared layout and no
// writer is at work in it; does nothing otherwise (a writer's files are its own) or when the
// folder cannot be opened. Returns the names removed.
std::vector<std::string> removeStaleStagingFiles(const std::string& folder);

// True when this process holds the folder open on `descriptor` locked alone (flock, LOCK_EX, on
// any descriptor of its own): the verification program holds its working folder so for the whole
// run, to keep a second program out. Its writers then take no shared lock there (it would wait for
// good), and its stale staging files are its own to remove.
bool folderHeldByThisProcess(int descriptor);

// The folders of the given files held as in use by a writer of staging files, for as long as the
// object lives. Taking them first removes what writers that are gone left in them, where no other
// writer is at work and the folder belongs to a prepared layout.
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
