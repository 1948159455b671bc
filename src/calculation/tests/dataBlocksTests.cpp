// The data-block converters: the bytes each layout takes, where the block's real size stops them,
// and what a refused conversion leaves behind.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/dataBlocks.h"
#include "calculation/tests/calculationTestSupport.h"

namespace calculation {
namespace {

using testing::expectingFatalError;

// Neither zero nor a blank, so it stands out from the other fills used here. A written byte that
// happened to equal it would go unnoticed, so the tests pair the guard check with reading values
// back.
constexpr std::byte guard{0xA5};

// A block of `size` bytes inside a buffer of guard bytes, so that a write past its end shows.
struct GuardedBlock {
  // The buffer is 64 bytes longer than the block, and those extra bytes keep the guard value
  // whatever the fill. With the default fill the block itself is guard bytes too, so a write
  // inside it also shows; the unpacking tests fill with zeros instead, to get defined input.
  explicit GuardedBlock(std::size_t size, std::byte fill = guard) : bytes(size + 64, guard), size(size) {
    for (std::size_t i = 0; i < size; ++i) bytes[i] = fill;
  }
  // The converters learn the real size only from this span, which leaves out the 64 extra bytes.
  // It points into the vector, so it is valid only while this object lives and the vector is not
  // resized.
  std::span<std::byte> block() { return std::span<std::byte>(bytes.data(), size); }
  // The index of the first byte from `from` on that is not `value`; -1 when all are.
  long firstChange(std::size_t from, std::byte value) const {
    // The scan runs to the end of the buffer rather than of the block, so a single call covers
    // both the unused rest of the block and the bytes behind it.
    for (std::size_t i = from; i < bytes.size(); ++i) {
      if (bytes[i] != value) return static_cast<long>(i);
    }
    return -1;
  }
  template <class T>
  T at(std::size_t offset) const {
    T value{};
    // Copied rather than read through a pointer, because the layouts put doubles at offsets such
    // as 4 and 12, which are not aligned for them. The offset is not checked: offset plus the size
    // of T must stay within the buffer.
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
  }
  template <class T>
  void set(std::size_t offset, T value) {
    // Also unchecked: an offset past the block would overwrite guard bytes and spoil later checks,
    // so callers compare the block size first.
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
  }
  std::vector<std::byte> bytes;
  std::size_t size;
};

// Point i is x = 2i, z = i and roughness 0.01i, so point 3 is (6, 3, 0.03). The three fields of a
// point always differ, which makes swapped fields show up. The array is indexed from 1.
platform::Array<io::profilePoint> profileOf(int n) {
  platform::Array<io::profilePoint> points(n);
  for (int i = 1; i <= n; ++i) points(i) = {2.0 * i, 1.0 * i, 0.01 * i};
  return points;
}

// Builds a consistent record: the count comes from the alphas, and the caller must pass as many
// ids. A test that wants a wrong count changes nrAlphas afterwards.
io::kelvastParameters stabilityRecord(double level, double beta, const std::vector<double>& alphas,
                                      const std::vector<int>& ids) {
  io::kelvastParameters record;
  record.waterLevel = level;
  record.beta = beta;
  record.nrAlphas = static_cast<int>(alphas.size());
  record.alphas.emplace(alphas);
  record.variableIds.emplace(ids);
  return record;
}

TEST(DataBlocks, ProfileLayoutTakesFourPlusSixteenBytesPerPointAndStopsAtTheBlock) {
  // 3 points: 52 bytes, read back to the same x and z (roughness is not carried).
  GuardedBlock small(30000);
  const auto points = profileOf(3);
  EXPECT_FALSE(expectingFatalError([&] { TranslateProfileToDataBlock(3, points, small.block()); }).occurred);
  EXPECT_EQ(small.at<int32_t>(0), 3);
  // The points follow the 4-byte count, 16 bytes each, x before z. Point 3 therefore starts at 4 +
  // 32 = 36, with its z at 44.
  EXPECT_EQ(small.at<double>(4 + 16 * 2), 6.0);
  EXPECT_EQ(small.at<double>(12 + 16 * 2), 3.0);
  EXPECT_EQ(small.firstChange(52, guard), -1) << "nothing after byte 52";
  int n = -1;
  platform::Array<io::profilePoint> back;
  TranslateDataBlockToProfile(small.block(), n, back);
  ASSERT_EQ(n, 3);
  ASSERT_EQ(back.size(), 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(back(i).x, points(i).x);
    EXPECT_EQ(back(i).z, points(i).z);
    // The source roughness was 0.01i, so zero shows that the unpacked value is set and not left
    // over.
    EXPECT_EQ(back(i).roughness, 0.0);
  }

  // 1874 points fit in 30000 bytes; 1875 need 30004 and write nothing.
  struct Case { int n; const char* fatal; };
  // 4 + 16 * 1874 = 29988 leaves 12 bytes of the block over, less than the 16 that one more point
  // takes.
  for (const Case c : {Case{1874, ""},
                       Case{1875, "Fatal error: Profile data does not fit in predefined datablock size; "
                                  "required size is 30004"}}) {
    GuardedBlock block(30000);
    const auto outcome = expectingFatalError([&] { TranslateProfileToDataBlock(c.n, profileOf(c.n), block.block()); });
    EXPECT_EQ(outcome.message, c.fatal) << c.n;
    const std::size_t written = outcome.occurred ? 0 : 4 + 16 * 1874;
    EXPECT_EQ(block.firstChange(written, guard), -1) << "nothing beyond the profile, nothing when refused";
  }
  // A count that does not describe the points reads none of them.
  GuardedBlock block(100);
  // The count is one more than the list holds. The 100-byte block has room for four points (68
  // bytes), so the refusal comes from the mismatch and not from the size.
  EXPECT_EQ(expectingFatalError([&] { TranslateProfileToDataBlock(4, profileOf(3), block.block()); }).message,
            "Fatal error: Profile point count does not match its points: 4");
  EXPECT_EQ(block.firstChange(0, guard), -1);
}

TEST(DataBlocks, CountsReadFromABlockAreCheckedAgainstItsSize) {
  struct Case {
    const char* what;
    std::size_t size;
    int32_t count;  // written at offset 0 (when the block has 4 bytes)
    const char* fatal;
  };
  // Profile (layout P): 4 + 16n bytes.
  for (const Case& c : {Case{"fits exactly", 36, 2, ""},
                        Case{"one byte short", 35, 2, "Fatal error: allocate error, size = 2"},
                        Case{"negative", 100, -1, "Fatal error: allocate error, size = -1"},
                        Case{"blanks", 16, 0x20202020, "Fatal error: allocate error, size = 538976288"},
                        Case{"empty block", 0, 0, "Fatal error: allocate error, size = 0"}}) {
    SCOPED_TRACE(c.what);
    GuardedBlock block(c.size, std::byte{0});
    if (c.size >= 4) block.set<int32_t>(0, c.count);
    // Starts at a value no case expects, so a refused conversion must really reset the count to 0.
    int n = 7;
    platform::Array<io::profilePoint> points;
    const auto outcome = expectingFatalError([&] { TranslateDataBlockToProfile(block.block(), n, points); });
    EXPECT_EQ(outcome.message, c.fatal);
    EXPECT_EQ(n, outcome.occurred ? 0 : c.count);
    EXPECT_EQ(points.size(), n);
  }
  // Stability results (layout S): every record 20 + 12m bytes, its m checked against what is left.
  GuardedBlock block(4 + 20 + 12 * 2 + 20, std::byte{0});
  block.set<int32_t>(0, 2);
  block.set<int32_t>(4 + 16, 2);        // record 1: 2 alphas, fits
  block.set<int32_t>(4 + 44 + 16, 1);   // record 2: 1 alpha, 32 bytes, only 20 left
  int count = 7;
  platform::Array<io::kelvastParameters> records;
  // The first record is sound, yet the failure in the second discards both: the count goes to 0
  // and the list stays empty. The size in the message is the alpha count of the failing record.
  EXPECT_EQ(expectingFatalError([&] { TranslateDataBlockToKelvastParameters(block.block(), count, records); }).message,
            "Fatal error: allocate error, size = 1");
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(records.empty());
  // Even without alphas, 100 records would take 4 + 100 * 20 = 2004 bytes. The message now carries
  // the record count.
  block.set<int32_t>(0, 100);  // 100 records cannot be held by 68 bytes
  EXPECT_EQ(expectingFatalError([&] { TranslateDataBlockToKelvastParameters(block.block(), count, records); }).message,
            "Fatal error: allocate error, size = 100");
  EXPECT_TRUE(records.empty());

  // Unpacking into a list that exists changes nothing.
  platform::Array<io::profilePoint> existing = profileOf(1);
  int n = 1;
  // A zero-filled block is a valid profile of 0 points, so the refusal can only come from the list
  // that already exists. Unlike the refusals above, this one leaves n as it was.
  GuardedBlock profile(52, std::byte{0});
  EXPECT_EQ(expectingFatalError([&] { TranslateDataBlockToProfile(profile.block(), n, existing); }).message,
            "Fatal error: allocate error, size = 0");
  EXPECT_EQ(n, 1);
  EXPECT_EQ(existing(1).x, 2.0);
}

TEST(DataBlocks, StabilityRecordsAreSizedOneByOne) {
  platform::Array<io::kelvastParameters> two(2);
  two(1) = stabilityRecord(1.1, 1.2, {0.6, -0.8}, {11, 12});
  two(2) = stabilityRecord(2.1, 2.2, {0.8, 0.6}, {21, 22});
  GuardedBlock block(30000);
  TranslateKelvastParametersToDataBlock(2, two, block.block());
  EXPECT_EQ(block.firstChange(92, guard), -1) << "two records of two alphas: 4 + 2 * 44 = 92 bytes";
  EXPECT_EQ(block.at<int32_t>(0), 2);
  EXPECT_EQ(block.at<double>(4 + 44 + 8), 2.2);
  // Alphas and ids alternate in pairs of 12 bytes, an 8-byte alpha and then its 4-byte id,
  // starting 20 bytes into the record. Record 2 starts at 48, so its second alpha is at 48 + 20 +
  // 12 = 80 and the id belonging to it at 88.
  EXPECT_EQ(block.at<double>(4 + 44 + 20 + 12), 0.6);
  EXPECT_EQ(block.at<int32_t>(4 + 44 + 28 + 12), 22);
  int count = 0;
  platform::Array<io::kelvastParameters> back;
  TranslateDataBlockToKelvastParameters(block.block(), count, back);
  ASSERT_EQ(count, 2);
  for (int j = 1; j <= 2; ++j) {
    EXPECT_EQ(back(j).waterLevel, two(j).waterLevel);
    EXPECT_EQ(back(j).beta, two(j).beta);
    // Must hold before the lists below are compared, since the lists are dereferenced there.
    ASSERT_EQ(back(j).nrAlphas, 2);
    EXPECT_EQ(*back(j).alphas, *two(j).alphas);
    EXPECT_EQ(*back(j).variableIds, *two(j).variableIds);
  }

  // A second record with more alphas than the first: sized by its own count. In 100 bytes
  // 4 + 32 + 56 = 92 fit; in 90 they do not, and nothing at all is written.
  platform::Array<io::kelvastParameters> growing(2);
  growing(1) = stabilityRecord(1.0, 3.0, {1.0}, {5});
  growing(2) = stabilityRecord(2.0, 4.0, {0.6, 0.0, -0.8}, {5, 6, 7});
  for (const auto& [size, fatal] : std::vector<std::pair<std::size_t, std::string>>{
           {100, ""},
           {90, "Fatal error: Profile data does not fit in predefined datablock size; required size is 92"}}) {
    GuardedBlock bounded(size);
    EXPECT_EQ(expectingFatalError([&] { TranslateKelvastParametersToDataBlock(2, growing, bounded.block()); }).message,
              fatal);
    // At 90 bytes the count and first record would fit (36 bytes), so an untouched block shows
    // that the total is worked out before the first byte is written.
    EXPECT_EQ(bounded.firstChange(fatal.empty() ? 92 : 0, guard), -1) << size;
    if (fatal.empty()) {
      // Record 2 starts at 36 and its third id lies at 36 + 28 + 24 = 88, the last four of the 92
      // bytes. Stepping by the first record's size would miss it.
      EXPECT_EQ(bounded.at<int32_t>(4 + 32 + 28 + 24), 7);
    }
  }

  // Records whose alpha lists are shorter than their count, and counts beyond the list.
  platform::Array<io::kelvastParameters> shortLists(1);
  shortLists(1) = stabilityRecord(1.0, 3.0, {1.0}, {5});
  // The count now promises an alpha and an id that the lists do not have; packing by the count
  // alone would read past their ends.
  shortLists(1).nrAlphas = 2;
  GuardedBlock refused(30000);
  EXPECT_EQ(expectingFatalError([&] { TranslateKelvastParametersToDataBlock(1, shortLists, refused.block()); }).message,
            "Fatal error: Stability record holds fewer alphas than its count: 1");
  EXPECT_EQ(expectingFatalError([&] { TranslateKelvastParametersToDataBlock(3, two, refused.block()); }).message,
            "Fatal error: Stability record count does not match its records: 3");
  // Both refused calls used this block, so one check at the end covers the two.
  EXPECT_EQ(refused.firstChange(0, guard), -1);
}

TEST(DataBlocks, OvertoppingLayoutIsBoundedByTheGivenAndTheRealBlockSize) {
  const auto points = profileOf(3);  // 12 + 3 * 24 = 84 bytes
  struct Case {
    std::size_t real;
    int given;
    int status;
    const char* fatal;
  };
  // The smaller of the two sizes decides. 250 real bytes with 83 given fails on the given size,
  // and 83 real bytes with 250 given fails on the real one, although the other size would do in
  // each case.
  for (const Case& c : {Case{84, 84, 0, ""}, Case{250, 84, 0, ""},
                        Case{250, 83, -1, "Fatal error: Datablock too small, min. size: 84"},
                        Case{83, 250, -1, "Fatal error: Datablock too small, min. size: 84"},
                        Case{0, 0, -1, "Fatal error: Datablock too small, min. size: 84"}}) {
    SCOPED_TRACE(std::to_string(c.real) + " bytes, size given " + std::to_string(c.given));
    GuardedBlock block(c.real);
    // 99 is neither result, so the call has to return a status of its own, also after reporting a
    // fatal error.
    int status = 99;
    const auto outcome = expectingFatalError(
        [&] { status = TranslateProfileAndNormalToOvertoppingDataBlock(block.block(), 3, points, 45.67, c.given); });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(outcome.message, c.fatal);
    EXPECT_EQ(block.firstChange(c.status == 0 ? 84 : 0, guard), -1);
    if (c.status != 0) continue;
    overtoppingProfile back;
    EXPECT_EQ(TranslateOvertoppingDataBlockToProfileAndNormal(back, block.block(), c.given), 0);
    EXPECT_EQ(back.nPoints, 3);
    // This layout keeps the normal in bytes 4 to 11, between the count and the points.
    EXPECT_EQ(back.dikeNormal, 45.67);
    // Points take 24 bytes here instead of 16 because the roughness is stored as well.
    EXPECT_EQ(back.roughness(3), 0.03);
    EXPECT_EQ(back.yCoordinate(2), 2.0);
  }
}

TEST(DataBlocks, OvertoppingUnpackingChecksCountNormalAndSizeBeforeAllocating) {
  struct Case {
    const char* what;
    std::size_t size;
    int32_t count;
    double normal;
    int status;
    int nPoints;
    std::vector<std::string> fatal;  // every fatal error, in order (the last one is recorded)
  };
  // The cases show what a refusal leaves: a bad size or count gives 0 points, while a normal out
  // of range is refused with the 3 points already unpacked. A normal of exactly 360 still passes.
  const std::vector<Case> cases = {
      {"empty block: nothing read", 0, 0, 0.0, -1, 0, {"Fatal error: Datablock too small, min. size: 12"}},
      {"count 3 in 20 bytes", 20, 3, 10.0, -1, 0, {"Fatal error: Datablock too small, min. size: 84"}},
      {"normal 360 is accepted", 84, 3, 360.0, 0, 3, {}},
      {"normal 400", 84, 3, 400.0, -1, 3, {"Fatal error: found large dike normal:      400.000000000"}},
      {"normal -400", 84, 3, -400.0, -1, 3, {"Fatal error: found large dike normal:     -400.000000000"}},
      {"negative count", 84, -3, 10.0, -1, 0, {"Fatal error: found negative nrCoordinates -3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuardedBlock block(c.size, std::byte{0});
    if (c.size >= 12) {
      block.set<int32_t>(0, c.count);
      block.set<double>(4, c.normal);
      // Writes only the x of each point, as 1, 2 and 3, and only where the whole point fits: point
      // k ends at 36 + 24k. With 20 bytes none is written, with 84 all three are.
      for (int k = 0; k < 3 && 36 + 24 * k <= static_cast<int>(c.size); ++k) block.set<double>(12 + 24 * k, 1.0 + k);
    }
    overtoppingProfile profile;
    profile.dikeNormal = -1.0;
    int status = 99;
    // Collects every message of the call, so that a second, unexpected fatal error would also fail
    // the comparison. It has to exist before the conversion runs.
    testing::CapturedMessages messages;
    expectingFatalError([&] { status = TranslateOvertoppingDataBlockToProfileAndNormal(profile, block.block(), static_cast<int>(c.size)); });
    std::vector<std::string> fatal;
    for (const std::string& line : messages.lines()) {
      // Keeps only lines that start with the prefix; other messages do not count.
      if (line.rfind("Fatal error: ", 0) == 0) fatal.push_back(line);
    }
    EXPECT_EQ(fatal, c.fatal);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(profile.nPoints, c.nPoints);
    // The list must agree with nPoints after a refusal too, since a caller may loop up to that
    // count.
    EXPECT_EQ(profile.xCoordinate.size(), c.nPoints);
    if (c.nPoints == 3) {
      EXPECT_EQ(profile.xCoordinate(3), 3.0) << "points are read also when the normal is refused";
    }
    if (c.size < 12) {
      EXPECT_EQ(profile.dikeNormal, -1.0) << "nothing is read from a block below 12 bytes";
    }
  }

  // Sixteen blanks hold the count 538976288: 12 935 430 924 bytes needed, checked before anything
  // is allocated, and the lists stay empty.
  GuardedBlock blanks(16, std::byte{' '});
  overtoppingProfile profile;
  int status = 0;
  const auto outcome = expectingFatalError(
      [&] { status = TranslateOvertoppingDataBlockToProfileAndNormal(profile, blanks.block(), 16); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(outcome.message, "Fatal error: Datablock too small, min. size: 12935430924");
  EXPECT_EQ(profile.nPoints, 0);
  EXPECT_TRUE(profile.xCoordinate.empty() && profile.yCoordinate.empty() && profile.roughness.empty());
}

} // namespace
} // namespace calculation
