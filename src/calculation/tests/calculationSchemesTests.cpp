// The calculation schemes and their dispatch: the nesting of the design points "FBC" and "APT" log,
// the results of every scheme where the mechanism is linear in normal variables and upscaling
// changes nothing (the wind directions then combine as independent events), and what leaves no
// result. Scheme "NTI" has its own tests besides.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/calculationSchemes.h"
#include "calculation/tests/schemeTestSupport.h"
#include "probabilistic/betaConversions.h"

namespace calculation {
namespace {

using probabilistic::QFromBeta;
using probabilistic::testing::indexFromQ;
using testing::expectingFatalError;
using testing::LoggedDesignPoints;
using testing::nesting;
using testing::SchemeCalculation;

constexpr int fbc = io::schemeFBC;
constexpr int apt = io::schemeAPT;
constexpr int nti = io::schemeNTI;

// Gives the label for trace messages. Anything that is neither FBC nor APT reads as "NTI", so a
// further scheme needs a branch of its own here.
const char* schemeName(int scheme) { return scheme == fbc ? "FBC" : scheme == apt ? "APT" : "NTI"; }

// The sequences (level, kind) below are those of the schemes' log tables for L = 1; the
// mechanism's own points lie below its row: its submechanism one level down (two, and the fault
// tree one, with several submechanisms).
TEST(Schemes, DesignPointNestingFollowsTheLogTables) {
  // One row of the table: shape alters the ready-made calculation before the run, and expected
  // lists the (level, kind) pairs in the order they are logged, deepest points first and (1, 4)
  // last.
  struct Case {
    const char* what;
    int scheme;
    std::function<void(SchemeCalculation&)> shape;
    std::vector<nesting> expected;
  };
  // A row of kind 12 appears in the FBC cases once for each wind direction in use: one where
  // direction 2 is switched off, two in the fault tree case, which keeps both. The APT cases have
  // none.
  const std::vector<Case> cases{
      {"FBC, wind direction 2 not used", fbc, [](SchemeCalculation& c) { c.data.windWaves(2).isUsed = false; },
       {{5, 7}, {4, 0}, {3, 2}, {3, 12}, {3, 2}, {2, 3}, {1, 4}}},
      {"FBC, duration lines: only the last computation is logged", fbc,
       [](SchemeCalculation& c) {
         c.data.windWaves(2).isUsed = false;
         // The expected rows equal those of the case before, although a duration line triples the
         // z-evaluations (see the test of their number below). The extra computations must
         // therefore stay out of the log.
         c.data.loadVariableData(2, 2).durationLineType = 1;
       },
       {{5, 7}, {4, 0}, {3, 2}, {3, 12}, {3, 2}, {2, 3}, {1, 4}}},
      {"FBC, two submechanisms under a fault tree", fbc, [](SchemeCalculation& c) { c.orFaultTree(); },
       {{6, 7}, {6, 7}, {5, 5}, {4, 0}, {3, 2}, {6, 7}, {6, 7}, {5, 5}, {4, 0}, {3, 2},
        {3, 12}, {3, 12}, {3, 2}, {3, 2}, {2, 3}, {1, 4}}},
      {"FBC, two closing scenarios", fbc,
       [](SchemeCalculation& c) {
         c.data.windWaves(2).isUsed = false;
         // The scenarios are combined from level 3, so their points lie at 3 + 5 down to 3 + 1:
         // (8, 8), (7, 9), (6, 10) for each scenario, then (5, 6) once per scenario and (4, 11)
         // for the combination. The mechanism's own points go below these, at levels 9 and 10.
         c.scenarios(1, {{{1, 0.5}}, {{2, 0.5}}});
       },
       {{10, 7}, {9, 0}, {10, 7}, {9, 0},
        {8, 8}, {7, 9}, {6, 10}, {8, 8}, {7, 9}, {6, 10}, {5, 6}, {5, 6}, {4, 11},
        {3, 2}, {3, 12}, {3, 2}, {2, 3}, {1, 4}}},
      {"FBC, design criteria: the closing scenarios are not combined", fbc,
       [](SchemeCalculation& c) {
         c.data.windWaves(2).isUsed = false;
         c.data.designSettings.designMethod = 5;
         // Same scenarios as in the case before, but kinds 8, 9, 10, 6 and 11 are gone. The
         // mechanism's points nevertheless keep the deep levels 9 and 10, as scenarios are
         // present.
         c.scenarios(1, {{{1, 0.5}}, {{2, 0.5}}});
       },
       {{10, 7}, {9, 0}, {10, 7}, {9, 0}, {3, 2}, {3, 12}, {3, 2}, {2, 3}, {1, 4}}},
      {"APT, both wind directions", apt, [](SchemeCalculation&) {},
       {{6, 7}, {5, 0}, {4, 1}, {3, 2}, {6, 7}, {5, 0}, {4, 1}, {3, 2}, {2, 3}, {1, 4}}},
      {"APT, two closing scenarios in wind direction 1, more than its closing situations in 2", apt,
       [](SchemeCalculation& c) {
         c.scenarios(1, {{{1, 0.5}}, {{2, 0.5}}});
         // The middle scenario has two rules, so (9, 8), (8, 9) comes twice before its (7, 10).
         // Three scenarios give three rows (6, 6), while the mechanism is still computed only
         // twice, as in direction 1.
         c.scenarios(2, {{{1, 1.0}}, {{1, 1.0}, {2, 1.0}}, {{2, 1.0}}});
       },
       {{11, 7}, {10, 0}, {11, 7}, {10, 0},
        {9, 8}, {8, 9}, {7, 10}, {9, 8}, {8, 9}, {7, 10}, {6, 6}, {6, 6}, {5, 11}, {4, 1}, {3, 2},
        {11, 7}, {10, 0}, {11, 7}, {10, 0},
        {9, 8}, {8, 9}, {7, 10}, {9, 8}, {8, 9}, {9, 8}, {8, 9}, {7, 10}, {9, 8}, {8, 9}, {7, 10},
        {6, 6}, {6, 6}, {6, 6}, {5, 11}, {4, 1}, {3, 2},
        {2, 3}, {1, 4}}},
  };
  for (const Case& c : cases) {
    // The number of submechanisms follows from the description: a case that needs two must keep
    // the words "fault tree" in its text.
    SchemeCalculation calculation(std::string(c.what).find("fault tree") != std::string::npos
                                      ? std::vector<int>{101, 102}
                                      : std::vector<int>{101});
    calculation.data.calculationScheme = c.scheme;
    c.shape(calculation);
    LoggedDesignPoints log;
    // A fatal error returns here instead of ending the program, so its message can be shown with
    // the case and the remaining cases still run.
    const auto fatal = expectingFatalError([&] { calculateMechanismByScheme(calculation.data); });
    EXPECT_FALSE(fatal.occurred) << c.what << ": " << fatal.message;
    EXPECT_EQ(log.nestings(), c.expected) << c.what;
    // The nested computations change the current level, and it must be back at 1 afterwards, or
    // the levels of a following computation would be shifted.
    EXPECT_EQ(calculation.data.currentEvaluation, 1) << c.what;
  }
}

// ---- Results -------------------------------------------------------------------------------------

// The final beta when the mechanism's failure probability q occurs in each wind direction with its
// probability, independently: 1 - prod(1 - q p_w).
double independentWindDirections(double q, const std::vector<double>& probabilities) {
  // Multiplies the survival probabilities. For q = 0.00135 and probabilities 0.3 and 0.7 the
  // factors are 1 - 0.000405 and 1 - 0.000945, which leaves a failure probability just below q and
  // so an index just above 3.
  double none = 1.0;
  for (double p : probabilities) none *= 1.0 - q * p;
  return indexFromQ(1.0 - none);
}

// So every scheme gives the same beta: "NTI" computes one time step (no duration variable, every
// time scale "Constant"), which its wave leaves as it is.
TEST(Schemes, TheResultCombinesTheWindDirectionsAsIndependentEvents) {
  const double q = QFromBeta(3.0);
  struct Case {
    const char* what;
    std::vector<double> probabilities;
    std::vector<bool> used;
    double expected;
    int governing;
  };
  // The governing direction is the one with the larger contribution q p_w, and a tie keeps the
  // lower number. A direction not used drops out without the other being rescaled: 0.7 alone gives
  // 0.000945, an index of about 3.11.
  const std::vector<Case> cases{
      {"two used", {0.3, 0.7}, {true, true}, independentWindDirections(q, {0.3, 0.7}), 2},
      {"equal probabilities: the first governs", {0.5, 0.5}, {true, true}, independentWindDirections(q, {0.5, 0.5}), 1},
      {"the first not used", {0.3, 0.7}, {false, true}, independentWindDirections(q, {0.7}), 2},
      {"one wind direction of probability 1", {1.0, 0.0}, {true, false}, 3.0, 1},
  };
  for (const int scheme : {fbc, apt, nti}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(schemeName(scheme)) + ", " + c.what);
      SchemeCalculation calculation;
      calculation.data.calculationScheme = scheme;
      for (int w = 1; w <= 2; ++w) {
        // Wind directions count from 1, the vectors of the case from 0.
        calculation.data.windDirections(w).probability = c.probabilities[static_cast<std::size_t>(w - 1)];
        calculation.data.windWaves(w).isUsed = c.used[static_cast<std::size_t>(w - 1)];
      }
      calculateMechanismByScheme(calculation.data);
      EXPECT_NEAR(calculation.data.beta, c.expected, 1e-9);
      EXPECT_EQ(calculation.data.governingWindDirection, c.governing);
      // Stops the test on a wrong size, since element 41 is read below.
      ASSERT_EQ(calculation.data.alpha.size(), SchemeCalculation::nVar);
      double norm = 0.0;
      for (double a : calculation.data.alpha) norm += a * a;
      EXPECT_NEAR(norm, 1.0, 1e-9);
      EXPECT_GT(calculation.data.alpha(41), 0.0);
    }
  }
}

