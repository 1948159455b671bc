// The random generator of Marsaglia, Zaman and Tsang, its seeding and the check of the sampling
// settings.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "probabilistic/probabilisticData.h"
#include "probabilistic/samplingSupport.h"
#include "probabilisticTestSupport.h"

namespace probabilistic {
namespace {

using testing::expectingFatalError;

// Checks the random numbers from three sides: against published values, against a plain
// step-by-step reference, and through the limits and options of seeding. The whole sequence lives
// in a RandomGeneratorState that has to be seeded first; every draw advances it, so two states
// agree only after the same seeds and the same number of draws. The helper here draws one number
// at a time, while the span test draws whole blocks and compares numbers and state with the
// reference. A last test covers the correction of sampling settings, which happens in the caller's
// variables.
std::vector<double> draws(RandomGeneratorState& state, int count) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) {
    double value = -1.0;
    generateRandomValue(state, value);
    values.push_back(value);
  }
  return values;
}

// The check sequence published with the algorithm: seeds 1802 and 9373, 20000 draws, then six
// draws that, times 4096*4096, are these integers exactly.
TEST(RandomGenerator, PublishedCheckSequence) {
  RandomGeneratorState state;
  initRandomGenerator(1802, 9373, state);
  // The numbers are thrown away; the call only moves the state on to where the six check values
  // begin.
  draws(state, 20000);
  const std::vector<double> expected = {6533892.0, 14220222.0, 7275067.0, 6172232.0, 8354498.0, 10633180.0};
  std::vector<double> next = draws(state, 6);
  // 4096 * 4096 is 2 to the power 24, so the product merely shifts the exponent and is exact,
  // which allows comparison without a tolerance.
  for (double& value : next) value *= 4096.0 * 4096.0;
  EXPECT_EQ(next, expected);
}

// The generator's steps as they are defined, in doubles, one number at a time: the reference for
// generateRandomValues, whatever way it steps.
struct ReferenceGenerator {
  std::vector<double> u;
  double c, cd, cm;
  int i, j;
  // The table is copied, so stepping the reference leaves the tested state alone. The indices stay
  // one-based as in the state, hence the i - 1 and j - 1 in next().
  explicit ReferenceGenerator(const RandomGeneratorState& state)
      : u(state.u.data(), state.u.data() + 97), c(state.C), cd(state.CD), cm(state.CM), i(state.I97), j(state.J97) {}
  // Subtracts two table entries modulo 1 and stores the result before the second sequence c is
  // taken off; storing it afterwards would change later numbers. With entries 0.25 and 0.5 the
  // difference -0.25 becomes 0.75, and with c = 0.8 the number returned is -0.05 + 1 = 0.95. Both
  // indices walk downwards and wrap from 1 to 97.
  double next() {
    double r = u[i - 1] - u[j - 1];
    if (r < 0.0) r = r + 1.0;
    u[i - 1] = r;
    i = i == 1 ? 97 : i - 1;
    j = j == 1 ? 97 : j - 1;
    c = c - cd;
    if (c < 0.0) c = c + cm;
    r = r - c;
    if (r < 0.0) r = r + 1.0;
    return r;
  }
};

