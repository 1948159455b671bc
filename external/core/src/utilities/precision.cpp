/*
 * Stores fixed bit patterns instead of computing a NaN, since the sign and payload of a computed
 * one can vary.
 */
#include "utilities/precision.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace utilities {

void setToNaNSingle(float& x) { x = std::bit_cast<float>(std::uint32_t{0xFFC00000u}); }

void setToNaNDouble(double& x) { x = std::bit_cast<double>(std::uint64_t{0xFFF8000000000000u}); }

void setToNaNQuad(__float128& x) {
  static_assert(sizeof(__float128) == 16);
  static_assert(std::endian::native == std::endian::little, "the two halves below are in little-endian order");
  // FFFF holds the sign and 15 exponent bits; the following 8 sets the first fraction bit.
  const std::uint64_t halves[2] = {0u, 0xFFFF800000000000u};  // low 64 bits first
  std::memcpy(&x, halves, sizeof x);
}

} // namespace utilities
