// The combination to a discharge wave: what it combines with which correlation, the block
// durations it raises, and the extents it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "calculation/dischargeWave.h"
#include "feedback/feedback.h"
#include "feedback/feedback_parameters.h"
#include "io/allInputData.h"
#include "platform/tests/testFolder.h"
#include "probabilistic/combineElements.h"
#include "probabilistic/tests/probabilisticTestSupport.h"

namespace calculation {
namespace {

namespace fs = std::filesystem;
using probabilistic::testing::expectingFatalError;

// The wave duration handed to every call. The block durations in the tests are chosen around it:
// 12 is shorter, 800 is longer, and one equals it exactly.
constexpr double wave = 720.0;
const double nan = std::numeric_limits<double>::quiet_NaN();

// A working folder with the logging library, and fatal errors that return when expected.
class DischargeWave : public ::testing::Test {
protected:
  // The members below are initialised before this body runs, so folder_ already exists when the
  // link is made in it. Fatal errors have to return here, because the last test inspects the
  // outputs and durations after one.
  DischargeWave() {
    fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / "feedbackDLL.so", folder_ / "feedbackDLL.so");
    feedback::setFatalErrorAction(feedback::fatalErrorActionReturn);
  }
  // Must stay declared before inFolder_, which is initialised from its path; destruction then runs
  // in the reverse order.
  unitTesting::TestFolder folder_{"dischargeWave"};
  unitTesting::InFolder inFolder_{folder_.path()};
};

// One strength and one load variable with rhoT 0.5 and 0.8; block durations over two closing
// situations and three wind directions, those of (1, 1) given.
io::allData twoVariables(double duration1, double duration2) {
  io::allData data;
  data.nrStrengthVariables = 1;
  data.variables = platform::Array<io::variable>(1);
  data.variables(1).rhoT = 0.5;
  data.nrLoadVariables = 1;
  data.loadVariables = platform::Array<io::variable>(1);
  data.loadVariables(1).rhoT = 0.8;
  // The last index is the variable, strength first and then load. Every block outside (1, 1) lasts
  // 1.0, well below the wave, so a block that was skipped when raising shows up.
  data.referencePeriods = platform::Array3<double>(2, 3, 2, 1.0);
  data.referencePeriods(1, 1, 1) = duration1;
  data.referencePeriods(1, 1, 2) = duration2;
  return data;
}

// Three steps are on offer, but the tests that succeed ask for two, one or none, so the later
// entries must not influence their results.
const platform::Array<double> stepBetas{3.0, 2.5, 2.8};
platform::Matrix<double> stepAlphas() {
  platform::Matrix<double> a(3, 2);
  // Each row has unit length, for example 0.36 + 0.64 = 1, as the alphas of a design point should.
  const double rows[3][2] = {{0.6, 0.8}, {0.8, 0.6}, {1.0, 0.0}};
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 2; ++k) a(i, k) = rows[i - 1][k - 1];
  return a;
}

TEST_F(DischargeWave, TwoStepsAreOneOrCombinationWithRhoTWhereTheWaveOutlastsTheBlock) {
  // Variable 1's block is shorter than the wave (its rhoT 0.5 counts); variable 2's equals the
  // wave, so it is the same in both steps (1.0, not its rhoT).
  io::allData data = twoVariables(12.0, wave);
  double beta = 0.0;
  platform::Array<double> alphas(2, 0.0);
  calculation::combineToDischargeWave(data, wave, 2, stepBetas, stepAlphas(), beta, alphas);

  double expectedBeta = 0.0;
  platform::Array<double> expectedAlphas(2, 0.0);
  // Variable 1 has 12 < 720 and keeps its rhoT of 0.5. Variable 2 has exactly 720, the boundary
  // case, and gets 1.0 instead of 0.8.
  const platform::Array<double> rho{0.5, 1.0};
  const auto a = stepAlphas();
  // The two steps in their order: step 1 is element 1.
  probabilistic::combineTwoElementsPartialCorrelation(3.0, probabilistic::rowView(a, 1), 2.5,
                                                      probabilistic::rowView(a, 2), rho, expectedBeta,
                                                      expectedAlphas, probabilistic::combinationOr);
  // Exact equality is intended: the expected values come from the same combination with the same
  // arguments in the same order.
  EXPECT_EQ(beta, expectedBeta);
  EXPECT_EQ(alphas, expectedAlphas);
  EXPECT_LT(beta, 2.5) << "the wave is less safe than its least safe step";
}

