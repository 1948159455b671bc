// Closing scenarios of hydraulic structures and their rules with closing criteria. The closing
// points and the criteria's value points are chosen on different variables, so that every AND and
// OR combines independent events and the results have closed forms in the failure probabilities.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/closingScenarios.h"
#include "calculation/tests/schemeTestSupport.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/tests/tailSweep.h"

namespace calculation {
namespace {

using probabilistic::PFromBeta;
using probabilistic::QFromBeta;
using probabilistic::rowView;
using probabilistic::testing::indexFromQ;
using testing::expectingFatalError;
using testing::LoggedDesignPoints;
using testing::nesting;

constexpr int nS = 2;
constexpr int nL = 4;
constexpr int nVar = nS + nL;
constexpr int designVariable = nS + 2;  // load variable 2

io::scenarioRule rule(int closingSituation, int criterion1, int criterion2, double probability, int sign1 = 1,
                      int sign2 = 1) {
  io::scenarioRule r;
  r.ruleData1 = closingSituation;
  r.ruleId = criterion1;
  r.ruleData2 = criterion2;
  r.ruleData3 = sign1;
  r.ruleData4 = sign2;
  r.probability = probability;
  return r;
}

io::closingScenario scenario(const std::vector<io::scenarioRule>& rules) {
  io::closingScenario s;
  s.nrRules = static_cast<int>(rules.size());
  s.rules = platform::Array<io::scenarioRule>(rules);
  return s;
}

// One value of a criterion: its u-value, beta and the alphas of load variables 3 and 4.
struct valueDefinition {
  double u = 0.0;
  double beta = 0.0;
  double alpha3 = 1.0;
  double alpha4 = 0.0;
};

io::closingCriterionSchema criterionValues(int windDirection, const std::vector<valueDefinition>& values) {
  io::closingCriterionSchema schema;
  schema.schemaField = windDirection;
  for (const valueDefinition& v : values) {
    io::closingCriterionResult result;
    result.resultValue = v.u;
    result.beta = v.beta;
    result.alphas = platform::Array<io::closingCriterionAlpha>({{3, v.alpha3, 0.0}, {4, v.alpha4, 0.0}});
    result.nrAlphas = 2;
    schema.results.values().push_back(result);
  }
  schema.nrResults = static_cast<int>(values.size());
  return schema;
}

io::closingCriterion criterion(int loadVariableNumber, std::vector<io::closingCriterionSchema> schemas) {
  io::closingCriterion c;
  c.criterionValue = loadVariableNumber;
  c.nrSchemas = static_cast<int>(schemas.size());
  c.schemas = platform::Array<io::closingCriterionSchema>(std::move(schemas));
  return c;
}

// Two wind directions (1 current) and three closing situations with equal durations (so that
// upscaling to the largest discharge duration changes nothing), strength variables 1 and 2, load
// variables 1 .. 4; the closing points: 1 beta 3 on strength variable 1, 2 beta 2.5 on strength
// variable 2, 3 beta 2 on both.
class ClosingScenarios : public ::testing::Test {
protected:
  ClosingScenarios() {
    io::testing::setWindDirections(data, {0.0, 90.0});
    io::testing::setClosingSituations(data, {1, 2, 3});
    io::testing::setStrengthVariables(data, {1, 2});
    io::testing::setLoadVariables(data, {1, 2, 3, 4});
    data.referencePeriods = platform::Array3<double>(3, 2, nVar, 1.0);
    data.closingScenarios = platform::Array<io::closingScenarioSet>(2);
    data.closingScenarioResults = platform::Array<io::designPointResult>(2);
    data.currentWindDirection = 1;
    data.currentEvaluation = level;
    closingAlphas(1, 1) = 1.0;
    closingAlphas(2, 2) = 1.0;
    closingAlphas(3, 1) = 0.6;
    closingAlphas(3, 2) = 0.8;
    reports::clearOutputVariableNames();  // no variable of an earlier computation in the log's tables
  }

  void setScenarios(const std::vector<io::closingScenario>& scenarios) {
    io::closingScenarioSet& set = data.closingScenarios(1);
    set.nrScenarios = static_cast<int>(scenarios.size());
    set.scenarios = platform::Array<io::closingScenario>(scenarios);
  }
  void setCriteria(std::vector<io::closingCriterion> criteria) {
    data.nrClosingCriteria = static_cast<int>(criteria.size());
    data.closingCriteria = platform::Array<io::closingCriterion>(std::move(criteria));
  }

