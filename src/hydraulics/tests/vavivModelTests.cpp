// The foreland energy-decay wave model: its reference cases, its limits and the pieces of one
// integration step.

#include "hydraulics/vavivModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "probabilistic/tests/probabilisticTestSupport.h"

namespace {

using namespace hydraulics;
using probabilistic::testing::expectingFatalError;

struct Waves {
  double waterLevel;
  double waveHeight;
  double wavePeriod;
  double waveAngle;
};

Waves wndsetup(const std::vector<double>& x, const std::vector<double>& z, double windSpeed, double windAngle,
               Waves in) {
  WNDSETUP(x, z, windSpeed, windAngle, in.waterLevel, in.waveHeight, in.wavePeriod, in.waveAngle);
  return in;
}

// |value - expected| within half a unit of the last of `decimals` decimals: equal to the digits
// given.
void expectDigits(double value, double expected, int decimals, const std::string& what) {
  EXPECT_NEAR(value, expected, 0.5 * std::pow(10.0, -decimals)) << what;
}

// The two reference profiles: 100 m from the seaward point to the dike, water level 1 m, Hs 1 m,
// T 4.5 s, wind 20 m/s and waves both at 22.5 degrees from the dike normal. On the flat profile
// (1 m deep) the admitted angle is about 15.5 degrees, so the waves take the interpolated path;
// on the one rising from -10 m it is 60 and the model runs with 22.5 itself.
TEST(VavivModel, ReferenceProfiles) {
  struct Case {
    double seawardBed;
    double waterLevel, waterLevelDecimals;
    double waveHeight, waveHeightDecimals;
    double waveAngle, waveAngleDecimals;
  };
  const Case cases[] = {
      {0.0, 1.05535, 5, 0.667305, 6, 22.898, 3},
      {-10.0, 1.00182, 5, 0.86895, 5, 9.7228, 4},
  };
  for (const Case& c : cases) {
    const Waves out = wndsetup({-100.0, 0.0}, {c.seawardBed, 0.0}, 20.0, 22.5, {1.0, 1.0, 4.5, 22.5});
    const std::string what = "seaward bed " + std::to_string(c.seawardBed);
    expectDigits(out.waterLevel, c.waterLevel, static_cast<int>(c.waterLevelDecimals), what + ", water level");
    expectDigits(out.waveHeight, c.waveHeight, static_cast<int>(c.waveHeightDecimals), what + ", wave height");
    EXPECT_EQ(out.wavePeriod, 4.5) << what;
    expectDigits(out.waveAngle, c.waveAngle, static_cast<int>(c.waveAngleDecimals), what + ", wave angle");
  }
}

// The wind set-up over a flat foreland of length L and depth d, worked out in 8-byte reals:
// U' = U cos(phi), c = U' 0.0025 |U'| 1.2 / 9810, s = sqrt(2 c L + d^2) - d.
double flatWindSetup(double windSpeed, double windAngleDegrees, double length, double depth) {
  const double u = windSpeed * std::cos(windAngleDegrees * 3.141592653589793 / 180.0);
  const double c = u * 0.0025 * std::fabs(u) * 1.2 / 9810.0;
  return std::sqrt(2.0 * c * length + depth * depth) - depth;
}

// Where no wave reaches the dike, or no foreland is crossed, the results are known without the
// march. A tolerance of 0 asks for the exact value.
TEST(VavivModel, Limits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string name;
    std::vector<double> x, z;
    double windSpeed, windAngle;
    Waves in, expected;
    double levelTolerance;
  };
  const Case cases[] = {
      {"no profile point", {}, {}, 20, 22.5, {1, 1, 4.5, 22.5}, {1, 1, 4.5, 22.5}, 0},
      {"one profile point", {0}, {-1}, 20, 22.5, {1, 1, 4.5, 22.5}, {1, 1, 4.5, 22.5}, 0},
      {"waves away from the dike: wind set-up only", {-100, 0}, {0, 0}, 20, 22.5, {1, 1, 4.5, 120},
       {1 + flatWindSetup(20, 22.5, 100, 1), 0, 4.5, 120}, 1e-7},
      {"waves at 110 degrees", {-100, 0}, {0, 0}, 20, 22.5, {1, 1, 4.5, 110},
       {1 + flatWindSetup(20, 22.5, 100, 1), 0, 4.5, 110}, 1e-7},
      {"wind along the dike: no set-up", {-100, 0}, {0, 0}, 20, 90, {1, 1, 4.5, 120}, {1, 0, 4.5, 120}, 0},
      {"wind angle not a number: no set-up", {-100, 0}, {0, 0}, 20, nan, {1, 1, 4.5, 120}, {1, 0, 4.5, 120}, 0},
      {"zero depth at the seaward end", {-100, 0}, {1, 0}, 20, 22.5, {1, 1, 4.5, 10}, {1, 0, 4.5, 10}, 0},
      {"a point above the water", {-100, -50, 0}, {0, 1.5, 0}, 20, 22.5, {1, 1, 4.5, 10}, {1, 0, 4.5, 10}, 0},
      // The set-up grows up to the steep section only; the dike end keeps set-up 0.
      {"steep section after a flat one", {-200, -100, -99, 0}, {0, 0, 5, 5}, 20, 0, {10, 1, 4.5, 120},
       {10, 0, 4.5, 120}, 0},
      {"flat profile of the same length", {-200, -100, -99, 0}, {0, 0, 0, 0}, 20, 0, {10, 1, 4.5, 120},
       {10 + flatWindSetup(20, 0, 200, 10), 0, 4.5, 120}, 1e-7},
      // No flat foreland at all: no set-up (the plain formula divides 0 by 0 here).
      {"first section steep", {-10, -9, 0}, {-5, 0, 0}, 20, 0, {1, 1, 4.5, 120}, {1, 0, 4.5, 120}, 0},
  };
  for (const Case& c : cases) {
    const Waves out = wndsetup(c.x, c.z, c.windSpeed, c.windAngle, c.in);
    EXPECT_NEAR(out.waterLevel, c.expected.waterLevel, c.levelTolerance) << c.name;
    EXPECT_EQ(out.waveHeight, c.expected.waveHeight) << c.name;
    EXPECT_EQ(out.wavePeriod, c.expected.wavePeriod) << c.name;
    EXPECT_EQ(out.waveAngle, c.expected.waveAngle) << c.name;
  }
}