TEST_F(DischargeWave, EveryBlockDurationIsRaisedToTheWaveAfterRhoIsTakenAndOneStepIsTheResult) {
  // The NaN duration must end up as the wave too. Comparisons with NaN are false, so a bare
  // "duration < wave" test would leave it in place.
  io::allData data = twoVariables(nan, 800.0);
  // A second NaN, in the last closing situation and wind direction, shows that the raising reaches
  // beyond (1, 1).
  data.referencePeriods(2, 3, 1) = nan;
  double beta = 0.0;
  platform::Array<double> alphas(2, 0.0);
  calculation::combineToDischargeWave(data, wave, 1, stepBetas, stepAlphas(), beta, alphas);
  EXPECT_EQ(beta, 3.0);
  EXPECT_EQ(alphas, (platform::Array<double>{0.6, 0.8}));
  for (int c = 1; c <= 2; ++c)
    for (int w = 1; w <= 3; ++w)
      for (int v = 1; v <= 2; ++v) {
        // Of the 2 x 3 x 2 = 12 durations only the 800 outlasts the wave and stays; the other
        // eleven become 720.
        const double expected = c == 1 && w == 1 && v == 2 ? 800.0 : wave;
        EXPECT_EQ(data.referencePeriods(c, w, v), expected) << c << " " << w << " " << v;
      }
}

TEST_F(DischargeWave, WithoutStepsTheOutputsKeepTheirValuesAndTheDurationsAreRaised) {
  io::allData data = twoVariables(12.0, 12.0);
  // Neither -7 nor the alphas below occur among the step results, so any write to the outputs
  // would be noticed.
  double beta = -7.0;
  platform::Array<double> alphas{0.25, 0.5};
  calculation::combineToDischargeWave(data, wave, 0, stepBetas, stepAlphas(), beta, alphas);
  EXPECT_EQ(beta, -7.0);
  EXPECT_EQ(alphas, (platform::Array<double>{0.25, 0.5}));
  EXPECT_EQ(data.referencePeriods(1, 1, 1), wave);
}

// Extents that do not fit: one fatal error, and neither the outputs nor the durations change.
TEST_F(DischargeWave, ExtentsThatDoNotFitAreAFatalErrorThatChangesNothing) {
  const struct {
    const char* what;
    int n;
    // Each change breaks the fit for its n. The first case also lengthens the betas to four, so
    // that only the three alpha rows fall short.
    std::function<void(io::allData&, platform::Array<double>&, platform::Matrix<double>&, platform::Array<double>&)>
        change;
  } cases[] = {
      {"more steps than alpha rows", 4, [](auto&, auto& b, auto&, auto&) { b.resize(4, 2.0); }},
      {"more steps than betas", 3, [](auto&, auto& b, auto&, auto&) { b.resize(2); }},
      {"an alpha column too many", 3, [](auto&, auto&, auto& a, auto&) { a.assign(3, 3, 0.5); }},
      {"a variable more in the record", 3, [](auto& d, auto&, auto&, auto&) { d.nrLoadVariables = 2; }},
      {"an output alpha too few", 3, [](auto&, auto&, auto&, auto& out) { out.resize(1); }},
      {"no block durations", 3, [](auto& d, auto&, auto&, auto&) { d.referencePeriods = platform::Array3<double>(); }},
      {"block durations of a variable too few", 3,
       [](auto& d, auto&, auto&, auto&) { d.referencePeriods = platform::Array3<double>(1, 1, 1, 12.0); }},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so that one change cannot leak into the next.
    io::allData data = twoVariables(12.0, 12.0);
    platform::Array<double> betas = stepBetas;
    platform::Matrix<double> alphas = stepAlphas();
    platform::Array<double> out{0.25, 0.5};
    c.change(data, betas, alphas, out);
    // The copies are taken after the change, since some cases resize the output alphas or replace
    // the durations themselves.
    const platform::Array3<double> durationsBefore = data.referencePeriods;
    const platform::Array<double> outBefore = out;
    double beta = -7.0;
    const auto outcome = expectingFatalError(
        [&] { calculation::combineToDischargeWave(data, wave, c.n, betas, alphas, beta, out); });
    EXPECT_TRUE(outcome.occurred) << c.what;
    EXPECT_EQ(outcome.message,
              "Fatal error: In the routine combineToDischargeWave the dimensions of the vectors do not match")
        << c.what;
    EXPECT_EQ(beta, -7.0) << c.what;
    EXPECT_EQ(out, outBefore) << c.what;
    // Where durations are present they start at 12, below the wave, so raising them before the
    // extents are checked would fail here.
    EXPECT_EQ(data.referencePeriods, durationsBefore) << c.what;
  }
}

} // namespace
} // namespace calculation
