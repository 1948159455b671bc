// Sixty time blocks of 12.0 in a wave of 720.0: every variable enters with its rhoT as the
// correlation between the blocks. The blocks are equal (tests 1 to 3, 5), split thirty against
// thirty (4) or forty-five against fifteen (6), or one block of beta 2.5 stands among blocks of
// 4.5 (7).

#include "verification/combination/combineToDischargeWaveTests.h"

#include "calculation/dischargeWave.h"
#include "io/allInputData.h"
#include "verification/combination/combinationCases.h"
#include "verification/framework/testRun.h"

namespace suites_combination {

namespace {

// The three constants belong together: 60 blocks of 12.0 fill the wave of 720.0 exactly, so
// changing one means changing another.
constexpr int timeBlocks = 60;
constexpr double blockDuration = 12.0;
constexpr double waveDuration = 720.0;

// Test t uses row t - 1, so the order of the rows fixes which test checks what. An empty brace in
// fourth place leaves all blocks at the same beta, and the 0.0 after a patterned case is not read,
// since only `equal` uses it. In the last row block 2 has beta 2.5 and, not being a multiple of 4,
// alphas (0.9, 0.43589); it dominates the blocks of 4.5, hence an expected beta of 2.49981 and
// alphas close to its own.
const CombinationCase dischargeWaveCases[] = {
    {2, 0.95, 2.5, {}, AlphaPattern::equal, sqrtHalf, 1.762716, {sqrtHalf, sqrtHalf}, 1e-6, 1e-6},
    {4, 0.95, 2.5, {}, AlphaPattern::equal, 0.5, 1.762716, {0.5, 0.5, 0.5, 0.5}, 1e-6, 1e-6},
    {2, 0.999998, 2.5, {}, AlphaPattern::equal, sqrtHalf, 2.49994281264543, {sqrtHalf, sqrtHalf}, 1e-6, 1e-6},
    {2, 0.95, 2.5, {}, AlphaPattern::alternating, 0.0, 1.66396291816578, {0.708214034963841, 0.705997790846569},
     1e-6, 1e-6},
    {2, 0.95, 2.5, {}, AlphaPattern::unequal, 0.0, 1.76965656942573, {0.9, 0.4358898943540673}, 1e-6, 0.0005},
    {2, 0.95, 2.5, {}, AlphaPattern::everyFourth, 0.0, 1.67860672571309, {0.769730176693777, 0.638369371983781},
     1e-6, 1e-6},
    {2, 0.95, 4.5, 2.5, AlphaPattern::everyFourth, 0.0, 2.49981366171103, {0.899711698036248, 0.436484662292653},
     1e-6, 1e-6},
};

// Every block duration 12.0 in a record of the case's variables.
void runDischargeWaveCase(int number) {
  // `number` runs from 1 to 7 and is not checked against the table.
  runCombinationCase(dischargeWaveCases[number - 1], timeBlocks, &io::variable::rhoT,
                     [](io::allData& data, const platform::Array<double>& betas, const platform::Matrix<double>& alphas,
                        double& beta, platform::Array<double>& alpha) {
                       // The size comes from nrStrengthVariables, which runCombinationCase sets
                       // before it calls this lambda; the periods are filled here because the
                       // shared runner sets only what both combination suites need.
                       data.referencePeriods = platform::Array3<double>(1, 1, data.nrStrengthVariables, blockDuration);
                       calculation::combineToDischargeWave(data, waveDuration, timeBlocks, betas, alphas, beta, alpha);
                     });
}

// These wrappers fix the case number, so that each case is a function without parameters that
// run_test can take and report under its own name.
void test1CombineToDischargeWave() { runDischargeWaveCase(1); }
void test2CombineToDischargeWave() { runDischargeWaveCase(2); }
void test3CombineToDischargeWave() { runDischargeWaveCase(3); }
void test4CombineToDischargeWave() { runDischargeWaveCase(4); }
void test5CombineToDischargeWave() { runDischargeWaveCase(5); }
void test6CombineToDischargeWave() { runDischargeWaveCase(6); }
void test7CombineToDischargeWave() { runDischargeWaveCase(7); }

} // namespace

void allCombineToDischargeWaveTests() {
  using framework::run_test;
  // Name and function are paired by hand: a new case needs a table row, a wrapper and a
  // registration here.
  run_test(test1CombineToDischargeWave, "test1CombineToDischargeWave from module combineToDischargeWaveTests", 1);
  run_test(test2CombineToDischargeWave, "test2CombineToDischargeWave from module combineToDischargeWaveTests", 1);
  run_test(test3CombineToDischargeWave, "test3CombineToDischargeWave from module combineToDischargeWaveTests", 1);
  run_test(test4CombineToDischargeWave, "test4CombineToDischargeWave from module combineToDischargeWaveTests", 1);
  run_test(test5CombineToDischargeWave, "test5CombineToDischargeWave from module combineToDischargeWaveTests", 1);
  run_test(test6CombineToDischargeWave, "test6CombineToDischargeWave from module combineToDischargeWaveTests", 1);
  run_test(test7CombineToDischargeWave, "test7CombineToDischargeWave from module combineToDischargeWaveTests", 1);
}

} // namespace suites_combination
