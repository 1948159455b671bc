// The Monte Carlo reference of the combination suite against combineAll on three correlated
// elements.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "combination/ringCombination.h"
#include "io/allInputData.h"
#include "io/tests/inputDataBuilder.h"
#include "platform/indexedArray.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/tests/probabilisticTestSupport.h"
#include "verification/combination/CombineAllTests.h"
#include "verification/framework/testRun.h"

namespace {

const ::testing::Environment* const loggingEnvironment =
    ::testing::AddGlobalTestEnvironment(new probabilistic::testing::LoggingEnvironment);

using io::testing::makeFailureItem;

// Three elements on one variable whose rhoX is 0.9: pairwise correlation 0.9.
TEST(MonteCarloReferenceBeta, AgreesWithCombineAllOnThreeCorrelatedElementsWithinItsSamplingError) {
  constexpr double rho = 0.9;
  const platform::Array<double> betas{3.0, 2.5, 2.0};
  const int failedBefore = framework::runState().failed_assertions;

  double reference = 0.0;
  suites_combination::monteCarloReferenceBeta(rho, reference, betas, 3);

  io::allData data;
  data.nrLoadVariables = 1;
  data.loadVariables = platform::Array<io::variable>(1);
  data.loadVariables(1).rhoX = rho;
  io::failureItem root =
      makeFailureItem(0.0, {0.0}, {makeFailureItem(betas(1), {1.0}), makeFailureItem(betas(2), {1.0}),
                                   makeFailureItem(betas(3), {1.0})});
  root.presentationSectionId = -1;
  combination::combineAll(root, data);

  // The standard error of the estimate, in beta: sqrt(p (1 - p) / N) over the normal density.
  constexpr double samples = 100001.0;
  const double p = probabilistic::QFromBeta(reference);
  const double density = std::exp(-0.5 * reference * reference) / std::sqrt(2.0 * std::numbers::pi);
  const double standardError = std::sqrt(p * (1.0 - p) / samples) / density;
  EXPECT_NEAR(reference, root.beta, 3.0 * standardError) << "standard error " << standardError;
  EXPECT_LT(reference, betas(3)) << "the OR is less safe than its least safe element";

  double again = 0.0;
  suites_combination::monteCarloReferenceBeta(rho, again, betas, 3);
  EXPECT_EQ(again, reference) << "seeded anew at every call";
  double otherCount = 0.0;
  suites_combination::monteCarloReferenceBeta(rho, otherCount, betas, 2);
  EXPECT_EQ(otherCount, 999999.0);
  double noCorrelationMatrix = 0.0;
  suites_combination::monteCarloReferenceBeta(1.5, noCorrelationMatrix, betas, 3);
  EXPECT_TRUE(std::isnan(noCorrelationMatrix));
  EXPECT_EQ(framework::runState().failed_assertions, failedBefore) << "every conversion succeeded";
}

} // namespace
