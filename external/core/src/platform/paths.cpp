#include "platform/paths.h"

#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/stagingFiles.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {
struct DriveRoots {
  std::mutex lock;
  std::map<char, std::string> folders;  // upper-case letter -> folder
};
DriveRoots& driveRoots() {
  static DriveRoots roots;
  return roots;
}

std::string driveFolder(char letter) {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  {
    auto& roots = driveRoots();
    std::lock_guard guard(roots.lock);
    auto found = roots.folders.find(upper);
    if (found != roots.folders.end()) return found->second;
  }
  const std::string variable = std::string("TRIALDECK_DRIVE_") + upper;
  if (const char* value = std::getenv(variable.c_str()); value && *value) return value;
  return std::string("drive-") + static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
}
} // namespace

void setDriveRoot(char letter, std::string folder) {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  auto& roots = driveRoots();
  std::lock_guard guard(roots.lock);
  if (folder.empty()) roots.folders.erase(upper);
  else roots.folders[upper] = std::move(folder);
}

bool isNetworkPath(std::string_view path) {
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

std::string networkPathRefusal() { return "network paths such as \\\\server\\share are not supported"; }

namespace {
// The part of a path below a drive root, with "." dropped and ".." climbing at most to the root,
// as on the drive itself ("x:\..\a" is "x:\a"); a path that ends in a folder keeps its slash.
std::string belowDriveRoot(std::string_view rest) {
  std::vector<std::string_view> parts;
  bool endsInFolder = rest.empty() || rest.back() == '/';
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view part = rest.substr(start, end - start);
    endsInFolder = part.empty() || part == "." || part == "..";
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const auto& part : parts) result += (result.empty() ? "" : "/") + std::string(part);
  if (endsInFolder && !result.empty()) result += '/';
  return result;
}
} // namespace

std::string portablePath(std::string_view path) {
  std::string result = trimRight(path);
  if (isNetworkPath(result)) return std::string();
  for (char& c : result)
    if (c == '\\') c = '/';
  // A drive root: "x:" followed by a slash or nothing.
  if (result.size() >= 2 && std::isalpha(static_cast<unsigned char>(result[0])) && result[1] == ':' &&
      (result.size() == 2 || result[2] == '/')) {
    std::string folder = driveFolder(result[0]);
    const std::string rest = result.size() > 3 ? belowDriveRoot(std::string_view(result).substr(3)) : std::string();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    result = folder + rest;
  }
  return result;
}

bool fileExists(std::string_view path) {
  std::error_code ec;
  return fs::is_regular_file(portablePath(path), ec);
}

bool nameExists(std::string_view path) {
  std::error_code ec;
  const std::string p = portablePath(path);
  return !p.empty() && fs::exists(p, ec);
}

bool folderExists(std::string_view path) {
  std::error_code ec;
  const std::string p = portablePath(path);
  return !p.empty() && fs::is_directory(p, ec);
}

bool deleteFile(std::string_view path) {
  if (isNetworkPath(trimRight(path))) return false;
  std::error_code ec;
  const std::string p = portablePath(path);
  // A file's name only: a folder of that name is not the file, and stays.
  ::unlink(p.c_str());
  return !fs::exists(fs::symlink_status(p, ec));
}

bool createFolder(std::string_view path) {
  std::error_code ec;
  const std::string p = portablePath(path);
  if (p.empty()) return false;
  fs::create_directories(p, ec);
  return fs::is_directory(p, ec);
}

bool inPreparedLayout(const std::string& folder) {
  std::error_code error;
  fs::path path = fs::weakly_canonical(fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder)), error);
  if (error) return false;
  for (;;) {
    if (fs::is_regular_file(path / preparedLayoutMark, error)) return true;
    if (!path.has_relative_path()) return false;  // the root
    path = path.parent_path();
  }
}

