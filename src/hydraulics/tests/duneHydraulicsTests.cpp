// Dune hydraulic loads: the reference cases of both variants, the segment search along the coast.
#include <cmath>

#include "hydraulics/duneHydraulics.h"
#include "hydraulicsTestSupport.h"

namespace hydraulics {
namespace {

using testing::expectingFatalError;

struct Loads {
  double waterLevel = 0.0;
  double waveHeight = 0.0;
  double wavePeriod = 0.0;
  double waveDirection = 0.0;
};

Loads dunes(double x, double y, double direction, double beta = 4.24044638984) {
  Loads loads;
  hydraulicDunes(beta, 0.24140651495999998, 0.22109134744, x, y, direction, 0.028, 1.0, loads.waterLevel,
                 loads.waveHeight, loads.wavePeriod, loads.waveDirection);
  return loads;
}

Loads dunes2017(double levelUncertaintyU, double waveHeightFactor = 1.0, double wavePeriodFactor = 1.0) {
  Loads loads;
  hydraulicDunes2017(4.24044638984, 0.24140651495999998, 0.22109134744, levelUncertaintyU, 67420.0, 444538.0, 306.0,
                     0.028, waveHeightFactor, wavePeriodFactor, loads.waterLevel, loads.waveHeight, loads.wavePeriod,
                     loads.waveDirection);
  return loads;
}

// The reference values hold to the digits given (about 15); the return time comes from the
// kernel's own normal-tail approximation, on which they depend.
constexpr double referenceMargin = 1e-12;

TEST(DuneHydraulics, ReferenceLocationOfTheFirstVariant) {
  const Loads loads = dunes(67420.0, 444538.0, 306.0);
  EXPECT_NEAR(loads.waterLevel, 5.81991700175908, referenceMargin * 5.8);
  EXPECT_NEAR(loads.waveHeight, 7.9852564974744, referenceMargin * 8.0);
  EXPECT_NEAR(loads.wavePeriod, 12.9753257409835, referenceMargin * 13.0);
  EXPECT_EQ(loads.waveDirection, 306.0);
}

TEST(DuneHydraulics, ReferenceLocationOfThe2017Variant) {
  const Loads loads = dunes2017(0.0);
  EXPECT_NEAR(loads.waterLevel, 5.93481977355309, referenceMargin * 5.9);
  EXPECT_NEAR(loads.waveHeight, 8.05485800813128, referenceMargin * 8.0);
  EXPECT_NEAR(loads.wavePeriod, 13.0507298591694, referenceMargin * 13.0);
  EXPECT_EQ(loads.waveDirection, 306.0);
}

TEST(DuneHydraulics, LevelUncertaintyAndFactorsOfThe2017Variant) {
  const Loads neutral = dunes2017(0.0);
  // One standard deviation up raises the level by the standard deviation of the two stations'
  // level tables at their levels (a few centimetres to decimetres), and with it the wave height.
  const Loads raised = dunes2017(1.0);
  EXPECT_GT(raised.waterLevel - neutral.waterLevel, 0.02);
  EXPECT_LT(raised.waterLevel - neutral.waterLevel, 0.45);
  EXPECT_GT(raised.waveHeight, neutral.waveHeight);
  const Loads scaled = dunes2017(0.0, 2.0, 3.0);
  EXPECT_EQ(scaled.waterLevel, neutral.waterLevel);
  EXPECT_EQ(scaled.waveHeight, 2.0 * neutral.waveHeight);
  EXPECT_EQ(scaled.wavePeriod, 3.0 * neutral.wavePeriod);
}

TEST(DuneHydraulics, SouthOfTheCoastlineTheFirstStationAloneCounts) {
  // y at or below the first point: segment 1 with weight 1, whatever the direction or x.
  const Loads a = dunes(-20000.0, 380645.0, 200.0);
  const Loads b = dunes(5000.0, 300000.0, 306.0);
  EXPECT_EQ(a.waterLevel, b.waterLevel);
  EXPECT_EQ(a.waveHeight, b.waveHeight);
  EXPECT_EQ(a.wavePeriod, b.wavePeriod);
  // A smaller reliability index gives a lower level.
  EXPECT_LT(dunes(0.0, 300000.0, 306.0, 2.0).waterLevel, b.waterLevel);
}

TEST(DuneHydraulics, AnEastWestProfileProjectsAlongItsOwnLatitude) {
  // Directions 270 and 90 (|sin| of the angle to 270 at most 1e-6) both take yi = y: at the y of
  // the second point the first segment is met at its end, weight 0.
  const Loads west = dunes(0.0, 450830.0, 270.0);
  const Loads east = dunes(1e6, 450830.0, 90.0);
  EXPECT_EQ(west.waterLevel, east.waterLevel);
  EXPECT_EQ(west.wavePeriod, east.wavePeriod);
  // Half-way up the first segment the result lies between its ends.
  const Loads middle = dunes(0.0, (380645.0 + 450830.0) / 2.0, 270.0);
  const Loads south = dunes(0.0, 380645.0, 270.0);
  EXPECT_GT(middle.waterLevel, std::min(south.waterLevel, west.waterLevel));
  EXPECT_LT(middle.waterLevel, std::max(south.waterLevel, west.waterLevel));
}

TEST(DuneHydraulics, ALocationBeyondEverySegmentIsReported) {
  Loads loads;
  const auto outcome = expectingFatalError([&] { loads = dunes(0.0, 700000.0, 270.0); });
  EXPECT_EQ(outcome.message, "Fatal error: Location outside the segments of the dune coast");
  EXPECT_TRUE(std::isnan(loads.waterLevel));
  EXPECT_TRUE(std::isnan(loads.waveHeight));
  EXPECT_TRUE(std::isnan(loads.wavePeriod));
  EXPECT_EQ(loads.waveDirection, 270.0);
}

} // namespace
} // namespace hydraulics
