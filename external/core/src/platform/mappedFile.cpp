#include "platform/mappedFile.h"

#include "platform/fileRule.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace platform {

namespace {

constexpr std::size_t largePage = std::size_t{2} << 20;

std::size_t wholePages(std::size_t bytes) {
  const auto pageBytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + pageBytes - 1) / pageBytes * pageBytes;
}

// Whether the file open on `descriptor` lies on a file system whose file cache is the file: what a
// writer writes goes into the very pages a mapping reads, and a page dropped from the cache is read
// back as the file is. Local disks and memory (statfs's magic numbers); an overlay maps the file of
// the layer it lies in, which is on one of them.
bool localFileSystem(int descriptor) {
  constexpr std::uint32_t local[] = {
      0xEF53,      // ext2, ext3, ext4
      0x58465342,  // XFS
      0x9123683E,  // Btrfs
      0x01021994,  // tmpfs
      0x858458F6,  // ramfs
      0x794C7630,  // overlay
      0xF2F52010,  // F2FS
      0x2FC12FC1,  // ZFS
      0xCA451A4E,  // bcachefs
      0x73717368,  // SquashFS
      0xE0F5E1E2,  // EROFS
  };
  struct statfs system {};
  if (::fstatfs(descriptor, &system) != 0) return false;
  for (const std::uint32_t type : local) {
    if (static_cast<std::uint32_t>(system.f_type) == type) return true;
  }
  return false;
}

// Address space for `bytes` (whole pages) from a large-page boundary: one large page more is
// reserved (no memory), and what lies before the first boundary in it and after the bytes is given
// back. Null when the address space cannot be had. The file, or memory of the process's own, is then
// put over it (MAP_FIXED). Where the system keeps the file in large pages of its cache, they can then
// be mapped whole: a few dozen page-table entries for the file, so few page faults on first reads and
// few translation misses after (measured on a 64 MiB file read at random: 147 page faults in a
// process after the cache was filled through such a mapping, 1138 after it was filled page by page,
// and a tenth of the time).
unsigned char* reserveAligned(std::size_t bytes) {
  const std::size_t reserved = bytes + largePage;
  void* area = mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t aligned = (start + largePage - 1) / largePage * largePage;
  if (aligned > start) munmap(area, aligned - start);
  if (start + reserved > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), start + reserved - aligned - bytes);
  return reinterpret_cast<unsigned char*>(aligned);
}

// The file open on `descriptor`, `size` bytes, mapped shared over `bytes` (whole pages) of address
// space from a large-page boundary, asking for large pages, so that what the system reads into its
// cache for it comes in large pages where it can. Null when it cannot be mapped.
unsigned char* mapAligned(int descriptor, std::size_t size, std::size_t bytes) {
  unsigned char* memory = reserveAligned(bytes);
  if (memory == nullptr) return nullptr;
  if (mmap(memory, size, PROT_READ, MAP_SHARED | MAP_FIXED, descriptor, 0) == MAP_FAILED) {
    munmap(memory, bytes);
    return nullptr;
  }
  madvise(memory, size, MADV_HUGEPAGE);  // a system without large pages for files ignores it
  return memory;
}

// The file open on `descriptor`, `size` bytes, read whole into memory of the process's own over
// `bytes` (whole pages) from a large-page boundary, in large pages where the system gives them, and
// made read-only. Null when it cannot be had or read whole (a file cut short meanwhile, a read error).
unsigned char* readAligned(int descriptor, std::size_t size, std::size_t bytes) {
  unsigned char* memory = reserveAligned(bytes);
  if (memory == nullptr) return nullptr;
  if (mmap(memory, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
    munmap(memory, bytes);
    return nullptr;
  }
  madvise(memory, bytes, MADV_HUGEPAGE);  // a system without large pages ignores it
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(descriptor, memory + done, size - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  if (done != size || mprotect(memory, bytes, PROT_READ) != 0) {
    munmap(memory, bytes);
    return nullptr;
  }
  return memory;
}

// The mapping the guard covers: its first byte and its whole pages (0: none).
std::atomic<std::uintptr_t> guardedFrom{0};
std::atomic<std::size_t> guardedBytes{0};
struct sigaction busErrorBefore {};  // the handler of SIGBUS before the guard's
std::once_flag guardOnce;

// A read beyond the end of a file cut under the mapping: the mapping gets zero-filled memory, and
// the read, made again, finds a zero. Any other bus error goes to the handler before, or ends the
// process as the signal does by default.
extern "C" void onBusError(int signal, siginfo_t* info, void* context) {
  const int saved = errno;
  const std::uintptr_t from = guardedFrom.load();
  const std::size_t bytes = guardedBytes.load();
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  // si_code > 0: a fault of this process's own, not a signal sent to it.
  if (info->si_code > 0 && from != 0 && at - from < bytes &&
      ::mmap(reinterpret_cast<void*>(from), bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
          MAP_FAILED) {
    errno = saved;
    return;
  }
  errno = saved;
  const struct sigaction& before = busErrorBefore;
  if ((before.sa_flags & SA_SIGINFO) != 0) {
    before.sa_sigaction(signal, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal);
  } else {
    // The signal's own end: a fault made again meets it, a signal sent is sent again.
    struct sigaction end = {};
    end.sa_handler = SIG_DFL;
    sigemptyset(&end.sa_mask);
    ::sigaction(signal, &end, nullptr);
    if (info->si_code <= 0) ::raise(signal);
  }
}

// The guard of SIGBUS, chained to the handler before it: put in place once, at the first mapping.
void guard() {
  std::call_once(guardOnce, [] {
    ::sigaction(SIGBUS, nullptr, &busErrorBefore);
    struct sigaction action = {};
    action.sa_sigaction = onBusError;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    ::sigaction(SIGBUS, &action, nullptr);
  });
}

} // namespace

bool mapFileReadOnly(const std::string& path, MappedFile& file, FileHold wanted) {
  file = MappedFile{};
  // By the rule of the program's files (fileRule.h): a FIFO under the name is never waited for.
  std::string refusal;
  const int descriptor = openByRule(path.c_str(), O_RDONLY, 0, FileNames::any, refusal);
  if (descriptor < 0) return false;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
    close(descriptor);
    return false;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  const std::size_t bytes = wholePages(size);
  unsigned char* data = nullptr;
  if (wanted == FileHold::mapped && localFileSystem(descriptor)) {
    if (guardedFrom.load() == 0) {
      guard();
      data = mapAligned(descriptor, size, bytes);
      if (data != nullptr) {
        guardedBytes.store(bytes);
        guardedFrom.store(reinterpret_cast<std::uintptr_t>(data));
        file.hold = FileHold::mapped;
      }
    }
  } else {
    data = readAligned(descriptor, size, bytes);
    file.hold = FileHold::ownCopy;
  }
  close(descriptor);
  if (data == nullptr) {
    file = MappedFile{};
    return false;
  }
  file.data = data;
  file.size = size;
  return true;
}

void unmapFile(MappedFile& file) {
  if (file.data != nullptr) {
    const auto from = reinterpret_cast<std::uintptr_t>(file.data);
    if (file.hold == FileHold::mapped && guardedFrom.load() == from) guardedFrom.store(0);
    munmap(const_cast<unsigned char*>(file.data), wholePages(file.size));
  }
  file = MappedFile{};
}

bool threadTakesBusErrors() {
  sigset_t blocked;
  return pthread_sigmask(SIG_BLOCK, nullptr, &blocked) == 0 && sigismember(&blocked, SIGBUS) == 0;
}

} // namespace platform