// A profile whose first section is steep still gives numbers when waves cross it (and returns:
// a depth that is not a number would keep the wavelength iteration going).
TEST(VavivModel, FirstSectionSteepGivesNumbers) {
  const Waves out = wndsetup({-10, -9, 0}, {-5, 0, 0}, 20, 0, {1, 0.5, 4.5, 10});
  EXPECT_TRUE(std::isfinite(out.waterLevel));
  EXPECT_TRUE(std::isfinite(out.waveHeight));
  EXPECT_GT(out.waveHeight, 0.0);
  EXPECT_TRUE(std::isfinite(out.waveAngle));
}

// Waves far too high for the depth break: Hrms stays below the breaking limit
// 0.88 / k tanh(gamma k D / 0.88) <= gamma D with gamma <= 0.9, and D the depth with the set-up.
// Waves whose period is not a number: the iteration ends on no number, which is a fatal error
// instead of a NaN handed on as the waves at the dike.
TEST(VavivModel, AnIterationOnNoNumberIsAFatalError) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto outcome = expectingFatalError([&] { wndsetup({-100, 0}, {-10, 0}, 20, 0, {1, 1, nan, 10}); });
  EXPECT_TRUE(outcome.occurred);
  EXPECT_NE(outcome.message.find("iteration gives no number"), std::string::npos) << outcome.message;
}

TEST(VavivModel, BreakingLimitsTheHeight) {
  for (double height : {2.0, 3.0, 5.0}) {
    const Waves out = wndsetup({-100, 0}, {0, 0}, 0, 0, {1, height, 6, 0});
    const double depth = out.waterLevel;  // bed at 0
    EXPECT_GT(out.waveHeight, 0.0) << height;
    EXPECT_LE(out.waveHeight, 1.4142135 * 0.9 * depth) << height;
    EXPECT_GT(out.waterLevel, 1.0) << height;  // breaking waves set the water up
  }
}