TEST(Schemes, FBCComputesEveryClosingSituationThriceWithADurationLine) {
  // Each call builds a new calculation and a new TestMechanism, whose constructor sets the
  // plug-in's counters to zero. It must therefore be made before the run, and the count returned
  // is that of this run alone.
  const auto zCalls = [](bool durationLine) {
    SchemeCalculation calculation;
    calculation.data.calculationScheme = fbc;
    if (durationLine) calculation.data.loadVariableData(2, 2).durationLineType = 1;
    testing::TestMechanism plugin;
    calculateMechanismByScheme(calculation.data);
    // The beta is the same with and without the duration line, so the line changes the amount of
    // work but not the result.
    EXPECT_NEAR(calculation.data.beta, independentWindDirections(QFromBeta(3.0), {0.5, 0.5}), 1e-9);
    return plugin.counters().zCalls;
  };
  const auto once = zCalls(false);
  // Without this check, a run that never reached the plug-in would pass the comparison below as 0
  // = 3 * 0.
  EXPECT_GT(once, 0);
  EXPECT_EQ(zCalls(true), 3 * once);
}

TEST(Schemes, DesignCriteriaStoreTheWindDirectionsPoints) {
  for (const int scheme : {fbc, apt}) {
    SCOPED_TRACE(schemeName(scheme));
    SchemeCalculation calculation;
    io::allData& data = calculation.data;
    data.calculationScheme = scheme;
    data.designSettings.designMethod = 5;
    calculation.scenarios(1, {{{1, 1.0}}});                // one plain rule: nothing to store
    calculation.scenarios(2, {{{1, 0.5}}, {{2, 0.5}}});
    calculateMechanismByScheme(data);
    EXPECT_TRUE(data.closingScenarioResults(1).alphas.empty());
    const io::designPointResult& stored = data.closingScenarioResults(2);
    // The stored index is that of the mechanism itself: neither the rules' probabilities of 0.5
    // nor the probability of the wind direction has raised it above 3.
    EXPECT_NEAR(stored.beta, 3.0, 1e-9);
    ASSERT_EQ(stored.alphas.size(), SchemeCalculation::nVar);
    EXPECT_NEAR(stored.alphas(41), 1.0, 1e-9);
    // "FBC" stores the durations of closing situation 1 with it, "APT" none.
    EXPECT_EQ(stored.durations.size(), scheme == fbc ? SchemeCalculation::nVar : 0);
  }
}

