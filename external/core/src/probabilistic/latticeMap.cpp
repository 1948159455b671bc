#include "probabilistic/latticeMap.h"

#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/mappedFile.h"
#include "platform/paths.h"
#include "probabilistic/betaConversions.h"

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

// betaFromQ of the lattice number c/2^24 (c <= 2^23), the first cell standing for 0.
inline double lowerHalf(const double* entries, std::uint32_t c) {
  return entries != nullptr ? entries[c] : searched(c);
}

// k of a lattice number r = k/2^24 (0 <= k < 2^24), or allCells for any other r. r * 2^24 is exact
// for every r in [0, 1); it is whole exactly for the lattice numbers.
inline std::uint32_t latticeIndex(double r) {
  const double scaled = r * cells;
  if (!(scaled >= 0.0 && scaled < cells)) return allCells;
  const auto k = static_cast<std::uint32_t>(scaled);
  return static_cast<double>(k) == scaled ? k : allCells;
}

// betaFromQ of the lattice number k/2^24 (0 stands for 2^-25). Above 0.5, 1 - k/2^24 is exactly
// (2^24 - k)/2^24, and betaFromQ turns the sign of that number's index.
inline double latticeValue(const double* entries, std::uint32_t k) {
  if (k == middle) return 0.0;  // betaFromQ(0.5) = 0 exactly
  return k < middle ? lowerHalf(entries, k) : -lowerHalf(entries, allCells - k);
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

} // namespace

void uFromUniform(double r, double& u, int& errorCode, std::string& message) {
  mapOne(table(), r, u, errorCode, message);
}

void uFromUniforms(std::span<double> values, int& errorCode, std::string& message) {
  const double* const entries = table();
  // The entries are spread over the whole table: each is asked for a fixed distance ahead of its
  // read, so that the reads overlap instead of waiting for one another, without asking for more
  // at once than the processor can have under way.
  constexpr std::size_t ahead = 16;
  const auto prefetch = [&](std::size_t i) {
    if (entries == nullptr || i >= values.size()) return;
    const std::uint32_t k = latticeIndex(values[i]);
    if (k != allCells) __builtin_prefetch(entries + (k <= middle ? k : allCells - k));
  };
  for (std::size_t i = 0; i < ahead; ++i) prefetch(i);
  errorCode = 0;
  std::string valueMessage;
  for (std::size_t i = 0; i < values.size(); ++i) {
    prefetch(i + ahead);
    int valueErrorCode = 0;
    mapOne(entries, values[i], values[i], valueErrorCode, valueMessage);
    if (valueErrorCode != 0 && errorCode == 0) {
      errorCode = valueErrorCode;
      message = valueMessage;
    }
  }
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

  const std::string temporary = path + ".partial";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (out == nullptr) {
    error = "cannot create " + temporary;
    return false;
  }
  const bool written = std::fwrite(header.data(), 1, header.size(), out) == header.size() &&
                       std::fwrite(entries.data(), sizeof(double), entries.size(), out) == entries.size() &&
                       std::fflush(out) == 0 && fsync(fileno(out)) == 0;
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
