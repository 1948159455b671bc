// Sixteen wind-direction design points combined with OR, every variable with its rhoW as the
// correlation between two wind directions: equal points (tests 1 to 3, 5), eight against eight
// (4), twelve against four (6), one point of beta 2.5 among points of 4.5 (7). Then the wind
// direction as a stochast of its own, from sixteen rising and sixteen falling betas.

#include "verification/combination/combineToWindDirectionsTests.h"

#include "combination/windDirectionCombination.h"
#include "io/allInputData.h"
#include "io/releaseInputData.h"
#include "verification/combination/combinationCases.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_combination {

namespace {

constexpr int windDirections = 16;

const CombinationCase windDirectionCases[] = {
    {2, 0.95, 2.5, {}, AlphaPattern::equal, sqrtHalf, 2.0051, {sqrtHalf, sqrtHalf}, 1e-6, 1e-6},
    {4, 0.95, 2.5, {}, AlphaPattern::equal, 0.5, 2.0051, {0.5, 0.5, 0.5, 0.5}, 1e-6, 1e-6},
    {2, 0.999998, 2.5, {}, AlphaPattern::equal, sqrtHalf, 2.49996187510985, {sqrtHalf, sqrtHalf}, 1e-6, 1e-6},
    {2, 0.95, 2.5, {}, AlphaPattern::alternating, 0.0, 1.9124624010121, {0.707101056911753, 0.707112505415003},
     1e-6, 1e-6},
    // Only the alphas are compared.
    {2, 0.95, 2.5, {}, AlphaPattern::unequal, 0.0, {}, {0.9, 0.4358898943540673}, 0.0005, 0.0005},
    {2, 0.95, 2.5, {}, AlphaPattern::everyFourth, 0.0, 1.92767730990374, {0.77160961647391, 0.636096376160866},
     1e-6, 1e-6},
    {2, 0.95, 4.5, 2.5, AlphaPattern::everyFourth, 0.0, 2.49994385433354, {0.899907559122982, 0.436080709311151},
     1e-6, 1e-6},
};

void runWindDirectionCase(int number) {
  runCombinationCase(windDirectionCases[number - 1], windDirections, &io::variable::rhoW,
                     [](io::allData& data, const platform::Array<double>& betas, const platform::Matrix<double>& alphas,
                        double& beta, platform::Array<double>& alpha) {
                       combination::combineWindDirections(data, betas, alphas, beta, alpha);
                     });
}

void test1CombineWindDirections() { runWindDirectionCase(1); }
void test2CombineWindDirections() { runWindDirectionCase(2); }
void test3CombineWindDirections() { runWindDirectionCase(3); }
void test4CombineWindDirections() { runWindDirectionCase(4); }
void test5CombineWindDirections() { runWindDirectionCase(5); }
void test6CombineWindDirections() { runWindDirectionCase(6); }
void test7CombineWindDirections() { runWindDirectionCase(7); }

// Two strength and four load variables, the first load variable (alpha 3) being the wind
// direction; sixteen wind directions of probability k / 544, which the result does not depend on.
// The betas 2.4 + 0.1 k rise (test 1) or fall (test 2); the combined beta is 2.9. Both give the
// same alphas: the order of the wind directions does not matter.
void calculateWindDirectionStochastCase(bool rising) {
  io::allData data;
  data.nrStrengthVariables = 2;
  data.nrLoadVariables = 4;
  data.nrWindDirections = windDirections;
  data.windDirections = platform::Array<io::windDirection>(windDirections);
  for (int k = 1; k <= windDirections; ++k) data.windDirections(k).probability = 0.5 * k / 272;

  platform::Array<double> betas(windDirections);
  for (int k = 1; k <= windDirections; ++k) betas(k) = 2.4 + 0.1 * (rising ? k : 17 - k);
  const double inverseSqrt5 = 0.4472135954999579;
  // Entry 3 is the routine's output only.
  platform::Array<double> alpha{-inverseSqrt5, -inverseSqrt5, 0.0, inverseSqrt5, inverseSqrt5, inverseSqrt5};
  combination::calculateWindDirectionStochast(data, betas, 2.9, alpha);

  const double expected[] = {-0.424322, -0.424322, -0.315838, 0.424322, 0.424322, 0.424322};
  for (int i = 1; i <= 6; ++i) {
    framework::assert_comparable_double(alpha(i), expected[i - 1], 1e-6, "unexpected return value alpha");
  }
  io::deallocateAllData(data);
}

void test1CalculateWindDirectionStochast() { calculateWindDirectionStochastCase(true); }
void test2CalculateWindDirectionStochast() { calculateWindDirectionStochastCase(false); }

} // namespace

void allCombineToWindDirectionsTests() {
  using framework::run_test;
  run_test(test1CombineWindDirections, "test1CombineWindDirections from module combineToWindDirectionsTests", 1);
  run_test(test2CombineWindDirections, "test2CombineWindDirections from module combineToWindDirectionsTests", 1);
  run_test(test3CombineWindDirections, "test3CombineWindDirections from module combineToWindDirectionsTests", 1);
  run_test(test4CombineWindDirections, "test4CombineWindDirections from module combineToWindDirectionsTests", 1);
  run_test(test5CombineWindDirections, "test5CombineWindDirections from module combineToWindDirectionsTests", 1);
  run_test(test6CombineWindDirections, "test6CombineWindDirections from module combineToWindDirectionsTests", 1);
  run_test(test7CombineWindDirections, "test7CombineWindDirections from module combineToWindDirectionsTests", 1);
  run_test(test1CalculateWindDirectionStochast,
           "test1CalculateWindDirectionStochast from module combineToWindDirectionsTests", 1);
  run_test(test2CalculateWindDirectionStochast,
           "test2CalculateWindDirectionStochast from module combineToWindDirectionsTests", 1);
}

} // namespace suites_combination
