#include "platform/cpuQuota.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A mount of a control-group hierarchy: the group it shows at its mount point (its root, "/" for
// the whole hierarchy) and where it is mounted, as /proc/self/mountinfo gives them.
struct GroupMount {
  std::string root;
  std::string mountPoint;
};

// The whole file; nothing when it cannot be read. Plain reads: the files are a few kilobytes, read
// once by a process, and a stream costs more than all of its bytes.
std::optional<std::string> readText(const fs::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return std::nullopt;
  std::string text;
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, read);
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) return std::nullopt;
  return text;
}

// The parts of `text` between separators (an empty part where two meet).
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::string_view::size_type end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// The words of `text`, between blanks, tabs and line ends.
std::vector<std::string_view> words(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  std::vector<std::string_view> all;
  std::string_view::size_type i = 0;
  while (i < text.size()) {
    while (i < text.size() && blank(text[i])) ++i;
    const std::string_view::size_type start = i;
    while (i < text.size() && !blank(text[i])) ++i;
    if (i > start) all.push_back(text.substr(start, i - start));
  }
  return all;
}

// The whole word as a number, or nothing (a sign other than "-", a fraction, digits beyond the
// 64-bit range, or anything after the digits).
std::optional<std::int64_t> wholeNumber(std::string_view word) {
  std::int64_t value = 0;
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  if (error != std::errc() || stop != end || word.empty()) return std::nullopt;
  return value;
}

// A quota of `quota` microseconds of CPU time in every `period`, in whole processors rounded up,
// at least 1; 0 when the two do not make a quota (either not positive).
int processorsOfQuota(std::int64_t quota, std::int64_t period) {
  if (quota <= 0 || period <= 0) return 0;
  const std::int64_t whole = quota / period + (quota % period != 0 ? 1 : 0);
  return static_cast<int>(std::min<std::int64_t>(whole, std::numeric_limits<int>::max()));
}

// Version 2: cpu.max holds "<quota> <period>", or "max <period>" for no quota (not a number, so
// no limit).
int quotaOfGroupV2(const fs::path& group) {
  const std::optional<std::string> text = readText(group / "cpu.max");
  if (!text) return 0;
  const std::vector<std::string_view> fields = words(*text);
  if (fields.size() != 2) return 0;
  const std::optional<std::int64_t> quota = wholeNumber(fields[0]);
  const std::optional<std::int64_t> period = wholeNumber(fields[1]);
  return quota && period ? processorsOfQuota(*quota, *period) : 0;
}

// Version 1: cpu.cfs_quota_us (-1 for no quota) over cpu.cfs_period_us, one number each.
int quotaOfGroupV1(const fs::path& group) {
  const std::optional<std::string> quotaText = readText(group / "cpu.cfs_quota_us");
  const std::optional<std::string> periodText = readText(group / "cpu.cfs_period_us");
  if (!quotaText || !periodText) return 0;
  const std::vector<std::string_view> quotaFields = words(*quotaText);
  const std::vector<std::string_view> periodFields = words(*periodText);
  if (quotaFields.size() != 1 || periodFields.size() != 1) return 0;
  const std::optional<std::int64_t> quota = wholeNumber(quotaFields[0]);
  const std::optional<std::int64_t> period = wholeNumber(periodFields[0]);
  return quota && period ? processorsOfQuota(*quota, *period) : 0;
}

// The lesser of two limits, where 0 is none.
int leastLimit(int a, int b) {
  if (a == 0) return b;
  if (b == 0) return a;
  return std::min(a, b);
}

// A field of mountinfo with its octal escapes ("\040" for a blank) undone.
std::string unescaped(std::string_view field) {
  std::string text;
  for (std::string_view::size_type i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      text.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
    } else {
      text.push_back(field[i]);
    }
  }
  return text;
}

