#pragma once
// The map of the sampling methods from a drawn uniform number r to the standard-normal value u
// whose exceedance probability is r: u = betaFromQ(r), with one mend.
//
// The random generator draws 24-bit fractions: every number it returns is k/2^24 for a whole k
// in 0 .. 2^24 - 1. So the map has at most 2^24 inputs, and betaFromQ is symmetric on them
// (1 - k/2^24 is again a lattice number, computed exactly, and betaFromQ(q) = -betaFromQ(1 - q)
// for q > 0.5), so 2^23 + 1 values hold all of them. They are computed once, when the program is
// built, into the table file latticeMap.table in the program folder (tools/latticeTable.cpp), whose
// head and end carry the digest of those values, which the build also compiles into the map. A
// lattice number costs a table read, with bit for bit the value betaFromQ gives (checked on all 2^24
// inputs by a unit test), where betaFromQ's search costs some 30 times as much (docs/threads.md).
//
// The file is held as platform/mappedFile.h holds a file: mapped shared where its file system is
// local, so that the system's file cache holds it once for every process; read whole into memory of
// the process's own elsewhere. The map takes it on first use when its size, its header (the text,
// the count, the real 1.5 and the digest) and its last 8 bytes (the digest again) are this build's
// table: a file of another layout or byte order, another build's table, one cut short, and one
// written in place in the order of the file and left half-written (the new digest at its head, the
// old at its end) are refused, with one warning where a file is there. Read into memory of its own,
// the digest of every entry read must be this build's too.
//
// Mapped, what another process writes into the file reaches the map at once, so the map judges what
// it read before it gives a value: a stretch of reads (or one read) stands only where no entry read
// is all zero bits (but entry 2^23, betaFromQ(0.5) = +0) and the digest in the file's header, read
// after them, is still this build's. A writer that puts another table in place writes its header
// first (cp, rsync --inplace and dd write a file in its order), and a cut makes what lies beyond the
// new end read as zeros (the tail of the page it cuts, and every page after it through the guard of
// mappedFile.h, which takes the bus error of a read there): so the reads after any such change are
// found, and the map gives the table up, says so once, and searches from then on (the stretch too),
// with the same values. No writer waits for the map, and no lease, extended attribute or signal
// other than the bus error is taken. A file replaced under its name (install, rsync without
// --inplace, the build's tool: a new file renamed over the name) leaves the file a process mapped as
// it was, as it does a shared library: the way to reinstall the program. A thread that blocks
// SIGBUS reads no mapped table (the map searches on it), as a read of a file cut meanwhile would end
// the process there. A file damaged where it lies, its entries changed but its head and end whole
// (no writer of the file does that), is not found on a local file system, as a damaged library of
// the program is not: the digest of every entry would cost each process a read of the whole table.
// (A thread is asked whether it blocks SIGBUS at its first map and at its first after a sampling run
// started, latticeMapRunStarts.)
//
// The mend: r = 0 stands for the generator's first cell [0, 2^-24) and is mapped to that cell's
// midpoint, u = betaFromQ(2^-25), about 5.42. betaFromQ(0) itself is the floored target's
// index, about 37.05: every variable would carry an atom of mass 2^-24 (6e-8) there instead of
// its tail beyond u = 5.29 (the value of the next lattice number), which biases failure
// probabilities below about 1e-6. Only the value changes; the draw keeps its place in the
// stream.
//
// Memory: the file is 64 MiB, held once by the system's file cache (in large pages where the system
// has them) for every process that maps it; a process holds none of it as its own. Read into memory
// of its own (not a local file system), a process holds the whole table, 64 MiB.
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
// betaFromQ(2^-25)), then the digest of the entries (8 bytes). The header holds the text
// "lattice map 2" (16 bytes, NUL-filled), the number of entries (8 bytes), the real 1.5 (8 bytes),
// which a file of another layout or byte order does not, and the digest of the entries (8 bytes),
// which names the values: two builds whose betaFromQ gives the same values write the same file.
namespace latticeTableLayout {
inline constexpr std::size_t headerBytes = 4096;
inline constexpr std::uint32_t middle = 1u << 23;  // c of q = 0.5
inline constexpr std::uint64_t entryCount = static_cast<std::uint64_t>(middle) + 1;
inline constexpr std::size_t digestAt = 32;  // of the digest in the header
inline constexpr std::size_t fileBytes = headerBytes + entryCount * sizeof(double) + sizeof(std::uint64_t);
inline constexpr char headerText[16] = "lattice map 2";
inline constexpr double headerReal = 1.5;

// The q of entry c: c/2^24, and for c = 0 the midpoint 2^-25 of the generator's first cell.
inline double entryQ(std::uint32_t c) { return c == 0 ? 0x1p-25 : static_cast<double>(c) / 16777216.0; }

// The digest of the entries: eight lanes, word i into lane i mod 8, each lane a chain of steps
// mix(lane xor word), and the lanes then chained the same way with the count. mix is a bijection of
// 64-bit words (an odd multiplier, then an xor with a right shift), so each step is one too: an
// entry changed in any bit, or zeroed, always changes its lane and so the digest, and entries moved
// or swapped change it unless by a chance of about 2^-64. One multiplication a word: the digest of
// the table takes about the time of reading it.
inline std::uint64_t mix(std::uint64_t x) {
  x *= 0x9E3779B97F4A7C15ull;
  return x ^ (x >> 31);
}

inline std::uint64_t tableDigest(const double* entries) {
  std::uint64_t lanes[8];
  for (std::uint64_t j = 0; j < 8; ++j) lanes[j] = mix(j + 1);
  const auto word = [&](std::uint64_t i) { return std::bit_cast<std::uint64_t>(entries[i]); };
  std::uint64_t i = 0;
  for (; i + 8 <= entryCount; i += 8) {
    // Unrolled, so that the eight lanes stay in registers and their chains run side by side.
#pragma GCC unroll 8
    for (std::uint64_t j = 0; j < 8; ++j) lanes[j] = mix(lanes[j] ^ word(i + j));
  }
  for (std::uint64_t j = 0; i < entryCount; ++i, ++j) lanes[j] = mix(lanes[j] ^ word(i));
  std::uint64_t digest = mix(entryCount);
  for (std::uint64_t j = 0; j < 8; ++j) digest = mix(digest ^ lanes[j]);
  return digest;
}
} // namespace latticeTableLayout

