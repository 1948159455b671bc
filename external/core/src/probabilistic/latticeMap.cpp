#include "probabilistic/latticeMap.h"

#include <atomic>
#include <bit>
#include <cstdint>

#include "platform/largeMemory.h"
#include "probabilistic/betaConversions.h"

namespace probabilistic {

namespace {

constexpr double cells = 16777216.0;          // 2^24 cells of the generator in [0, 1)
constexpr std::uint32_t middle = 1u << 23;    // k of q = 0.5
constexpr std::uint32_t allCells = 1u << 24;
constexpr double firstCellMidpoint = 0x1p-25;  // stands for a drawn 0

// The table: entry c (0 .. 2^23) holds the bits of betaFromQ(c/2^24) (c = 0: of 2^-25); all bits 0
// mean "not yet filled". An entry whose value is +0.0 would read as empty and be computed again
// at every use: slower, never wrong. Taken zeroed on first use and kept for the life of the
// process; null when the memory cannot be had.
std::uint64_t* table() {
  static std::uint64_t* const entries = static_cast<std::uint64_t*>(
      platform::largeZeroedBlock((static_cast<std::size_t>(middle) + 1) * sizeof(std::uint64_t)));
  return entries;
}

// Out of line: met once per lattice number in a process, then never again.
[[gnu::noinline, gnu::cold]] double searched(std::uint32_t c) {
  double beta = 0.0;
  int errorCode = 0;
  std::string message;  // a lattice number is never NaN: betaFromQ writes no message
  betaFromQ(c == 0 ? firstCellMidpoint : static_cast<double>(c) / cells, beta, errorCode, message);
  return beta;
}

// betaFromQ of the lattice number c/2^24 (c <= 2^23), the first cell standing for 0.
inline double lowerHalf(std::uint64_t* entries, std::uint32_t c) {
  if (entries == nullptr) return searched(c);
  // Relaxed order suffices: an entry is written once, whole, and every writer writes the same bits.
  std::atomic_ref<std::uint64_t> entry(entries[c]);
  std::uint64_t bits = entry.load(std::memory_order_relaxed);
  if (bits == 0) [[unlikely]] {
    bits = std::bit_cast<std::uint64_t>(searched(c));
    entry.store(bits, std::memory_order_relaxed);
  }
  return std::bit_cast<double>(bits);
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
inline double latticeValue(std::uint64_t* entries, std::uint32_t k) {
  if (k == middle) return 0.0;  // betaFromQ(0.5) = 0 exactly
  return k < middle ? lowerHalf(entries, k) : -lowerHalf(entries, allCells - k);
}

// The map of one number, with the table's address at hand.
inline void mapOne(std::uint64_t* entries, double r, double& u, int& errorCode, std::string& message) {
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
  std::uint64_t* const entries = table();
  // The entries are spread over the whole table: ask for all of them first, so that their reads
  // overlap instead of waiting for one another.
  if (entries != nullptr) {
    for (double r : values) {
      const std::uint32_t k = latticeIndex(r);
      if (k != allCells) __builtin_prefetch(entries + (k <= middle ? k : allCells - k));
    }
  }
  errorCode = 0;
  std::string valueMessage;
  for (double& value : values) {
    int valueErrorCode = 0;
    mapOne(entries, value, value, valueErrorCode, valueMessage);
    if (valueErrorCode != 0 && errorCode == 0) {
      errorCode = valueErrorCode;
      message = valueMessage;
    }
  }
}

} // namespace probabilistic
