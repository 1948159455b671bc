// Wave growth by the Bretschneider relations, the depth limit of the wave height and the
// transmission of waves over a dam.

#include "hydraulics/breakwater.h"
#include "hydraulics/bretschneider.h"
#include "hydraulics/waveReduction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "probabilistic/tests/probabilisticTestSupport.h"

namespace {

using namespace hydraulics;
using probabilistic::testing::expectingFatalError;

// The 8-byte values nearest to the single-precision 0.3 and 0.15 that the roller-model cases use.
constexpr double height03 = 0.30000001192092896;
constexpr double level015 = 0.15000000596046448;

TEST(Bretschneider, WaveHeightAndPeriod) {
  // Expected values to the digits given: within half a unit of their last decimal.
  struct Case {
    double windSpeed, depth, fetch, waveHeight, heightTolerance, wavePeriod, periodTolerance;
  };
  const Case cases[] = {
      {1.0, 5.0, 10.0, 0.00246917, 0.5e-8, 0.182726, 0.5e-6},
      {20.0, 10.0, 1000.0, 0.54075, 0.5e-5, 2.51709, 0.5e-5},
      {1e-31, 5.0, 10.0, 0.0, 0.0, 0.0, 0.0},  // no wind to speak of
      {0.0, 5.0, 10.0, 0.0, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    double height = -1.0, period = -1.0;
    computeBretschneider({c.windSpeed, c.depth, c.fetch, 1.0, 1.0}, height, period);
    EXPECT_NEAR(height, c.waveHeight, c.heightTolerance) << c.windSpeed;
    EXPECT_NEAR(period, c.wavePeriod, c.periodTolerance) << c.windSpeed;
  }
  // The factors scale the two results.
  double height = 0.0, period = 0.0, scaledHeight = 0.0, scaledPeriod = 0.0;
  computeBretschneider({20.0, 10.0, 1000.0, 1.0, 1.0}, height, period);
  computeBretschneider({20.0, 10.0, 1000.0, 0.5, 2.0}, scaledHeight, scaledPeriod);
  EXPECT_DOUBLE_EQ(scaledHeight, 0.5 * height);
  EXPECT_DOUBLE_EQ(scaledPeriod, 2.0 * period);
}

// A negative wind speed is a fatal error; when it returns the waves are computed with the speed
// given: the height depends on u^2, the period changes sign with u.
TEST(Bretschneider, NegativeWindSpeed) {
  double height = 0.0, period = 0.0;
  const auto outcome = expectingFatalError([&] { computeBretschneider({-1.0, 5.0, 10.0, 1.0, 1.0}, height, period); });
  EXPECT_TRUE(outcome.occurred);
  EXPECT_EQ(outcome.message, "Fatal error: Wind speed less than zero");
  double positiveHeight = 0.0, positivePeriod = 0.0;
  computeBretschneider({1.0, 5.0, 10.0, 1.0, 1.0}, positiveHeight, positivePeriod);
  EXPECT_EQ(height, positiveHeight);
  EXPECT_EQ(period, -positivePeriod);
}

TEST(WaveHeightControl, HalfTheWaterDepthAtMost) {
  struct Case {
    waveHeightControlInput input;
    double expected;
  };
  const Case cases[] = {{{0.6, 2.0, 1.0}, 0.5}, {{0.4, 2.0, 1.0}, 0.4}, {{0.6, 1.0, 1.0}, 0.0}};
  for (const Case& c : cases) {
    int flag = -1;
    double height = -1.0;
    waveHeightControl(c.input, flag, height);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(height, c.expected) << c.input.waveHeight << " " << c.input.waterLevel;
  }
}

TEST(BreakwaterTransmission, FactorByFreeHeight) {
  const double halfPi = 1.5707963267948966;
  struct Case {
    int damType;
    double damHeight, waterLevel, waveHeight, expected;
  };
  const Case cases[] = {
      {damTypeNone, 5.0, 0.0, 1.0, 1.0},
      // Caisson (alpha 2.2, beta 0.4): r <= -2.6 passes everything, r >= 1.8 nothing.
      {damTypeCaisson, -2.6, 0.0, 1.0, 1.0},
      {damTypeCaisson, -3.0, 0.0, 1.0, 1.0},
      {damTypeCaisson, 1.8, 0.0, 1.0, 0.0},
      {damTypeCaisson, 0.0, 0.0, 1.0, 0.5 * (1.0 - std::sin(halfPi * 0.4 / 2.2))},
      {damTypeCaisson, 1.0, 0.0, 2.0, 2.0 * 0.5 * (1.0 - std::sin(halfPi * (0.5 + 0.4) / 2.2))},
      // Vertical wall (1.8, 0.1) and rubble mound (2.6, 0.15) at their limits.
      {damTypeVerticalWall, 1.7, 0.0, 1.0, 0.0},
      {damTypeVerticalWall, -1.9, 0.0, 1.0, 1.0},
      {damTypeRubbleMound, 2.45, 0.0, 1.0, 0.0},
      {damTypeRubbleMound, -2.75, 0.0, 1.0, 1.0},
      // No wave: nothing to transmit.
      {damTypeCaisson, 0.0, 0.0, 0.0, 0.0},
      {damTypeCaisson, 1.0, 0.0, 1e-31, 1e-31},
      // The cases of the roller model without foreshore, recomputed from the dam model.
      {damTypeVerticalWall, 0.5, level015, height03, 0.01595510847619206},
      {damTypeCaisson, 0.07, level015, height03, 0.135741599886774},
      {damTypeVerticalWall, 3.0, level015, height03, 0.0},
  };
  for (const Case& c : cases) {
    double height = c.waveHeight;
    breakwaterTransmission(c.damType, c.damHeight, c.waterLevel, height);
    EXPECT_NEAR(height, c.expected, 1e-12 * std::fabs(c.expected)) << c.damType << " " << c.damHeight;
  }
}

// Dam height, water level and wave height scaled together scale the transmitted height.
TEST(BreakwaterTransmission, ScalesWithTheDam) {
  for (int type : {damTypeCaisson, damTypeVerticalWall, damTypeRubbleMound}) {
    double height = 1.0, scaled = 2.0;
    breakwaterTransmission(type, 2.0, 1.5, height);
    breakwaterTransmission(type, 4.0, 3.0, scaled);
    EXPECT_GT(height, 0.0) << type;
    EXPECT_NEAR(scaled, 2.0 * height, 1e-12) << type;
  }
}

// An unknown dam type is a fatal error; when it returns, a dam above the water stops the waves
// and one at or below it lets them pass.
TEST(BreakwaterTransmission, UnknownDamType) {
  for (const auto& [damHeight, expected] : {std::pair{0.1, 0.0}, std::pair{0.0, 1.0}, std::pair{-0.1, 1.0}}) {
    double height = 1.0;
    const auto outcome = expectingFatalError([&, damHeight = damHeight] { breakwaterTransmission(4, damHeight, 0.0, height); });
    EXPECT_TRUE(outcome.occurred);
    EXPECT_EQ(outcome.message, "Fatal error: Unknown breakwater type");
    EXPECT_EQ(height, expected) << damHeight;
  }
}

} // namespace