// u := the standard-normal value of the drawn number r, errorCode and message as betaFromQ gives
// them. A lattice number k/2^24 (0 <= k < 2^24) takes the table; r = 0 gives betaFromQ(2^-25);
// every other r (never drawn by the generator) is passed to betaFromQ unchanged.
void uFromUniform(double r, double& u, int& errorCode, std::string& message);

// uFromUniform on every value, in place: uniform numbers in, standard-normal values out. Faster
// per value than one call at a time, as the table reads overlap. errorCode and message are those
// of the first value that fails (never one the generator drew); 0 when none fails.
void uFromUniforms(std::span<double> values, int& errorCode, std::string& message);

// uFromUniforms for the threads of a team, which map the numbers they evaluate: a number whose
// table entry lies on a page that touchTableAhead has not read yet is searched (the same value). A
// process's first read of each page of a mapped table is a page fault, and on a paravirtualised
// machine the faults of all its threads are served one after another (some 2 microseconds a page,
// 30 ms for the table's 16 384 pages in a program folder just copied, whatever the thread count):
// threads that read where they map wait for each other's faults, as long as a whole run of 5 000
// costly samples on 8 threads takes, where a search (0.3 microseconds) runs on each at once.
void uFromTouchedUniforms(std::span<double> values, int& errorCode, std::string& message);

// Reads the next `pages` pages of the table (4 KiB each) that no call read before, in their order,
// so that the process's first touches of them are made one at a time, by one thread, while the
// others map with uFromTouchedUniforms; false once none is left (or where the calling thread reads
// no table: none is in use, or it blocks SIGBUS). A table held in memory of the process's own is
// read whole when it is taken.
bool touchTableAhead(int pages);
// Whether touchTableAhead has pages left to read on the calling thread.
bool tableTouchPending();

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

// A sampling run starts: each thread asks again, at its next map, whether it takes bus errors (a
// host program may have blocked SIGBUS on its threads since it last asked). One load of the map's own
// per call; a system call a thread and run.
void latticeMapRunStarts();

// The table is found on first use, in the program folder. useLatticeTable takes the file at `path`
// instead (the unit tests, whose programs live elsewhere): true when the map reads it from now on,
// false when it is not this build's table (or not there), and the map searches from now on. Not
// while a method runs.
bool useLatticeTable(const std::string& path);
// Whether the map reads a table (false: it searches, for want of a usable file, or since the file
// changed while the map read it).
bool latticeTableInUse();

namespace testing {
// While one lives, `afterTaking` runs with the path of each table file that the map takes (size,
// header and end checked), right after it and before the map reads an entry: for tests of a file
// changed after the map took it.
class AfterTableTaken {
public:
  explicit AfterTableTaken(void (*afterTaking)(const std::string& path));
  ~AfterTableTaken();
  AfterTableTaken(const AfterTableTaken&) = delete;
  AfterTableTaken& operator=(const AfterTableTaken&) = delete;
};
// While one lives, the map holds the table files it takes as `hold` asks (platform/mappedFile.h):
// FileHold::ownCopy as on a file system that is not local.
class TablesHeld {
public:
  explicit TablesHeld(platform::FileHold hold);
  ~TablesHeld();
  TablesHeld(const TablesHeld&) = delete;
  TablesHeld& operator=(const TablesHeld&) = delete;
};
// How the table in use is held (FileHold::none where none is taken).
platform::FileHold latticeTableHold();
} // namespace testing

} // namespace probabilistic
