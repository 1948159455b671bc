#include "platform/stagingFiles.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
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

// Staging files are only looked for, and removed, where the layout is prepared and no writer is at
// work (the caller holds the folder's lock alone).
std::vector<std::string> removeStagingFilesIn(const fs::path& folder) {
  std::vector<std::string> removed;
  std::error_code error;
  for (fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!isStagingFileName(name)) continue;
    std::error_code ignored;
    if (!entry->is_regular_file(ignored)) continue;
    if (fs::remove(entry->path(), ignored)) removed.push_back(name);
  }
  return removed;
}

// Six letters and digits from the system's random source (the clock and the process id when it
// gives none: the exclusive creation decides anyway).
std::string uniquePart() {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[uniqueLength] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    unsigned long long seed = static_cast<unsigned long long>(::getpid()) * 2654435761ULL ^
                              static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (auto& byte : bytes) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      byte = static_cast<unsigned char>(seed >> 56);
    }
  }
  std::string unique;
  for (const unsigned char byte : bytes) unique += alphabet[byte % (sizeof alphabet - 1)];
  return unique;
}

} // namespace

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

int createStagingFile(const std::string& target, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = target + std::string(stagingMark) + uniquePart();
    const int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      name = std::move(candidate);
      return descriptor;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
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

std::vector<std::string> removeStaleStagingFiles(const std::string& folder) {
  if (!inPreparedLayout(folder)) return {};
  const int descriptor = openFolder(folder);
  if (descriptor < 0) return {};
  std::vector<std::string> removed;
  // The folder held alone by this process (the working folder of a run) has no writer of another
  // process at work in it either.
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 || folderHeldByThisProcess(descriptor))
    removed = removeStagingFilesIn(folder);
  ::close(descriptor);
  return removed;
}

FolderInUse::FolderInUse(const std::vector<std::string>& filesInFolders) {
  std::set<fs::path> folders;
  for (const std::string& file : filesInFolders) folders.insert(fs::path(file).parent_path());
  for (const fs::path& folder : folders) {
    const int descriptor = openFolder(folder);
    if (descriptor < 0) continue;  // the writer itself will say what is wrong with the folder
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && inPreparedLayout(folder.string()))
      removeStagingFilesIn(folder);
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
