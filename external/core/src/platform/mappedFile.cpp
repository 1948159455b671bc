#include "platform/mappedFile.h"

#include "platform/fileRule.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

namespace {

constexpr std::size_t largePage = std::size_t{2} << 20;
constexpr long overlayMagic = 0x794c7630;  // an overlay file system (statfs)

std::size_t wholePages(std::size_t bytes) {
  const auto pageBytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + pageBytes - 1) / pageBytes * pageBytes;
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

// Memory of the process's own for `bytes` (whole pages), from a large-page boundary: address space
// only, until it is written. `large`: backed by large pages where the system gives them (for memory
// written whole). Null when it cannot be had.
unsigned char* ownMemory(std::size_t bytes, bool large) {
  unsigned char* memory = reserveAligned(bytes);
  if (memory == nullptr) return nullptr;
  if (mmap(memory, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0) ==
      MAP_FAILED) {
    munmap(memory, bytes);
    return nullptr;
  }
  if (large) madvise(memory, bytes, MADV_HUGEPAGE);  // a system without large pages ignores it
  return memory;
}

// The file mapped over `bytes` (whole pages) of address space from a large-page boundary, asking for
// large pages, so that what the system reads into its cache for it comes in large pages where it
// can. Null when it cannot be mapped.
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

// The file held, reached from the signal handlers: atomics, and plain values that are set before
// `stage` says the file is held and changed only after it no longer says so and no handler is at
// work (`handling`): a handler counts itself in, then looks at the stage.
enum Stage : int { unheld, holding, releasing };
struct Held {
  std::atomic<int> stage{unheld};
  std::atomic<int> handling{0};
  std::atomic<unsigned>& events = heldFile::events;
  std::atomic<int> descriptor{-1};  // open while the file is held: its lease, its reads
  FileHold hold = FileHold::none;
  unsigned char* data = nullptr;
  std::size_t size = 0;
  std::size_t bytes = 0;  // whole pages of `data`
  // A leased mapping's memory for the copy made on a break, until it is put over the mapping.
  std::atomic<unsigned char*> spare{nullptr};
  // The file's change time when taken: moved by any write, cut, or change of its times or attributes.
  std::atomic<std::int64_t> changedSeconds{0};
  std::atomic<std::int64_t> changedNanoseconds{0};
  struct sigaction previousBusError {};  // the handler of SIGBUS before the guard's
  bool guarded = false;                  // the guard and the fork handler are installed
};
Held held;

constexpr int leaseSignalAbove = 5;  // mappedFileSignal() is SIGRTMIN + this

bool mapping(FileHold hold) { return hold == FileHold::leasedMapping || hold == FileHold::unleasedMapping; }

// Whether the file open on `descriptor` is as it was taken: its size and change time. Async-signal-safe.
bool unchanged(int descriptor) {
  struct stat status {};
  return ::fstat(descriptor, &status) == 0 && static_cast<std::size_t>(status.st_size) == held.size &&
         status.st_ctim.tv_sec == held.changedSeconds.load() && status.st_ctim.tv_nsec == held.changedNanoseconds.load();
}

// Gives the mapping's addresses zero-filled memory of the process's own, after setting
// mappedFileLost: a read that finds a zero finds the event set too. Async-signal-safe.
void loseMapping() {
  held.events.fetch_or(mappedFileLost);
  ::mmap(held.data, held.bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
}

// Reads the file, through `descriptor`, into the spare memory and puts that over the mapping in one
// step, where the file is still as it was taken; otherwise the mapping is lost. `tell`: the copy is
// told as mappedFileCopied. Nothing where the spare is gone (copied before) or the mapping lost.
// Async-signal-safe.
void copyUnderMapping(int descriptor, bool tell) {
  unsigned char* const spare = held.spare.exchange(nullptr);
  if (spare == nullptr) return;
  if ((held.events.load() & mappedFileLost) != 0) {
    ::munmap(spare, held.bytes);
    return;
  }
  std::size_t done = 0;
  while (done < held.size) {
    const ssize_t got = ::pread(descriptor, spare + done, held.size - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // an error, or the end of a file cut short
    done += static_cast<std::size_t>(got);
  }
  if (done == held.size && unchanged(descriptor) &&
      ::mremap(spare, held.bytes, held.bytes, MREMAP_MAYMOVE | MREMAP_FIXED, held.data) != MAP_FAILED) {
    if (tell) held.events.fetch_or(mappedFileCopied);
    return;
  }
  ::munmap(spare, held.bytes);
  loseMapping();
}

// A writer asks for the lease: the file, still as it was, is copied under the mapping, and the lease
// let go. A signal for a descriptor that is no longer the file's is left alone.
extern "C" void onLeaseBreak(int, siginfo_t* info, void*) {
  const int saved = errno;
  held.handling.fetch_add(1);
  const int descriptor = held.descriptor.load();
  if (descriptor >= 0 && info->si_fd == descriptor) {
    if (held.stage.load() == holding && held.hold == FileHold::leasedMapping) copyUnderMapping(descriptor, true);
    ::fcntl(descriptor, F_SETLEASE, F_UNLCK);
  }
  held.handling.fetch_sub(1);
  errno = saved;
}

// A read beyond the end of a file cut under the mapping: the mapping is lost (zeros from then on),
// and the read, made again, finds a zero and the event set. Any other goes to the handler before.
extern "C" void onBusError(int signal, siginfo_t* info, void* context) {
  const int saved = errno;
  held.handling.fetch_add(1);
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const auto from = reinterpret_cast<std::uintptr_t>(held.data);
  const bool ours = held.stage.load() == holding && mapping(held.hold) && at >= from && at - from < held.bytes;
  if (ours) loseMapping();
  held.handling.fetch_sub(1);
  errno = saved;
  if (ours) return;
  const struct sigaction& before = held.previousBusError;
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

// In the child of a fork: the lease went with the open file that the child shares with its parent,
// whose handler answers its breaks. The child opens the file anew and takes a lease of its own;
// where it cannot, it copies the file as a break would (the parent's lease still holds it as taken).
void afterFork() {
  held.handling.store(0);  // the threads of the parent's handlers are not the child's
  if (held.stage.load() != holding || held.hold != FileHold::leasedMapping) return;
  const int inherited = held.descriptor.load();
  char path[32] = "/proc/self/fd/";
  std::size_t at = 14;
  char digits[12];
  int n = 0;
  for (int d = inherited; n == 0 || d > 0; d /= 10) digits[n++] = static_cast<char>('0' + d % 10);
  while (n > 0) path[at++] = digits[--n];
  path[at] = '\0';
  const int own = ::open(path, O_RDONLY | O_CLOEXEC);
  if (own >= 0 && ::fcntl(own, F_SETSIG, mappedFileSignal()) == 0 && ::fcntl(own, F_SETOWN, ::getpid()) == 0 &&
      ::fcntl(own, F_SETLEASE, F_RDLCK) == 0) {
    held.descriptor.store(own);
    ::close(inherited);
    return;
  }
  if (own >= 0) ::close(own);
  copyUnderMapping(inherited, false);
}

// The guard of SIGBUS, chained to the handler before it, and the fork handler: installed once.
void guard() {
  if (held.guarded) return;
  held.guarded = true;
  ::sigaction(SIGBUS, nullptr, &held.previousBusError);
  struct sigaction action = {};
  action.sa_sigaction = onBusError;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  ::sigaction(SIGBUS, &action, nullptr);
  ::pthread_atfork(nullptr, nullptr, afterFork);
}

// Whether the lease signal is the program's: its handler installed now, or before; false where
// someone else handles or ignores it, or where the calling thread blocks it.
bool leaseSignalOurs() {
  const int signal = mappedFileSignal();
  struct sigaction current = {};
  if (::sigaction(signal, nullptr, &current) != 0) return false;
  sigset_t blocked;
  if (::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, signal) == 1) return false;
  if ((current.sa_flags & SA_SIGINFO) != 0) return current.sa_sigaction == onLeaseBreak;
  if (current.sa_handler != SIG_DFL) return false;
  struct sigaction action = {};
  action.sa_sigaction = onLeaseBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  return ::sigaction(signal, &action, nullptr) == 0;
}

// Lets the file held go: no handler works on it from then on.
void letGo() {
  held.stage.store(releasing);
  while (held.handling.load() != 0) sched_yield();
  const int descriptor = held.descriptor.exchange(-1);
  if (descriptor >= 0) {
    if (held.hold == FileHold::leasedMapping) ::fcntl(descriptor, F_SETLEASE, F_UNLCK);
    ::close(descriptor);
  }
  if (unsigned char* const spare = held.spare.exchange(nullptr)) munmap(spare, held.bytes);
  if (held.data != nullptr) munmap(held.data, held.bytes);
  held.data = nullptr;
  held.hold = FileHold::none;
  held.events.store(0);
  held.stage.store(unheld);
}

// Maps the file open on `descriptor` (of `status`) as `wanted`, under a lease where wanted; false
// where it cannot (nothing then held, the descriptor still open).
bool mapHeld(int descriptor, const struct stat& status, FileHold wanted) {
  unsigned char* const data = mapAligned(descriptor, held.size, held.bytes);
  if (data == nullptr) return false;
  held.data = data;
  held.hold = wanted;
  if (wanted == FileHold::leasedMapping) {
    held.spare.store(ownMemory(held.bytes, true));
    if (held.spare.load() == nullptr || !leaseSignalOurs()) {
      letGo();
      return false;
    }
  }
  held.descriptor.store(descriptor);
  held.stage.store(holding);
  if (wanted != FileHold::leasedMapping) return true;
  // Taken after the mapping is held, so that a break at once finds all it needs; the file as it is
  // under the lease must be the file as it was opened.
  if (::fcntl(descriptor, F_SETSIG, mappedFileSignal()) == 0 && ::fcntl(descriptor, F_SETOWN, ::getpid()) == 0 &&
      ::fcntl(descriptor, F_SETLEASE, F_RDLCK) == 0) {
    struct stat now {};
    if (::fstat(descriptor, &now) == 0 && now.st_mtim.tv_sec == status.st_mtim.tv_sec &&
        now.st_mtim.tv_nsec == status.st_mtim.tv_nsec && unchanged(descriptor)) {
      return true;
    }
    ::fcntl(descriptor, F_SETLEASE, F_UNLCK);
  }
  held.descriptor.store(-1);  // kept open by the caller
  letGo();
  return false;
}

} // namespace

int mappedFileSignal() { return SIGRTMIN + leaseSignalAbove; }

bool mapFileReadOnly(const std::string& path, MappedFile& file, const char* attributeName, FileHold wanted) {
  file = MappedFile{};
  if (held.stage.load() != unheld) return false;
  // By the rule of the program's files (fileRule.h): a FIFO under the name is never waited for.
  std::string refusal;
  const int descriptor = openByRule(path.c_str(), O_RDONLY, 0, FileNames::any, refusal);
  if (descriptor < 0) return false;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
    close(descriptor);
    return false;
  }
  guard();
  held.size = static_cast<std::size_t>(status.st_size);
  held.bytes = wholePages(held.size);
  held.changedSeconds.store(status.st_ctim.tv_sec);
  held.changedNanoseconds.store(status.st_ctim.tv_nsec);
  held.events.store(0);
  if (wanted == FileHold::ownMemory || !mapHeld(descriptor, status, wanted)) {
    held.data = ownMemory(held.bytes, false);
    if (held.data == nullptr) {
      close(descriptor);
      return false;
    }
    held.hold = FileHold::ownMemory;
    held.descriptor.store(descriptor);
    held.stage.store(holding);
  }
  std::string attribute;
  if (attributeName != nullptr) {
    char value[256];
    const ssize_t got = fgetxattr(descriptor, attributeName, value, sizeof value);
    if (got > 0) attribute.assign(value, static_cast<std::size_t>(got));
  }
  file.data = held.data;
  file.size = held.size;
  file.device = static_cast<std::uint64_t>(status.st_dev);
  file.inode = static_cast<std::uint64_t>(status.st_ino);
  file.modifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
  file.modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  file.attribute = attribute;
  file.hold = held.hold;
  return true;
}

bool readFilePart(const MappedFile& file, std::size_t offset, std::size_t bytes) {
  const int descriptor = held.descriptor.load();
  if (file.hold != FileHold::ownMemory || file.data != held.data || descriptor < 0 || offset > file.size ||
      bytes > file.size - offset) {
    return false;
  }
  auto* into = const_cast<unsigned char*>(file.data) + offset;
  while (bytes > 0) {
    const ssize_t got = pread(descriptor, into, bytes, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an error, or the end of a file cut short
    into += got;
    offset += static_cast<std::size_t>(got);
    bytes -= static_cast<std::size_t>(got);
  }
  return true;
}

bool recordOnMappedFile(const MappedFile& file, const char* name, const std::string& value) {
  const int descriptor = held.descriptor.load();
  struct statfs system {};
  if (file.hold != FileHold::leasedMapping || file.data != held.data || descriptor < 0 || held.events.load() != 0 ||
      ::fcntl(descriptor, F_GETLEASE) != F_RDLCK || !unchanged(descriptor) || ::fstatfs(descriptor, &system) != 0 ||
      system.f_type == overlayMagic || ::fsetxattr(descriptor, name, value.data(), value.size(), 0) != 0) {
    return false;
  }
  // The attribute moved the change time: the file is still as taken.
  struct stat status {};
  if (::fstat(descriptor, &status) == 0) {
    held.changedSeconds.store(status.st_ctim.tv_sec);
    held.changedNanoseconds.store(status.st_ctim.tv_nsec);
  }
  return true;
}

void unmapFile(MappedFile& file) {
  if (file.data != nullptr && file.data == held.data) letGo();
  file = MappedFile{};
}

} // namespace platform
