// Packs a profile of three points into a data block and unpacks it into a second profile: x and z
// come back (roughness is no part of this layout and is not compared).

#include "verification/core/duneProfileDataBlockTests.h"

#include <array>
#include <cstddef>

#include "calculation/dataBlocks.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_core {

namespace {

// The module's block, kept between runs; the test writes it before reading it.
std::array<std::byte, 30000> duneDataBlock{};

void testDuneProfileDataBlock() {
  const int nPoints = 3;
  platform::Array<io::profilePoint> profile(nPoints);
  profile(1) = {11.0, 21.0};
  profile(2) = {12.0, 22.0};
  profile(3) = {13.0, 23.0};

  calculation::TranslateProfileToDataBlock(nPoints, profile, duneDataBlock);
  int nSecond = 0;
  platform::Array<io::profilePoint> second;
  calculation::TranslateDataBlockToProfile(duneDataBlock, nSecond, second);

  for (int i = 1; i <= nPoints; ++i) {
    const double x = i <= second.size() ? second(i).x : 0.0;
    const double z = i <= second.size() ? second(i).z : 0.0;
    framework::assert_comparable_double(profile(i).x, x, 1e-10, "Incorrect x-coordinate");
    framework::assert_comparable_double(profile(i).z, z, 1e-10, "Incorrect y-coordinate");
  }
}

} // namespace

void allDuneProfileDataBlockTests() {
  framework::run_test(testDuneProfileDataBlock, "Test of dune erosion profile to datablock converter", 1);
}

} // namespace suites_core
