#include "platform/mappedFile.h"

#include "platform/fileRule.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

namespace {

constexpr std::size_t largePage = std::size_t{2} << 20;

// Maps `bytes` of the file at a large-page boundary: address space of one large page more is
// reserved (no memory), the file is mapped over it from the first boundary on, and the rest is
// given back. Where the system keeps the file in large pages of its cache, they can then be
// mapped whole: a few dozen page-table entries for the file, so few page faults on first reads
// and few translation misses after. The mapping asks for large pages, so that what the system
// reads into its cache for it comes in large pages where it can (measured on a 64 MiB file read
// at random: 147 page faults in a process after the cache was filled through such a mapping, 1138
// after it was filled page by page, and a tenth of the time). MAP_FAILED when the address space
// cannot be had.
void* mapAligned(int descriptor, std::size_t bytes) {
  const std::size_t reserved = bytes + largePage;
  void* area = mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) return MAP_FAILED;
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t aligned = (start + largePage - 1) / largePage * largePage;
  void* mapped = mmap(reinterpret_cast<void*>(aligned), bytes, PROT_READ, MAP_SHARED | MAP_FIXED, descriptor, 0);
  if (mapped == MAP_FAILED) {
    munmap(area, reserved);
    return MAP_FAILED;
  }
  const std::uintptr_t pageBytes = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t end = (aligned + bytes + pageBytes - 1) / pageBytes * pageBytes;
  if (aligned > start) munmap(area, aligned - start);
  if (start + reserved > end) munmap(reinterpret_cast<void*>(end), start + reserved - end);
  madvise(mapped, bytes, MADV_HUGEPAGE);  // a system without large pages for files ignores it
  return mapped;
}

} // namespace

bool mapFileReadOnly(const std::string& path, MappedFile& file, const char* attributeName) {
  file = MappedFile{};
  // By the rule of the program's files (fileRule.h): a FIFO under the name is never waited for.
  std::string refusal;
  const int descriptor = openByRule(path.c_str(), O_RDONLY, 0, FileNames::any, refusal);
  if (descriptor < 0) return false;
  struct stat status {};
  void* mapped = MAP_FAILED;
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    mapped = mapAligned(descriptor, static_cast<std::size_t>(status.st_size));
  }
  std::string attribute;
  if (mapped != MAP_FAILED && attributeName != nullptr) {
    char value[256];
    const ssize_t got = fgetxattr(descriptor, attributeName, value, sizeof value);
    if (got > 0) attribute.assign(value, static_cast<std::size_t>(got));
  }
  close(descriptor);  // the mapping keeps the file
  if (mapped == MAP_FAILED) return false;
  file.data = static_cast<const unsigned char*>(mapped);
  file.size = static_cast<std::size_t>(status.st_size);
  file.device = static_cast<std::uint64_t>(status.st_dev);
  file.inode = static_cast<std::uint64_t>(status.st_ino);
  file.modifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
  file.modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  file.attribute = attribute;
  return true;
}

void unmapFile(MappedFile& file) {
  if (file.data != nullptr) munmap(const_cast<unsigned char*>(file.data), file.size);
  file = MappedFile{};
}

} // namespace platform
