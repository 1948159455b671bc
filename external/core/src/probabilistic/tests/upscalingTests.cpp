// Upscaling in time and over length: the worked examples and the limiting cases.

#include "probabilistic/upscaling.h"

#include <cmath>

#include <gtest/gtest.h>

#include "probabilistic/betaConversions.h"
#include "probabilisticTestSupport.h"

using namespace probabilistic;
using platform::Array;

TEST(Upscaling, IntegrateEqualElements) {
  struct Case {
    double beta, rho, N, expected, tolerance;
  } cases[] = {
      {5.0, 0.5, 10.0, 4.53867302110549, 1e-10},
      {5.0, 0.999999, 10.0, 4.99831035858526, 1e-10},
      {5.0, 0.999999, 1000.0, 4.99818297653481, 1e-10},
      // Without correlation: the index of 1 - Phi(5)^10, up to the rectangle sum of the density.
      {5.0, 0.0, 10.0, probabilistic::testing::indexFromQ(1.0 - std::pow(PFromBeta(5.0), 10.0)), 1e-6},
  };
  for (const auto& c : cases) {
    double betaN = 0.0;
    integrateEqualElements(c.beta, c.rho, c.N, betaN);
    EXPECT_NEAR(betaN, c.expected, c.tolerance) << c.rho << " " << c.N;
  }
  double betaN = 0.0;
  integrateEqualElements(3.0, 0.5, 1.0, betaN);
  EXPECT_LE(betaN, 3.0) << "never above beta";
  EXPECT_NEAR(betaN, 3.0, 1e-4);
}

TEST(Upscaling, InTimeLimitingCorrelations) {
  const Array<double> equal(5, 1.0 / std::sqrt(5.0));
  // Fully correlated blocks: alphas unchanged, beta nearly so.
  Array<double> alpha = equal;
  double beta = 3.5;
  upscaleInTime(10.0, beta, alpha, Array<double>(5, 1.0));
  EXPECT_NEAR(beta, 3.498, 5e-4);
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(alpha(i), equal(i), 1e-9);

  // Independent blocks: within 0.001 of N independent elements, alphas unchanged.
  alpha = equal;
  beta = 3.5;
  upscaleInTime(10.0, beta, alpha, Array<double>(5, 0.0));
  EXPECT_NEAR(beta, probabilistic::testing::indexFromQ(1.0 - std::pow(1.0 - QFromBeta(3.5), 10.0)), 1e-3);
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(alpha(i), equal(i), 1e-9);

  // One block returns beta in both branches.
  for (double rhoT : {0.0, 0.5}) {
    alpha = equal;
    beta = 3.5;
    upscaleInTime(1.0, beta, alpha, Array<double>(5, rhoT));
    EXPECT_NEAR(beta, 3.5, 1e-4) << rhoT;
  }
}

TEST(Upscaling, ToLargestBlockSteps) {
  const Array<double> alpha{0.0, 0.6, 0.0, 0.8, 0.0}, rhoT(5, 0.0);
  Array<double> alphaOut(5), durationsOut(5);
  double betaOut = 0.0;
  // Three steps: 1 -> 2, 2 -> 10, 10 -> 20; close to the 2.830 of ten independent blocks.
  upscaleToLargestBlock(3.5, alpha, rhoT, Array<double>{20.0, 2.0, 1.0, 2.0, 10.0}, 20.0, betaOut, alphaOut,
                        durationsOut);
  EXPECT_NEAR(betaOut, 2.829, 5e-4);
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(alphaOut(i), alpha(i), 1e-9) << i;
  EXPECT_EQ(durationsOut, Array<double>(5, 20.0));

  // Durations 1, 2, 4 with target 4: two steps of N = 2.
  const Array<double> three(3, 1.0 / std::sqrt(3.0));
  Array<double> a3(3), d3(3);
  upscaleToLargestBlock(3.5, three, Array<double>(3, 0.5), Array<double>{1.0, 2.0, 4.0}, 4.0, betaOut, a3, d3);
  EXPECT_EQ(d3, Array<double>(3, 4.0));
  EXPECT_LT(betaOut, 3.5);

  // Nothing below the target: unchanged.
  upscaleToLargestBlock(3.5, three, Array<double>(3, 0.5), Array<double>{4.0, 5.0, 6.0}, 4.0, betaOut, a3, d3);
  EXPECT_EQ(betaOut, 3.5);
  EXPECT_EQ(a3, three);
  EXPECT_EQ(d3, (Array<double>{4.0, 5.0, 6.0}));
}

TEST(Upscaling, LengthBetaOnlyWorkedExamples) {
  const double deltaL = 125.0 * std::sqrt(M_PI) / (5.0 * std::sqrt(0.2));
  EXPECT_NEAR(deltaL, 99.08318244015028, 1e-11);
  struct Case {
    double covered, rhoZ, expected;
  } cases[] = {
      {200.0, 0.8, 4.91884586039415},
      {50.0, 0.8, 4.78213393820823},
      {0.0, 0.8, 4.75204243141812},
      {0.0, 0.00100001, 4.61539110017523},  // integration branch
      {0.0, 0.00099999, 4.62158580512824},  // Hohenbichler branch
  };
  for (const auto& c : cases) {
    // The independent length of each case follows from its own rhoZ.
    const double independentLength = 125.0 * std::sqrt(M_PI) / (5.0 * std::sqrt(1.0 - c.rhoZ));
    double betaOut = 0.0;
    upscaleLengthBetaOnly(5.0, 250.0, c.covered, c.rhoZ, 125.0, independentLength, betaOut);
    EXPECT_NEAR(betaOut, c.expected, 1e-6) << c.covered << " " << c.rhoZ;
  }
}

TEST(Upscaling, LengthWithAlphas) {
  const Array<double> alpha{0.0, 0.6, 0.0, -0.8, 0.0}, rhoX(5, 0.8), dX(5, 200.0);
  Array<double> alphaOut(5);
  double betaOut = 0.0;
  const double none = 0.0;
  upscaleLength(5.0, alpha, rhoX, dX, 250.0, betaOut, alphaOut, &none);
  EXPECT_NEAR(betaOut, 4.81302677168403, 1e-6);
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(alphaOut(i), alpha(i), 1e-12) << i;
  upscaleLength(5.0, alpha, rhoX, dX, 250.0, betaOut, alphaOut);
  EXPECT_NEAR(betaOut, 4.9095681721113, 1e-6);

  // No length, or (nearly) full correlation along the section: unchanged.
  upscaleLength(5.0, alpha, rhoX, dX, 0.0, betaOut, alphaOut);
  EXPECT_EQ(betaOut, 5.0);
  upscaleLength(5.0, alpha, Array<double>(5, 1.0), dX, 250.0, betaOut, alphaOut);
  EXPECT_EQ(betaOut, 5.0);
  EXPECT_EQ(alphaOut, alpha);

  // The whole section covered: beta again, up to the integration.
  const double all = 250.0;
  upscaleLength(5.0, alpha, rhoX, dX, 250.0, betaOut, alphaOut, &all);
  EXPECT_NEAR(betaOut, 5.0, 1e-6);
}
