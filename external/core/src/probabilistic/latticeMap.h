#pragma once
// The map of the sampling methods from a drawn uniform number r to the standard-normal value u
// whose exceedance probability is r: u = betaFromQ(r), with one mend.
//
// The random generator draws 24-bit fractions: every number it returns is k/2^24 for a whole k
// in 0 .. 2^24 - 1. So the map has at most 2^24 inputs, and betaFromQ is symmetric on them
// (1 - k/2^24 is again a lattice number, computed exactly, and betaFromQ(q) = -betaFromQ(1 - q)
// for q > 0.5), so 2^23 + 1 values hold all of them. They are computed once, when the program is
// built, into the table file latticeMap.table in the program folder (tools/latticeTable.cpp),
// together with the digest of each block of those values, which the build compiles into the map.
// The map reads that file where the system's file cache holds it, mapped read-only and shared by
// every process that maps it, wherever the process holds a read lease on the file (see
// platform/mappedFile.h): a lattice number costs a table read, with bit for bit the value betaFromQ
// gives (checked on all 2^24 inputs by a unit test). An entry is used only once the block of the file
// that holds it is judged to be what the map would compute: the file's size and header when the map
// takes the file, and then either the tool's word for the whole file (below), or each block's digest,
// taken of its bytes when the map first needs an entry of the block, equal to the build's; a process
// that has judged latticeBlocksJudgedAlone blocks so judges the rest of the table in one pass. The
// first block that fails ends the table's use: from then on the map is betaFromQ's search itself,
// with the same values, as it is without a usable file (missing, of another size or layout). So a
// table from another build, or one wrong in any entry (zeroed, damaged, moved), gives no value of the
// block that holds the wrong entry, however late that block is first needed, and is read no more from
// then on.
//
// The file changed while a process reads it: under the lease, a process that opens the file for
// writing or cuts it (a reinstall by cp, a truncate) waits until this process has put a copy of the
// file as it was, of its own, over the mapping; the map goes on with the same bytes, judged blocks
// judged, and says so once. Where no lease can be had (a process that is not the file's owner, a file
// system without leases, the file open for writing elsewhere), the map holds the table in memory of
// the process's own instead, each block read (pread) when it is judged: nothing written afterwards
// reaches a block read, and a block read afterwards is judged as it is then. A file cut or written
// under the mapping all the same (a process stopped for longer than the kernel holds a writer) is
// lost, not fatal: its addresses read as zeros from then on, each read of the table checks for the
// loss after it read, and the map searches from then on, with one warning. A file replaced (renamed
// over, as rsync and install do) leaves the file the process took as it was.
//
// The tool's word: the tool that writes the file records beside it (an extended attribute,
// latticeTableLayout::writtenRecord) the digest of the table it wrote and the file as it left it:
// device, inode, size and modification time. Where that record names this build's table and the
// file as the map finds it, the file's content is, as far as its file system tells, what the tool
// of this build wrote, and the map reads it without judging a block; a copy of the file, a file
// written in place or cut short since, a table of another build and a file system that keeps no
// such attribute all have their blocks judged. A process that judged every block of a file it took
// without the word, under its lease (so that the file did not change meanwhile), records the same
// word on it, where the file system lets it: a program folder copied without its extended attributes
// is judged by its first process alone. A file held in memory of the process's own is judged whatever
// its record says, and given none.
//
// The mend: r = 0 stands for the generator's first cell [0, 2^-24) and is mapped to that cell's
// midpoint, u = betaFromQ(2^-25), about 5.42. betaFromQ(0) itself is the floored target's
// index, about 37.05: every variable would carry an atom of mass 2^-24 (6e-8) there instead of
// its tail beyond u = 5.29 (the value of the next lattice number), which biases failure
// probabilities below about 1e-6. Only the value changes; the draw keeps its place in the
// stream.
//
// Memory: the file is 64 MiB, held once by the system's file cache (in large pages where the system
// has them) for every process that maps it; a process holds none of it as its own, but for the copy it
// makes when a writer breaks its lease (64 MiB). A process that judges blocks judges those it uses,
// each once, up to latticeBlocksJudgedAlone, and then the rest: a run that draws 2 000 numbers judges
// about 2 000 of the 16 385 blocks, and one that draws some ten thousand judges them all, about as much
// as reading the file once (docs/threads.md). Where no lease can be had, a process holds the blocks it
// read as its own, up to the whole table.
// Safe to call from several threads at once.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/mappedFile.h"
#include "probabilistic/probabilisticData.h"

