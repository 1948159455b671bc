/*
 * Checks the kernel's random generator against stored reference numbers, from its initial state to
 * a long run of draws. Each test first calls initRandomGenerator on its own member of
 * generatorStates, and the two drawing tests then pass that same state to generateRandomValue,
 * which hands the number back through its second argument. Drawing depends on the state left by
 * the previous call, so the seeding has to come first and one state has to serve the whole
 * sequence. Only the long sequence touches a file, and its numerical check does not depend on that
 * file.
 */
#include "verification/probabilistic/randomGeneratorTests.h"

#include <span>

#include "platform/fileUnits.h"
#include "platform/textFormat.h"
#include "probabilistic/probabilisticData.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_probabilistic {

namespace {

using framework::assert_comparable_double;
using framework::assert_equal_integer;
using probabilistic::RandomGeneratorState;

// The initial table u(1..97) of the published initialisation for the seeds 10000 and 10000, each
// value rounded to 16 decimals. Made by tools/ranmarInitialTable.py, an implementation of the
// published algorithm written apart from the kernel; its first five and last three values are the
// ones known for these seeds.
constexpr double expectedTableSeeds10000[97] = {
    0.2763015031814575, 0.6119775772094727, 0.2556387782096863, 0.7100226879119873,
    0.0098228454589844, 0.7563109397888184, 0.0612127780914307, 0.1585364341735840,
    0.5625157952308655, 0.9545802474021912, 0.2061510682106018, 0.8832389116287231,
    0.9465621113777161, 0.6928117871284485, 0.7863278985023499, 0.0790627002716064,
    0.8436588048934937, 0.4378633499145508, 0.1526724100112915, 0.1022998690605164,
    0.5630757212638855, 0.5593696236610413, 0.1781764030456543, 0.9114850759506226,
    0.6327802538871765, 0.0943706631660461, 0.9556632637977600, 0.9933023452758789,
    0.0228998661041260, 0.2294014692306519, 0.2535648345947266, 0.8673284649848938,
    0.2529667019844055, 0.7287132740020752, 0.4586341381072998, 0.3160912394523621,
    0.2190206050872803, 0.7100142240524292, 0.6025207638740540, 0.4014369249343872,
    0.9771466255187988, 0.8010874390602112, 0.0059846639633179, 0.7544460892677307,
    0.7886449098587036, 0.1122816205024719, 0.1687839031219482, 0.6639348864555359,
    0.2816535234451294, 0.2749617099761963, 0.4130638837814331, 0.8799147605895996,
    0.7584146261215210, 0.3225640058517456, 0.7558754086494446, 0.6627175211906433,
    0.4506589174270630, 0.9519258141517639, 0.8459779620170593, 0.5275288224220276,
    0.2668056488037109, 0.8907008767127991, 0.5908663272857666, 0.4090891480445862,
    0.4791559576988220, 0.3278573155403137, 0.8000765442848206, 0.0098614692687988,
    0.1303451657295227, 0.0418144464492798, 0.5596958994865417, 0.9453558921813965,
    0.3792377114295959, 0.4841226339340210, 0.4311848282814026, 0.0054363012313843,
    0.6948906779289246, 0.2733264565467834, 0.8319122195243835, 0.3253118991851807,
    0.7130721807479858, 0.8230072259902954, 0.2116962075233459, 0.9771550297737122,
    0.4274197220802307, 0.9757803678512573, 0.0413585901260376, 0.0015283823013306,
    0.7155302762985229, 0.7538468837738037, 0.2826982736587524, 0.4063920974731445,
    0.4673285484313965, 0.8267858624458313, 0.2966454029083252, 0.9778206944465637,
    0.5737864375114441,
};

// Each test owns its generator state.
struct GeneratorTestStates {
  RandomGeneratorState initState;
  RandomGeneratorState firstValueState;
  RandomGeneratorState sequenceState;
};
// Lives at namespace scope, outside the test functions. Since every test seeds its own member
// before use, no result depends on which tests ran earlier.
GeneratorTestStates generatorStates;

void testInitRandomGeneratorWithTwo10000() {
  probabilistic::initRandomGenerator(10000, 10000, generatorStates.initState);
  // The table values are built from 24 bits, so the smallest possible difference is 2^-24, about
  // 6e-8. A margin of 1e-11 therefore catches a single wrong bit, yet ignores the rounding of the
  // expected values to 16 decimals.
  framework::assert_comparable_double_array(
      std::span<const double>(generatorStates.initState.u.data(), generatorStates.initState.u.size()),
      std::span<const double>(expectedTableSeeds10000), 1e-11, "unexpected return value u");
  // The published constants 362436/2^24, 7654321/2^24 and 16777213/2^24.
  assert_comparable_double(generatorStates.initState.C, 0.02160286903381348, 1e-11, "unexpected return value C");
  assert_comparable_double(generatorStates.initState.CD, 0.456233084201813, 1e-11, "unexpected return value CD");
  assert_comparable_double(generatorStates.initState.CM, 0.999999821186066, 1e-11, "unexpected return value CM");
  // I97 and J97 are the table positions the next draw combines, so a new state must point at u(97)
  // and u(33).
  assert_equal_integer(generatorStates.initState.I97, 97, "unexpected return value I97");
  assert_equal_integer(generatorStates.initState.J97, 33, "unexpected return value J97");
}

void testFirstRandomValue() {
  probabilistic::initRandomGenerator(10000, 10000, generatorStates.firstValueState);
  double r = 0.0;
  probabilistic::generateRandomValue(generatorStates.firstValueState, r);
  // By the published algorithm, u(97) - u(33) = 0.573786 - 0.252967 = 0.320820. C becomes 0.021603
  // - 0.456233, which is negative, so CM is added: 0.565370. The difference 0.320820 - 0.565370 is
  // negative too, so 1 is added, giving 0.755450.
  assert_comparable_double(r, 0.755450129508972, 1e-11, "unexpected return value randomValue");
}

// Draws 100,000 values from the seeds 177 and 177, one a line in "trekking.txt" (F25.16), and
// checks the last one.
void testGenerateRandomValues() {
  // Long enough for the two positions to run through the 97 table entries about 1,030 times, so
  // their wrap-around is exercised as well.
  constexpr int nValues = 100000;
  probabilistic::initRandomGenerator(177, 177, generatorStates.sequenceState);
  int unit = 0;
  utilities::getFreeLuNumber(unit);
  // A failed open only turns off the writing below; the draws and the final comparison still take
  // place.
  const bool open = platform::openUnit(unit, "trekking.txt", platform::FileMode::Replace) == 0;
  double r = 0.0;
  for (int k = 1; k <= nValues; ++k) {
    probabilistic::generateRandomValue(generatorStates.sequenceState, r);
    if (open) platform::writeLine(unit, platform::formatF(r, 25, 16));
  }
  // After the loop r holds the last draw. The intermediate values are not compared, but each draw
  // builds on the state left by those before it.
  assert_comparable_double(r, 0.7785768508911, 1e-11, "unexpected return value randomValue");
  if (open) platform::closeUnit(unit);
}

} // namespace

void allRandomGeneratorTests() {
  // The strings are the descriptions under which the runner lists the tests.
  framework::run_test(testInitRandomGeneratorWithTwo10000,
                      "testInitRandomGeneratorWithTwo10000 from module randomGeneratorTests", 1);
  framework::run_test(testFirstRandomValue, "testFirstRandomValue from module randomGeneratorTests", 1);
  framework::run_test(testGenerateRandomValues, "testGenerateRandomValues from module randomGeneratorTests", 1);
}

} // namespace suites_probabilistic
