#include "probabilistic/latticeMap.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/fileUnits.h"
#include "platform/mappedFile.h"
#include "platform/paths.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/probabilisticData.h"

namespace probabilistic {

namespace {

constexpr double cells = 16777216.0;          // 2^24 cells of the generator in [0, 1)
constexpr std::uint32_t middle = 1u << 23;    // k of q = 0.5
constexpr std::uint32_t allCells = 1u << 24;
constexpr double firstCellMidpoint = 0x1p-25;  // stands for a drawn 0

// The table file: a header of one page, then entry c (c = 0 .. 2^23) = betaFromQ(c/2^24) as an
// 8-byte real in the machine's order (c = 0: betaFromQ(2^-25)). The header holds the text
// "lattice map 1" (16 bytes, NUL-filled), the number of entries (8 bytes) and the real 1.5 (8
// bytes), which a file of another layout or byte order does not.
constexpr std::size_t headerBytes = 4096;
constexpr std::uint64_t entryCount = static_cast<std::uint64_t>(middle) + 1;
constexpr std::size_t fileBytes = headerBytes + entryCount * sizeof(double);
constexpr char headerText[16] = "lattice map 1";
constexpr double headerReal = 1.5;
// Entries compared with betaFromQ before a file is used: every 2^16-th (the first and the last
// included), and the second and third.
constexpr std::uint32_t checkStride = 1u << 16;

// Out of line: the search, where no table is at hand.
[[gnu::noinline]] double searched(std::uint32_t c) {
  double beta = 0.0;
  int errorCode = 0;
  std::string message;  // a lattice number is never NaN: betaFromQ writes no message
  betaFromQ(c == 0 ? firstCellMidpoint : static_cast<double>(c) / cells, beta, errorCode, message);
  return beta;
}

// The table in use. `entries` is null while the map searches; `looked` is set once a file was
// looked for (on first use, in the program folder, or by useLatticeTable).
struct TableState {
  std::atomic<const double*> entries{nullptr};
  std::atomic<bool> looked{false};
  std::mutex lock;  // held while a file is mapped or released
  platform::MappedFile file;
};
TableState tableState;

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Whether `file` is a table of this build: its size and header, and sampled entries equal to
// betaFromQ's values (a table from a build with another betaFromQ fails them).
bool usableTable(const platform::MappedFile& file) {
  if (file.size != fileBytes) return false;
  std::uint64_t count = 0;
  double real = 0.0;
  std::memcpy(&count, file.data + sizeof headerText, sizeof count);
  std::memcpy(&real, file.data + sizeof headerText + sizeof count, sizeof real);
  if (std::memcmp(file.data, headerText, sizeof headerText) != 0 || count != entryCount || real != headerReal) {
    return false;
  }
  const auto* entries = reinterpret_cast<const double*>(file.data + headerBytes);
  const auto differs = [&](std::uint32_t c) { return !sameBits(entries[c], searched(c)); };
  if (differs(1) || differs(2)) return false;
  for (std::uint32_t c = 0; c <= middle; c += checkStride) {
    if (differs(c)) return false;
  }
  return true;
}

// Maps the file at `path` as the table in use, or none; with tableState.lock held.
bool mapTable(const std::string& path) {
  tableState.entries.store(nullptr, std::memory_order_release);
  platform::unmapFile(tableState.file);
  platform::MappedFile file;
  if (!platform::mapFileReadOnly(path, file)) return false;
  if (!usableTable(file)) {
    platform::unmapFile(file);
    return false;
  }
  tableState.file = file;
  tableState.entries.store(reinterpret_cast<const double*>(file.data + headerBytes), std::memory_order_release);
  return true;
}

// The table's entries, or null; on first use the file of the program folder is looked for.
const double* table() {
  if (!tableState.looked.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> guard(tableState.lock);
    if (!tableState.looked.load(std::memory_order_relaxed)) {
      mapTable(platform::programFolder() + latticeTableFileName);
      tableState.looked.store(true, std::memory_order_release);
    }
  }
  return tableState.entries.load(std::memory_order_acquire);
}

// k of a lattice number r = k/2^24 (0 <= k < 2^24), or allCells for any other r. r * 2^24 is exact
// for every r in [0, 1); it is whole exactly for the lattice numbers.
inline std::uint32_t latticeIndex(double r) {
  const double scaled = r * cells;
  if (!(scaled >= 0.0 && scaled < cells)) return allCells;
  const auto k = static_cast<std::uint32_t>(scaled);
  return static_cast<double>(k) == scaled ? k : allCells;
}

// Where lattice number k (k < 2^24) finds its value in the table: entry k up to the middle, entry
// 2^24 - k above it, whose value betaFromQ negates.
inline std::uint32_t entryIndex(std::uint32_t k) { return k <= middle ? k : allCells - k; }

// All ones when lattice number k lies above the middle, else 0.
inline std::uint32_t aboveMiddle(std::uint32_t k) { return 0u - static_cast<std::uint32_t>(k > middle); }

// entryIndex(k), given above = aboveMiddle(k), in arithmetic and not a choice: a compiler makes a
// choice a branch, and for drawn numbers the half is a coin toss that no processor predicts.
inline std::uint32_t entryIndexBelow(std::uint32_t k, std::uint32_t above) {
  return ((k ^ above) - above) + (above & allCells);  // k, or -k + 2^24
}

// The table's value of lattice number k: its entry, with the sign bit turned above the middle (as
// negation does). No branch on the half: for drawn numbers it is a coin toss that no processor
// predicts. Entry 2^23 is betaFromQ(0.5) = +0 (the table is checked against betaFromQ there).
inline double tableValue(const double* entries, std::uint32_t k) {
  const std::uint64_t sign = static_cast<std::uint64_t>(k > middle) << 63;
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(entries[entryIndex(k)]) ^ sign);
}

// betaFromQ of the lattice number k/2^24 (0 stands for 2^-25). Above 0.5, 1 - k/2^24 is exactly
// (2^24 - k)/2^24, and betaFromQ turns the sign of that number's index.
inline double latticeValue(const double* entries, std::uint32_t k) {
  if (entries != nullptr) return tableValue(entries, k);
  if (k == middle) return 0.0;  // betaFromQ(0.5) = 0 exactly
  return k < middle ? searched(k) : -searched(allCells - k);
}

// The map of one number, with the table at hand.
inline void mapOne(const double* entries, double r, double& u, int& errorCode, std::string& message) {
  const std::uint32_t k = latticeIndex(r);
  if (k == allCells) {
    betaFromQ(r, u, errorCode, message);
    return;
  }
  errorCode = 0;
  u = latticeValue(entries, k);
}

// Numbers are mapped a stretch at a time, so that the reads of entries spread over the whole table
// overlap instead of waiting for one another. 128 entries are 8 KiB of table lines, well inside the
// first-level cache, and more reads than a processor has under way at once.
constexpr std::size_t stretch = 128;

// Asks for the table entry of lattice index k (allCells: none) ahead of its read.
inline void prefetchEntry(const double* entries, std::uint32_t k) {
  if (entries != nullptr && k != allCells) __builtin_prefetch(entries + entryIndex(k));
}

// values[i] := the map of values[i] for i < count (at most a stretch), one value at a time;
// errorCode and message those of the first value that fails, unless an earlier one failed.
void mapEach(const double* entries, double* values, std::size_t count, int& errorCode, std::string& message) {
  for (std::size_t i = 0; i < count; ++i) {
    int valueErrorCode = 0;
    std::string valueMessage;
    mapOne(entries, values[i], values[i], valueErrorCode, valueMessage);
    if (valueErrorCode != 0 && errorCode == 0) {
      errorCode = valueErrorCode;
      message = valueMessage;
    }
  }
}

// mapEach, with the table at hand, in two passes: first each value's entry and sign bit (and
// whether any value lies off the lattice: the generator draws none), then the reads, each an
// entry's bits with the sign bit turned, as tableValue gives them. The reads do not depend on one
// another, and how many the processor has under way is set by how many fit in the instructions it
// looks ahead: a read that takes a few instructions, without a branch, has the most under way.
// (Asks for the entries made ahead, a stretch or a few samples before their reads, were measured
// slower: they wait for room among the reads under way as the reads would.)
void mapStretch(const double* entries, double* values, std::size_t count, int& errorCode, std::string& message) {
  std::uint32_t at[stretch];
  std::uint64_t signs[stretch];
  bool offLattice = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t k = latticeIndex(values[i]);
    offLattice = offLattice || k == allCells;
    const std::uint32_t above = aboveMiddle(k & (allCells - 1));
    at[i] = entryIndexBelow(k & (allCells - 1), above);
    signs[i] = static_cast<std::uint64_t>(above & 1u) << 63;
  }
  if (offLattice) {
    mapEach(entries, values, count, errorCode, message);
    return;
  }
  const auto read = [&](std::size_t i) {
    values[i] = std::bit_cast<double>(std::bit_cast<std::uint64_t>(entries[at[i]]) ^ signs[i]);
  };
  // Four reads a round: fewer instructions of the loop's own between them.
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    read(i);
    read(i + 1);
    read(i + 2);
    read(i + 3);
  }
  for (; i < count; ++i) read(i);
}