namespace {
// `inner` lies strictly inside `outer` (both absolute and normal).
bool isInside(const fs::path& inner, const fs::path& outer) {
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end() && !o->empty(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return i != inner.end() && !i->empty();
}
} // namespace

bool createFolderWithinRun(std::string_view path, std::string* error) {
  const std::string p = portablePath(path);
  if (p.empty()) {
    if (error) *error = isNetworkPath(trimRight(path)) ? networkPathRefusal() : "no folder named";
    return false;
  }
  std::error_code ec;
  if (fs::is_directory(p, ec)) return true;
  const fs::path working = fs::weakly_canonical(fs::current_path(ec), ec);
  fs::path target = fs::weakly_canonical(fs::absolute(p), ec);
  if (!target.has_filename()) target = target.parent_path();  // a closing separator
  // The nearest level above the folder that is there.
  fs::path existing = target.parent_path();
  while (existing.has_relative_path() && !fs::exists(existing, ec)) existing = existing.parent_path();
  // A drive path ("x:\...") may be made below the folder its drive maps to, when that is there.
  const std::string trimmed = trimRight(path);
  bool belowDrive = false;
  if (trimmed.size() >= 3 && std::isalpha(static_cast<unsigned char>(trimmed[0])) && trimmed[1] == ':' &&
      (trimmed[2] == '\\' || trimmed[2] == '/')) {
    const std::string root = portablePath(trimmed.substr(0, 3));
    if (fs::is_directory(root, ec)) belowDrive = isInside(target, fs::weakly_canonical(fs::absolute(root), ec));
  }
  if (!isInside(target, working) && !belowDrive && !inPreparedLayout(existing.string())) {
    if (error)
      *error = "it lies outside the working folder " + working.string() +
               ", and outside any folder laid out for the tests by scripts/prepare-workdir.sh";
    return false;
  }
  fs::create_directories(p, ec);
  if (fs::is_directory(p, ec)) return true;
  if (error) *error = ec ? ec.message() : "it is not a folder";
  return false;
}

namespace {
// The reason a path is refused before the file system is asked; empty when it is not.
bool refused(std::string_view path, std::string* error) {
  if (!isNetworkPath(trimRight(path))) return false;
  if (error) *error = networkPathRefusal();
  return true;
}
} // namespace

bool changeFolder(std::string_view path, std::string* error) {
  if (refused(path, error)) return false;
  std::error_code ec;
  fs::current_path(portablePath(path), ec);
  if (ec && error) *error = ec.message();
  return !ec;
}

bool copyFile(std::string_view from, std::string_view to, std::string* error) {
  if (refused(from, error) || refused(to, error)) return false;
  const std::string source = portablePath(from);
  const std::string target = portablePath(to);
  const auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const int in = openInput(source);
  if (in < 0) return fail(source + ": " + ioErrorText(errno == ENXIO ? ioNotAFile : errno));
  // The copy is a new file, renamed over the target: whatever lies there (a link to a file
  // elsewhere, a file that has another name too) is replaced, never written through.
  const FolderInUse folder({target});
  std::string staged;
  const int out = createStagingFile(target, staged);
  if (out < 0) {
    const int status = errno;
    ::close(in);
    if (isRoomError(status)) noteRoomFailure(target, status);
    return fail(std::strerror(status));
  }
  int status = 0;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      status = errno;
      break;
    }
    for (ssize_t done = 0; done < got && status == 0;) {
      const ssize_t written = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
      if (written > 0) done += written;
      else if (written < 0 && errno != EINTR) status = errno;
    }
    if (status != 0) break;
  }
  ::close(in);
  if (::close(out) != 0 && status == 0) status = errno;
  if (status == 0 && std::rename(staged.c_str(), target.c_str()) != 0) status = errno;
  if (status == 0) return true;
  ::unlink(staged.c_str());
  if (isRoomError(status)) noteRoomFailure(target, status);
  return fail(std::strerror(status));
}

std::string createUniqueFile(std::string_view prefix, std::string_view suffix) {
  const std::string portablePrefix = portablePath(prefix);
  if (portablePrefix.empty() && !trimRight(prefix).empty()) return std::string();
  std::string name = portablePrefix + "XXXXXX" + std::string(suffix);
  const int descriptor = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (descriptor < 0) return std::string();
  ::close(descriptor);
  return name;
}

std::string currentFolder() {
  std::error_code ec;
  std::string folder = fs::current_path(ec).string();
  if (!ec) return folder;
  // A folder removed while the process stands in it has no path any more; the kernel still names
  // it, as "<path> (deleted)", which is what a message about it should say rather than nothing.
  folder = fs::read_symlink("/proc/self/cwd", ec).string();
  return ec ? std::string("(the current folder, which has no name any more)") : folder;
}

std::string programPath() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).string();
}

std::string programFolder() {
  std::string folder = fs::path(programPath()).parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

} // namespace platform