// ---- No result -------------------------------------------------------------------------------------

TEST(Schemes, WhatLeavesNoResult) {
  struct Case {
    const char* what;
    int scheme;
    std::function<void(SchemeCalculation&)> shape;
    std::string message;
  };
  const auto noWindDirection = [](SchemeCalculation& c) {
    for (io::windWave& wave : c.data.windWaves) wave.isUsed = false;
  };
  // The plug-in handle is cleared together with the id, so the entry has no loaded library left to
  // compute it. The id 12 returns in the expected message.
  const auto unknownSubmechanism = [](SchemeCalculation& c) {
    c.data.submechanisms(1).subMechanismId = 12;
    c.data.submechanisms(1).libraryHandle = nullptr;
  };
  // Only wind direction 2 gets the unusable rule. Direction 1 can be computed, yet the calculation
  // as a whole must end without a result.
  const auto ruleWithoutProbability = [](SchemeCalculation& c) { c.scenarios(2, {{{1, 0.0}}}); };
  const std::vector<Case> cases{
      {"no scheme", 0, [](SchemeCalculation&) {}, "Unknown calculation scheme:"},
      {"scheme 4", 4, [](SchemeCalculation&) {}, "Unknown calculation scheme:"},
      {"FBC, no wind direction used", fbc, noWindDirection, "No wind direction is used in this calculation"},
      {"APT, no wind direction used", apt, noWindDirection, "No wind direction is used in this calculation"},
      {"FBC, a mechanism without a design point", fbc, unknownSubmechanism, "Submechanism not implemented yet 12"},
      {"APT, a mechanism without a design point", apt, unknownSubmechanism, "Submechanism not implemented yet 12"},
      {"FBC, a closing scenario without a result", fbc, ruleWithoutProbability,
       "Closing scenario rules with zero probability not supported"},
      {"APT, a closing scenario without a result", apt, ruleWithoutProbability,
       "Closing scenario rules with zero probability not supported"},
  };
  for (const Case& c : cases) {
    SchemeCalculation calculation;
    calculation.data.calculationScheme = c.scheme;
    c.shape(calculation);
    // The run takes place inside this helper, so the calculation is handed over shaped but not yet
    // computed.
    testing::expectNoResult(calculation.data, SchemeCalculation::nVar, c.message, c.what);
  }
}

} // namespace
} // namespace calculation
