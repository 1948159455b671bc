#pragma once
// A file of the program's in memory, read-only (the lattice table of the sampling methods), held so
// that another process writing over it, cutting it or replacing it never ends this process:
//
// - On a local file system (ext2/3/4, XFS, Btrfs, tmpfs, an overlay, and the others of
//   localFileSystem in mappedFile.cpp), the file is mapped shared: its pages are the system's file
//   cache, shared by every process that maps it, read from disk at most once and never the
//   process's own. What a writer puts into the file reaches the mapping at once, as it reaches
//   every reader of the file: the caller judges what it read (probabilistic/latticeMap.h). A read of
//   a page beyond the end of a file cut short raises a bus error (SIGBUS): a guard takes that
//   signal, gives the whole mapping zero-filled memory for a read of the mapping and lets the read go
//   on (it reads zero), and hands any other bus error to the handler that was there before it (the
//   host program's, a sanitizer's, the test runner's), or ends the process as the signal does by
//   default. The guard is put in place when a file is first mapped, never before, and stays. A
//   thread that blocks SIGBUS cannot be given the guard (the kernel ends the process instead):
//   threadTakesBusErrors tells the caller, which then reads no mapping on that thread.
// - Elsewhere (FUSE, NFS and other network file systems, any file system not known to be local),
//   the pages of a file's cache may be dropped and read again one at a time from a file that
//   another machine or process has written meanwhile, so that a mapping may hold pages of two files
//   at once: the file is read whole into memory of the process's own, and nothing done to the file
//   afterwards reaches it.
// Nothing is written into the file or beside it, and no signal other than SIGBUS is taken. One
// mapped file at a time per process.

#include <cstddef>
#include <string>

namespace platform {

// How a file is held in memory.
enum class FileHold {
  none,
  mapped,  // mapped shared, under the bus-error guard
  ownCopy  // read whole into memory of the process's own
};

struct MappedFile {
  const unsigned char* data = nullptr;  // the file's first byte, on a 2 MiB boundary; null when none is held
  std::size_t size = 0;                 // the file's size in bytes when it was taken
  FileHold hold = FileHold::none;
};

// Takes the whole of the file at `path` into memory, read-only, from an address on a 2 MiB boundary
// (so that a file the system caches in large pages can be mapped with them): mapped where its file
// system is local and `wanted` is FileHold::mapped, else read whole into memory of the process's own
// (FileHold::ownCopy asks for that anywhere). False when the file cannot be opened by the rule of the
// program's files (fileRule.h, a file only read: it may have several names), is empty, cannot be held
// or read whole, or is to be mapped while another file is; `file` is then left empty. A FIFO, a
// folder or a link under the name is refused at once, never waited for or followed.
bool mapFileReadOnly(const std::string& path, MappedFile& file, FileHold wanted = FileHold::mapped);

// Releases `file` (nothing when it is empty) and leaves it empty. Nothing may read it afterwards.
void unmapFile(MappedFile& file);

// Whether a bus error raised on the calling thread reaches the guard: false where the thread blocks
// SIGBUS, and a read of a mapped file cut short would end the process.
bool threadTakesBusErrors();

} // namespace platform