// Maps `values` in place a stretch at a time, after obtain(stretch) on the values of a stretch
// (which draws them, or leaves them), so that the numbers a stretch draws are at hand when they
// are mapped.
template <class Obtain>
void mapInStretches(std::span<double> values, int& errorCode, std::string& message, Obtain&& obtain) {
  const double* const entries = table();
  errorCode = 0;
  for (std::size_t first = 0; first < values.size(); first += stretch) {
    const std::size_t count = std::min(stretch, values.size() - first);
    double* const numbers = values.data() + first;
    obtain(std::span<double>(numbers, count));
    if (entries != nullptr) {
      mapStretch(entries, numbers, count, errorCode, message);
    } else {
      mapEach(entries, numbers, count, errorCode, message);
    }
  }
}

} // namespace

void uFromUniform(double r, double& u, int& errorCode, std::string& message) {
  mapOne(table(), r, u, errorCode, message);
}

void uFromUniforms(std::span<double> values, int& errorCode, std::string& message) {
  mapInStretches(values, errorCode, message, [](std::span<double>) {});
}

void drawStandardNormals(RandomGeneratorState& generator, std::span<double> values, int& errorCode,
                         std::string& message) {
  mapInStretches(values, errorCode, message, [&](std::span<double> numbers) { generateRandomValues(generator, numbers); });
}

