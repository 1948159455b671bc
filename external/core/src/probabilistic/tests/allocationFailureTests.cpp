// A failed allocation of the work data of the combination and upscaling routines is a fatal error
// with the routine's own text, and the routine returns with a NaN index when the fatal error returns.
// This test program replaces operator new (allocationHook.h) so that a test can make one allocation
// of the calling thread fail: the k-th from the moment it is armed, just before the routine is
// called. Each case makes each work allocation of a routine fail in turn (their order is the
// routine's own) and checks the fatal error that follows.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/allocationHook.h"
#include "probabilistic/combineElements.h"
#include "probabilistic/upscaling.h"
#include "probabilisticTestSupport.h"

namespace {
// The k that arm() sets: 0, no allocation fails; k > 0, the k-th allocation of this thread after
// arm() fails, once.
thread_local long failingAllocation = 0;
void arm() { allocationHook::allocationToFail = failingAllocation; }
}  // namespace

namespace probabilistic {
namespace {

using platform::Array;
using platform::Array3;
using platform::Matrix;

const std::string arrayFailed = "Fatal error: Allocation of an array failed - size: ";
const std::string matrixFailed = "Fatal error: Allocation of a two dimensional matrix failed";

// Calls `call` in the expected-fatal-error mode, the k-th allocation after its arm() failing.
testing::FatalOutcome withAllocationFailing(long k, const std::function<void()>& call) {
  failingAllocation = k;
  auto outcome = testing::expectingFatalError(call);
  failingAllocation = 0;
  allocationHook::allocationToFail = 0;
  return outcome;
}

struct Routine {
  const char* name;
  std::function<double()> call;         // runs the routine (arm() just before), gives its index
  std::vector<std::string> messages;    // of its work allocations, in order
};

// Three elements of two variables, as the combination tests use them.
const Array<double> betas{3.0, 2.5, 3.2};
Matrix<double> alphasOfThree() {
  Matrix<double> a(3, 2);
  a(1, 1) = 1.0;
  a(2, 2) = 1.0;
  a(3, 1) = 0.6;
  a(3, 2) = 0.8;
  return a;
}

TEST(AllocationFailure, IsTheRoutinesFatalErrorAndTheIndexIsNaN) {
  const Matrix<double> alphas = alphasOfThree();
  const Array<double> rho(2, 0.5), percentages(3, 100.0);
  const Array3<double> rhoPairs(3, 3, 2, 0.5);
  const Array<double> alpha1{1.0, 0.0}, alpha2{0.0, 1.0};
  const Array<double> unitAlphas{0.6, 0.8}, rhoT(2, 0.5), durations{1.0, 2.0};
  const Array<double> fiveAlphas{0.0, 0.6, 0.0, -0.8, 0.0}, rhoX(5, 0.8), dX(5, 200.0);
  const std::string size2 = arrayFailed + "2", size3 = arrayFailed + "3";

  const Routine routines[] = {
      {"combineTwoElementsPartialCorrelation",
       [&] {
         double betaC = 0.0;
         Array<double> alphaC(2);
         arm();
         combineTwoElementsPartialCorrelation(3.0, alpha1, 2.5, alpha2, rho, betaC, alphaC, combinationOr);
         return betaC;
       },
       {size2, size2, size2}},  // the two sensitivities and the combined alphas
      {"combineMultipleElements",
       [&] {
         double betaC = 0.0;
         Array<double> alphaC(2);
         arm();
         combineMultipleElements(betas, alphas, rho, betaC, alphaC);
         return betaC;
       },
       {size3, matrixFailed}},  // the copies of the betas and of the alphas
      {"combineMultipleElementsFullCorrelation",
       [&] {
         double betaC = 0.0;
         Array<double> alphaC(2);
         arm();
         combineMultipleElementsFullCorrelation(betas, alphas, betaC, alphaC);
         return betaC;
       },
       {size2}},  // the correlations
      {"combineMultipleElementsProb",
       [&] {
         double betaC = 0.0;
         Array<double> alphaC(2);
         arm();
         combineMultipleElementsProb(betas, alphas, percentages, betaC, alphaC);
         return betaC;
       },
       {size2, size3}},  // the correlations, the weighted indices
      {"combineMultipleElementsSpatialCorrelated",
       [&] {
         double betaC = 0.0;
         Array<double> alphaC(2);
         arm();
         combineMultipleElementsSpatialCorrelated(betas, alphas, rhoPairs, betaC, alphaC);
         return betaC;
       },
       // the betas; the alphas, the correlations, the moved and the new correlations; the split
       // alphas and the pair's correlations; the new places of the elements
       {size3, matrixFailed, matrixFailed, matrixFailed, matrixFailed, size2, size2, size2, arrayFailed + "4"}},
      {"upscaleInTime",
       [&] {
         double beta = 3.5;
         Array<double> alpha = unitAlphas;
         arm();
         upscaleInTime(2.0, beta, alpha, rhoT);
         if (failingAllocation > 0) {
           EXPECT_EQ(alpha, unitAlphas) << "the alphas are left as they were";
         }
         return beta;
       },
       {size2, size2}},  // the copies of the alphas and the correlations
      {"upscaleToLargestBlock",
       [&] {
         double betaOut = 0.0;
         Array<double> alphaOut(2), durationsOut(2);
         arm();
         upscaleToLargestBlock(3.5, unitAlphas, rhoT, durations, 4.0, betaOut, alphaOut, durationsOut);
         if (failingAllocation > 0) {
           EXPECT_EQ(durationsOut, durations) << "the durations are the input's";
         }
         return betaOut;
       },
       {size2, size2, size2, size2}},  // alphas, durations, time correlations, step correlations
      {"upscaleLength",
       [&] {
         double betaOut = 0.0;
         Array<double> alphaOut(5);
         arm();
         upscaleLength(5.0, fiveAlphas, rhoX, dX, 250.0, betaOut, alphaOut);
         return betaOut;
       },
       {arrayFailed + "5"}},  // the new alphas
  };

  for (const Routine& routine : routines) {
    for (std::size_t k = 1; k <= routine.messages.size(); ++k) {
      SCOPED_TRACE(std::string(routine.name) + ", allocation " + std::to_string(k));
      double index = 0.0;
      const auto outcome = withAllocationFailing(static_cast<long>(k), [&] { index = routine.call(); });
      EXPECT_TRUE(outcome.occurred);
      EXPECT_EQ(outcome.message, routine.messages[k - 1]);
      EXPECT_TRUE(std::isnan(index)) << index;
    }
    // Without a failing allocation the routine gives a number.
    EXPECT_FALSE(std::isnan(routine.call())) << routine.name;
  }
}

} // namespace
} // namespace probabilistic
