// The Q-variant load: the two wave-angle reduction laws, the load and an unknown law.

#include "failuremechanisms/Qvariant.h"

#include <gtest/gtest.h>

#include <cmath>

#include "probabilistic/tests/probabilisticTestSupport.h"

namespace {

using namespace failuremechanisms;
using probabilistic::testing::expectingFatalError;

constexpr double pi = 3.141592653589793;

// Height, period and their exponents are all 1, so the powers stay neutral and only the law under
// test matters. The braces fill the input by position, so they depend on the field order of
// qvariantInput.
double factor(double angle, double B1, double B2, double c, int type) {
  qvariantOutput output;
  computeLoadQvariant({1.0, 1.0, angle, 1.0, 1.0, B1, B2, c}, output, type);
  return output.reductionFactor;
}

TEST(Qvariant, TrapezoidalReduction) {
  struct Case {
    double angle, B1, B2, expected;
  };
  // The last three rows probe the margin. An angle of 80 - 5e-7 counts as B2 and gives exactly 0,
  // where the linear formula would give 1e-8; 80 - 2e-6 lies outside the margin and does follow
  // the formula.
  const Case cases[] = {
      {30, 30, 80, 1},        {80, 30, 80, 0},       {55, 30, 80, 0.5},   {90, 30, 80, 0},
      {10, 30, 80, 1},        {-1, 0, 80, 1},        {40, 40, 40, 0},     // B2 is tested first
      {80 - 5e-7, 30, 80, 0}, {30 + 5e-7, 30, 80, 1}, {80 - 2e-6, 30, 80, 2e-6 / 50},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(factor(c.angle, c.B1, c.B2, 0.0, reductionTypeTrapezoidal), c.expected, 1e-15)
        << c.angle << " in [" << c.B1 << ", " << c.B2 << "]";
  }
}

TEST(Qvariant, CosineReduction) {
  struct Case {
    double angle, c, expected;
  };
  // With c = 5e-7 the power itself would be about 3.5e-7 below 1, so that row passes only if c
  // counts as 0. The row 120 with c = 0.5 needs the clamp, or it would be NaN.
  const Case cases[] = {
      {0, 2, 1},    {60, 2, 0.25}, {60, 0, 1},    {120, 0, 1},   {60, 5e-7, 1},  {60, -1, 1},
      {120, 0.5, 0}, {200, 3, 0},   {-10, 2, 1},   {5e-7, 2, 1},  {45, 1, std::cos(pi / 4)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(factor(c.angle, 0.0, 0.0, c.c, reductionTypeCosine), c.expected, 1e-15)
        << "angle " << c.angle << ", c " << c.c;
  }
}

TEST(Qvariant, Load) {
  struct Case {
    qvariantInput input;
    int type;
    double expected;
  };
  // The first two rows switch off one power each with exponent 0. Third row: (110 - 95) / 30 =
  // 0.5, times 8 * 16, is 64. Fourth: cos(45)^2 = 0.5, times 0.125 * 8, is 0.5.
  const Case cases[] = {
      {{pi, 4.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0}, reductionTypeCosine, pi},
      {{2.0, pi, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0}, reductionTypeCosine, pi},
      {{2.0, 4.0, 95.0, 3.0, 2.0, 80.0, 110.0, 0.0}, reductionTypeTrapezoidal, 64.0},
      {{0.5, 2.0, 45.0, 3.0, 3.0, 0.0, 0.0, 2.0}, reductionTypeCosine, 0.5},
  };
  for (const Case& c : cases) {
    qvariantOutput output;
    computeLoadQvariant(c.input, output, c.type);
    EXPECT_NEAR(output.load, c.expected, 1e-12 * c.expected) << c.input.waveHeight << " " << c.input.waveAngle;
  }
}

// An unknown reduction law is a fatal error; when it returns, neither factor nor load is a number.
TEST(Qvariant, UnknownReductionType) {
  for (int type : {-1, 72}) {
    // Starts from ordinary numbers, so a NaN afterwards must have been written by the call.
    qvariantOutput output{0.5, 1.0};
    const auto outcome =
        expectingFatalError([&] { computeLoadQvariant({pi, 4.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0}, output, type); });
    EXPECT_TRUE(outcome.occurred);
    EXPECT_EQ(outcome.message, "Fatal error: Impossible choice for wave angle reduction type in Q-variant");
    EXPECT_TRUE(std::isnan(output.reductionFactor)) << type;
    EXPECT_TRUE(std::isnan(output.load)) << type;
  }
}

} // namespace