void askForEntries(std::span<const double> uniforms) {
  const double* const entries = table();
  for (const double r : uniforms) prefetchEntry(entries, latticeIndex(r));
}

bool useLatticeTable(const std::string& path) {
  std::lock_guard<std::mutex> guard(tableState.lock);
  const bool used = mapTable(path);
  tableState.looked.store(true, std::memory_order_release);
  return used;
}

bool latticeTableInUse() { return table() != nullptr; }

bool writeLatticeTable(const std::string& path, std::string& error) {
  std::vector<unsigned char> header(headerBytes, 0);
  std::memcpy(header.data(), headerText, sizeof headerText);
  std::memcpy(header.data() + sizeof headerText, &entryCount, sizeof entryCount);
  std::memcpy(header.data() + sizeof headerText + sizeof entryCount, &headerReal, sizeof headerReal);
  std::vector<double> entries(entryCount);
  for (std::uint32_t c = 0; c <= middle; ++c) entries[c] = searched(c);

  // A new file of its own under the temporary name (whatever lay there is removed, never written
  // through), renamed over the table's name when it is whole.
  const std::string temporary = path + ".partial";
  ::unlink(temporary.c_str());
  const int descriptor = platform::openOutput(temporary, O_CREAT | O_EXCL);
  std::FILE* out = descriptor < 0 ? nullptr : ::fdopen(descriptor, "wb");
  if (out == nullptr) {
    if (descriptor >= 0) ::close(descriptor);
    error = "cannot create " + temporary;
    return false;
  }
  const bool written = std::fwrite(header.data(), 1, header.size(), out) == header.size() &&
                       std::fwrite(entries.data(), sizeof(double), entries.size(), out) == entries.size() &&
                       std::fflush(out) == 0 && fsync(fileno(out)) == 0;
  // The pages written leave the system's cache: the first program that maps the table reads them
  // back in the large pages its mapping asks for (platform/mappedFile.h), which every program after
  // it maps with few page faults, instead of the pages the writing left.
  if (written) posix_fadvise(fileno(out), 0, 0, POSIX_FADV_DONTNEED);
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

} // namespace probabilistic
