// The floor of a side (+-37.05: "never fails", "always fails") stored by a method that never saw
// the other side: FORM where z does not change around its start point, a sampling method where
// every sample lies on one side. Both rest on one probe (sideKeptToTheFloor): z keeps the origin's
// side out to the floor's distance along every axis both ways and the diagonals of every pair of
// axes. Limit states flat near the origin that turn farther out must not come out as the floor;
// a z that truly does not change (on either side, and 0) must. Every case also runs mirrored
// (z negated), which turns its side.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/indexedArray.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/samplingSupport.h"
#include "probabilisticTestSupport.h"

namespace floorProbeTests {
namespace {

using platform::Array;
using probabilistic::ProbabilisticData;
using probabilistic::RealVector;

using Shape = double (*)(double u1, double u2, double u3);

struct ProbeCase {
  const char* name;
  Shape z;    // z of three standard-normal variables (x = u), before the mirror
  bool kept;  // z keeps the origin's side out to the floor's distance
  // Where it does not: the index FORM finds going on from where the probe's line meets the limit
  // state (the distance of the nearest point of z = 0), NaN where it cannot go on from there.
  double turnsAt = std::numeric_limits<double>::quiet_NaN();
};

// The running case's shape and its mirror (-1 negates z).
Shape shape = nullptr;
double mirror = 1.0;

void zOfShape(RealVector x, double& z, int, int& errorCode, std::string& message) {
  const double value = shape(x(1), x(2), x(3));
  errorCode = 0;
  if (std::isinf(value)) {  // the limit state cannot be evaluated there
    errorCode = 3;
    message = "out of the model's range";
  }
  z = mirror * value;
}

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

const ProbeCase probeCases[] = {
    {"ConstantOne", [](double, double, double) { return 1.0; }, true},
    {"ConstantZero", [](double, double, double) { return 0.0; }, true},
    {"ConstantHuge", [](double, double, double) { return 1e300; }, true},
    // Flat near the origin, turning along one axis: beta 3, and 30 (beyond the diagonals' reach
    // of 37.05/sqrt(2) = 26.2 on that axis, within the floor on it), and 38 (beyond the floor).
    {"TurnsAlongTheFirstAxis", [](double u1, double, double) { return std::min(1.0, 3.0 - u1); }, false, 3.0},
    {"TurnsAlongTheLastAxisBackwards", [](double, double, double u3) { return std::min(1.0, 3.0 + u3); }, false, 3.0},
    {"TurnsAlongAnAxisBeyondTheDiagonalsReach", [](double u1, double, double) { return std::min(1.0, 30.0 - u1); },
     false, 30.0},
    {"TurnsAlongAnAxisBeyondTheFloor", [](double u1, double, double) { return std::min(1.0, 38.0 - u1); }, true},
    // Saddles: z changes only where two variables change together (flat along every axis).
    {"Saddle", [](double u1, double u2, double) { return 1.0 - u1 * u2; }, false, std::sqrt(2.0)},
    {"SaddleOfTheLastTwo", [](double, double u2, double u3) { return 1.0 - u2 * u3; }, false, std::sqrt(2.0)},
    {"ShallowSaddle", [](double u1, double u2, double) { return 1.0 - u1 * u2 / 12.0; }, false, std::sqrt(24.0)},
    {"ShallowSaddleTheOtherWay", [](double u1, double, double u3) { return 1.0 + u1 * u3 / 12.0; }, false, std::sqrt(24.0)},
    // At the diagonals' points u1*u2 = 37.05^2/2 = 686.4: below 1000, the saddle stays on its side
    // (its beta is sqrt(2000) = 44.7), above 600 it does not (sqrt(1200) = 34.6).
    {"SaddleTooShallowToTurnWithinTheFloor", [](double u1, double u2, double) { return 1.0 - u1 * u2 / 1000.0; },
     true},
    {"SaddleJustTurningWithinTheFloor", [](double u1, double u2, double) { return 1.0 - u1 * u2 / 600.0; }, false, std::sqrt(1200.0)},
    // What cannot be evaluated out there vouches for nothing.
    {"NotFiniteOutThere", [](double u1, double, double) { return u1 > 30.0 ? nan : 1.0; }, false},
    {"AnErrorOutThere", [](double, double u2, double) { return u2 < -30.0 ? inf : 1.0; }, false},
};

ProbabilisticData threeNormals() {
  ProbabilisticData data;
  probabilistic::initProbabilisticData(data, 3);
  for (int i = 1; i <= 3; ++i) probabilistic::setStochasticParameter(data, i, 2, 0.0, 1.0, 0.0, 0.0);
  data.cmcSeedOption = 1234;
  data.dsSeedOption = 1234;
  data.isSeedOption = 1234;
  data.maxThreads = 1;
  return data;
}

class FloorProbe : public ::testing::TestWithParam<ProbeCase> {
protected:
  void SetUp() override { shape = GetParam().z; }
  void TearDown() override { mirror = 1.0; }
};

TEST_P(FloorProbe, VouchesForTheSideOnlyWhereZKeepsItToTheFloor) {
  const ProbeCase& c = GetParam();
  for (const double m : {1.0, -1.0}) {
    mirror = m;
    SCOPED_TRACE(m > 0.0 ? "as it stands" : "mirrored");
    ProbabilisticData data = threeNormals();
    Array<int> index{1, 2, 3};
    Array<double> x(3, 0.0);
    const probabilistic::LimitStateAccess access{data, zOfShape, 3, probabilistic::IndexVector(index.data(), 3), x};
    double z0 = 0.0;
    std::string message;
    int errorCode = 0;
    zOfShape(x, z0, 0, errorCode, message);
    EXPECT_EQ(probabilistic::sideKeptToTheFloor(access, z0, {}), c.kept);
    // A gradient (here one pointing anywhere) adds a probe; it never makes up for one missing.
    if (!c.kept) {
      EXPECT_FALSE(probabilistic::sideKeptToTheFloor(access, z0, {0.3, -0.2, 0.1}));
    }
  }
}

// What a calculation stores from a method on such a limit state: the floor of the origin's side
// where z keeps it, and no floor where z turns within its distance (no result, or the beta of a
// failure the method did see, within the floor).
void expectTheFloorOnlyWhereKept(const probabilistic::MethodResult& result, bool kept) {
  const double floor = probabilistic::betaOfProbabilityFloor();
  const double side = mirror < 0.0 && shape(0.0, 0.0, 0.0) != 0.0 ? -1.0 : 1.0;
  if (kept) {
    ASSERT_TRUE(result.stands()) << result.noResult();
    EXPECT_GE(std::abs(result.beta()), floor);  // FORM's 39.999, which a calculation stores as the floor
    EXPECT_EQ(std::signbit(result.beta()), side < 0.0);
  } else if (result.stands()) {
    EXPECT_LT(std::abs(result.beta()), floor) << "a floor stored for a limit state that turns within it";
  }
}

TEST_P(FloorProbe, FORMGivesTheFloorOnlyWhereZKeepsItsSide) {
  const ProbeCase& c = GetParam();
  for (const double m : {1.0, -1.0}) {
    mirror = m;
    SCOPED_TRACE(m > 0.0 ? "as it stands" : "mirrored");
    ProbabilisticData data = threeNormals();
    data.startMethod = 1;
    Array<double> alpha(3, 0.0), x(3, 0.0);
    probabilistic::MethodResult result;
    probabilistic::testing::printedBy("floorProbe.log", [&] {
      result = probabilistic::calculateLimitStateResult(data, zOfShape, probabilistic::methodFORM, alpha, x);
    });
    expectTheFloorOnlyWhereKept(result, c.kept);
    if (!c.kept && std::isnan(c.turnsAt)) {
      EXPECT_FALSE(result.stands()) << result.beta();
    }
    if (!c.kept && !std::isnan(c.turnsAt)) {
      ASSERT_TRUE(result.stands()) << result.noResult();
      const double side = m > 0.0 ? 1.0 : -1.0;
      EXPECT_NEAR(result.beta(), side * c.turnsAt, 0.01 * c.turnsAt);
    }
  }
}

// FORM without a design point on limit states that keep one side out to the floor's distance but
// do change: its gradient vanishes where the load it follows is gone (z = -1 - max(0, 3.5 + 0.3 u1)
// / 5 fails everywhere; FORM walks to u1 = -11.7, where load and gradient vanish), or it does not
// converge in its 50 iterations towards a limit state beyond the floor (z = 3.5 - 1e302 Phi(u1),
// which fails everywhere within it, its limit state at u1 = -37.1). Every point FORM evaluated lay
// on the origin's side, and so does z at the probes: the side of z decides, the floor of the
// origin's side, with a warning; mirrored, the other. A limit state just within the floor (1e280 in
// place of 1e302: u1 = -35.7), which FORM does not reach either, is met by the probe along the axis:
// no floor.
TEST(FloorProbeOfFORM, TheSideOfZDecidesWhereFORMEndsWithoutADesignPointAndZKeepsIt) {
  const struct {
    const char* what;
    Shape z;
    bool kept;
  } rows[] = {
      {"a load that vanishes", [](double u1, double, double) { return -1.0 - std::max(0.0, 3.5 + 0.3 * u1) / 5.0; },
       true},
      {"a tail beyond the floor",
       [](double u1, double, double) { return 3.5 - 1e302 * probabilistic::QFromBeta(-u1); }, true},
      {"a tail within the floor",
       [](double u1, double, double) { return 3.5 - 1e280 * probabilistic::QFromBeta(-u1); }, false},
  };
  const double floor = probabilistic::betaOfProbabilityFloor();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    shape = row.z;
    for (const double m : {1.0, -1.0}) {
      mirror = m;
      SCOPED_TRACE(m > 0.0 ? "as it stands" : "mirrored");
      const bool originFails = mirror * shape(0.0, 0.0, 0.0) < 0.0;
      ProbabilisticData data = threeNormals();
      Array<double> alpha(3, 0.0), x(3, 0.0);
      probabilistic::MethodResult result;
      const std::string log = probabilistic::testing::printedBy("floorProbeOfFORM.log", [&] {
                                result = probabilistic::calculateLimitStateResult(data, zOfShape,
                                                                                  probabilistic::methodFORM, alpha, x);
                              }).log;
      const bool warned = log.find("Warning: FORM found no limit state: z " +
                                   std::string(originFails ? "always fails" : "never fails")) != std::string::npos;
      if (row.kept) {
        ASSERT_TRUE(result.stands()) << result.noResult();
        EXPECT_EQ(result.beta(), originFails ? -39.999 : 39.999);
        EXPECT_TRUE(warned) << log;
      } else {
        EXPECT_FALSE(result.stands() && std::abs(result.beta()) >= floor) << result.beta();
        EXPECT_FALSE(warned) << log;
      }
    }
  }
  mirror = 1.0;
}

TEST_P(FloorProbe, CrudeMonteCarloGivesTheFloorOnlyWhereZKeepsItsSide) {
  const ProbeCase& c = GetParam();
  for (const double m : {1.0, -1.0}) {
    mirror = m;
    SCOPED_TRACE(m > 0.0 ? "as it stands" : "mirrored");
    ProbabilisticData data = threeNormals();
    data.cmcMinSamples = data.cmcMaxSamples = 20000;
    Array<double> alpha(3, 0.0), x(3, 0.0);
    probabilistic::MethodResult result;
    probabilistic::testing::printedBy("floorProbe.log", [&] {
      result = probabilistic::calculateLimitStateResult(data, zOfShape, probabilistic::methodCrudeMonteCarlo, alpha, x);
    });
    expectTheFloorOnlyWhereKept(result, c.kept);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FloorProbe, ::testing::ValuesIn(probeCases),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

} // namespace
} // namespace floorProbeTests
