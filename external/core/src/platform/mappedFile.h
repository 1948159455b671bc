#pragma once
// Files mapped read-only into memory: their pages are those of the system's file cache, shared by
// every process that maps the same file, read from disk at most once and never written.

#include <cstddef>
#include <string>

namespace platform {

struct MappedFile {
  const unsigned char* data = nullptr;  // the file's first byte; null when nothing is mapped
  std::size_t size = 0;                 // the file's size in bytes
};

// Maps the whole of the file at `path` read-only, from an address on a 2 MiB boundary (so that a
// file the system caches in large pages can be mapped with them). False when the file cannot be
// opened, is empty or is not a regular file, or cannot be mapped; `file` is then left empty.
bool mapFileReadOnly(const std::string& path, MappedFile& file);

// Releases the mapping of `file` (nothing when it is empty) and leaves it empty. Nothing may read
// the mapping afterwards.
void unmapFile(MappedFile& file);

} // namespace platform