// Comparing bytes is stricter than ==, which takes 0.0 and -0.0 as equal.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Drawn in spans of many lengths, the numbers and the state left behind are bit for bit those of
// the steps in doubles: for generated seeds, and for states whose arithmetic sequence was set by
// hand (other 24-bit fractions, fractions of no 24 bits, a decrement above the modulus or below 0).
TEST(RandomGenerator, SpansGiveTheBitsOfTheDefinedSteps) {
  struct Sequence {
    double c, cd, cm;
  };
  const Sequence sequences[] = {{-1.0, 0.0, 0.0},  // as seeded
                                {0.0, 7654321.0 / 16777216.0, 16777213.0 / 16777216.0},
                                {1.0, 1.0, 1.0},
                                {0.1, 7654321.0 / 16777216.0, 16777213.0 / 16777216.0},
                                {0.5, 0.3, 0.9},
                                {0.25, 0.75, 0.5},
                                {0.25, -0.125, 0.5},
                                {-0.5, 0.125, 0.5}};
  long compared = 0;
  for (int seed = 0; seed < 40; ++seed) {
    // The remainders keep the seeds within 0 to 31328 and 0 to 30081, the ranges
    // initRandomGenerator accepts. Seed 1, for instance, gives 7919 and 14496.
    const int seed1 = (seed * 7919) % 31329;
    const int seed2 = (seed * 104729 + 13) % 30082;
    for (const Sequence& sequence : sequences) {
      RandomGeneratorState state;
      initRandomGenerator(seed1, seed2, state);
      // Just the first sequence, with c = -1, falls below this limit and keeps its seeded values;
      // the one starting at -0.5 is still set by hand.
      if (sequence.c >= -0.75) {
        state.C = sequence.c;
        state.CD = sequence.cd;
        state.CM = sequence.cm;
      }
      // The reference has to be made after the sequence is set and before the first draw, since it
      // copies the state as it stands.
      ReferenceGenerator reference(state);
      // The lengths lie around the table's 97 entries and well beyond it. The state carries on
      // from one span to the next, so spans also start in the middle of the table.
      for (const std::size_t length : {1u, 2u, 96u, 97u, 98u, 255u, 1000u}) {
        std::vector<double> values(length, -1.0);
        generateRandomValues(state, values);
        for (const double value : values) {
          ASSERT_TRUE(sameBits(value, reference.next())) << "seeds " << seed1 << ", " << seed2 << ", C " << sequence.c;
          ++compared;
        }
        // Equal numbers alone would not show a state left wrong at the end of a span, so the
        // sequence, both indices and the whole table are compared too.
        ASSERT_TRUE(sameBits(state.C, reference.c));
        ASSERT_EQ(state.I97, reference.i);
        ASSERT_EQ(state.J97, reference.j);
        for (int k = 1; k <= 97; ++k) ASSERT_TRUE(sameBits(state.u(k), reference.u[k - 1]));
      }
    }
  }
  // Each sequence draws 1549 numbers, so 40 * 8 * 1549 = 495680 comparisons must have been made; a
  // loop that was cut short would show here.
  EXPECT_EQ(compared, 40L * 8L * (1 + 2 + 96 + 97 + 98 + 255 + 1000));
}

TEST(RandomGenerator, TableAfterSeeding) {
  RandomGeneratorState state;
  // Values from an earlier use are imitated here, to show that seeding resets the index and the
  // sequence as well as the table.
  state.I97 = 5;
  state.C = 0.25;
  initRandomGenerator(10000, 10000, state);
  EXPECT_NEAR(state.u(1), 0.2763015031814575, 1e-15);
  EXPECT_NEAR(state.u(97), 0.5737864375114441, 1e-15);
  EXPECT_EQ(state.C, 362436.0 / 16777216.0);
  EXPECT_EQ(state.CD, 7654321.0 / 16777216.0);
  EXPECT_EQ(state.CM, 16777213.0 / 16777216.0);
  EXPECT_EQ(state.I97, 97);
  EXPECT_EQ(state.J97, 33);
  // Values are 24-bit fractions in [0, 1).
  for (double value : draws(state, 5000)) {
    ASSERT_GE(value, 0.0);
    ASSERT_LT(value, 1.0);
    // The cast drops any fraction, so the two sides are equal only if the value is a whole number
    // of 1/16777216 steps.
    ASSERT_EQ(value * 16777216.0, static_cast<double>(static_cast<long long>(value * 16777216.0)));
  }
}

TEST(RandomGenerator, SeedRanges) {
  RandomGeneratorState state;
  EXPECT_FALSE(expectingFatalError([&] { initRandomGenerator(31328, 30081, state); }).occurred);
  EXPECT_FALSE(expectingFatalError([&] { initRandomGenerator(0, 0, state); }).occurred);
  struct Case {
    int seed1, seed2;
    const char* message;
  };
  // Each case pairs one seed just or well outside its range with a valid 0, so the message must
  // name the right parameter and its value.
  for (const Case& c : {Case{31329, 0, "Random seed parameter 1 outside of valid range (0 ... 31328) 31329"},
                        Case{-1, 0, "Random seed parameter 1 outside of valid range (0 ... 31328) -1"},
                        Case{0, 30082, "Random seed parameter 2 outside of valid range (0 ... 30081) 30082"},
                        Case{0, -5, "Random seed parameter 2 outside of valid range (0 ... 30081) -5"}}) {
    const auto outcome = expectingFatalError([&] { initRandomGenerator(c.seed1, c.seed2, state); });
    EXPECT_TRUE(outcome.occurred) << c.seed1 << ", " << c.seed2;
    EXPECT_EQ(outcome.message, std::string("Fatal error: ") + c.message);
  }
}

