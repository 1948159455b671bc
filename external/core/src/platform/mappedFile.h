#pragma once
// Files in memory, mapped read-only: their pages are those of the system's file cache, shared by
// every process that maps the same file, read from disk at most once and never written by the
// process; a change of the file by anyone else shows in them.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct MappedFile {
  const unsigned char* data = nullptr;  // the file's first byte; null when nothing is mapped
  std::size_t size = 0;                 // the file's size in bytes
  // The file mapped as its status gave it when it was mapped: where it lies, and when its content
  // last changed (a write, a cut or a write through a mapping sets it).
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  // The value of the extended attribute that mapFileReadOnly was asked for, read from the file
  // mapped; empty where the file has none (or its file system keeps none).
  std::string attribute;
};

// Maps the whole of the file at `path` read-only, from an address on a 2 MiB boundary (so that a
// file the system caches in large pages can be mapped with them). False when the file cannot be
// opened by the rule of the program's files (fileRule.h, a file only read: it may have several
// names), is empty, or cannot be mapped; `file` is then left empty. A FIFO, a folder or a link
// under the name is refused at once, never waited for or followed. `attributeName`, where given,
// names an extended attribute (of at most 256 bytes) read from the same open file.
bool mapFileReadOnly(const std::string& path, MappedFile& file, const char* attributeName = nullptr);

// Releases the mapping of `file` (nothing when it is empty) and leaves it empty. Nothing may read
// the mapping afterwards.
void unmapFile(MappedFile& file);

} // namespace platform
