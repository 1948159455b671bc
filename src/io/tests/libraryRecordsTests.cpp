// Reading the fields of a record as the library delivers it, through the shared layout table.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/libraryRecords.h"

namespace io {
namespace {


// A record of `size` bytes built in memory, held by a libraryRecord that does not free it.
class recordInMemory {
public:
  // The buffer is zeroed and gets its full size here; put and putBytes only write into it. The
  // pointer stored in the record would dangle if bytes_ were resized later.
  explicit recordInMemory(std::size_t size) : bytes_(size, 0) { *record_.address() = bytes_.data(); }
  // Members are destroyed after this body, so the pointer is cleared first: record_ must not be
  // left holding memory that the vector owns.
  ~recordInMemory() { *record_.address() = nullptr; }

  void put(const nativeIo::Field& f, std::int32_t value, int element = 1) { copy(f, &value, sizeof value, element); }
  void put(const nativeIo::Field& f, double value, int element = 1) { copy(f, &value, sizeof value, element); }
  void putBytes(const nativeIo::Field& f, const std::string& bytes) {
    // A failed ASSERT returns from putBytes alone, before the copy; the calling test goes on with
    // the field still zero.
    ASSERT_LE(bytes.size(), static_cast<std::size_t>(f.width));
    std::memcpy(bytes_.data() + f.offset, bytes.data(), bytes.size());
  }
  const libraryRecord& record() const { return record_; }

private:
  void copy(const nativeIo::Field& f, const void* value, std::size_t size, int element) {
    // Elements count from 1 and width is that of one element: element 3 of a field 4 bytes wide
    // starts 8 bytes past the offset.
    std::memcpy(bytes_.data() + f.offset + (element - 1) * f.width, value, size);
  }
  std::vector<unsigned char> bytes_;
  libraryRecord record_;
};

TEST(LibraryRecords, TextsEndAtTheirFirstNulAndKeepLeadingBlanks) {
  const nativeIo::Field& regionName = nativeIo::field(NATIVEIO_TABLE_SECTION, "station1.regionName");
  ASSERT_EQ(regionName.width, 32);
  struct Case {
    std::string bytes;
    std::string expected;
  };
  // Exactly as long as the field, so the text has to end at the field's width and not at a NUL.
  const std::string full(32, 'R');
  const std::vector<Case> cases{
      {std::string("\0NOORD", 6), ""},                            // the NUL comes first
      {full, full},                                               // no NUL: all 32 characters
      {std::string(" NOORD\0left over", 16), " NOORD"},           // leading blank kept, rest dropped
      {std::string("ZUID   \0", 8), "ZUID"},                      // trailing blanks dropped
  };
  for (const Case& c : cases) {
    recordInMemory r(1536);
    r.putBytes(regionName, c.bytes);
    EXPECT_EQ(r.record().text(regionName), c.expected) << c.bytes;
  }
}

TEST(LibraryRecords, FlagsAreNonzeroLogicalsTheLowestBit) {
  const nativeIo::Field& isUsed = nativeIo::field(NATIVEIO_TABLE_WIND_WAVES, "isUsed");
  struct Case {
    std::int32_t value;
    bool flag;
    bool logical;
  };
  // 2 is the value where the two readings part: it is not zero, but its lowest bit is (binary 10).
  // In -1 each bit is set, so both give true.
  for (const Case& c : {Case{1, true, true}, Case{-1, true, true}, Case{5, true, true}, Case{0, false, false},
                        Case{2, true, false}}) {
    recordInMemory r(24);
    r.put(isUsed, c.value);
    EXPECT_EQ(r.record().flag(isUsed), c.flag) << c.value;
    EXPECT_EQ(r.record().logical(isUsed), c.logical) << c.value;
  }
}

TEST(LibraryRecords, NumbersAndArrayElementsAtTheirOffsets) {
  recordInMemory r(1536);
  const nativeIo::Field& ids = nativeIo::field(NATIVEIO_TABLE_SECTION, "station2.implicLocationIds");
  const nativeIo::Field& coordinates = nativeIo::field(NATIVEIO_TABLE_SECTION, "station2.implicLocationCoordinates");
  const nativeIo::Field& length = nativeIo::field(NATIVEIO_TABLE_SECTION, "length");
  // Each element gets its own value (ids 101 to 103, coordinates 0.5 to 3.0), so a wrong stride or
  // a count from 0 shows up as a wrong number.
  for (int k = 1; k <= 3; ++k) r.put(ids, 100 + k, k);
  for (int k = 1; k <= 6; ++k) r.put(coordinates, 0.5 * k, k);
  r.put(length, 1234.5);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(r.record().integer(ids, k), 100 + k);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(r.record().real(coordinates, k), 0.5 * k);
  EXPECT_EQ(r.record().real(length), 1234.5);
}

} // namespace
} // namespace io
