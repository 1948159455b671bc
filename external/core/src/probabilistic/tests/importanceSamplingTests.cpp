// Importance sampling: its relation to crude Monte Carlo at factor 1, and no convergence on a
// run that measured nothing.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "probabilistic/crudeMonteCarlo.h"
#include "probabilistic/importanceSampling.h"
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

// With the origin in the failure domain no failing sample is a design-point candidate, so the
// weight W of the nearest candidate stays 0; the run must measure the variance from the sample
// weights instead of stopping at the first check with variation coefficients of 0.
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

} // namespace
} // namespace probabilistic
