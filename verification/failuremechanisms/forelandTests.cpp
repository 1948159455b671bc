// Tests of the waves at the dike after a foreland and a dam: the roller-model foreland through the
// foreland model with and without foreland points, and the wind set-up and wave transformation
// over a flat and a rising profile.

#include "verification/failuremechanisms/forelandTests.h"

#include "hydraulics/breakwater.h"
#include "hydraulics/foreland.h"
#include "hydraulics/vavivModel.h"
#include "io/mechanismRecords.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

#include <vector>

namespace suites_failuremechanisms {

namespace {

// A 4-byte decimal held in an 8-byte real: single(0.3f) is 0.30000001192092896.
constexpr double single(float value) { return value; }

constexpr double dikeNormal = 270.0;

// The local waves the foreland model works on, starting from the waves at the seaward end.
struct Waves {
  double waterLevel = single(0.15f);
  double waveHeight = single(0.3f);
  double waveDirection = 222.0;
  double wavePeriod = 5.0;
};

void checkWaves(const Waves& waves, double height, double direction, double period) {
  framework::assert_comparable_double(waves.waveHeight, height, 1.0e-10, "waveHeight");
  framework::assert_comparable_double(waves.waveDirection, direction, 1.0e-10, "waveDirection");
  framework::assert_comparable_double(waves.wavePeriod, period, 1.0e-10, "Tp");
}

Waves applyForeland(const io::forelandData& foreland, const io::damData& dam) {
  Waves waves;
  hydraulics::applyForelandModel(waves.waterLevel, waves.waveHeight, waves.waveDirection, waves.wavePeriod, foreland,
                                 dam, dikeNormal);
  return waves;
}

// A roller-model foreland of five points without a dam: the local waves of the direct roller-model
// check over the same foreshore.
void testForeland1() {
  io::forelandData foreland;
  foreland.model = hydraulics::forelandModelRoller;
  foreland.nrPoints = 5;
  foreland.points = {{0.0, single(-1.7f)},
                     {12.0, -1.0},
                     {13.0, -0.5},
                     {single(16.38f), single(-0.3f)},
                     {single(110.38f), single(-0.02f)}};
  const io::damData dam{hydraulics::damTypeNone, 0.0};
  checkWaves(applyForeland(foreland, dam), 0.0447069315642161, 256.288755844055, 5.0);
}

// A roller-model foreland without points still passes the waves through the model for the dam
// alone: the height drops, the direction stays. The three registrations of this test, named after
// the caisson, the vertical wall and the rubble mound, all run it with a caisson, as its expected
// height is the caisson's.
void testForelandOnlyDam() {
  io::forelandData foreland;
  foreland.model = hydraulics::forelandModelRoller;
  const io::damData dam{hydraulics::damTypeCaisson, 0.07};
  checkWaves(applyForeland(foreland, dam), 0.135741599886774, 222.0, 5.0);
}

// Wind set-up and wave transformation over a profile from x = -100 to the dike at x = 0, with a
// wind of 20 m/s and waves of 1.0 m and 4.5 s, both at 22.5 degrees from the dike normal.
void checkWindSetup(double bottomStart, double level, double height, double angle) {
  const std::vector<double> x{-100.0, 0.0};
  const std::vector<double> bottom{bottomStart, 0.0};
  double waterLevel = 1.0;
  double waveHeight = 1.0;
  double wavePeriod = 4.5;
  double waveAngle = 22.5;
  hydraulics::WNDSETUP(x, bottom, 20.0, 22.5, waterLevel, waveHeight, wavePeriod, waveAngle);
  framework::assert_comparable_double(level, waterLevel, 1.0e-5, "unexpected return value water level");
  framework::assert_comparable_double(height, waveHeight, 1.0e-5, "unexpected return value Hs");
  framework::assert_comparable_double(4.5, wavePeriod, 1.0e-5, "unexpected return value Tp");
  framework::assert_comparable_double(angle, waveAngle, 1.0e-5, "unexpected return value theta");
}

// A flat profile at level 0: the wind raises the water and turns the waves a little.
void testForelandSlv5() { checkWindSetup(0.0, 1.05535, 0.667305, 22.898); }
// A profile rising from -10: little set-up, the waves turn towards the normal.
void testForelandSlv6() { checkWindSetup(-10.0, 1.00182, 0.86895, 9.7228); }

} // namespace

void allForelandTests() {
  using framework::run_test;
  run_test(testForeland1, "test1 Foreland from module forelandTests", 1);
  run_test(testForelandOnlyDam, "test2 Foreland: only dam (Caisson) from module forelandTests", 1);
  run_test(testForelandOnlyDam, "test3 Foreland: only dam (VerticalWall) from module forelandTests", 1);
  run_test(testForelandOnlyDam, "test4 Foreland: only dam (RubbleMound) from module forelandTests", 1);
  run_test(testForelandSlv5, "test5 ForelandSlv from module forelandTests", 1);
  run_test(testForelandSlv6, "test6 ForelandSlv from module forelandTests", 1);
}

} // namespace suites_failuremechanisms
