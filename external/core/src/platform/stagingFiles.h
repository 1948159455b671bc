#pragma once
// Staging files: a file that must never be seen half-written (a test database, a table dump, a
// report) is written under a temporary name beside its target and renamed into place when it is
// whole. A writer that is killed leaves its staging files behind. They are named after the target:
//   <target>-new-XXXXXX...       a test database being built, with what its build adds after it
//   <target>-building-XXXXXX...  a database file being built, and its journal
//   <target>.writing-<pid>-<n>   a text file being written
// (XXXXXX: six letters and digits, as mkstemp makes them).
//
// Which of them are stale, without guessing from ages or process ids (a process id comes back in
// another process): every writer holds a shared lock on the folder of its staging files for as long
// as they exist (FolderInUse), and a process that dies loses its locks. Whoever takes the folder's
// lock alone, without waiting, knows that no writer is at work there: every staging file in it was
// left by a writer that is gone. The lock is flock(2) on the folder itself.

#include <string>
#include <vector>

namespace platform {

// True when `fileName` (a name without its folder) is that of a staging file.
bool isStagingFileName(const std::string& fileName);

// Removes every staging file of the folder when no writer is at work in it; does nothing
// otherwise (a writer's files are its own) or when the folder cannot be opened. Returns the names
// removed.
std::vector<std::string> removeStaleStagingFiles(const std::string& folder);

// The folders of the given files held as in use by a writer of staging files, for as long as the
// object lives. Taking them first removes what writers that are gone left in them, where no other
// writer is at work.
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