// Waves far higher than the breaking limit at the seaward end are cut to it before the first step,
// and for waves this steep (periods of 0.6 and 1 s) the breaker index is at its upper limit for
// every such height: how much higher they came in must change nothing at the dike. Such short,
// steep waves make steps in which no attempt gets a positive energy flux down to the smallest
// step; a failed step ends with the cut height it started from. Had it ended with the height from
// before the cut, the incoming height would survive into the set-up (a set-down of about half the
// water depth here) and into the next steps (no waves at the dike at all for 20 m).
TEST(VavivModel, HeightAboveTheBreakingLimitChangesNothingAtTheDike) {
  struct Case {
    double seawardBed, length, waterLevel, wavePeriod;
  };
  const Case cases[] = {{-5.0, 100.0, 2.0, 0.6}, {-10.0, 200.0, 1.0, 1.0}};
  for (const Case& c : cases) {
    const std::string what = "bed " + std::to_string(c.seawardBed) + ", period " + std::to_string(c.wavePeriod);
    const auto cross = [&](double waveHeight) {
      return wndsetup({-c.length, 0.0}, {c.seawardBed, 0.0}, 0.0, 0.0, {c.waterLevel, waveHeight, c.wavePeriod, 0.0});
    };
    const Waves reference = cross(5.0);
    EXPECT_GT(reference.waveHeight, 0.0) << what;
    for (double higher : {10.0, 20.0}) {
      const Waves out = cross(higher);
      EXPECT_EQ(out.waterLevel, reference.waterLevel) << what << ", Hs " << higher;
      EXPECT_EQ(out.waveHeight, reference.waveHeight) << what << ", Hs " << higher;
      EXPECT_EQ(out.wavePeriod, reference.wavePeriod) << what << ", Hs " << higher;
      EXPECT_EQ(out.waveAngle, reference.waveAngle) << what << ", Hs " << higher;
    }
  }
}

// With the smallest depth 0.1 m all depths are raised by 0.1 m, and the height and angle computed
// on the raised profile are halved.
TEST(VavivModel, ShallowProfileIsRaisedAndScaled) {
  const std::vector<float> x{-100.0f, 0.0f};
  const std::vector<float> noSetup{0.0f, 0.0f};
  float Hs, T, theta, eta;
  VAVIV(x, std::vector<float>{0.0f, 0.9f}, noSetup, 1.0f, 0.3f, 4.5f, 10.0f, 10.0f, 0.0f, Hs, T, theta, eta);
  float HsRaised, TRaised, thetaRaised, etaRaised;
  VAVIV(x, std::vector<float>{-0.1f, 0.8f}, noSetup, 1.0f, 0.3f, 4.5f, 10.0f, 10.0f, 0.0f, HsRaised, TRaised,
        thetaRaised, etaRaised);
  ASSERT_GT(HsRaised, 0.0f);
  EXPECT_NEAR(Hs, 0.5 * HsRaised, 1e-5 * HsRaised);
  EXPECT_NEAR(theta, 0.5 * thetaRaised, 1e-5 * thetaRaised);
  EXPECT_NEAR(T, TRaised, 1e-6);
  EXPECT_NEAR(eta, etaRaised, 1e-6);
}

// A negative wind speed pushes the set-up's square root below zero 5 km from the seaward end: the
// fatal error, and the point keeps set-up 0.
TEST(VavivModel, NegativeWindSpeedFailsTheSetUpRoot) {
  Waves out{};
  const auto outcome = expectingFatalError([&] { out = wndsetup({-5000, 0}, {0, 0}, -40, 0, {1, 1, 4.5, 120}); });
  EXPECT_TRUE(outcome.occurred);
  EXPECT_EQ(outcome.message, "Fatal error: subroutine WNDSETUP: negative value while evaluating SQRT()");
  EXPECT_EQ(out.waterLevel, 1.0);
}

TEST(VavivModel, FractionOfBreakingWaves) {
  EXPECT_EQ(FQB(0.0f), 0.0f);
  EXPECT_EQ(FQB(0.29f), 0.0f);
  EXPECT_EQ(FQB(0.95f), (2.0f * 0.95f - 1.0f) * (2.0f * 0.95f - 1.0f));
  EXPECT_NEAR(FQB(0.95f), 0.81f, 1e-6);
  EXPECT_EQ(FQB(1.0f), 1.0f);
  EXPECT_EQ(FQB(5.0f), 1.0f);
  // The two middle branches meet at b = 0.5, and the fraction grows with b up to 0.9.
  EXPECT_NEAR(FQB(0.4999999f), FQB(0.5f), 1e-6);
  float previous = 0.0f;
  for (float b = 0.3f; b < 0.9f; b += 0.01f) {
    EXPECT_GT(FQB(b), previous) << b;
    previous = FQB(b);
  }
}

// One step's state at the start: depth D, period 4.5 s, waves along the normal.
vavivStepPoints startPoint(float depth) {
  vavivStepPoints points{};
  points[stepStart].D = depth;
  return points;
}