namespace probabilistic {

// The table file's name, in the program folder.
inline constexpr const char* latticeTableFileName = "latticeMap.table";

// The table file, as the tool that writes it (tools/latticeTable.cpp, which computes the entries
// with betaFromQ alone) and the map that reads it both know it: a header of one page, then entry
// c (c = 0 .. 2^23) = betaFromQ(c/2^24) as an 8-byte real in the machine's order (c = 0:
// betaFromQ(2^-25)). The header holds the text "lattice map 1" (16 bytes, NUL-filled), the number
// of entries (8 bytes) and the real 1.5 (8 bytes), which a file of another layout or byte order
// does not.
namespace latticeTableLayout {
inline constexpr std::size_t headerBytes = 4096;
inline constexpr std::uint32_t middle = 1u << 23;  // c of q = 0.5
inline constexpr std::uint64_t entryCount = static_cast<std::uint64_t>(middle) + 1;
inline constexpr std::size_t fileBytes = headerBytes + entryCount * sizeof(double);
inline constexpr char headerText[16] = "lattice map 1";
inline constexpr double headerReal = 1.5;

// The q of entry c: c/2^24, and for c = 0 the midpoint 2^-25 of the generator's first cell.
inline double entryQ(std::uint32_t c) { return c == 0 ? 0x1p-25 : static_cast<double>(c) / 16777216.0; }

// The digest of the entries, a block at a time: block b (b = 0 .. blockCount - 1) holds entries
// b * blockEntries onwards, one page of the file (the last block holds entry 2^23 alone). A digest
// runs eight lanes, word i into lane i mod 8, each lane a chain of steps mix(lane xor word), and the
// lanes then chained the same way with the count. mix is a bijection of 64-bit words (an odd
// multiplier, then an xor with a right shift), so each step is one too: an entry changed in any bit,
// or zeroed, always changes its lane and so its block's digest, and entries moved or swapped change
// it unless by a chance of about 2^-64. One multiplication a word: the digest of a block takes about
// the time of reading it.
inline constexpr std::uint64_t blockEntries = 512;
inline constexpr std::uint64_t blockCount = (entryCount + blockEntries - 1) / blockEntries;
static_assert(headerBytes % (blockEntries * sizeof(double)) == 0, "a block is a page of the file");

inline std::uint64_t mix(std::uint64_t x) {
  x *= 0x9E3779B97F4A7C15ull;
  return x ^ (x >> 31);
}

// The digest of `count` words; `word(i)` gives word i.
template <class Word>
std::uint64_t wordsDigest(std::uint64_t count, Word&& word) {
  std::uint64_t lanes[8];
  for (std::uint64_t j = 0; j < 8; ++j) lanes[j] = mix(j + 1);
  std::uint64_t i = 0;
  for (; i + 8 <= count; i += 8) {
    // Unrolled, so that the eight lanes stay in registers and their chains run side by side.
#pragma GCC unroll 8
    for (std::uint64_t j = 0; j < 8; ++j) lanes[j] = mix(lanes[j] ^ word(i + j));
  }
  for (std::uint64_t j = 0; i < count; ++i, ++j) lanes[j] = mix(lanes[j] ^ word(i));
  std::uint64_t digest = mix(count);
  for (std::uint64_t j = 0; j < 8; ++j) digest = mix(digest ^ lanes[j]);
  return digest;
}

// The digest of block b of the entries (their bits, as the machine holds them).
inline std::uint64_t blockDigest(const double* entries, std::uint64_t b) {
  const std::uint64_t first = b * blockEntries;
  const std::uint64_t count = first + blockEntries <= entryCount ? blockEntries : entryCount - first;
  return wordsDigest(count, [&](std::uint64_t i) { return std::bit_cast<std::uint64_t>(entries[first + i]); });
}

// The digest of the whole table, from the digests of its blocks in order: it names a build's values.
inline std::uint64_t tableDigest(const std::uint64_t* blockDigests) {
  return wordsDigest(blockCount, [&](std::uint64_t b) { return blockDigests[b]; });
}

// The tool's word that a table file is the one it wrote whole: an extended attribute of the file,
// named writtenAttribute, that it sets before the file takes its name. Its value is the record
// below: the digest of the table the tool wrote, and the file as it left it: where it lies (device
// and inode), its size and when its content last changed. A file whose content changed afterwards
// (written in place, cut short, written through a mapping) has another modification time, a copy
// another inode, and a table of another build another digest; so the record matches the file only
// while the file is, as far as its file system tells, what the tool wrote. A process that judged
// every block of a file under its lease gives it the same record (of the file as it judged it).
inline constexpr const char* writtenAttribute = "user.trialdeck.latticeTable";

// The record: the text "written whole 1" (16 bytes, NUL-filled), then the digest, device, inode,
// size, seconds and nanoseconds, 8 bytes each in the machine's order.
inline std::string writtenRecord(std::uint64_t digest, std::uint64_t device, std::uint64_t inode, std::uint64_t size,
                                 std::int64_t seconds, std::int64_t nanoseconds) {
  constexpr char text[16] = "written whole 1";
  std::string record(text, sizeof text);
  for (const std::uint64_t word : {digest, device, inode, size, static_cast<std::uint64_t>(seconds),
                                   static_cast<std::uint64_t>(nanoseconds)}) {
    record.append(reinterpret_cast<const char*>(&word), sizeof word);
  }
  return record;
}
} // namespace latticeTableLayout

// The blocks of the table a process judges one at a time, each when the map first needs it, before it
// judges the rest of the table in one pass.
inline constexpr std::uint32_t latticeBlocksJudgedAlone = 2048;

// u := the standard-normal value of the drawn number r, errorCode and message as betaFromQ gives
// them. A lattice number k/2^24 (0 <= k < 2^24) takes the table; r = 0 gives betaFromQ(2^-25);
// every other r (never drawn by the generator) is passed to betaFromQ unchanged.
void uFromUniform(double r, double& u, int& errorCode, std::string& message);

// uFromUniform on every value, in place: uniform numbers in, standard-normal values out. Faster
// per value than one call at a time, as the table reads overlap. errorCode and message are those
// of the first value that fails (never one the generator drew); 0 when none fails.
void uFromUniforms(std::span<double> values, int& errorCode, std::string& message);

// Draws values.size() numbers with `generator` into `values`, in order, and maps them in place as
// uFromUniforms does: bit for bit the numbers of drawing them one at a time and the values of
// mapping each with uFromUniform. Faster than drawing first and mapping after, as each number's
// table read is under way while the numbers after it are drawn.
void drawStandardNormals(RandomGeneratorState& generator, std::span<double> values, int& errorCode,
                         std::string& message);

// Asks for the table entries that mapping `uniforms` will read, without waiting for them: a caller
// that maps the numbers only after other work (evaluating the samples drawn before them) finds the
// entries at hand instead of waiting for each stretch's reads.
void askForEntries(std::span<const double> uniforms);

// The table is found on first use, in the program folder. useLatticeTable takes the file at `path`
// instead (the unit tests, whose programs live elsewhere): true when its size and header are the
// table's, and the map reads it from now on, each block judged when first needed; false when they
// are not, and the map searches from now on. Not while a method runs.
bool useLatticeTable(const std::string& path);
// Whether the map reads a table (false: it searches, for want of a usable file, since a block of the
// file failed its judgement, or since the file was lost under its mapping).
bool latticeTableInUse();

namespace testing {
// While one lives, `afterTaking` runs with the path of each table file that the map takes (its size
// and header checked), right after it and before any block of it is judged: for tests of a file
// changed after the map took it.
class AfterTableTaken {
public:
  explicit AfterTableTaken(void (*afterTaking)(const std::string& path));
  ~AfterTableTaken();
  AfterTableTaken(const AfterTableTaken&) = delete;
  AfterTableTaken& operator=(const AfterTableTaken&) = delete;
};
// The digests of blocks the map has taken since it took the table in use: 0 where the tool vouched
// for the file.
std::uint64_t blockDigestsTaken();
// While one lives, the map holds the table files it takes as `hold` asks (platform/mappedFile.h):
// FileHold::ownMemory as where no lease can be had, FileHold::unleasedMapping mapped without a lease,
// so that a file cut reaches the mapping.
class TablesHeld {
public:
  explicit TablesHeld(platform::FileHold hold);
  ~TablesHeld();
  TablesHeld(const TablesHeld&) = delete;
  TablesHeld& operator=(const TablesHeld&) = delete;
};
// How the table in use is held (FileHold::none where none is taken).
platform::FileHold latticeTableHold();
// Whether every block of the table in use is judged (or the tool vouched for it).
bool latticeTableJudgedWhole();
} // namespace testing

} // namespace probabilistic