  void combine() { calculateClosingScenarios(data, closingBetas, closingAlphas, beta, alphas); }

  static constexpr int level = 3;
  io::allData data;
  platform::Array<double> closingBetas{3.0, 2.5, 2.0};
  platform::Matrix<double> closingAlphas = platform::Matrix<double>(3, nVar, 0.0);
  double beta = 0.0;
  platform::Array<double> alphas = platform::Array<double>(nVar, 0.0);
};

TEST_F(ClosingScenarios, ARuleOfOneClosingSituationTakesItsProbabilityAndNests) {
  for (const double probability : {1.0, 0.5}) {
    setScenarios({scenario({rule(2, 0, 0, probability)})});
    LoggedDesignPoints log;
    combine();
    EXPECT_NEAR(beta, indexFromQ(QFromBeta(2.5) * probability), 1e-12) << probability;
    EXPECT_EQ(alphas, (platform::Array<double>{0.0, 1.0, 0.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(data.currentEvaluation, level);
    EXPECT_EQ(log.nestings(), (std::vector<nesting>{{level + 5, 8}, {level + 4, 9}, {level + 3, 10}, {level + 2, 6},
                                                    {level + 1, 11}}));
    std::vector<int> shown;
    for (const auto& point : log.points()) shown.push_back(point.closingSituation);
    EXPECT_EQ(shown, (std::vector<int>{2, 2, 2, 2, 0}));
  }
}

TEST_F(ClosingScenarios, TwoRulesAreOrInScenarioTwoAndAndNotElsewhere) {
  const auto twoRules = scenario({rule(1, 0, 0, 1.0), rule(2, 0, 0, 1.0)});
  setScenarios({twoRules, twoRules, twoRules});
  LoggedDesignPoints log;
  combine();
  const double q1 = QFromBeta(3.0), q2 = QFromBeta(2.5);
  const double andNot = q1 * (1.0 - q2), either = q1 + q2 - q1 * q2;
  std::vector<double> scenarioBetas;
  for (const auto& point : log.points())
    if (point.kind == 10) scenarioBetas.push_back(point.beta);
  ASSERT_EQ(scenarioBetas.size(), 3u);
  EXPECT_NEAR(scenarioBetas[0], indexFromQ(andNot), 1e-10);
  EXPECT_NEAR(scenarioBetas[1], indexFromQ(either), 1e-10);
  EXPECT_NEAR(scenarioBetas[2], indexFromQ(andNot), 1e-10);
  EXPECT_NEAR(beta, indexFromQ(1.0 - (1.0 - andNot) * (1.0 - either) * (1.0 - andNot)), 1e-10);
}

// The two rules of a scenario combine in their order: rule 1 is element 1. Where the closing
// situations of both always fail with equal indices on variables of their own, no variable moves the
// index of their OR (scenario 2), which takes the alphas of its element 2: the rule named second.
// Scenario 1 (closing situation 3, index 2) adds nothing to the OR of the scenarios, which fails
// surely and takes scenario 2's alphas.
TEST_F(ClosingScenarios, TheRulesOfAScenarioCombineInTheirOrder) {
  closingBetas = platform::Array<double>{-40.0, -40.0, 2.0};
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "closing situation 2 named first" : "closing situation 1 named first");
    const io::scenarioRule first = rule(1, 0, 0, 1.0), second = rule(2, 0, 0, 1.0);
    setScenarios({scenario({rule(3, 0, 0, 1.0)}), scenario({swapped ? second : first, swapped ? first : second})});
    combine();
    platform::Array<double> expected(nVar, 0.0);
    expected(swapped ? 1 : 2) = 1.0;  // the alphas of the closing situation named second
    EXPECT_EQ(alphas, expected);
  }
}

// ---- Rules with closing criteria ------------------------------------------------------------------

// The closed form of a rule over independent events: the failure probability of the OR over the
// values of q_k w_k, q_k that of the value's AND.
double orOverValues(const std::vector<double>& q, const std::vector<double>& weights) {
  double none = 1.0;
  for (std::size_t k = 0; k < q.size(); ++k) none *= 1.0 - q[k] * weights[k];
  return 1.0 - none;
}

double norm(const platform::Array<double>& a) {
  double sum = 0.0;
  for (double x : a) sum += x * x;
  return std::sqrt(sum);
}

TEST_F(ClosingScenarios, ARuleWithACriterionIntegratesOverTheValuesBands) {
  struct Case {
    const char* what;
    std::vector<valueDefinition> values;
    int sign;
    std::vector<double> weights;
    int governing;  // the value with the largest weighted failure probability
  };
  const std::vector<Case> cases{
      {"two values", {{-1.0, 2.0}, {1.0, 1.5}}, 1, {PFromBeta(0.0), QFromBeta(0.0)}, 2},
      {"three values",
       {{-1.0, 2.0}, {0.5, 1.5}, {1.0, 2.5}},
       1,
       {PFromBeta(-0.25), PFromBeta(0.75) - PFromBeta(-0.25), QFromBeta(0.75)},
       2},
      {"the complement", {{-1.0, 2.0}, {1.0, 1.5}}, -1, {PFromBeta(0.0), QFromBeta(0.0)}, 1},
  };
  for (const Case& c : cases) {
    const io::closingCriterionSchema values = criterionValues(1, c.values);
    combineRuleWithCriterion(data, 3.0, rowView(closingAlphas, 1), values, c.sign, designVariable, beta, alphas);
    std::vector<double> q;
    for (const valueDefinition& v : c.values) q.push_back(QFromBeta(3.0) * (c.sign == -1 ? PFromBeta(v.beta) : QFromBeta(v.beta)));
    EXPECT_NEAR(beta, indexFromQ(orOverValues(q, c.weights)), 1e-10) << c.what;
    const double a = -c.values[static_cast<std::size_t>(c.governing - 1)].u / beta;
    EXPECT_DOUBLE_EQ(alphas(designVariable), a) << c.what;
    EXPECT_GT(alphas(1), 0.0) << c.what;
    EXPECT_NEAR(norm(alphas), 1.0, 1e-10) << c.what;
  }
}

TEST_F(ClosingScenarios, TheDesignVariableAlphaIsBounded) {
  // Weighted almost wholly by the second value, u = -5, while the rule's beta is near 1.65.
  const io::closingCriterionSchema values = criterionValues(1, {{-6.0, 1.0}, {-5.0, 1.0}});
  combineRuleWithCriterion(data, 0.5, rowView(closingAlphas, 1), values, 1, designVariable, beta, alphas);
  EXPECT_GT(5.0 / beta, 1.0);
  EXPECT_EQ(alphas(designVariable), 0.99999);
  alphas(designVariable) = 0.0;
  EXPECT_NEAR(norm(alphas), std::sqrt(1.0 - 0.99999 * 0.99999), 1e-9);
}

TEST_F(ClosingScenarios, ARuleWithTwoCriteriaIntegratesOverTheFirstsBands) {
  // The first criterion's values on load variable 3, the second's on load variable 4.
  const io::closingCriterionSchema first = criterionValues(1, {{-1.0, 2.0, 1.0, 0.0}, {1.0, 1.5, 1.0, 0.0}});
  const io::closingCriterionSchema second = criterionValues(1, {{7.0, 1.0, 0.0, 1.0}, {9.0, 0.5, 0.0, 1.0}});
  const std::vector<double> weights{PFromBeta(0.0), QFromBeta(0.0)};
  for (const int sign2 : {1, -1}) {
    combineRuleWithTwoCriteria(data, first, second, 1, sign2, designVariable, beta, alphas);
    const auto q2 = [&](double b) { return sign2 == -1 ? PFromBeta(b) : QFromBeta(b); };
    const std::vector<double> q{QFromBeta(2.0) * q2(1.0), QFromBeta(1.5) * q2(0.5)};
    EXPECT_NEAR(beta, indexFromQ(orOverValues(q, weights)), 1e-10) << sign2;
    EXPECT_NEAR(norm(alphas), 1.0, 1e-10) << sign2;
  }
}

// A rule's two points of a value combine in the order given: the closing point (or the value point
// of the second criterion) as element 1, the value point of the (first) criterion as element 2. Where
// both points lie beyond the safe floor with equal indices, no variable moves the index of their AND,
// which takes the alphas of its element 2. Every value's points so: the rule's alphas are those of
// the criterion that is element 2 (load variable 3 or 4), scaled by the design variable's alpha
// (load variable 2), and none of the other's.
TEST_F(ClosingScenarios, ARulesPointsCombineInTheOrderGiven) {
  const int variable3 = nS + 3, variable4 = nS + 4;
  closingAlphas = platform::Matrix<double>(3, nVar, 0.0);
  closingAlphas(1, variable4) = 1.0;
  combineRuleWithCriterion(data, 40.0, rowView(closingAlphas, 1), criterionValues(1, {{-1.0, 40.0}, {1.0, 40.0}}), 1,
                           designVariable, beta, alphas);
  EXPECT_GT(alphas(variable3), 0.9) << "the criterion's value point is element 2";
  EXPECT_EQ(alphas(variable4), 0.0) << "the closing point is element 1";

  const io::closingCriterionSchema first = criterionValues(1, {{-1.0, 40.0, 1.0, 0.0}, {1.0, 40.0, 1.0, 0.0}});
  const io::closingCriterionSchema second = criterionValues(1, {{-1.0, 40.0, 0.0, 1.0}, {1.0, 40.0, 0.0, 1.0}});
  combineRuleWithTwoCriteria(data, first, second, 1, 1, designVariable, beta, alphas);
  EXPECT_GT(alphas(variable3), 0.9) << "the first criterion's value point is element 2";
  EXPECT_EQ(alphas(variable4), 0.0);
  combineRuleWithTwoCriteria(data, second, first, 1, 1, designVariable, beta, alphas);
  EXPECT_GT(alphas(variable4), 0.9) << "named the other way round, the other criterion's";
  EXPECT_EQ(alphas(variable3), 0.0);
}

// The rule over a closing point that always fails (index -37) and values of which one fails (index
// -5) and the others all but never (index 30 or 37), in extended precision
// (probabilistic/tests/tailSweep.h): each value's AND with the closing point fails with
// Q(-37) Q(beta_k), weighted by its band w_k (below the first midpoint, above the last, between the
// midpoints with its neighbours), and the rule fails where any does: 1 - prod (1 - w_k Q(-37)
// Q(beta_k)), its survival that product, each formed on its own. An index tells no probability
// below the floor 1e-300 apart: a value weighted below it has the safe floor for its index, which
// the OR counts as 1e-300.
double extendedRuleIndex(const std::vector<valueDefinition>& values) {
  using probabilistic::testing::Extended;
  using probabilistic::testing::extendedTailsOfBeta;
  const std::size_t n = values.size();
  Extended logSurvival = 0.0L;
  for (std::size_t k = 0; k < n; ++k) {
    const auto midpoint = [&](std::size_t j) { return (values[k].u + values[j].u) / 2.0; };
    Extended weight = 0.0L;
    if (k == 0) {
      weight = extendedTailsOfBeta(midpoint(1)).survival;
    } else if (k == n - 1) {
      weight = extendedTailsOfBeta(midpoint(n - 2)).failure;
    } else {
      const auto low = extendedTailsOfBeta(midpoint(k - 1)), high = extendedTailsOfBeta(midpoint(k + 1));
      weight = midpoint(k - 1) >= 0.0 ? low.failure - high.failure : high.survival - low.survival;
    }
    const Extended fails = std::max(
        weight * extendedTailsOfBeta(-37.0).failure * extendedTailsOfBeta(values[k].beta).failure,
        static_cast<Extended>(probabilistic::probabilityFloor));
    logSurvival += std::log1p(-fails);
  }
  return probabilistic::testing::extendedIndexOfTails(-std::expm1(logSurvival), std::exp(logSurvival));
}

// A criterion whose values reach beyond u = 8.3, of which only the one in a band there fails: the
// band's weight from the tails above it, Q(lo) - Q(hi). As Phi(hi) - Phi(lo) it weighed 0 above 8.3
// (the rule's index 30.0 where 8.803) and kept a few digits from 7.5 (7.9928 where 8.0045).
TEST_F(ClosingScenarios, ABandBeyondTheRoundingOfPhiKeepsItsWeight) {
  struct Case {
    std::vector<valueDefinition> values;
    double worked;  // the index worked out by hand, to four digits
  } cases[] = {
      {{{0.0, 30.0}, {8.6, 30.0}, {9.0, -5.0}, {9.4, 30.0}, {9.8, 30.0}}, 8.803},
      {{{0.0, 30.0}, {7.8, 30.0}, {8.2, -5.0}, {8.6, 30.0}, {9.0, 30.0}}, 8.0045},
  };
  for (const Case& c : cases) {
    combineRuleWithCriterion(data, -37.0, rowView(closingAlphas, 1), criterionValues(1, c.values), 1, designVariable,
                             beta, alphas);
    EXPECT_NEAR(beta, extendedRuleIndex(c.values), 1e-12) << c.worked;
    EXPECT_NEAR(beta, c.worked, 5e-4);
  }
}

// A band that holds all of the design variable but its far tails weighs all but 1: the first value's
// below a midpoint far above 0, the last one's above a midpoint far below it, a middle one's from far
// below to far above. Where that value fails all but surely (index -37, with the closing point of
// -37), the rule survives only where the design variable lies outside the band: with the band's
// complement, the far tails, Q(8.5), Q(8.1) or 2 Q(8.5) (every other value survives all but surely).
// As 1 less the band's weight that complement kept no digit from a midpoint of 8.3 on (the failing
// floor, -37.05, where -8.5) and a few from 7.5 on.
TEST_F(ClosingScenarios, ABandOfAllButTheFarTailsKeepsItsComplement) {
  struct Case {
    std::vector<valueDefinition> values;
    double survival;  // of the rule
  } cases[] = {
      {{{8.0, -37.0}, {9.0, 30.0}}, QFromBeta(8.5)},
      {{{7.6, -37.0}, {8.6, 30.0}}, QFromBeta(8.1)},
      {{{-9.0, 30.0}, {-8.0, -37.0}}, QFromBeta(8.5)},
      {{{-17.0, 30.0}, {0.0, -37.0}, {17.0, 30.0}}, 2.0 * QFromBeta(8.5)},
  };
  for (const Case& c : cases) {
    combineRuleWithCriterion(data, -37.0, rowView(closingAlphas, 1), criterionValues(1, c.values), 1, designVariable,
                             beta, alphas);
    EXPECT_NEAR(beta, -indexFromQ(c.survival), 1e-12) << "values from " << c.values.front().u;
  }
}

// The same rule over the tail sweep: the failing value at t, its neighbours at t - 0.4 and t + 0.4
// (its band from t - 0.2 to t + 0.2), for t from 5 to 9 by 0.05, 20 and 37, on both signs; each step
// (the AND, the weighting, the OR) rounds the index by a few units of 1e-16 relative: within 1e-12.
// The values at -t are the mirror image of those at t, each band of the one that of the other
// (the failing value's band weighs the same bits, bandProbability): the two rules agree. And the
// rule's index rises with t.
TEST_F(ClosingScenarios, ARuleWithACriterionOverTheTailSweep) {
  const auto ruleAt = [&](double t, std::vector<valueDefinition>& values) {
    values = {{t - 0.4, 37.0}, {t, -5.0}, {t + 0.4, 37.0}};
    combineRuleWithCriterion(data, -37.0, rowView(closingAlphas, 1), criterionValues(1, values), 1, designVariable,
                             beta, alphas);
    return beta;
  };
  double previous = 0.0;
  for (const double t : probabilistic::testing::sweptIndices()) {
    SCOPED_TRACE("the failing value at " + std::to_string(t));
    std::vector<valueDefinition> values;
    const double above = ruleAt(t, values);
    EXPECT_NEAR(above, extendedRuleIndex(values), 1e-12);
    const double below = ruleAt(-t, values);
    EXPECT_NEAR(below, extendedRuleIndex(values), 1e-12);
    EXPECT_NEAR(above, below, 1e-12) << "the values and their mirror image";
    EXPECT_GT(above, previous);
    previous = above;
  }
}

TEST_F(ClosingScenarios, TheCriterionOfAWindDirectionIsItsFirstEntry) {
  const io::closingCriterion c = criterion(2, {criterionValues(2, {}), criterionValues(1, {}), criterionValues(2, {})});
  EXPECT_EQ(getCriterionWindDirectionIndex(c, 2), 1);
  EXPECT_EQ(getCriterionWindDirectionIndex(c, 1), 2);
  EXPECT_EQ(getCriterionWindDirectionIndex(c, 3), -1);
  EXPECT_EQ(getCriterionWindDirectionIndex(criterion(2, {}), 1), -1);
}

// ---- What cannot be combined ----------------------------------------------------------------------

TEST_F(ClosingScenarios, UnusableRulesAreFatalAndLeaveNoResult) {
  const io::closingCriterionSchema good = criterionValues(1, {{-1.0, 2.0}, {1.0, 1.5}});
  struct Case {
    const char* what;
    std::vector<io::closingScenario> scenarios;
    std::vector<io::closingCriterion> criteria;
    std::string message;
  };
  const std::vector<Case> cases{
      {"zero probability", {scenario({rule(1, 0, 0, 0.0)})}, {}, "Closing scenario rules with zero probability not supported"},
      {"a closing situation with a second criterion only", {scenario({rule(1, 0, 2, 1.0)})}, {},
       "Given scenario rule option not implemented"},
      {"no rule", {scenario({})}, {}, "Minimal 1 rule needed in a scenario"},
      {"three rules", {scenario({rule(1, 0, 0, 1.0), rule(2, 0, 0, 1.0), rule(1, 0, 0, 1.0)})}, {},
       "More than two rules in a scenario not supported"},
      {"a closing situation without a design point", {scenario({rule(1, 0, 0, 1.0)}), scenario({rule(3, 0, 0, 1.0)})}, {},
       "Closing scenario rule names closing situation 3, which has no design point"},
      {"no such criterion", {scenario({rule(1, 2, 0, 1.0)})}, {criterion(2, {good})},
       "Closing scenario rule names closing criterion 2, which does not exist"},
      {"no values for the wind direction", {scenario({rule(1, 1, 0, 1.0)})}, {criterion(2, {criterionValues(2, {{-1.0, 2.0}, {1.0, 1.5}})})},
       "Closing criterion 1 has no values for wind direction 1"},
      {"one value", {scenario({rule(1, 1, 0, 1.0)})}, {criterion(2, {criterionValues(1, {{-1.0, 2.0}})})},
       "Closing criterion values for wind direction 1: fewer than two values"},
      {"descending u-values", {scenario({rule(1, 1, 0, 1.0)})}, {criterion(2, {criterionValues(1, {{1.0, 2.0}, {-1.0, 1.5}})})},
       "Closing criterion values for wind direction 1: the u-values are not ascending"},
      {"a design variable that is no load variable", {scenario({rule(1, 1, 0, 1.0)})}, {criterion(5, {good})},
       "Closing criterion values for wind direction 1: the design variable is no load variable"},
      {"two criteria with other load variables", {scenario({rule(0, 1, 2, 1.0)})},
       {criterion(2, {good}), criterion(2, {criterionValues(1, {{-1.0, 2.0}})})},
       "Closing criterion values for wind direction 1: the two criteria differ in their values"},
  };
  closingBetas(3) = std::nan("");  // not computed
  for (const Case& c : cases) {
    setScenarios(c.scenarios);
    setCriteria(c.criteria);
    LoggedDesignPoints log;
    const auto fatal = expectingFatalError([&] { combine(); });
    EXPECT_EQ(fatal.message, "Fatal error: " + c.message) << c.what;
    EXPECT_TRUE(std::isnan(beta)) << c.what;
    for (const auto& point : log.points()) EXPECT_NE(point.kind, 11) << c.what << ": no combined point is logged";
    EXPECT_EQ(data.currentEvaluation, level) << c.what;
  }

  // A value that was not computed (NULL in the file): each field of each value in turn.
  for (int k = 1; k <= 2; ++k) {
    for (const char* field : {"beta", "u-value", "alpha of load variable 3", "alpha of load variable 4"}) {
      io::closingCriterionSchema notComputed = good;
      io::closingCriterionResult& value = notComputed.results(k);
      const std::string f = field;
      double& spoilt = f == "beta" ? value.beta : f == "u-value" ? value.resultValue
                                                 : value.alphas(f.back() == '3' ? 1 : 2).alpha;
      spoilt = std::nan("");
      const auto fatal = expectingFatalError([&] {
        combineRuleWithCriterion(data, 3.0, rowView(closingAlphas, 1), notComputed, 1, designVariable, beta, alphas);
      });
      EXPECT_EQ(fatal.message, "Fatal error: Closing criterion values for wind direction 1: value " +
                                   std::to_string(k) + " (result 0): its " + f + " is NULL, a result not computed");
      EXPECT_TRUE(std::isnan(beta));
    }
  }

  // A closing point whose AND with a value has no result (here its alphas are not numbers, so the
  // correlation of the two is none): the rule has no result, with a warning, and no fatal error of
  // a NaN probability weighted by its band.
  platform::Matrix<double> spoiltAlphas = closingAlphas;
  spoiltAlphas(1, 1) = std::nan("");
  for (const int sign : {1, -1}) {
    ::testing::internal::CaptureStdout();
    const auto outcome = expectingFatalError(
        [&] { combineRuleWithCriterion(data, 3.0, rowView(spoiltAlphas, 1), good, sign, designVariable, beta, alphas); });
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(outcome.occurred) << outcome.message;
    EXPECT_TRUE(std::isnan(beta)) << sign;
    EXPECT_NE(printed.find("No result of the closing criterion values for wind direction 1: value 1"), std::string::npos)
        << printed;
  }

  // An alpha of a variable that is not there.
  io::closingCriterionSchema badPair = good;
  badPair.results(2).alphas(2).variableId = 7;
  const auto fatal = expectingFatalError(
      [&] { combineRuleWithCriterion(data, 3.0, rowView(closingAlphas, 1), badPair, 1, designVariable, beta, alphas); });
  EXPECT_EQ(fatal.message,
            "Fatal error: Closing criterion values for wind direction 1: an alpha of load variable 7, which does not exist");
  EXPECT_TRUE(std::isnan(beta));
}

TEST_F(ClosingScenarios, CriteriaWithDifferentDesignVariablesAreFatalButCombined) {
  const io::closingCriterionSchema values = criterionValues(1, {{-1.0, 2.0}, {1.0, 1.5}});
  setCriteria({criterion(2, {values}), criterion(3, {values})});
  setScenarios({scenario({rule(1, 1, 0, 1.0)})});
  const auto fatal = expectingFatalError([&] { combine(); });
  EXPECT_EQ(fatal.message, "Fatal error: Different design variables in closing criteria not supported");
  EXPECT_FALSE(std::isnan(beta));
  EXPECT_NE(alphas(designVariable), 0.0);  // the first criterion's design variable
}

// ---- Design criteria --------------------------------------------------------------------------------

TEST_F(ClosingScenarios, OnlyOnePlainRuleHasNoCriterionScenarios) {
  struct Case {
    const char* what;
    std::vector<io::closingScenario> scenarios;
    bool expected;
  };
  const std::vector<Case> cases{
      {"one plain rule", {scenario({rule(2, 0, 0, 1.0)})}, false},
      {"no scenario", {}, true},
      {"two plain scenarios", {scenario({rule(1, 0, 0, 1.0)}), scenario({rule(2, 0, 0, 1.0)})}, true},
      {"two plain rules", {scenario({rule(1, 0, 0, 1.0), rule(2, 0, 0, 1.0)})}, true},
      {"a first criterion", {scenario({rule(1, 1, 0, 1.0)})}, true},
      {"a negative second criterion", {scenario({rule(1, 0, -1, 1.0)})}, true},
  };
  for (const Case& c : cases) {
    setScenarios(c.scenarios);
    EXPECT_EQ(hasCriterionScenarios(data, 1), c.expected) << c.what;
  }
}

TEST_F(ClosingScenarios, TheWindDirectionResultIsStoredUnderDesignCriteriaOnly) {
  data.currentWindDirection = 2;
  const platform::Array<double> longer{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
  const platform::Array<double> durations{1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
  storeWindDirectionResult(data, 2.5, longer, durations);
  EXPECT_EQ(data.closingScenarioResults(2).beta, 0.0);
  EXPECT_TRUE(data.closingScenarioResults(2).alphas.empty());

  data.designSettings.designMethod = 5;
  storeWindDirectionResult(data, 2.5, longer);
  EXPECT_EQ(data.closingScenarioResults(2).beta, 2.5);
  EXPECT_EQ(data.closingScenarioResults(2).alphas, (platform::Array<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}));
  EXPECT_TRUE(data.closingScenarioResults(2).durations.empty());
  storeWindDirectionResult(data, 3.5, longer, durations);
  EXPECT_EQ(data.closingScenarioResults(2).durations, durations);
  EXPECT_TRUE(data.closingScenarioResults(1).alphas.empty());
}

} // namespace
} // namespace calculation