TEST(VavivModel, DispersionRelation) {
  const float omega = 6.2831855f / 4.5f;
  const float f = 1.0f / 4.5f;
  int status = -1;
  // Shallow water: omega^2 = g k tanh(k h), to the iteration's accuracy.
  vavivStepPoints shallow = startPoint(1.0f);
  DISPER(stepStart, stepStart, 0.0f, shallow, status, f, omega);
  EXPECT_EQ(status, 0);
  const double k = shallow[stepStart].k;
  EXPECT_NEAR(9.81 * k * std::tanh(k * 1.0), double(omega) * omega, 1e-3 * omega * omega);
  EXPECT_EQ(shallow[stepStart].sigma, omega);
  EXPECT_EQ(shallow[stepStart].kx, shallow[stepStart].k);  // no alongshore component
  // Deeper than half the deep-water wavelength (15.8 m here): the deep-water group velocity.
  vavivStepPoints deep = startPoint(100.0f);
  DISPER(stepStart, stepStart, 0.0f, deep, status, f, omega);
  EXPECT_EQ(deep[stepStart].cg, 0.5f * 9.81f / omega);
  // A negative depth leaves the point as it was.
  vavivStepPoints dry = startPoint(-1.0f);
  dry[stepStart].k = 7.0f;
  DISPER(stepStart, stepStart, 0.0f, dry, status, f, omega);
  EXPECT_EQ(dry[stepStart].k, 7.0f);
}

// A step over a constant depth of 2 m with Hrms 0.3 m at its start.
struct StepFixture {
  std::vector<float> x{-100.0f, 0.0f};
  std::vector<float> depth{2.0f, 2.0f};
  std::vector<float> current{0.0f, 0.0f};
  vavivStepSettings settings;
  vavivStepPoints points{};
  float Hrms = 0.3f;

  explicit StepFixture(float windSpeed, float windDirection = 0.0f) {
    settings.f = 1.0f / 4.5f;
    settings.omega = 6.2831855f * settings.f;
    settings.breakingCoefficient = 0.1f / 3.1415927f;
    settings.gamma = 0.7f;
    settings.windSpeed = windSpeed;
    settings.windDirection = windDirection;
    settings.minimumStep = 0.25f;
    settings.accuracy = 0.001f;
    int status = 0;
    points[stepStart].D = 2.0f;
    DISPER(stepStart, stepStart, 0.0f, points, status, settings.f, settings.omega);
  }
  vavivSection section() const { return {x, depth, current, current}; }

  struct Result {
    float H, xn, Hn, windIncrement, errorMeasure;
    int status;
  };
  Result step(float from, float H) {
    Result r{H, 0.0f, -1.0f, -1.0f, -1.0f, -1};
    RKVAR(r.H, section(), settings, from, Hrms, 0.0f, points, r.xn, r.Hn, r.windIncrement, r.errorMeasure,
          r.status);
    return r;
  }
};

TEST(VavivModel, IntegrationStepWindGrowth) {
  StepFixture calm(0.0f), light(2.0f), strong(20.0f), against(20.0f, 3.1415927f);
  const auto stillAir = calm.step(-100.0f, 10.0f);
  ASSERT_EQ(stillAir.status, 0);
  EXPECT_EQ(stillAir.xn, -90.0f);  // the march runs towards the dike
  EXPECT_EQ(stillAir.windIncrement, 0.0f);
  EXPECT_GT(stillAir.Hn, 0.0f);
  EXPECT_LE(stillAir.Hn, calm.Hrms);  // no wind: breaking can only take energy away

  // 2 m/s is far too little wind for a wave of 0.3 m: the wave is past fully developed.
  const auto developed = light.step(-100.0f, 10.0f);
  EXPECT_EQ(developed.windIncrement, 0.0f);
  EXPECT_EQ(developed.Hn, stillAir.Hn);

  const auto grown = strong.step(-100.0f, 10.0f);
  EXPECT_EQ(grown.status, 0);
  EXPECT_GT(grown.windIncrement, 0.0f);
  EXPECT_EQ(grown.Hn, stillAir.Hn + grown.windIncrement);

  const auto windAgainstWaves = against.step(-100.0f, 10.0f);
  EXPECT_EQ(windAgainstWaves.status, vavivStatusWindAgainstWaves);
}

TEST(VavivModel, IntegrationStepOntoDryBed) {
  StepFixture fixture(0.0f);
  fixture.depth = {1.0f, -1.0f};  // dry from x = -50 on
  const auto r = fixture.step(-60.0f, 30.0f);
  EXPECT_EQ(r.status, vavivStatusDry);
  EXPECT_EQ(r.Hn, -1.0f);  // not written
  EXPECT_EQ(r.xn, -30.0f);
}

TEST(VavivModel, IntegrationStepBelowTheSmallestStep) {
  // An accuracy no step can reach: the step is halved below the smallest step.
  StepFixture fixture(0.0f);
  fixture.settings.accuracy = -1.0f;
  const auto r = fixture.step(-100.0f, 10.0f);
  EXPECT_EQ(r.status, vavivStatusBelowMinimumStep);
  EXPECT_LT(r.H, fixture.settings.minimumStep);
}

} // namespace
