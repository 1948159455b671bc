/*
 * Packs profiles and stability records into raw bytes for plug-ins and unpacks them again. Packing
 * routines check the counts and the total size first and only then write, so a refusal leaves the
 * block as it was. Unpacking routines check a count read from the block against the bytes
 * available before they allocate for it. Byte access goes through put and get, which check no
 * bounds themselves and rely on those earlier size checks. Because a fatal error can return to its
 * caller, a refusal is followed by an explicit return. The block itself is process-wide state that
 * a later fill overwrites.
 */
#include "calculation/dataBlocks.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "calculation/routineScope.h"
#include "feedback/feedback.h"
#include "platform/fixedText.h"

namespace calculation {

// put and get copy the host's own byte order without swapping, so the layout is little-endian only
// on a little-endian host.
static_assert(std::endian::native == std::endian::little, "the data-block layouts are little-endian");

namespace {

// The module state: the one data block of the process, refilled per submechanism, never cleared.
alignas(8) std::array<std::byte, dataBlockSize> block30000{};

// Sizes of the layouts, in 64 bits so that no count read from a block can wrap them.
constexpr std::int64_t profileBytes(std::int64_t n) { return 4 + 16 * n; }
// The 12 leading bytes are the 4-byte count and the 8-byte dike normal. In 30000 bytes 1249 points
// fit (29988 bytes); 1250 would need 30012.
constexpr std::int64_t overtoppingBytes(std::int64_t n) { return 12 + 24 * n; }
constexpr std::int64_t stabilityRecordBytes(std::int64_t m) { return 20 + 12 * m; }

// Copies bytes instead of casting the pointer, since the reals sit at offsets such as 4 and 12
// that are not multiples of 8. The caller must have checked that offset + sizeof(T) lies within
// the block.
template <class T>
void put(std::span<std::byte> block, std::int64_t offset, T value) {
  std::memcpy(block.data() + offset, &value, sizeof(T));
}

template <class T>
T get(std::span<const std::byte> block, std::int64_t offset) {
  T value{};
  std::memcpy(&value, block.data() + offset, sizeof(T));
  return value;
}

// Signed, so that sizes can be subtracted and compared with a possibly negative blockSize without
// unsigned wrap-around.
std::int64_t sizeOf(std::span<const std::byte> block) { return static_cast<std::int64_t>(block.size()); }

// A fatal error whose number may exceed the integer range (a size computed from a corrupt count);
// written as the logging binding writes integers.
void fatalErrorCount(std::string_view text, std::int64_t value) {
  // Trailing blanks are trimmed and one is added back, so a text gives the same message whether or
  // not it ends in a blank.
  feedback::fatalErrorTxt(platform::trimRight(text) + " " + std::to_string(value));
}

void doesNotFit(std::int64_t required) {
  fatalErrorCount("Profile data does not fit in predefined datablock size; required size is", required);
}

void allocateError(std::int64_t size) { fatalErrorCount("allocate error, size = ", size); }

// False (after the fatal error) when the count does not describe the points.
bool countMatchesPoints(int nPoints, const platform::Array<io::profilePoint>& points) {
  // The list may hold more points than the count; only the first nPoints are then packed.
  if (nPoints >= 0 && nPoints <= points.size()) return true;
  feedback::fatalErrorInt("Profile point count does not match its points:", nPoints);
  return false;
}

} // namespace

std::span<std::byte> dataBlock() { return block30000; }

void TranslateProfileToDataBlock(int nPoints, const platform::Array<io::profilePoint>& points,
                                 std::span<std::byte> block) {
  if (!countMatchesPoints(nPoints, points)) return;
  const std::int64_t required = profileBytes(nPoints);
  if (required > sizeOf(block)) {
    doesNotFit(required);
    return;
  }
  put<std::int32_t>(block, 0, nPoints);
  for (int k = 0; k < nPoints; ++k) {
    put(block, 4 + 16 * k, points(k + 1).x);
    put(block, 12 + 16 * k, points(k + 1).z);
  }
}

void TranslateDataBlockToProfile(std::span<const std::byte> block, int& nPoints,
                                 platform::Array<io::profilePoint>& points) {
  // Read before the checks because both refusals below report it; a block too short to hold a
  // count reports 0.
  const std::int32_t n = sizeOf(block) >= 4 ? get<std::int32_t>(block, 0) : 0;
  // This check comes before nPoints is reset, so a caller whose points already exist keeps its
  // count and its points.
  if (!points.empty()) {
    allocateError(n);
    return;
  }
  nPoints = 0;
  if (sizeOf(block) < 4 || n < 0 || profileBytes(n) > sizeOf(block)) {
    allocateError(n);
    return;
  }
  points.assign(n, io::profilePoint{});
  for (int k = 0; k < n; ++k) {
    points(k + 1).x = get<double>(block, 4 + 16 * k);
    points(k + 1).z = get<double>(block, 12 + 16 * k);
  }
  nPoints = n;
}

void TranslateKelvastParametersToDataBlock(int count, const platform::Array<io::kelvastParameters>& records,
                                           std::span<std::byte> block) {
  // The size of every record first, so that a record with more alphas than the first one can
  // never be written past the block's end.
  if (count < 0 || count > records.size()) {
    feedback::fatalErrorInt("Stability record count does not match its records:", count);
    return;
  }
  std::int64_t required = 4;
  for (int j = 1; j <= count; ++j) {
    const io::kelvastParameters& record = records(j);
    const int m = record.nrAlphas;
    // With m = 0 the two lists may be unset. Otherwise they are tested for presence before their
    // sizes are read, and the write loop below relies on this.
    if (m < 0 || (m > 0 && (!record.alphas || !record.variableIds || record.alphas->size() < m ||
                            record.variableIds->size() < m))) {
      feedback::fatalErrorInt("Stability record holds fewer alphas than its count:", j);
      return;
    }
    // Two records with 2 and 0 alphas need 4 + 44 + 20 = 68 bytes.
    required += stabilityRecordBytes(m);
  }
  if (required > sizeOf(block)) {
    doesNotFit(required);
    return;
  }
  put<std::int32_t>(block, 0, count);
  std::int64_t offset = 4;
  for (int j = 1; j <= count; ++j) {
    const io::kelvastParameters& record = records(j);
    put(block, offset, record.waterLevel);
    put(block, offset + 8, record.beta);
    put<std::int32_t>(block, offset + 16, record.nrAlphas);
    for (int i = 0; i < record.nrAlphas; ++i) {
      put(block, offset + 20 + 12 * i, (*record.alphas)(i + 1));
      put<std::int32_t>(block, offset + 28 + 12 * i, (*record.variableIds)(i + 1));
    }
    // Records vary in length, so the next start follows from this record's own alpha count: after
    // a first record with 2 alphas, the second starts at 4 + 44 = 48.
    offset += stabilityRecordBytes(record.nrAlphas);
  }
}

void TranslateDataBlockToKelvastParameters(std::span<const std::byte> block, int& count,
                                           platform::Array<io::kelvastParameters>& records) {
  const std::int32_t r = sizeOf(block) >= 4 ? get<std::int32_t>(block, 0) : 0;
  if (!records.empty()) {
    allocateError(r);
    return;
  }
  count = 0;
  // Every record takes at least 20 bytes: a larger count cannot be what the block holds.
  if (sizeOf(block) < 4 || r < 0 || 4 + stabilityRecordBytes(0) * static_cast<std::int64_t>(r) > sizeOf(block)) {
    allocateError(r);
    return;
  }
  // Filled as a local list, so that a bad record halfway leaves the caller's list empty and its
  // count 0.
  platform::Array<io::kelvastParameters> read(r);
  std::int64_t offset = 4;
  for (int j = 1; j <= r; ++j) {
    io::kelvastParameters& record = read(j);
    const std::int64_t left = sizeOf(block) - offset;
    const std::int32_t m = left >= stabilityRecordBytes(0) ? get<std::int32_t>(block, offset + 16) : 0;
    // The first test also covers a record whose alpha count could not be read, where m was set to
    // 0. With 44 bytes left, m = 2 just fits; m = 3 needs 56 and is refused.
    if (left < stabilityRecordBytes(0) || m < 0 || stabilityRecordBytes(m) > left) {
      allocateError(m);
      return;
    }
    record.waterLevel = get<double>(block, offset);
    record.beta = get<double>(block, offset + 8);
    record.nrAlphas = m;
    record.alphas.emplace(m, 0.0);
    record.variableIds.emplace(m, 0);
    for (int i = 0; i < m; ++i) {
      (*record.alphas)(i + 1) = get<double>(block, offset + 20 + 12 * i);
      (*record.variableIds)(i + 1) = get<std::int32_t>(block, offset + 28 + 12 * i);
    }
    offset += stabilityRecordBytes(m);
  }
  // The caller's list and count change together, only after the last record has passed its checks.
  records = std::move(read);
  count = r;
}

int TranslateProfileAndNormalToOvertoppingDataBlock(std::span<std::byte> block, int nPoints,
                                                    const platform::Array<io::profilePoint>& points,
                                                    double dikeNormal, int blockSize) {
  RoutineScope scope("TranslateProfileAndNormalToOvertoppingDataBlock");
  if (!countMatchesPoints(nPoints, points)) return -1;
  const std::int64_t required = overtoppingBytes(nPoints);
  // The smaller of the two sizes counts, so a blockSize larger than the block gives no extra room,
  // and a zero or negative one is refused because at least 12 bytes are needed.
  if (required > std::min<std::int64_t>(blockSize, sizeOf(block))) {
    fatalErrorCount("Datablock too small, min. size: ", required);
    return -1;
  }
  put<std::int32_t>(block, 0, nPoints);
  put(block, 4, dikeNormal);
  for (int k = 0; k < nPoints; ++k) {
    put(block, 12 + 24 * k, points(k + 1).x);
    put(block, 20 + 24 * k, points(k + 1).z);
    put(block, 28 + 24 * k, points(k + 1).roughness);
  }
  return 0;
}

int TranslateOvertoppingDataBlockToProfileAndNormal(overtoppingProfile& profile, std::span<const std::byte> block,
                                                    int blockSize) {
  RoutineScope scope("TranslateOvertoppingDataBlockToProfileAndNormal");
  // A negative blockSize becomes 0 and ends in the size error below.
  const std::int64_t size = std::max<std::int64_t>(0, std::min<std::int64_t>(blockSize, sizeOf(block)));
  // A bad count or normal only clears this flag, so that both can be reported in one call and the
  // points are still unpacked.
  bool valid = true;
  std::int32_t n = 0;
  // Below 12 bytes n stays 0, the required size becomes 12, and the size check further on refuses
  // the block.
  if (size >= overtoppingBytes(0)) {
    n = get<std::int32_t>(block, 0);
    if (n < 0) {
      feedback::fatalErrorInt("found negative nrCoordinates", n);
      n = 0;
      valid = false;
    }
    profile.dikeNormal = get<double>(block, 4);
    // Exactly 360 or -360 is accepted. A larger value is still stored in the profile, although the
    // result becomes -1.
    if (std::abs(profile.dikeNormal) > 360.0) {
      feedback::fatalErrorDouble("found large dike normal: ", profile.dikeNormal);
      valid = false;
    }
  }
  // The size is checked before the lists are made: a count read from a block that cannot hold it
  // allocates nothing.
  const std::int64_t required = overtoppingBytes(n);
  if (size < required) {
    fatalErrorCount("Datablock too small, min. size: ", required);
    profile.nPoints = 0;
    deallocateOvertoppingProfile(profile);
    return -1;
  }
  // Existing lists are replaced here, unlike in the other two unpacking routines, so a profile can
  // be reused for another block.
  profile.nPoints = n;
  profile.xCoordinate.assign(n, 0.0);
  profile.yCoordinate.assign(n, 0.0);
  profile.roughness.assign(n, 0.0);
  for (int k = 0; k < n; ++k) {
    profile.xCoordinate(k + 1) = get<double>(block, 12 + 24 * k);
    profile.yCoordinate(k + 1) = get<double>(block, 20 + 24 * k);
    profile.roughness(k + 1) = get<double>(block, 28 + 24 * k);
  }
  return valid ? 0 : -1;
}

// Leaves nPoints and the dike normal alone; a caller that keeps the profile has to set nPoints to
// 0 itself, as the size error above does.
void deallocateOvertoppingProfile(overtoppingProfile& profile) {
  profile.xCoordinate = {};
  profile.yCoordinate = {};
  profile.roughness = {};
}

} // namespace calculation
