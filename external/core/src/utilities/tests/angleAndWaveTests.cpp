/*
 * Tests the angle between two directions and the conversions between wave steepness and period,
 * using tables of cases. Success must give error flag 0 and leave the message alone; failure must
 * give flag 1, NaN and an exact text. The flag starts at a value the call has to change, so a
 * routine that never sets it is noticed.
 */
#include "utilities/angleUtilities.h"
#include "utilities/waveParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace utilities;

TEST(AngleUtilities, AngleBetweenTwoDirections) {
  struct Case {
    double d1, d2, expected;
  };
  // The smaller angle is expected, at most 180: 10 and 350 differ by 340, giving 360 - 340 = 20,
  // and 100 and 280.25 differ by 180.25, giving 179.75. Swapped pairs show that the order does not
  // matter, and 0 and 360 count as the same direction.
  const Case cases[] = {
      {10, 350, 20}, {350, 10, 20}, {0, 180, 180}, {180, 0, 180}, {0, 360, 0}, {360, 0, 0},
      {90, 90, 0},   {45, 270, 135}, {270, 45, 135}, {0.5, 359.5, 1}, {100, 280.25, 179.75},
  };
  for (const auto& c : cases) {
    int errorFlag = -1;
    std::string message = "untouched";
    EXPECT_NEAR(angleBetween2Directions(c.d1, c.d2, errorFlag, message), c.expected, 1e-12) << c.d1 << ", " << c.d2;
    EXPECT_EQ(errorFlag, 0);
    EXPECT_EQ(message, "untouched");
  }
}

TEST(AngleUtilities, DirectionsOutsideTheCircleGiveNaN) {
  const std::string first = "Direction in the first argument of function angleBetween2Directions() is not within [0, 360]";
  const std::string second =
      "Direction in the second argument of function angleBetween2Directions() is not within [0, 360]";
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double d1, d2;
    std::string message;
  };
  // The limits are tested without any margin: even -1e-12 is refused. NaN needs its own cases
  // because comparisons such as d < 0 and d > 360 are both false for it.
  const Case cases[] = {
      {-1, 10, first}, {361, 10, first}, {10, -1, second}, {10, 361, second},
      {-1, 400, second},                           // both wrong: the second message stays
      {nan, 10, first}, {10, nan, second},         // NaN is not a direction either
      {-1e-12, 0, first}, {0, 360.0000000001, second},
  };
  for (const auto& c : cases) {
    int errorFlag = 0;
    std::string message;
    // NaN is unequal even to itself, so the result is tested with isnan and not compared.
    EXPECT_TRUE(std::isnan(angleBetween2Directions(c.d1, c.d2, errorFlag, message))) << c.d1 << ", " << c.d2;
    EXPECT_EQ(errorFlag, 1);
    EXPECT_EQ(message, c.message);
  }
}

TEST(WaveParameters, SteepnessAndPeriod) {
  struct Case {
    double h, t, steepness;
  };
  // s = 2 pi H / (g T^2) with g = 9.80665, worked out independently in double precision.
  const Case cases[] = {
      {1.0, 5.0, 0.025628263707502916},
      {2.5, 7.5, 0.028475848563892125},
      {0.01, 1.3, 0.0037911632703406684},
      {0.0, 0.0, 0.0},  // H = 0 gives 0 whatever T is
      {0.0, -3.0, 0.0},
  };
  for (const auto& c : cases) {
    int errorFlag = -1;
    std::string message = "untouched";
    const double s = computeWaveSteepness(c.h, c.t, errorFlag, message);
    EXPECT_EQ(errorFlag, 0);
    EXPECT_EQ(message, "untouched");
    // A zero height stops here because its steepness of 0 would be refused by computeWavePeriod,
    // so there is no way back to the period.
    if (c.h == 0.0) {
      EXPECT_EQ(s, 0.0);
      continue;
    }
    // EXPECT_NEAR takes an absolute margin; multiplying by the expected value makes it relative,
    // just under two double epsilons.
    EXPECT_NEAR(s, c.steepness, 4e-16 * c.steepness);
    // The period of H and that steepness is T again, to rounding.
    const double t = computeWavePeriod(c.h, s, errorFlag, message);
    EXPECT_EQ(errorFlag, 0);
    EXPECT_NEAR(t, c.t, 4e-16 * c.t);
  }
  int errorFlag = -1;
  std::string message;
  // With a valid steepness, a zero height gives period 0 and no error.
  EXPECT_EQ(computeWavePeriod(0.0, 0.04, errorFlag, message), 0.0);
  EXPECT_EQ(errorFlag, 0);
}

TEST(WaveParameters, BadArgumentsGiveTheFirstFailingCheckAndNaN) {
  struct Case {
    bool steepness;  // which routine
    double h, second;
    const char* message;
  };
  // Height is checked first and its message stays, so -1 with a period of 0 reports the height.
  // This is the opposite of angleBetween2Directions, where the later message wins. A height of 0
  // is valid, so with steepness 0 the steepness is reported.
  const Case cases[] = {
      {true, -1.0, 5.0, "Wave height less than zero"},
      {true, -1.0, 0.0, "Wave height less than zero"},
      {true, 1.0, 0.0, "Wave period less than or equal to zero"},
      {true, 1.0, -2.0, "Wave period less than or equal to zero"},
      {false, -1.0, 0.04, "Wave height less than zero"},
      {false, -1.0, 0.0, "Wave height less than zero"},
      {false, 0.0, 0.0, "Wave steepness less than or equal to zero"},
      {false, 1.0, -0.1, "Wave steepness less than or equal to zero"},
  };
  for (const auto& c : cases) {
    int errorFlag = 0;
    std::string message;
    const double result = c.steepness ? computeWaveSteepness(c.h, c.second, errorFlag, message)
                                      : computeWavePeriod(c.h, c.second, errorFlag, message);
    EXPECT_TRUE(std::isnan(result)) << c.message;
    EXPECT_EQ(errorFlag, 1);
    EXPECT_EQ(message, c.message);
  }
}
