#pragma once
// Files in memory, two ways. Mapped read-only: their pages are those of the system's file cache,
// shared by every process that maps the same file, read from disk at most once and never written
// by the process; a change of the file by anyone else shows in them. Copied: read once into memory
// of the process's own, which nothing that writes the file afterwards reaches, for a file whose
// bytes are judged before they are used (the bytes judged are then the bytes used).

#include <cstddef>
#include <string>

namespace platform {

struct MappedFile {
  const unsigned char* data = nullptr;  // the file's first byte; null when nothing is mapped
  std::size_t size = 0;                 // the file's size in bytes
};

// Maps the whole of the file at `path` read-only, from an address on a 2 MiB boundary (so that a
// file the system caches in large pages can be mapped with them). False when the file cannot be
// opened by the rule of the program's files (fileRule.h, a file only read: it may have several
// names), is empty, or cannot be mapped; `file` is then left empty. A FIFO, a folder or a link
// under the name is refused at once, never waited for or followed.
bool mapFileReadOnly(const std::string& path, MappedFile& file);

// Releases the mapping of `file` (nothing when it is empty) and leaves it empty. Nothing may read
// the mapping afterwards.
void unmapFile(MappedFile& file);

// A file being copied into memory of the process's own (private and anonymous), from an address on
// a 2 MiB boundary (so that the system can back it with large pages).
struct FileCopy {
  unsigned char* data = nullptr;  // the copy's first byte; null when there is none
  std::size_t size = 0;           // the file's size in bytes when it was opened
  int descriptor = -1;            // the file, open while the copy is filled; -1 once it is closed
};

// Opens the file at `path` by the rule of the program's files (as mapFileReadOnly does) and takes
// memory of its size for the copy; nothing is read yet. False when the file cannot be opened, is
// not a regular file, is empty, or the memory cannot be had; `copy` is then left empty.
bool startFileCopy(const std::string& path, FileCopy& copy);
// Reads bytes [offset, offset + bytes) of the open file into the same place of the copy. False
// unless all of them were read (a file cut short meanwhile, a read error). Parts that do not
// overlap may be read by several threads at once.
bool copyFilePart(FileCopy& copy, std::size_t offset, std::size_t bytes);
// Closes the file and makes the copy read-only; the copy stays.
void finishFileCopy(FileCopy& copy);
// Closes the file (when open), releases the copy (nothing when there is none) and leaves `copy`
// empty. Nothing may read the copy afterwards.
void releaseFileCopy(FileCopy& copy);

} // namespace platform