// The mounts of the version 2 hierarchy (`v2`) or of the version 1 hierarchy that holds the cpu
// controller. A line: "<id> <parent> <major:minor> <root> <mount point> <options> [optional
// fields] - <type> <source> <super options>".
std::vector<GroupMount> groupMounts(std::string_view mountinfo, bool v2) {
  std::vector<GroupMount> mounts;
  for (const std::string_view line : split(mountinfo, '\n')) {
    const std::vector<std::string_view> fields = words(line);
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    if (dash - fields.begin() < 6 || fields.end() - dash < 2) continue;
    const std::string_view type = *(dash + 1);
    bool wanted = false;
    if (v2) {
      wanted = type == "cgroup2";
    } else if (type == "cgroup" && fields.end() - dash >= 4) {
      const std::vector<std::string_view> options = split(*(dash + 3), ',');
      wanted = std::find(options.begin(), options.end(), "cpu") != options.end();
    }
    if (wanted) mounts.push_back({unescaped(fields[3]), unescaped(fields[4])});
  }
  return mounts;
}

// The process's group in the version 2 hierarchy ("0::<path>", no controllers named) or in the version 1 hierarchy of
// the cpu controller ("<id>:<controllers>:<path>", cpu among the controllers).
std::optional<std::string> groupPath(std::string_view cgroups, bool v2) {
  for (const std::string_view line : split(cgroups, '\n')) {
    const std::string_view::size_type first = line.find(':');
    const std::string_view::size_type second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::vector<std::string_view> names = split(controllers, ',');
    const bool wanted = v2 ? controllers.empty()
                           : std::find(names.begin(), names.end(), "cpu") != names.end();
    if (wanted) return std::string(line.substr(second + 1));
  }
  return std::nullopt;
}

std::vector<std::string_view> pathParts(std::string_view path) {
  std::vector<std::string_view> parts;
  for (const std::string_view part : split(path, '/')) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// The least quota of the group at `path` of a hierarchy and of the groups above it, as far up as
// the mount shows them. A group the mount does not show (outside its root, or a path that climbs
// with "..", as for a process outside the group namespace's root) sets no limit: the files at the
// mount point would be another group's.
int leastQuotaOnPath(const std::string& root, const GroupMount& mount, const std::string& path,
                     int (*quotaOfGroup)(const fs::path&)) {
  const std::vector<std::string_view> mountRoot = pathParts(mount.root);
  const std::vector<std::string_view> group = pathParts(path);
  if (std::find_if(group.begin(), group.end(), [](std::string_view part) { return part == "." || part == ".."; }) !=
          group.end() ||
      group.size() < mountRoot.size() || !std::equal(mountRoot.begin(), mountRoot.end(), group.begin())) {
    return 0;
  }
  fs::path folder = fs::path(root) / fs::path(mount.mountPoint).relative_path();
  int least = quotaOfGroup(folder);
  for (auto part = group.begin() + static_cast<std::ptrdiff_t>(mountRoot.size()); part != group.end(); ++part) {
    folder /= *part;
    least = leastLimit(least, quotaOfGroup(folder));
  }
  return least;
}

} // namespace

int cpuQuotaProcessors(const std::string& root) {
  const fs::path self = fs::path(root) / "proc" / "self";
  const std::optional<std::string> mountinfo = readText(self / "mountinfo");
  const std::optional<std::string> cgroups = readText(self / "cgroup");
  if (!mountinfo || !cgroups) return 0;
  int least = 0;
  for (const bool v2 : {true, false}) {
    const std::optional<std::string> path = groupPath(*cgroups, v2);
    if (!path) continue;
    for (const GroupMount& mount : groupMounts(*mountinfo, v2)) {
      least = leastLimit(least, leastQuotaOnPath(root, mount, *path, v2 ? quotaOfGroupV2 : quotaOfGroupV1));
    }
  }
  return least;
}

int runnableThreads(const std::string& root) {
  const std::optional<std::string> text = readText(fs::path(root) / "proc" / "loadavg");
  if (!text) return -1;
  const std::vector<std::string_view> fields = words(*text);
  if (fields.size() < 4) return -1;
  const std::vector<std::string_view> counts = split(fields[3], '/');
  if (counts.size() != 2 || !wholeNumber(counts[1])) return -1;
  const std::optional<std::int64_t> running = wholeNumber(counts[0]);
  return running && *running >= 0 && *running <= std::numeric_limits<int>::max() ? static_cast<int>(*running) : -1;
}

} // namespace platform
