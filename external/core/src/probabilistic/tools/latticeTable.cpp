// Writes the table of the lattice map (probabilistic/latticeMap.h): betaFromQ of every number the
// random generator can draw, as this build computes it, and the digest of each block of those values
// as a header that the build compiles into the map, so that the map reads an entry only when its
// block is what it would compute. Run by the build, before the map is compiled:
//   latticeTable <program folder>/latticeMap.table <generated folder>/latticeTableDigest.h
// It is built from betaFromQ's own source, not from the library that holds the map (which needs
// the digest it writes). Each file is written under a temporary name in its folder, synced, and
// renamed over its name, so that a program never finds half a table. The table carries the tool's
// word that it is whole as written (latticeTableLayout::writtenRecord), by which a program of this
// build reads it without judging its blocks for as long as the file is unchanged; where the file
// system keeps no such attribute, every program judges the blocks it uses.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fileUnits.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/latticeMap.h"

namespace {

namespace layout = probabilistic::latticeTableLayout;

// Writes `bytes` to `path` through a new file of its own under path + ".partial" (whatever lay
// there is removed, never written through), renamed over `path` when it is whole and synced.
// `dropCache`: the pages written then leave the system's cache, so that the first program that
// maps the file reads them back in the large pages its mapping asks for (platform/mappedFile.h),
// which every program after it maps with few page faults. `vouchFor`, where not 0: the digest of the
// table written, recorded with the file as it is once written (before it is synced and takes its
// name; a record the file system refuses is told and left out). False, with the reason in `error`.
bool writeWhole(const std::string& path, const std::vector<std::pair<const void*, std::size_t>>& parts,
                bool dropCache, std::uint64_t vouchFor, std::string& error) {
  const std::string temporary = path + ".partial";
  ::unlink(temporary.c_str());
  const int descriptor = platform::openOutput(temporary, O_CREAT | O_EXCL);
  std::FILE* out = descriptor < 0 ? nullptr : ::fdopen(descriptor, "wb");
  if (out == nullptr) {
    if (descriptor >= 0) ::close(descriptor);
    error = "cannot create " + temporary;
    return false;
  }
  bool written = true;
  for (const auto& [data, size] : parts) written = written && std::fwrite(data, 1, size, out) == size;
  written = written && std::fflush(out) == 0;
  struct stat status {};
  if (written && vouchFor != 0 && fstat(fileno(out), &status) == 0) {
    const std::string record = layout::writtenRecord(
        vouchFor, static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
        static_cast<std::uint64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
        static_cast<std::int64_t>(status.st_mtim.tv_nsec));
    if (fsetxattr(fileno(out), layout::writtenAttribute, record.data(), record.size(), 0) != 0) {
      std::printf("latticeTable: %s keeps no record of the tool (%s): every program judges the blocks it uses\n",
                  path.c_str(), std::strerror(errno));
    }
  }
  written = written && fsync(fileno(out)) == 0;
  if (written && dropCache) posix_fadvise(fileno(out), 0, 0, POSIX_FADV_DONTNEED);
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed) {
    std::remove(temporary.c_str());
    error = "cannot write " + temporary;
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    error = "cannot rename " + temporary + " to " + path;
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: latticeTable <table file> <digest header>\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<unsigned char> header(layout::headerBytes, 0);
  std::memcpy(header.data(), layout::headerText, sizeof layout::headerText);
  std::memcpy(header.data() + sizeof layout::headerText, &layout::entryCount, sizeof layout::entryCount);
  std::memcpy(header.data() + sizeof layout::headerText + sizeof layout::entryCount, &layout::headerReal,
              sizeof layout::headerReal);
  std::vector<double> entries(layout::entryCount);
  for (std::uint32_t c = 0; c <= layout::middle; ++c) {
    int errorCode = 0;
    std::string message;  // a lattice number is never NaN: betaFromQ writes no message
    probabilistic::betaFromQ(layout::entryQ(c), entries[c], errorCode, message);
  }
  // The digests of the blocks, four a line.
  std::vector<std::uint64_t> blockDigests(layout::blockCount);
  std::string digestLines;
  for (std::uint64_t b = 0; b < layout::blockCount; ++b) {
    blockDigests[b] = layout::blockDigest(entries.data(), b);
    char digestText[32];
    std::snprintf(digestText, sizeof digestText, "0x%016" PRIx64 "ull,", blockDigests[b]);
    digestLines += (b % 4 == 0 ? "\n    " : " ") + std::string(digestText);
  }
  const std::string digestHeader =
      "// Generated by latticeTable (external/core/src/probabilistic/tools/latticeTable.cpp): the digest\n"
      "// of each block of the lattice map's table as this build's betaFromQ computes it.\n"
      "#pragma once\n"
      "#include <cstdint>\n"
      "namespace probabilistic {\n"
      "inline constexpr std::uint64_t latticeBlockDigestsOfThisBuild[" + std::to_string(layout::blockCount) + "] = {" +
      digestLines + "\n};\n"
      "} // namespace probabilistic\n";

  std::string error;
  if (!writeWhole(argv[1], {{header.data(), header.size()}, {entries.data(), entries.size() * sizeof(double)}}, true,
                  layout::tableDigest(blockDigests.data()), error) ||
      !writeWhole(argv[2], {{digestHeader.data(), digestHeader.size()}}, false, 0, error)) {
    std::fprintf(stderr, "latticeTable: %s\n", error.c_str());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("latticeTable: %s (the digests of %llu blocks) written in %.1f s\n", argv[1],
              static_cast<unsigned long long>(layout::blockCount), seconds);
  return 0;
}
