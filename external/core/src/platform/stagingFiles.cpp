#include "platform/stagingFiles.h"

#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

namespace fs = std::filesystem;

bool allOf(std::string_view text, int (*is)(int)) {
  for (const char c : text) {
    if (!is(static_cast<unsigned char>(c))) return false;
  }
  return !text.empty();
}

// "<target><marker>XXXXXX" followed by nothing or by "-..." (what the build adds after it).
bool hasUniqueMarker(std::string_view name, std::string_view marker) {
  for (std::size_t at = name.find(marker); at != std::string_view::npos; at = name.find(marker, at + 1)) {
    const std::size_t unique = at + marker.size();
    if (at == 0 || name.size() < unique + 6 || !allOf(name.substr(unique, 6), std::isalnum)) continue;
    if (name.size() == unique + 6 || name[unique + 6] == '-') return true;
  }
  return false;
}

// "<target>.writing-<pid>-<n>".
bool isWritingName(std::string_view name) {
  const std::string_view marker = ".writing-";
  const std::size_t at = name.rfind(marker);
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view rest = name.substr(at + marker.size());
  const std::size_t dash = rest.find('-');
  return dash != std::string_view::npos && allOf(rest.substr(0, dash), std::isdigit) &&
         allOf(rest.substr(dash + 1), std::isdigit);
}

int openFolder(const fs::path& folder) {
  return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

std::vector<std::string> removeStagingFilesIn(const fs::path& folder) {
  std::vector<std::string> removed;
  std::error_code error;
  for (fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!isStagingFileName(name)) continue;
    std::error_code ignored;
    if (fs::remove(entry->path(), ignored)) removed.push_back(name);
  }
  return removed;
}

} // namespace

bool isStagingFileName(const std::string& fileName) {
  return hasUniqueMarker(fileName, "-new-") || hasUniqueMarker(fileName, "-building-") || isWritingName(fileName);
}

std::vector<std::string> removeStaleStagingFiles(const std::string& folder) {
  const int descriptor = openFolder(folder);
  if (descriptor < 0) return {};
  std::vector<std::string> removed;
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) removed = removeStagingFilesIn(folder);
  ::close(descriptor);
  return removed;
}

FolderInUse::FolderInUse(const std::vector<std::string>& filesInFolders) {
  std::set<fs::path> folders;
  for (const std::string& file : filesInFolders) folders.insert(fs::path(file).parent_path());
  for (const fs::path& folder : folders) {
    const int descriptor = openFolder(folder);
    if (descriptor < 0) continue;  // the writer itself will say what is wrong with the folder
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) removeStagingFilesIn(folder);
    // (Turning the lock into a shared one may let go of it for a moment: harmless, as nothing of
    // this writer's is in the folder yet.)
    ::flock(descriptor, LOCK_SH);
    descriptors_.push_back(descriptor);
  }
}

FolderInUse::~FolderInUse() {
  for (const int descriptor : descriptors_) ::close(descriptor);
}

} // namespace platform
