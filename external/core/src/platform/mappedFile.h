#pragma once
// A file of the program's in memory, read-only, while other processes may write over it, cut it or
// replace it (a reinstall by cp, a truncate, an rsync): nothing they do ends the process or changes
// a byte it reads.
//
// Where the process can hold a read lease on the file (fcntl F_SETLEASE), the file is mapped shared:
// its pages are those of the system's file cache, shared by every process that maps it, read from
// disk at most once and never the process's own. A read lease means that no process can open the
// file for writing or cut it without first breaking the lease, and the kernel holds that writer (up
// to /proc/sys/fs/lease-break-time, 45 s by default) until the holder lets the lease go. It tells the
// holder with a signal (mappedFileSignal(), a real-time signal the program uses for nothing else),
// whose handler reads the file, still as it was, into memory of the process's own, puts that copy
// over the mapping's addresses in one step (mremap), and only then lets the lease go: every read,
// before, during and after, finds the same bytes, and the writer goes on at once. A lease is had
// only by the file's owner (or a process with CAP_LEASE), on file systems that keep leases (not NFS
// or FUSE), where leases are enabled, when no process has the file open for writing, and where the
// signal is the program's to take. Where none is had, the file is read into memory of the process's
// own instead, a part at a time as the caller asks (readFilePart), and nothing done to the file
// afterwards reaches a part read.
//
// A holder that does not let go in time (a process stopped for longer than the break time) lets the
// writer change or cut the file under the mapping. When it goes on, its handler finds the file's
// size or change time moved, or a read of a page beyond a cut end faults (SIGBUS); either way the
// mapping's addresses are given zero-filled memory of the process's own, and the event
// mappedFileLost is set before any read can find a zero. The caller checks the events after its
// reads and reads no more of the file once it is set. A SIGBUS elsewhere goes to the handler that was
// there before (the test runner's, a sanitizer's, or the default).
//
// A child made by fork takes a lease of its own on the file (the parent's goes with the open file it
// shares, and the parent's handler answers its breaks); where it cannot, it copies the file as a
// break would. One file at a time per process (the lattice table of the sampling methods).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// How a file is held in memory.
enum class FileHold {
  none,
  leasedMapping,   // mapped shared, under a read lease
  ownMemory,       // memory of the process's own, each part read when the caller asks
  unleasedMapping  // mapped shared without a lease: for tests of a file cut under a mapping
};

// What happened to the file held since it was taken: bits of mappedFileEvents().
inline constexpr unsigned mappedFileCopied = 1;  // a writer broke the lease: a copy of the same bytes lies at `data`
inline constexpr unsigned mappedFileLost = 2;    // changed or cut under the mapping: `data` holds zeros from then on

struct MappedFile {
  const unsigned char* data = nullptr;  // the file's first byte, on a 2 MiB boundary; null when none is held
  std::size_t size = 0;                 // the file's size in bytes
  // The file as its status gave it when it was taken: where it lies, and when its content last
  // changed (a write, a cut or a write through a mapping sets it).
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  // The value of the extended attribute that mapFileReadOnly was asked for, read from the file
  // taken; empty where the file has none (or its file system keeps none).
  std::string attribute;
  FileHold hold = FileHold::none;
};

// Takes the whole of the file at `path` into memory, read-only, from an address on a 2 MiB boundary
// (so that a file the system caches in large pages can be mapped with them): mapped under a lease
// where one can be had, else in memory of the process's own, nothing read yet. `wanted`:
// FileHold::leasedMapping (the lease where it can be had), ownMemory, or unleasedMapping (tests).
// False when the file cannot be opened by the rule of the program's files (fileRule.h, a file only
// read: it may have several names), is empty, cannot be held, or another file is held; `file` is
// then left empty. A FIFO, a folder or a link under the name is refused at once, never waited for
// or followed. `attributeName`, where given, names an extended attribute (of at most 256 bytes)
// read from the same open file.
bool mapFileReadOnly(const std::string& path, MappedFile& file, const char* attributeName = nullptr,
                     FileHold wanted = FileHold::leasedMapping);

// A file held in memory of the process's own: reads bytes [offset, offset + bytes) of the file into
// the same place of `data`. False unless all of them were read (a file cut short meanwhile, a read
// error). Any thread may read any part, but not one that another thread reads at the same time.
bool readFilePart(const MappedFile& file, std::size_t offset, std::size_t bytes);

// The events of the file held (mappedFileCopied, mappedFileLost), set by the signal handlers; 0 when
// nothing happened since it was taken. A caller may clear mappedFileCopied once it has told of it.
// Inline: a reader checks it after each read of the file, at the cost of a load.
namespace heldFile {
inline std::atomic<unsigned> events{0};
}
inline std::atomic<unsigned>& mappedFileEvents() { return heldFile::events; }

// Sets the extended attribute `name` of a file held by its lease to `value`, where nothing happened
// to the file since it was taken (no break, no change): what the caller read of it is then the file's
// content as it is. False otherwise, where the file system refuses it, and on an overlay (where it
// would copy the whole file up).
bool recordOnMappedFile(const MappedFile& file, const char* name, const std::string& value);

// The signal by which the kernel asks a lease of the process to be let go.
int mappedFileSignal();

// Releases `file` (nothing when it is empty) and leaves it empty. Nothing may read it afterwards.
void unmapFile(MappedFile& file);

} // namespace platform
