// Packs an overtopping profile (three points with roughness, and the dike normal) into a block of
// 250 bytes and unpacks it: every value must come back exactly. Then the converters' refusals:
// packing into blocks of 0 and 16 bytes, and unpacking from a block of 0 bytes and from one of 16
// blanks, whose count reads as 538 976 288 points.

#include "verification/core/overtoppingDataBlockTests.h"

#include <array>
#include <cstddef>
#include <span>

#include "calculation/dataBlocks.h"
#include "feedback/feedback.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_core {

namespace {

// The module's blocks, kept between runs; each test writes a block before reading it.
std::array<std::byte, 250> overtoppingDataBlock{};
std::array<std::byte, 16> smallDataBlock{};
const std::span<std::byte> emptyDataBlock;

constexpr double normal = 45.67;

// Three points (2i, i, 0.01i): x, z and roughness.
platform::Array<io::profilePoint> testProfile() {
  platform::Array<io::profilePoint> profile(3);
  for (int i = 1; i <= 3; ++i) profile(i) = {2.0 * i, 1.0 * i, 0.01 * i};
  return profile;
}

void testOvertoppingDataBlock() {
  const platform::Array<io::profilePoint> profile = testProfile();
  const int nPoints = static_cast<int>(profile.size());
  int err = calculation::TranslateProfileAndNormalToOvertoppingDataBlock(overtoppingDataBlock, nPoints, profile,
                                                                         normal, 250);
  framework::assert_equal_integer(err, 0, "error code profile to block");
  calculation::overtoppingProfile unpacked;
  err = calculation::TranslateOvertoppingDataBlockToProfileAndNormal(unpacked, overtoppingDataBlock, 250);
  framework::assert_equal_integer(err, 0, "error code block to profile");

  framework::assert_equal_integer(nPoints, unpacked.nPoints, "diff in nPoints");
  framework::assert_comparable_double(normal, unpacked.dikeNormal, 0.0, "diff in normal");
  for (int i = 1; i <= nPoints; ++i) {
    const bool present = i <= unpacked.xCoordinate.size();
    framework::assert_comparable_double(profile(i).x, present ? unpacked.xCoordinate(i) : 0.0, 0.0,
                                        "diff in xCoordinate");
    framework::assert_comparable_double(profile(i).z, present ? unpacked.yCoordinate(i) : 0.0, 0.0,
                                        "diff in yCoordinate");
    framework::assert_comparable_double(profile(i).roughness, present ? unpacked.roughness(i) : 0.0, 0.0,
                                        "diff in roughness");
  }
  calculation::deallocateOvertoppingProfile(unpacked);
}

void testOvertoppingDataBlockErrors() {
  const platform::Array<io::profilePoint> profile = testProfile();
  const int nPoints = static_cast<int>(profile.size());
  smallDataBlock.fill(std::byte{' '});
  feedback::setFatalErrorExpected(true);

  calculation::overtoppingProfile unpacked;
  int err = calculation::TranslateProfileAndNormalToOvertoppingDataBlock(emptyDataBlock, nPoints, profile, normal, 0);
  framework::assert_equal_integer(err, -1, "profile to empty block");
  err = calculation::TranslateProfileAndNormalToOvertoppingDataBlock(smallDataBlock, nPoints, profile, normal, 16);
  framework::assert_equal_integer(err, -1, "profile to small block");
  err = calculation::TranslateOvertoppingDataBlockToProfileAndNormal(unpacked, emptyDataBlock, 0);
  framework::assert_equal_integer(err, -1, "empty block to profile");
  err = calculation::TranslateOvertoppingDataBlockToProfileAndNormal(unpacked, smallDataBlock, 16);
  framework::assert_true(err != 0, "small block to profile");

  feedback::setFatalErrorExpected(false);
  calculation::deallocateOvertoppingProfile(unpacked);
}

} // namespace

void allOvertoppingDataBlockTests() {
  framework::run_test(testOvertoppingDataBlock, "Test of overtopping profile to datablock converter and v.v.", 1);
  framework::run_test(testOvertoppingDataBlockErrors,
                      "Test of error handling in overtopping profile to datablock converter and v.v.", 1);
}

} // namespace suites_core
