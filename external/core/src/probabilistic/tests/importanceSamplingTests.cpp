// Importance sampling: its relation to crude Monte Carlo at factor 1, and no convergence on a
// run that measured nothing.

#include <cmath>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "probabilistic/betaConversions.h"
#include "probabilistic/crudeMonteCarlo.h"
#include "probabilistic/importanceSampling.h"
#include "probabilistic/latticeMap.h"
#include "probabilistic/probabilisticData.h"
#include "probabilisticTestSupport.h"
#include "samplingTestSupport.h"

namespace probabilistic {
namespace {

// With f = 1 every weight is 1 and the variation coefficients are binomial: importance sampling
// draws and decides exactly as crude Monte Carlo does with the same seed.
TEST(ImportanceSampling, FactorOneIsCrudeMonteCarlo) {
  ProbabilisticData data;
  testing::setUpLinear(data);
  data.isMultiplicationFactor = 1.0;
  const platform::Array<int> index{1, 3};
  platform::Array<double> alphaIS(2), alphaCMC(2), xIS(3), xCMC(3);
  xIS(2) = xCMC(2) = 1.0;
  double betaIS = 0.0, betaCMC = 0.0;
  bool convergedIS = false, convergedCMC = false;

  ::testing::internal::CaptureStdout();
  performImportanceSampling(data, testing::zLinear, 2, index, xIS, alphaIS, betaIS, convergedIS);
  const std::string output = ::testing::internal::GetCapturedStdout();
  performCrudeMonteCarlo(data, testing::zLinear, 2, index, xCMC, alphaCMC, betaCMC, convergedCMC);

  EXPECT_NE(output.find("Error: Multiplication factor should be larger than 1.0. Current used:"), std::string::npos);
  EXPECT_EQ(betaIS, betaCMC);
  EXPECT_EQ(convergedIS, convergedCMC);
  EXPECT_EQ(alphaIS(1), alphaCMC(1));
  EXPECT_EQ(alphaIS(2), alphaCMC(2));
  EXPECT_EQ(xIS(1), xCMC(1));
  EXPECT_EQ(xIS(3), xCMC(3));
  deallocateProbabilisticData(data);
}

TEST(ImportanceSampling, WidenedSamplingFindsASmallProbability) {
  ProbabilisticData data;
  testing::setUpStandardNormals(data, 2);
  data.isMaxSamples = 200000;
  platform::Array<double> alpha(2), x(2);
  double beta = 0.0;
  int flag = 0;
  bool converged = false;
  // z = 4 - u1: beta 4, pf about 3e-5.
  calculateLimitStateFunction(
      data, [](RealVector x, double& z, int, int& e, std::string&) { e = 0; z = 4.0 - x(1); },
      methodImportanceSampling, alpha, beta, x, flag, converged);
  EXPECT_TRUE(converged);
  EXPECT_NEAR(beta, 4.0, 0.1);
  EXPECT_LT(alpha(1), -0.9) << "failure lies at large u1: u = -alpha*beta";
  deallocateProbabilisticData(data);
}

// With the origin in the failure domain the design-point candidates are the surviving samples (the
// side other than the origin's); the run must not stop at the first check with variation
// coefficients of 0.
TEST(ImportanceSampling, OriginInFailureDomainDoesNotConvergeOnNothing) {
  ProbabilisticData data;
  testing::setUpStandardNormals(data, 2);
  data.isMinSamples = 100;
  data.isMaxSamples = 200000;
  platform::Array<double> alpha(2), x(2);
  double beta = 0.0;
  int flag = 0;
  bool converged = false;
  testing::evaluationCount = 0;
  calculateLimitStateFunction(data, testing::zOriginFails, methodImportanceSampling, alpha, beta, x, flag,
                              converged);
  EXPECT_GT(testing::evaluationCount.load(), 101 + 1) << "stopped at the first convergence check";
  EXPECT_TRUE(converged);
  EXPECT_NEAR(beta, testing::originFailsBeta, 0.1);
  deallocateProbabilisticData(data);
}

// Where the factor is so wide that every sample on the other side lies beyond |u| = 38.6, every
// weight there underflows to 0: the other side's estimate is 0 and its variation coefficient
// (0/0) says nothing, so the run must not stop on it. z = s (3 - u1), index 3 on the side of s:
// one variable at f = 1e6 (a failing sample weighs nothing unless 3e-6 < v1 < 3.9e-5), and twenty
// at f = 20 (|u| = 20 |v|, with |v|^2 ~ chi-square of 20 degrees: about 90 from the origin). A
// run of 2000 samples sees both sides, none of the other with a weight above 0. The mirror image
// (its origin fails, the other side is survival) gives the same verdict and the opposite index.
double planeSign = 1.0;
void zFarPlane(RealVector x, double& z, int, int& errorCode, std::string&) {
  ++testing::evaluationCount;
  errorCode = 0;
  z = planeSign * (3.0 - x(1));
}

TEST(ImportanceSampling, WeightsThatAllUnderflowDoNotConverge) {
  struct Case {
    int n;
    double f;
  } table[] = {{1, 1.0e6}, {20, 20.0}};
  for (const Case& c : table) {
    SCOPED_TRACE(std::to_string(c.n) + " variables, factor " + std::to_string(c.f));
    double betas[2] = {0.0, 0.0};
    for (const double sign : {1.0, -1.0}) {
      SCOPED_TRACE(sign > 0.0 ? "origin safe" : "origin fails");
      planeSign = sign;
      const auto setUp = [&](ProbabilisticData& data) {
        testing::setUpStandardNormals(data, c.n);
        data.isMultiplicationFactor = c.f;
        data.isMinSamples = 100;
        data.isMaxSamples = 2000;
      };
      // The method's own values: not converged, every sample drawn.
      ProbabilisticData data;
      setUp(data);
      platform::Array<double> alpha(c.n), x(c.n);
      double beta = 0.0;
      int flag = 0;
      bool converged = true;
      testing::evaluationCount = 0;
      ::testing::internal::CaptureStdout();
      calculateLimitStateFunction(data, zFarPlane, methodImportanceSampling, alpha, beta, x, flag, converged);
      ::testing::internal::GetCapturedStdout();
      deallocateProbabilisticData(data);
      EXPECT_FALSE(converged) << "converged on weights of 0, beta " << beta;
      EXPECT_GE(testing::evaluationCount.load(), 2000 + 1) << "stopped before its last sample";
      betas[sign > 0.0 ? 0 : 1] = beta;

      // As a result to store: none, with a warning that says why.
      ProbabilisticData judged;
      setUp(judged);
      ::testing::internal::CaptureStdout();
      const MethodResult result = calculateLimitStateResult(judged, zFarPlane, methodImportanceSampling, alpha, x);
      const std::string output = ::testing::internal::GetCapturedStdout();
      deallocateProbabilisticData(judged);
      EXPECT_FALSE(result.samplingConverged());
      EXPECT_FALSE(result.stands()) << result.beta();
      EXPECT_TRUE(std::isnan(result.beta()));
      const std::string side = sign > 0.0 ? "failing" : "surviving";
      EXPECT_EQ(result.noResult().rfind("the weights of its ", 0), 0U) << result.noResult();
      EXPECT_NE(result.noResult().find(" " + side + " samples are 0"), std::string::npos) << result.noResult();
      EXPECT_NE(output.find("Warning: No result of importance sampling: " + result.noResult()), std::string::npos)
          << output;
    }
    EXPECT_EQ(betas[1], -betas[0]);
  }
  planeSign = 1.0;
}

// The origin's side as the smaller: a safe interval or disc around the origin, the rest failing.
// Its probability is the mean of its own samples' weights (drawn again from the seeded generator),
// not 1 less the failing side's mean, which the scatter of the weights swamps (a pocket of 1.25e-3
// against a mean of the failing weights of 1 +- 5e-3); the mirror image -z, whose origin fails,
// gives the opposite index from the same samples. z = s (r - |x1|) over one variable (probability
// of the safe side 2 Phi(r) - 1) and z = s (r^2 - |x|^2) over two (1 - exp(-r^2/2)).
double pocketSign = 1.0;
double pocketRadius = 0.5;
void zInterval(RealVector x, double& z, int, int& errorCode, std::string&) {
  ++testing::evaluationCount;
  errorCode = 0;
  z = pocketSign * (pocketRadius - std::fabs(x(1)));
}
void zDisc(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  z = pocketSign * (pocketRadius * pocketRadius - x(1) * x(1) - x(2) * x(2));
}

TEST(ImportanceSampling, TheOriginsSideWhereItIsTheSmallerIsWeighedByItsOwnSamples) {
  struct Case {
    ZFunction z;
    int n;
    double radius;
    double safe;  // the probability of the safe side around the origin
  } table[] = {{zInterval, 1, 0.5, 0.38292492254802624}, {zDisc, 2, 0.05, -std::expm1(-0.05 * 0.05 / 2.0)}};
  for (const Case& c : table) {
    SCOPED_TRACE("safe side of probability " + std::to_string(c.safe));
    pocketRadius = c.radius;
    double betas[2] = {0.0, 0.0};
    for (const double sign : {1.0, -1.0}) {
      pocketSign = sign;
      ProbabilisticData data;
      testing::setUpStandardNormals(data, c.n);
      data.isMinSamples = data.isMaxSamples = 200000;
      platform::Array<double> alpha(c.n), x(c.n);
      ::testing::internal::CaptureStdout();
      const MethodResult result = calculateLimitStateResult(data, c.z, methodImportanceSampling, alpha, x);
      ::testing::internal::GetCapturedStdout();
      deallocateProbabilisticData(data);
      ASSERT_TRUE(result.stands()) << result.noResult();
      // The safe side decides: failure around the origin for -z.
      const double q = QFromBeta(sign > 0.0 ? -result.beta() : result.beta());
      EXPECT_NEAR(q, c.safe, 5.0 * result.variationCoefficient() * q) << result.beta();
      betas[sign > 0.0 ? 0 : 1] = result.beta();
    }
    EXPECT_EQ(betas[1], -betas[0]);
  }
  pocketSign = 1.0;
}

// The run's own samples over one variable, drawn here as the run draws them (the generator seeded
// with `seed`, one number a sample mapped to its standard-normal value v, the point u = f v), each
// weighed as phi(u)/(f^-1 phi(v)): visit(u, w) for each of the first `samples`, in order.
template <class Visit>
void visitTheRunsSamples(int seed, double f, int samples, Visit&& visit) {
  RandomGeneratorState generator;
  initRandomGenerator(seed, seed, generator);
  for (int j = 1; j <= samples; ++j) {
    double v = 0.0;
    generateRandomValues(generator, std::span<double>(&v, 1));
    int errorCode = 0;
    std::string message;
    uFromUniforms(std::span<double>(&v, 1), errorCode, message);
    const double u = f * v;
    visit(u, std::exp(-(u * u) / 2.0) / ((1.0 / f) * std::exp(-(v * v) / 2.0)));
  }
}

// Where it may be the smaller, the origin's side is the mean of the weights of exactly the run's own
// samples on that side: drawn here as the run draws them (visitTheRunsSamples, seeded with the seed
// option), the beta of the two sides' means bit for bit the run's.
TEST(ImportanceSampling, TheOriginsSideIsWeighedOverTheRunsOwnSamples) {
  constexpr int samples = 5000;
  constexpr double f = 1.5;
  pocketRadius = 0.5;
  pocketSign = 1.0;
  ProbabilisticData data;
  testing::setUpStandardNormals(data, 1);
  data.isMinSamples = data.isMaxSamples = samples;
  data.isMultiplicationFactor = f;
  platform::Array<double> alpha(1), x(1);
  double beta = 0.0;
  int flag = 0;
  bool converged = true;
  ::testing::internal::CaptureStdout();
  calculateLimitStateFunction(data, zInterval, methodImportanceSampling, alpha, beta, x, flag, converged);
  ::testing::internal::GetCapturedStdout();

  double failing = 0.0;
  double surviving = 0.0;
  visitTheRunsSamples(data.isSeedOption, f, samples,
                      [&](double u, double w) { (pocketRadius - std::fabs(u) < 0.0 ? failing : surviving) += w; });
  ASSERT_GT(failing, 0.5 * samples) << "the failing side, the other than the origin's, is the larger";
  double expected = 0.0;
  int errorCode = 0;
  std::string message;
  betaFromTails(failing / samples, surviving / samples, expected, errorCode, message);
  EXPECT_EQ(beta, expected);
  deallocateProbabilisticData(data);
}

// Where the other side holds nearly all the probability, the mean of its weights scatters around a
// value just below 1 and may exceed it: its complement, the origin's side, is then 0 or less, no
// estimate, and its coefficient must not pass. z = s (0.05 - |x1|) at f = 1.2: the safe interval
// around the origin holds 2 Phi(0.05) - 1 = 0.0399; a sample's weight on the failing side (0 in
// the interval) has a mean of 0.960 and a standard deviation of 0.28. With seed 2 the first check
// (100 samples, some in the interval) meets a mean above 1 (asserted from the run's own samples,
// drawn here again as the run draws them): the run must go on from there, on either side alike,
// to an estimate of the interval.
TEST(ImportanceSampling, AMeanWeightAboveOneIsNoEstimateOfTheOriginsSide) {
  constexpr double f = 1.2;
  constexpr int firstCheck = 100;
  constexpr int seed = 2;
  pocketRadius = 0.05;
  const double safe = std::erf(pocketRadius / std::sqrt(2.0));  // 2 Phi(0.05) - 1
  {
    double otherWeights = 0.0;
    int inside = 0;
    visitTheRunsSamples(seed, f, firstCheck, [&](double u, double w) {
      if (pocketRadius - std::fabs(u) < 0.0) {
        otherWeights += w;
      } else {
        ++inside;
      }
    });
    ASSERT_GT(inside, 0) << "no check at the first 100 samples";
    ASSERT_GE(otherWeights / firstCheck, 1.0) << "the fixture no longer meets a mean weight above 1";
  }
  double betas[2] = {0.0, 0.0};
  long evaluations[2] = {0, 0};
  for (const double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign > 0.0 ? "origin safe" : "origin fails");
    pocketSign = sign;
    ProbabilisticData data;
    testing::setUpStandardNormals(data, 1);
    data.isSeedOption = seed;
    data.isMultiplicationFactor = f;
    data.isMinSamples = firstCheck;
    data.isMaxSamples = 100000;
    platform::Array<double> alpha(1), x(1);
    testing::evaluationCount = 0;
    ::testing::internal::CaptureStdout();
    const MethodResult result = calculateLimitStateResult(data, zInterval, methodImportanceSampling, alpha, x);
    ::testing::internal::GetCapturedStdout();
    deallocateProbabilisticData(data);
    const int i = sign > 0.0 ? 0 : 1;
    evaluations[i] = testing::evaluationCount.load();
    // The origin, the samples, the design point; the account's look beyond them adds none here.
    EXPECT_GT(evaluations[i], 1 + firstCheck + 1) << "stopped at the first check, beta " << result.beta();
    EXPECT_TRUE(result.samplingConverged());
    ASSERT_TRUE(result.stands()) << result.noResult();
    // The safe interval decides: failure around the origin for -z.
    const double q = QFromBeta(sign > 0.0 ? -result.beta() : result.beta());
    EXPECT_NEAR(q, safe, 5.0 * result.variationCoefficient() * q) << result.beta();
    betas[i] = result.beta();
  }
  EXPECT_EQ(betas[1], -betas[0]);
  EXPECT_EQ(evaluations[1], evaluations[0]);
  pocketSign = 1.0;
  pocketRadius = 0.5;
}

} // namespace
} // namespace probabilistic