TEST(RandomGenerator, FixedSeedOptionReproducesTheSequence) {
  RandomGeneratorState first;
  RandomGeneratorState second;
  RandomGeneratorState direct;
  seedRandomGenerator(1234, first);
  seedRandomGenerator(1234, second);
  // A positive option serves as both seeds, which is why the direct call with 1234 twice has to
  // give the same hundred numbers.
  initRandomGenerator(1234, 1234, direct);
  const std::vector<double> a = draws(first, 100);
  EXPECT_EQ(a, draws(second, 100));
  EXPECT_EQ(a, draws(direct, 100));

  ::testing::internal::CaptureStdout();
  // The seeding messages are looked for at debugging verbosity; the level is put back to basic
  // afterwards so that it doesn't carry over into later tests.
  feedback::feedbackInitialise(feedback::outputScreen, "", feedback::verboseDebugging);
  seedRandomGenerator(1234, first);
  seedRandomGenerator(0, first);
  feedback::feedbackInitialise(feedback::outputScreen, "", feedback::verboseBasic);
  const std::string output = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("Random generator seeded via fixed parameters"), std::string::npos) << output;
  EXPECT_NE(output.find("Random generator seeded via time method"), std::string::npos) << output;
}

TEST(RandomGenerator, ClockSeedIsAlwaysInRange) {
  // Seeds from the clock (millisecond 0..999, second 0..59) never raise the range error.
  RandomGeneratorState state;
  const auto outcome = expectingFatalError([&] {
    for (int i = 0; i < 20; ++i) seedRandomGenerator(0, state);
  });
  EXPECT_FALSE(outcome.occurred) << outcome.message;
}

TEST(SamplingSettings, InvalidSettingsAreCorrectedAndReported) {
  struct Case {
    int minSamples, maxSamples;
    double varCoefFailure, varCoefNonFailure;
    int expectedMax;
    double expectedFailure, expectedNonFailure;
    const char* report;  // expected in the output, "" when nothing is reported
  };
  // In turn: a maximum below the minimum is raised to it (500 becomes 1000), a coefficient of 0
  // and one of -0.5 are replaced by 0.1, and a maximum equal to the minimum is accepted silently.
  const Case cases[] = {
      {1000, 500, 0.2, 0.3, 1000, 0.2, 0.3,
       "Error: Maximum number of samples should be greater or equal to the minimum number - current minimum used: 1000"},
      {10, 20, 0.0, 0.3, 20, 0.1, 0.3, "Error: Variation coefficient for failure must be positive. Set to:"},
      {10, 20, 0.2, -0.5, 20, 0.2, 0.1, "Error: Variation coefficient for non-failure must be positive. Set to:"},
      {10, 10, 0.2, 0.3, 10, 0.2, 0.3, ""},
  };
  for (const Case& c : cases) {
    // checkSamplingSettings corrects its arguments in place, so it works on copies and the case
    // stays available for the comparisons.
    int minSamples = c.minSamples;
    int maxSamples = c.maxSamples;
    double failure = c.varCoefFailure;
    double nonFailure = c.varCoefNonFailure;
    ::testing::internal::CaptureStdout();
    checkSamplingSettings(minSamples, maxSamples, failure, nonFailure);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(minSamples, c.minSamples);
    EXPECT_EQ(maxSamples, c.expectedMax);
    EXPECT_EQ(failure, c.expectedFailure);
    EXPECT_EQ(nonFailure, c.expectedNonFailure);
    if (*c.report == '\0') {
      EXPECT_EQ(output.find("Error"), std::string::npos) << output;
    } else {
      EXPECT_NE(output.find(c.report), std::string::npos) << output;
    }
  }
}

} // namespace
} // namespace probabilistic
