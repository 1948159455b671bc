// The sign of beta over every method, on linear limit states whose reliability index is known in
// closed form from -1e6 to +1e6: z = s (b - 0.6 u1 - 0.8 u2) with u1, u2 standard normal, so the
// exact beta is b whatever the scale s > 0. A method's beta has the closed form's sign always (the
// origin fails exactly when b < 0), equals it within the method's accuracy where the method's
// settings resolve it, and beyond the largest beta the normal tail tells apart (that of the
// probability floor, about 37.05) it lies beyond that floor on the same side.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "probabilistic/betaConversions.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/upscaling.h"
#include "probabilisticTestSupport.h"
#include "samplingTestSupport.h"

namespace probabilistic {
namespace {

// The limit state of the case being run; set before a method runs, only read while it runs.
double closedFormBeta = 0.0;
double zScale = 1.0;

void zScaledLinear(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  z = zScale * (closedFormBeta - 0.6 * x(1) - 0.8 * x(2));
}

// The largest |beta| the kernel's normal tail gives: that of the probability floor.
double betaOfFloor() {
  double beta = 0.0;
  int errorCode = 0;
  std::string message;
  betaFromQ(probabilityFloor, beta, errorCode, message);
  return beta;
}

// The closed-form betas, from -1e6 to +1e6: both sides of 0, of the floor and of FORM's |beta| < 40
// of convergence; each with a gradient of 1 and of 1e3.
std::vector<double> closedFormBetas() {
  return {-1e6, -1e3, -300.0, -40.5, -37.5, -36.0, -20.0, -5.0, -1.5, -0.3,
          0.3,  1.5,  5.0,    20.0,  36.0,  37.5,  40.5,  300.0, 1e3, 1e6};
}

struct methodCase {
  const char* name;
  int methodId;
  double resolved;  // |beta| up to which the method's settings resolve the probability
  // The accuracy of the method at the exact beta (standard normal tail), for |beta| <= resolved.
  double (*tolerance)(double beta);
};

double phi(double beta) { return std::exp(-0.5 * beta * beta) / std::sqrt(2.0 * M_PI); }
double tail(double beta) { return 0.5 * std::erfc(beta / std::sqrt(2.0)); }

// A sampling estimate of pf from N independent samples has the standard deviation
// sqrt(pf (1 - pf) / N); beta moves by that over phi(beta). Five of them, at the fewest samples the
// method draws.
double fiveStandardErrors(double beta, double samples) {
  const double p = tail(beta);
  return 5.0 * std::sqrt(p * (1.0 - p) / samples) / phi(beta);
}

double directionalSamplingAccuracy(double beta) {
  return 3.0 * 0.1 * tail(std::fabs(beta)) / phi(beta) + 1e-2;
}

constexpr int fewestSamples = 4000;
constexpr int fewestDirections = 200;

const methodCase methods[] = {
    // FORM is exact on a linear state wherever it converges (|beta| < 40).
    {"FORM", methodFORM, 36.5, [](double beta) { return 1e-6 * std::max(1.0, std::fabs(beta)); }},
    // The fewest samples resolve a probability of failure or of survival of 1e-2 and above.
    {"crude Monte Carlo", methodCrudeMonteCarlo, 2.0, [](double beta) { return fiveStandardErrors(beta, fewestSamples); }},
    // Directional sampling finds each direction's root within its search length of 20 (u-space);
    // on a linear state of two variables every direction's probability is exact up to the line
    // search's tolerance, and the estimate of the smaller of pf and 1 - pf has a variation
    // coefficient of about its target 0.1: three of its standard deviations.
    {"directional sampling", methodDirectionalSampling, 19.0, directionalSamplingAccuracy},
    // The grid -10 .. 10 of 200 intervals: a cell is 0.1 wide, and the cells the limit state cuts
    // count whole or not at all, which moves beta by at most a cell's diagonal.
    {"numerical integration", methodNumericalIntegration, 8.0, [](double) { return 0.1 * std::sqrt(2.0); }},
    // Importance sampling draws with a standard deviation 1.5 around the origin: as crude Monte Carlo
    // where failures or survivals are common.
    {"importance sampling", methodImportanceSampling, 2.0,
     [](double beta) { return 1.5 * fiveStandardErrors(beta, fewestSamples); }},
    // FORM, and directional sampling below its threshold beta -2 or when FORM does not converge.
    {"FORM then directional sampling", methodFORMThenDirectionalSampling, 19.0, directionalSamplingAccuracy},
};

// One method on two standard normals, with the sample counts of these tests; the directions' counts
// only where a test sets them.
double runMethod(int methodId, ZFunction z, bool fewDirections) {
  ProbabilisticData data;
  testing::setUpStandardNormals(data, 2);
  data.cmcMinSamples = fewestSamples;
  data.cmcMaxSamples = 2 * fewestSamples;
  data.isMinSamples = fewestSamples;
  data.isMaxSamples = 2 * fewestSamples;
  if (fewDirections) {
    data.dsMinDirections = fewestDirections;
    data.dsMaxDirections = 2000;
  }
  platform::Array<double> alpha{0.0, 0.0};
  platform::Array<double> x{0.0, 0.0};
  double result = 0.0;
  int formConvergenceFlag = 0;
  bool samplingConverged = false;
  calculateLimitStateFunction(data, z, methodId, alpha, result, x, formConvergenceFlag, samplingConverged);
  deallocateProbabilisticData(data);
  return result;
}

double runMethod(int methodId, double beta, double scale) {
  closedFormBeta = beta;
  zScale = scale;
  return runMethod(methodId, zScaledLinear, true);
}

TEST(BetaSign, EveryMethodGivesTheClosedFormsSideAndValue) {
  const double floor = betaOfFloor();
  ASSERT_NEAR(floor, 37.0510873559, 1e-9);
  for (const methodCase& method : methods) {
    for (double beta : closedFormBetas()) {
      for (double scale : {1.0, 1e3}) {
        const double result = runMethod(method.methodId, beta, scale);
        const std::string what = std::string(method.name) + " at beta " + std::to_string(beta) + ", scale " +
                                 std::to_string(scale) + ": " + std::to_string(result);
        ASSERT_TRUE(std::isfinite(result)) << what;
        EXPECT_EQ(std::signbit(result), std::signbit(beta)) << what;
        if (std::fabs(beta) <= method.resolved) {
          EXPECT_NEAR(result, beta, method.tolerance(beta)) << what;
        } else if (std::fabs(beta) >= floor) {
          EXPECT_GE(std::fabs(result), floor * (1.0 - 1e-12)) << what;
        }
      }
    }
  }
}

// Limit states that fail everywhere or nowhere, flat or not: the gradient vanishes (FORM ends its
// first iteration with the "null vector" error and keeps its preset beta of 39.999), or every
// sample, direction or cell fails or none does; either way the beta lies beyond the floor of the
// level's side.
void zEverywhere(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  z = closedFormBeta + 0.0 * x(1);
}

TEST(BetaSign, AFlatLimitStateKeepsItsSide) {
  for (const methodCase& method : methods) {
    for (const double level : {-1.0, 1.0}) {
      closedFormBeta = level;
      const double result = runMethod(method.methodId, zEverywhere, false);
      EXPECT_EQ(std::signbit(result), std::signbit(level)) << method.name << " at z = " << level << ": " << result;
      // Failure everywhere or nowhere is beyond every beta the normal tail tells apart.
      EXPECT_GE(std::fabs(result), betaOfFloor() * (1.0 - 1e-12))
          << method.name << " at z = " << level << ": " << result;
    }
  }
}

// Upscaling a design point to a series of blocks in time or of cross sections along a section: a
// series fails at least as often as one of its elements, so the upscaled beta lies at or below the
// higher of the element's beta and the floor of the failing side (up to the rounding of an
// exceedance probability near 1, below 0.03 in beta); a beta on the failing side stays there, and
// one beyond the floor stays beyond the floor of its side. The formulas work in exceedance
// probabilities, so on the failing side the value itself is not kept: where the first-order
// estimate of a nearly independent series reaches 1 (already at q >= 1 / (N - 1)), or where q
// rounds to 1 (below about -8.3), the result is the floor of the failing side.
TEST(BetaSign, UpscalingNeverMovesABetaToTheSafeSide) {
  const double floor = betaOfFloor();
  const double betas[] = {-1e6, -1e3, -40.5, -37.5, -20.0, -9.0, -5.0, -1.5, -0.3,
                          0.3,  1.5,  5.0,   20.0,  37.5,  1e6};
  for (const double beta : betas) {
    for (const double rho : {0.0, 0.5, 0.9}) {
      const std::string what = "beta " + std::to_string(beta) + ", correlation " + std::to_string(rho);
      double inTime = beta;
      platform::Array<double> alpha{0.6, 0.8};
      platform::Array<double> rhoT{rho, rho};
      upscaleInTime(10.0, inTime, alpha, rhoT);
      double alongSection = 0.0;
      upscaleLengthBetaOnly(beta, 1000.0, 0.0, rho, 100.0, 100.0, alongSection);
      for (const double upscaled : {inTime, alongSection}) {
        ASSERT_TRUE(std::isfinite(upscaled)) << what;
        EXPECT_LE(upscaled, std::max(beta, -floor) + 0.03) << what;
        if (beta < 0.0) {
          EXPECT_LT(upscaled, 0.0) << what;
        }
        if (std::fabs(beta) >= floor) {
          EXPECT_EQ(std::signbit(upscaled), std::signbit(beta)) << what;
          EXPECT_GE(std::fabs(upscaled), floor * (1.0 - 1e-12)) << what;
        }
      }
    }
  }
}

}  // namespace
}  // namespace probabilistic
