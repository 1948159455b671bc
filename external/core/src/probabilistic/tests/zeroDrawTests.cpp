// A drawn uniform number of exactly 0 stands for the generator's first cell [0, 2^-24) and is
// mapped to u = betaFromQ(2^-25) by every sampling method, not to betaFromQ(0) = 37.05. The
// generator seeded with (27166, 27166) draws its first 0 as its 416th number (found by running
// the generator over every seed); each method runs with that seed and the limit state records
// every point it is given, which is then compared with the values of the same stream worked
// out here.

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "probabilistic/betaConversions.h"
#include "probabilistic/latticeMap.h"
#include "probabilistic/probabilisticData.h"
#include "samplingTestSupport.h"

namespace probabilistic {
namespace {

constexpr int seedWithEarlyZero = 27166;
constexpr int drawOfTheZero = 416;

double index(double q) {
  double beta = 0.0;
  int errorCode = 0;
  std::string message;
  betaFromQ(q, beta, errorCode, message);
  return beta;
}

// The first `count` numbers of the stream and their standard-normal values as the generator defines them, with
// the mend of the first cell.
struct Stream {
  std::vector<double> uniforms;
  std::vector<double> u;
};

Stream expectedStream(int count) {
  Stream s;
  RandomGeneratorState generator;
  initRandomGenerator(seedWithEarlyZero, seedWithEarlyZero, generator);
  for (int k = 0; k < count; ++k) {
    double r = 0.0;
    generateRandomValue(generator, r);
    s.uniforms.push_back(r);
    s.u.push_back(index(r == 0.0 ? 0x1p-25 : r));
  }
  return s;
}

// Every point the limit state is given, x1 and x2 (two standard-normal variables, so x = u).
std::vector<std::array<double, 2>> points;
void zRecording(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  points.push_back({x(1), x(2)});
  z = 100.0;  // never fails: every sample is drawn, and directional sampling steps out to the end
}

void runWithTheSeed(ProbabilisticData& data, int methodId) {
  data.cmcSeedOption = data.dsSeedOption = data.isSeedOption = seedWithEarlyZero;
  data.designPointOption = 1;  // no evaluation after the samples
  data.maxThreads = 1;
  platform::Array<double> alpha(2), x(2);
  double beta = 0.0;
  int flag = 0;
  bool converged = false;
  points.clear();
  calculateLimitStateFunction(data, zRecording, methodId, alpha, beta, x, flag, converged);
}

TEST(ZeroDraw, TheStreamHoldsAZeroAndItsCellMidpointIsMapped) {
  const Stream s = expectedStream(drawOfTheZero);
  EXPECT_EQ(s.uniforms[drawOfTheZero - 1], 0.0);
  for (int k = 0; k < drawOfTheZero - 1; ++k) EXPECT_NE(s.uniforms[static_cast<std::size_t>(k)], 0.0) << k;

  double u = 0.0;
  int errorCode = 99;
  std::string message;
  uFromUniform(0.0, u, errorCode, message);
  EXPECT_EQ(u, index(0x1p-25));
  EXPECT_EQ(errorCode, 0);
  EXPECT_NEAR(u, 5.4204, 1e-4) << "the middle of the first cell, not the floor's 37.05";
  EXPECT_NEAR(index(0.0), 37.0511, 1e-4);
}

// Crude Monte Carlo: sample j takes numbers 2j - 1 and 2j as (u1, u2); the zero is u2 of
// sample 208.
TEST(ZeroDraw, CrudeMonteCarloMapsItToTheFirstCellsMidpoint) {
  constexpr int samples = 300;
  const Stream s = expectedStream(2 * samples);
  ProbabilisticData data;
  testing::setUpStandardNormals(data, 2);
  data.cmcMinSamples = data.cmcMaxSamples = samples;
  runWithTheSeed(data, methodCrudeMonteCarlo);

  ASSERT_EQ(points.size(), static_cast<std::size_t>(samples + 1));  // the origin first
  for (int j = 1; j <= samples; ++j) {
    const auto& p = points[static_cast<std::size_t>(j)];
    ASSERT_EQ(p[0], s.u[static_cast<std::size_t>(2 * j - 2)]) << "sample " << j;
    ASSERT_EQ(p[1], s.u[static_cast<std::size_t>(2 * j - 1)]) << "sample " << j;
  }
  EXPECT_EQ(points[drawOfTheZero / 2][1], index(0x1p-25));
  deallocateProbabilisticData(data);
}

// Importance sampling: the same stream, every value times the factor.
TEST(ZeroDraw, ImportanceSamplingMapsItToTheFirstCellsMidpoint) {
  constexpr int samples = 300;
  const Stream s = expectedStream(2 * samples);
  ProbabilisticData data;
  testing::setUpStandardNormals(data, 2);
  data.isMinSamples = data.isMaxSamples = samples;
  data.isMultiplicationFactor = 1.5;
  runWithTheSeed(data, methodImportanceSampling);

  ASSERT_EQ(points.size(), static_cast<std::size_t>(samples + 1));
  for (int j = 1; j <= samples; ++j) {
    const auto& p = points[static_cast<std::size_t>(j)];
    ASSERT_EQ(p[0], 1.5 * s.u[static_cast<std::size_t>(2 * j - 2)]) << "sample " << j;
    ASSERT_EQ(p[1], 1.5 * s.u[static_cast<std::size_t>(2 * j - 1)]) << "sample " << j;
  }
  EXPECT_EQ(points[drawOfTheZero / 2][1], 1.5 * index(0x1p-25));
  deallocateProbabilisticData(data);
}

// Directional sampling: direction j takes numbers 2j - 1 and 2j; with a limit state that never
// fails, the line search evaluates 20 points along it, the first at distance 1: the unit
// direction u/|u| itself.
TEST(ZeroDraw, DirectionalSamplingMapsItToTheFirstCellsMidpoint) {
  constexpr int directions = 300;
  constexpr int pointsPerDirection = 20;  // dsMaxLength 20 in steps of 1
  const Stream s = expectedStream(2 * directions);
  ProbabilisticData data;
  testing::setUpStandardNormals(data, 2);
  data.dsMinDirections = data.dsMaxDirections = directions;
  runWithTheSeed(data, methodDirectionalSampling);

  ASSERT_EQ(points.size(), static_cast<std::size_t>(1 + directions * pointsPerDirection));
  for (int j = 1; j <= directions; ++j) {
    const double u1 = s.u[static_cast<std::size_t>(2 * j - 2)];
    const double u2 = s.u[static_cast<std::size_t>(2 * j - 1)];
    double sumOfSquares = 0.0;
    sumOfSquares += u1 * u1;
    sumOfSquares += u2 * u2;
    const double length = std::sqrt(sumOfSquares);
    const auto& p = points[static_cast<std::size_t>(1 + (j - 1) * pointsPerDirection)];
    ASSERT_EQ(p[0], u1 / length) << "direction " << j;
    ASSERT_EQ(p[1], u2 / length) << "direction " << j;
  }
  deallocateProbabilisticData(data);
}

} // namespace
} // namespace probabilistic
