#include "platform/fileUnits.h"

#include "platform/fixedText.h"
#include "platform/paths.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {
// The unit table: one entry per unit number, guarded by one lock.
struct UnitTable {
  struct Entry {
    std::FILE* file = nullptr;
    std::string name;      // as given by the caller
    std::string portable;  // as opened
  };
  std::mutex lock;
  std::array<Entry, lastUnit + 1> units{};
};
UnitTable& table() {
  static UnitTable t;
  return t;
}

constexpr int errorBadUnit = 1001;
constexpr int errorUnitInUse = 1002;
constexpr int errorNotOpen = 1003;

bool validUnit(int unit) { return unit >= firstUnit && unit <= lastUnit; }
} // namespace

int openUnit(int unit, std::string_view path, FileMode mode) {
  if (!validUnit(unit)) return errorBadUnit;
  auto& t = table();
  std::lock_guard guard(t.lock);
  auto& entry = t.units[static_cast<std::size_t>(unit)];
  if (entry.file) return errorUnitInUse;
  if (isNetworkPath(trimRight(path))) return ioNetworkPath;
  const std::string portable = portablePath(path);
  errno = 0;
  std::FILE* file = mode == FileMode::Read ? std::fopen(portable.c_str(), "rb")
                                           : openOutputStream(portable, mode == FileMode::Append);
  if (!file) return errno == ELOOP ? ioOutputIsLink : errno > 0 ? errno : EIO;
  entry.file = file;
  entry.name = std::string(path);
  entry.portable = portable;
  return ioOk;
}

bool isUnitOpen(int unit) {
  if (!validUnit(unit)) return false;
  auto& t = table();
  std::lock_guard guard(t.lock);
  return t.units[static_cast<std::size_t>(unit)].file != nullptr;
}

bool isFileOpen(std::string_view path) {
  std::error_code ec;
  const auto wanted = std::filesystem::weakly_canonical(portablePath(path), ec);
  auto& t = table();
  std::lock_guard guard(t.lock);
  for (const auto& entry : t.units) {
    if (!entry.file) continue;
    std::error_code ec2;
    if (std::filesystem::weakly_canonical(entry.portable, ec2) == wanted) return true;
  }
  return false;
}

std::string unitFileName(int unit) {
  if (!validUnit(unit)) return {};
  auto& t = table();
  std::lock_guard guard(t.lock);
  const auto& entry = t.units[static_cast<std::size_t>(unit)];
  return entry.file ? entry.name : std::string();
}

int closeUnit(int unit, bool deleteFile) {
  if (!validUnit(unit)) return errorBadUnit;
  auto& t = table();
  std::lock_guard guard(t.lock);
  auto& entry = t.units[static_cast<std::size_t>(unit)];
  if (!entry.file) return ioOk;
  errno = 0;
  int status = std::fclose(entry.file) == 0 ? ioOk : errno > 0 ? errno : EIO;
  if (deleteFile) std::remove(entry.portable.c_str());
  entry = {};
  return status;
}

int writeLine(int unit, std::string_view line) {
  if (!validUnit(unit)) return errorBadUnit;
  auto& t = table();
  std::lock_guard guard(t.lock);
  std::FILE* file = t.units[static_cast<std::size_t>(unit)].file;
  if (!file) return errorNotOpen;
  errno = 0;
  if (!line.empty() && std::fwrite(line.data(), 1, line.size(), file) != line.size()) return errno > 0 ? errno : EIO;
  if (std::fputc('\n', file) == EOF) return errno > 0 ? errno : EIO;
  return ioOk;
}

int flushUnit(int unit) {
  if (!validUnit(unit)) return errorBadUnit;
  auto& t = table();
  std::lock_guard guard(t.lock);
  std::FILE* file = t.units[static_cast<std::size_t>(unit)].file;
  if (!file) return errorNotOpen;
  return std::fflush(file) == 0 ? ioOk : EIO;
}

int readLine(int unit, std::string& line) {
  if (!validUnit(unit)) return errorBadUnit;
  auto& t = table();
  std::lock_guard guard(t.lock);
  std::FILE* file = t.units[static_cast<std::size_t>(unit)].file;
  if (!file) return errorNotOpen;
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (std::ferror(file)) return EIO;
  if (!any) return ioEndOfFile;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return ioOk;
}

int openOutput(const std::string& portable, int flags) {
  return ::open(portable.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | flags, 0666);
}

std::FILE* openOutputStream(const std::string& portable, bool append) {
  const int descriptor = openOutput(portable, O_CREAT | (append ? O_APPEND : O_TRUNC));
  if (descriptor < 0) return nullptr;
  std::FILE* file = ::fdopen(descriptor, append ? "ab" : "wb");
  if (!file) {
    const int error = errno;
    ::close(descriptor);
    errno = error;
  }
  return file;
}

std::string replacementName(std::string_view path) { return std::string(trimRight(path)) + "-new"; }

int stageReplacement(std::string_view path, const std::vector<std::string>& lines) {
  if (isNetworkPath(trimRight(path))) return ioNetworkPath;
  const std::string temporary = portablePath(replacementName(path));
  std::string content;
  for (const auto& line : lines) {
    content += line;
    content += '\n';
  }
  // The temporary name is the replacement's own: whatever lies there (a file left by a writer that
  // died, a link to a file elsewhere) is removed, never written through.
  if (std::remove(temporary.c_str()) != 0 && errno != ENOENT) return errno > 0 ? errno : EIO;
  const int descriptor = openOutput(temporary, O_CREAT | O_EXCL);
  if (descriptor < 0) return errno == ELOOP ? ioOutputIsLink : errno > 0 ? errno : EIO;
  int status = ioOk;
  for (std::size_t done = 0; done < content.size() && status == ioOk;) {
    const ssize_t written = ::write(descriptor, content.data() + done, content.size() - done);
    if (written > 0) done += static_cast<std::size_t>(written);
    else if (written < 0 && errno != EINTR) status = errno;
  }
  if (status == ioOk && ::fsync(descriptor) != 0) status = errno;
  if (::close(descriptor) != 0 && status == ioOk) status = errno;
  if (status != ioOk) std::remove(temporary.c_str());
  return status;
}

int commitReplacement(std::string_view path) {
  if (isNetworkPath(trimRight(path))) return ioNetworkPath;
  const std::string temporary = portablePath(replacementName(path));
  if (std::rename(temporary.c_str(), portablePath(path).c_str()) == 0) return ioOk;
  const int status = errno > 0 ? errno : EIO;
  std::remove(temporary.c_str());
  return status;
}

int replaceWhole(std::string_view path, const std::vector<std::string>& lines) {
  const int status = stageReplacement(path, lines);
  return status == ioOk ? commitReplacement(path) : status;
}

std::string ioErrorText(int status) {
  switch (status) {
    case ioOk: return "no error";
    case ioEndOfFile: return "end of file";
    case errorBadUnit: return "unit number out of range";
    case errorUnitInUse: return "unit already open";
    case errorNotOpen: return "unit not open";
    case ioNetworkPath: return networkPathRefusal();
    case ioOutputIsLink: return "the name is a link, and an output is never written through a link";
    default: return std::strerror(status);
  }
}

} // namespace platform
