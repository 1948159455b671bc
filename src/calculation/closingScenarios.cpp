/*
 * Forms one design point for the current wind direction out of the design points of its closing
 * situations, by way of rules and scenarios. calculateClosingScenarios turns the rules into
 * points, weights them with their probabilities, joins one or two rules into a scenario, upscales
 * the scenarios when there are several and combines them with OR. Rules that name closing criteria
 * pass through one shared integration over stored u-values of the design variable. NaN with alphas
 * 0 means "no result" and is tested before rules or scenarios are combined. The record's
 * currentWindDirection and the closing points must be set before the call; currentEvaluation moves
 * during it and is put back.
 */
#include "calculation/closingScenarios.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "calculation/schemeSupport.h"
#include "combination/combinationSupport.h"
#include "combination/designPointUpscaling.h"
#include "feedback/feedback.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/combineElements.h"
#include "probabilistic/workArrays.h"

namespace calculation {

namespace {

using probabilistic::ConstRealVector;
using probabilistic::RealVector;
using probabilistic::rowView;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// Keeps 1 - a * a above 0 when the design variable takes nearly the whole design point: at this
// limit the other alphas are still scaled by about 0.0045 instead of becoming 0.
constexpr double largestDesignVariableAlpha = 0.99999;
constexpr int designMethodCriteria = 5;

// A design point that could not be formed.
void noPoint(double& beta, RealVector alphas) {
  beta = notANumber;
  for (std::ptrdiff_t i = 1; i <= alphas.size(); ++i) alphas(i) = 0.0;
}

// The length of the target decides how much is copied, so `fromAlphas` must hold at least as many
// elements.
void copyPoint(double fromBeta, ConstRealVector fromAlphas, double& beta, RealVector alphas) {
  beta = fromBeta;
  for (std::ptrdiff_t i = 1; i <= alphas.size(); ++i) alphas(i) = fromAlphas(i);
}

// ---- Rules with closing criteria --------------------------------------------------------------

// The u-value of value k.
double uValue(const io::closingCriterionSchema& values, int k) { return values.results(k).resultValue; }

// The probability that the design variable falls in the band around value k of n (`failure`), and
// that it falls outside it (`survival`): the band below the midpoint with value 2 for the first,
// above the midpoint with value n - 1 for the last, between the midpoints with its neighbours for
// the others. The band from the tail on its side (bandProbability: a band above u = 8.3 would
// otherwise weigh 0), and the outside as the tails beyond the band, so that a band that holds all
// but the far tails keeps their digits, which 1 less its weight would round away.
probabilistic::Tails bandWeight(const io::closingCriterionSchema& values, int k) {
  // Neighbouring bands share their midpoint, so the n weights add up to 1. With u-values 1, 2 and
  // 3 the midpoints are 1.5 and 2.5, and the weights about 0.933, 0.061 and 0.006. At least two
  // values are needed, since the first band reads value 2 and the last reads value n - 1;
  // unusableValues refuses shorter lists beforehand.
  const int n = static_cast<int>(values.results.size());
  const auto midpoint = [&](int j) { return (uValue(values, k) + uValue(values, j)) / 2.0; };
  if (k == 1) return {probabilistic::PFromBeta(midpoint(2)), probabilistic::QFromBeta(midpoint(2))};
  if (k == n) return {probabilistic::QFromBeta(midpoint(n - 1)), probabilistic::PFromBeta(midpoint(n - 1))};
  const double lo = midpoint(k - 1), hi = midpoint(k + 1);
  return {probabilistic::bandProbability(lo, hi), probabilistic::PFromBeta(lo) + probabilistic::QFromBeta(hi)};
}

// Why the values cannot be integrated over; empty when they can.
std::string unusableValues(const io::allData& data, const io::closingCriterionSchema& values, int dv) {
  // The NULL test has to precede the test of the order: a comparison with NaN is false, so a
  // missing u-value would pass as ascending.
  const int n = static_cast<int>(values.results.size());
  if (n < 2) return "fewer than two values";
  // A stored value that was not computed (NULL in the file) has no number to integrate over.
  for (int k = 1; k <= n; ++k) {
    const io::closingCriterionResult& value = values.results(k);
    // When more than one field of a value is NULL the last one found is reported, so an alpha goes
    // before the u-value and the u-value before the beta.
    std::string field;
    if (std::isnan(value.beta)) field = "beta";
    if (std::isnan(value.resultValue)) field = "u-value";
    for (const io::closingCriterionAlpha& pair : value.alphas) {
      if (std::isnan(pair.alpha)) field = "alpha of load variable " + std::to_string(pair.variableId);
    }
    if (!field.empty()) {
      return "value " + std::to_string(k) + " (result " + std::to_string(value.resultId) + "): its " + field +
             " is NULL, a result not computed";
    }
  }
  // Equal neighbours are accepted; they only make a band narrower. U-values 1, 1 and 2 give the
  // bands below 1, from 1 to 1.5 and above 1.5.
  for (int k = 2; k <= n; ++k) {
    if (uValue(values, k) < uValue(values, k - 1)) return "the u-values are not ascending";
  }
  // The ids are used as positions behind the strength variables in valuePoint, so one outside
  // 1..nrLoadVariables would write outside the alphas or into another variable's place.
  for (const io::closingCriterionResult& value : values.results) {
    for (const io::closingCriterionAlpha& pair : value.alphas) {
      if (pair.variableId < 1 || pair.variableId > data.nrLoadVariables)
        return "an alpha of load variable " + std::to_string(pair.variableId) + ", which does not exist";
    }
  }
  // Load variables follow the strength variables: with 10 strength and 4 load variables only
  // positions 11 to 14 pass. This also refuses position 0, which calculateClosingScenarios passes
  // when it found no closing criteria.
  if (dv <= data.nrStrengthVariables || dv > data.nrStrengthVariables + data.nrLoadVariables)
    return "the design variable is no load variable";
  return {};
}

// On refusal the fatal error is given and the output point already holds "no result", so a caller
// only has to return.
bool usableValues(const io::allData& data, const io::closingCriterionSchema& values, int dv, double& beta,
                  RealVector alphas) {
  const std::string why = unusableValues(data, values, dv);
  if (why.empty()) return true;
  feedback::fatalErrorTxt("Closing criterion values for wind direction " + std::to_string(values.schemaField) + ": " +
                          why);
  noPoint(beta, alphas);
  return false;
}

// Value point k of a criterion: its beta, and the alpha of the j-th pair at the position the j-th
// pair of `positions` (value k of the same or of another criterion) names; the complement when the
// sign is -1.
void valuePoint(const io::allData& data, const io::closingCriterionResult& value,
                const io::closingCriterionResult& positions, int sign, double& beta, RealVector alphas) {
  // Negating both the beta and the alphas describes the complementary event: a value with beta 2
  // and alpha 0.6 becomes beta -2 and alpha -0.6. Only -1 does this; other signs, 0 included,
  // leave the value as it is.
  const double factor = sign == -1 ? -1.0 : 1.0;
  // The caller reuses the same work array for successive values, and the pairs name only some of
  // the variables, so alphas left from the previous value must be cleared first.
  for (std::ptrdiff_t i = 1; i <= alphas.size(); ++i) alphas(i) = 0.0;
  // `positions` must have at least as many pairs as `value`. combineRuleWithTwoCriteria checks
  // this before integrating; combineRuleWithCriterion passes the same value for both.
  for (std::ptrdiff_t j = 1; j <= value.alphas.size(); ++j)
    alphas(data.nrStrengthVariables + positions.alphas(j).variableId) = factor * value.alphas(j).alpha;
  beta = factor * value.beta;
}

// The integration over the values of `values`: P_k = AND(first(k), second(k)) weighted with its
// band, the OR of all P_k, and the design variable's alpha from the governing value.
template <class Points>
void integrateOverValues(const io::closingCriterionSchema& values, int dv, Points points,
                         double& beta, RealVector alphas) {
  // `points(k, ...)` must fill both elements completely for each value k, because their arrays are
  // allocated once and shared by all rounds. The caller must have had `values` accepted by
  // usableValues.
  const int n = static_cast<int>(values.results.size());
  const std::ptrdiff_t nVar = alphas.size();
  platform::Array<double> betas, firstAlphas, secondAlphas, rho1, rho0;
  platform::Matrix<double> pointAlphas;
  if (!probabilistic::allocateArrays(static_cast<long>(n) * nVar, [&] {
        betas.assign(n, 0.0);
        pointAlphas.assign(n, nVar, 0.0);
        firstAlphas.assign(nVar, 0.0);
        secondAlphas.assign(nVar, 0.0);
        rho1.assign(nVar, 1.0);
        rho0.assign(nVar, 0.0);
      })) {
    noPoint(beta, alphas);
    return;
  }
  for (int k = 1; k <= n; ++k) {
    double firstBeta = 0.0, secondBeta = 0.0;
    points(k, firstBeta, RealVector(firstAlphas), secondBeta, RealVector(secondAlphas));
    // With rho1 the two elements share their variables fully: both are points of the same load and
    // strength variables at the same moment of the integration. The order of the two elements is
    // the one in which `points` fills them.
    probabilistic::combineTwoElementsPartialCorrelation(firstBeta, firstAlphas, secondBeta, secondAlphas, rho1, betas(k),
                                                        rowView(pointAlphas, k), probabilistic::combinationAnd);
    // A value point whose AND has no result (the combination said why) leaves the rule without one.
    if (std::isnan(betas(k))) {
      feedback::warningMessageTxt("No result of the closing criterion values for wind direction " +
                                  std::to_string(values.schemaField) + ": value " + std::to_string(k) +
                                  " combined with its partner has no result");
      noPoint(beta, alphas);
      return;
    }
    // Only the beta takes in the band's weight; the alphas of the value point stay as the AND left
    // them. Both tails are passed on so that a weight very near 0 or 1 keeps its digits.
    betas(k) = probabilistic::weightedIndex(probabilistic::tailsOfBeta(betas(k)), bandWeight(values, k));
  }
  // The bands exclude one another and their weights are already in the betas, so the OR is taken
  // with correlation 0 for each variable.
  probabilistic::combineMultipleElements(betas, pointAlphas, rho0, beta, alphas, probabilistic::combinationOr);

  // The governing value is the one with the smallest weighted beta, the first of equal ones.
  // Starting from infinity leaves value 1 governing when no beta is finite.
  int governing = 1;
  double smallest = std::numeric_limits<double>::infinity();
  for (int k = 1; k <= n; ++k) {
    if (betas(k) < smallest) {
      smallest = betas(k);
      governing = k;
    }
  }
  // A design point lies at u = -alpha * beta, so the design variable's alpha follows from the
  // governing u-value. With u = 2 and a combined beta of 4, a = -0.5 and the other alphas are
  // scaled by sqrt(0.75), about 0.866, which makes room for the new component in a vector of
  // length 1.
  const double a = std::clamp(-uValue(values, governing) / beta, -largestDesignVariableAlpha, largestDesignVariableAlpha);
  const double scale = std::sqrt(1.0 - a * a);
  for (std::ptrdiff_t i = 1; i <= nVar; ++i) alphas(i) *= scale;
  alphas(dv) = a;
}

// ---- Closing scenarios ------------------------------------------------------------------------

struct scenarioContext {
  // Holds references to the arguments of calculateClosingScenarios, so a context may not outlive
  // that call.
  io::allData& data;
  const platform::Array<double>& closingBetas;
  const platform::Matrix<double>& closingAlphas;
  int windDirection;
  int designVariable;
};

// The values of closing criterion c (a position) for the context's wind direction; null after the
// fatal error when there are none.
const io::closingCriterionSchema* criterionValues(const scenarioContext& context, int c) {
  // Positions count from 1 and only the upper end is tested here; ruleDesignPoint asks for a
  // criterion only when its number is at least 1. The pointer leads into the record and holds as
  // long as closingCriteria is not changed.
  const io::allData& data = context.data;
  if (c > data.closingCriteria.size()) {
    feedback::fatalErrorTxt("Closing scenario rule names closing criterion " + std::to_string(c) +
                            ", which does not exist");
    return nullptr;
  }
  const int index = getCriterionWindDirectionIndex(data.closingCriteria(c), context.windDirection);
  if (index < 1) {
    feedback::fatalErrorTxt("Closing criterion " + std::to_string(c) + " has no values for wind direction " +
                            std::to_string(context.windDirection));
    return nullptr;
  }
  return &data.closingCriteria(c).schemas(index);
}

// The design point of one rule, before its probability.
void ruleDesignPoint(const scenarioContext& context, const io::scenarioRule& rule, double& beta, RealVector alphas) {
  // Three forms are accepted, written as (cs, c1, c2): (2, 0, 0) copies closing situation 2, (2,
  // 1, 0) combines it with criterion 1, and (0, 1, 2) combines criteria 1 and 2. A closing
  // situation together with a second criterion, such as (2, 1, 3), is refused.
  const int cs = rule.ruleData1;
  const int c1 = rule.ruleId;
  const int c2 = rule.ruleData2;
  const bool withSituation = cs >= 1 && c2 <= 0;
  const bool twoCriteria = cs <= 0 && c1 >= 1 && c2 >= 1;
  if (!withSituation && !twoCriteria) {
    feedback::fatalErrorTxt("Given scenario rule option not implemented");
    noPoint(beta, alphas);
    return;
  }
  // A closing situation whose own calculation gave NaN is stopped here, before it can enter a
  // combination.
  if (withSituation && (cs > context.closingBetas.size() || std::isnan(context.closingBetas(cs)))) {
    feedback::fatalErrorTxt("Closing scenario rule names closing situation " + std::to_string(cs) +
                            ", which has no design point");
    noPoint(beta, alphas);
    return;
  }
  // Both criteria are looked up before either is tested, so that both errors are reported when
  // fatal errors return. A null values1 is normal for a rule without a criterion, which is why the
  // test below also looks at c1.
  const io::closingCriterionSchema* values1 = c1 >= 1 ? criterionValues(context, c1) : nullptr;
  const io::closingCriterionSchema* values2 = twoCriteria ? criterionValues(context, c2) : nullptr;
  if ((c1 >= 1 && values1 == nullptr) || (twoCriteria && values2 == nullptr)) {
    noPoint(beta, alphas);
  } else if (twoCriteria) {
    combineRuleWithTwoCriteria(context.data, *values1, *values2, rule.ruleData3, rule.ruleData4, context.designVariable,
                               beta, alphas);
  } else if (c1 >= 1) {
    combineRuleWithCriterion(context.data, context.closingBetas(cs), rowView(context.closingAlphas, cs), *values1,
                             rule.ruleData3, context.designVariable, beta, alphas);
  } else {
    copyPoint(context.closingBetas(cs), rowView(context.closingAlphas, cs), beta, alphas);
  }
}

// The closing situation a scenario's rows show: its first rule's, 0 when that names none that
// has durations.
int shownClosingSituation(const io::allData& data, const io::closingScenario& scenario) {
  // Used for the log rows only, not for the calculation. A result of 0 makes the callers take the
  // durations of row 1.
  if (scenario.rules.empty()) return 0;
  const int cs = scenario.rules(1).ruleData1;
  return cs >= 1 && cs <= data.referencePeriods.extent(1) ? cs : 0;
}

// The design point of scenario s from its rules' points, each after its probability.
void scenarioDesignPoint(int s, const platform::Array<double>& ruleBetas, const platform::Matrix<double>& ruleAlphas,
                         double& beta, RealVector alphas) {
  const std::ptrdiff_t nRules = ruleBetas.size();
  if (nRules == 0) {
    feedback::fatalErrorTxt("Minimal 1 rule needed in a scenario");
    noPoint(beta, alphas);
  } else if (nRules > 2) {
    feedback::fatalErrorTxt("More than two rules in a scenario not supported");
    noPoint(beta, alphas);
  } else if (std::isnan(ruleBetas(1)) || (nRules == 2 && std::isnan(ruleBetas(2)))) {
    // A single rule without a result leaves the whole scenario without one. The count is tested
    // first because ruleBetas(2) exists only with two rules.
    noPoint(beta, alphas);
  } else if (nRules == 1) {
    copyPoint(ruleBetas(1), rowView(ruleAlphas, 1), beta, alphas);
  } else {
    const std::ptrdiff_t nVar = alphas.size();
    const platform::Array<double> rho(nVar, 1.0);
    // The second rule is copied because it may be negated below, while the rule's own point in
    // ruleAlphas must stay unchanged.
    platform::Array<double> second(nVar, 0.0);
    double secondBeta = ruleBetas(2);
    for (std::ptrdiff_t i = 1; i <= nVar; ++i) second(i) = ruleAlphas(2, i);
    int code = probabilistic::combinationOr;
    // Scenario 2 is "rule 1 or rule 2"; the other scenarios are "rule 1 and not rule 2". With rule
    // betas 3 and 2, scenario 2 combines 3 and 2 with OR, while scenario 1 combines 3 and -2 with
    // AND. The position of a scenario in its set therefore carries meaning, and reordering the set
    // changes the result.
    if (s != 2) {
      secondBeta = -secondBeta;
      for (double& alpha : second) alpha = -alpha;
      code = probabilistic::combinationAnd;
    }
    probabilistic::combineTwoElementsPartialCorrelation(ruleBetas(1), rowView(ruleAlphas, 1), secondBeta, second, rho,
                                                        beta, alphas, code);
  }
}

} // namespace

// ---- Closing scenarios ------------------------------------------------------------------------

void calculateClosingScenarios(io::allData& data, const platform::Array<double>& closingBetas,
                               const platform::Matrix<double>& closingAlphas, double& beta, RealVector alphas) {
  // Each return after the level is first changed has to put this value back, since the calling
  // scheme goes on logging with it.
  const int level = data.currentEvaluation;
  const int w = data.currentWindDirection;
  const int nVar = combination::numberOfVariables(data);
  if (w < 1 || w > data.closingScenarios.size() || closingAlphas.rows() != closingBetas.size() ||
      closingAlphas.columns() != nVar || alphas.size() != nVar) {
    combination::dimensionsDoNotMatch("calculateClosingScenarios");
    noPoint(beta, alphas);
    return;
  }
  // A copy: the combination leaves the record's scenarios as they are.
  const io::closingScenarioSet scenarios = data.closingScenarios(w);
  const int nScenarios = static_cast<int>(scenarios.scenarios.size());
  if (nScenarios == 0) {
    feedback::fatalErrorInt("No closing scenarios for wind direction ", w);
    noPoint(beta, alphas);
    return;
  }
  data.currentEvaluation = level + 2;

  // 1. The design variable.
  int designVariable = 0;
  // One design variable serves all criteria, because a rule with two criteria is integrated over
  // the u-values of the first alone. Without criteria the position stays 0, which no load variable
  // has.
  if (data.nrClosingCriteria >= 1 && !data.closingCriteria.empty()) {
    const int number = data.closingCriteria(1).criterionValue;
    designVariable = data.nrStrengthVariables + number;
    for (const io::closingCriterion& criterion : data.closingCriteria) {
      if (criterion.criterionValue != number)
        feedback::fatalErrorTxt("Different design variables in closing criteria not supported");
    }
  }
  const scenarioContext context{data, closingBetas, closingAlphas, w, designVariable};

  platform::Array<double> scenarioBetas, upscaledBetas;
  platform::Matrix<double> scenarioAlphas, upscaledAlphas;
  if (!probabilistic::allocateArrays(static_cast<long>(nScenarios) * nVar, [&] {
        scenarioBetas.assign(nScenarios, 0.0);
        scenarioAlphas.assign(nScenarios, nVar, 0.0);
      })) {
    noPoint(beta, alphas);
    data.currentEvaluation = level;
    return;
  }

  // 2-3. The rules and the scenarios.
  bool everyScenario = true;
  // A scenario that fails does not end the loop, so the errors of later scenarios are reported in
  // the same run; only a failed allocation breaks it off. The result is dropped after the loop.
  for (int s = 1; s <= nScenarios; ++s) {
    data.currentEvaluation = level + 3;
    const io::closingScenario& scenario = scenarios.scenarios(s);
    const int shown = shownClosingSituation(data, scenario);
    const int durationsRow = std::max(shown, 1);
    const int nRules = static_cast<int>(scenario.rules.size());
    platform::Array<double> ruleBetas;
    platform::Matrix<double> ruleAlphas;
    if (!probabilistic::allocateArrays(static_cast<long>(nRules) * nVar, [&] {
          // Starting from NaN makes a rule that is skipped below, for its probability, count as a
          // rule without a result in scenarioDesignPoint.
          ruleBetas.assign(nRules, notANumber);
          ruleAlphas.assign(nRules, nVar, 0.0);
        })) {
      everyScenario = false;
      break;
    }
    for (int r = 1; r <= nRules; ++r) {
      data.currentEvaluation = level + 4;
      const io::scenarioRule& rule = scenario.rules(r);
      if (rule.probability <= 0.0) {
        feedback::fatalErrorTxt("Closing scenario rules with zero probability not supported");
        continue;
      }
      // The reference and the view point into row r, so the rule's point and its later weighting
      // are stored there directly.
      double& ruleBeta = ruleBetas(r);
      const RealVector ruleAlpha = rowView(ruleAlphas, r);
      ruleDesignPoint(context, rule, ruleBeta, ruleAlpha);
      if (std::isnan(ruleBeta)) continue;
      // Log levels fall as points are combined: entered at level 3, a rule is logged at 8 before
      // and 7 after its probability, a scenario at 6 and then 5 after upscaling, and the combined
      // point at 4.
      logSchemePoint(data, "Result scenario rule calculation", level + 5, pointKind::scenarioRule, w, shown, ruleBeta,
                     ruleAlpha, durationsRow, w);
      // The beta is replaced by the weighted one while the alphas stay, so the two log rows of a
      // rule differ in beta only. The first row has to be written before this step.
      ruleBeta = probabilistic::weightedIndex(ruleBeta, rule.probability);
      logSchemePoint(data, "After combining with scenario probability", level + 4, pointKind::scenarioProbability, w,
                     shown, ruleBeta, ruleAlpha, durationsRow, w);
    }
    data.currentEvaluation = level + 3;
    scenarioDesignPoint(s, ruleBetas, ruleAlphas, scenarioBetas(s), rowView(scenarioAlphas, s));
    if (std::isnan(scenarioBetas(s))) {
      everyScenario = false;
      continue;
    }
    logSchemePoint(data, "After combining of rules to scenario", level + 3, pointKind::rulesCombined, w, shown,
                   scenarioBetas(s), rowView(std::as_const(scenarioAlphas), s), durationsRow, w);
  }
  if (!everyScenario) {
    noPoint(beta, alphas);
    data.currentEvaluation = level;
    return;
  }

  // 4. Upscaled to the largest discharge duration.
  if (nScenarios != 1) {
    combination::upscaleClosingScenarioToLargestBlock(data, scenarioBetas, scenarioAlphas, upscaledBetas, upscaledAlphas);
  } else {
    upscaledBetas = scenarioBetas;
    upscaledAlphas = scenarioAlphas;
  }
  data.currentEvaluation = level + 2;
  for (int s = 1; s <= nScenarios; ++s) {
    const int shown = shownClosingSituation(data, scenarios.scenarios(s));
    logSchemePoint(data, "Upscale to largest discharge duration", level + 2, pointKind::largestDischargeDuration, w,
                   shown, upscaledBetas(s), rowView(std::as_const(upscaledAlphas), s), std::max(shown, 1), w);
  }

  // 5. The scenarios combined.
  data.currentEvaluation = level + 1;
  // Correlation 0 for each variable: the scenarios enter the OR as independent contributions, each
  // already carrying the probabilities of its rules.
  const platform::Array<double> uncorrelated(nVar, 0.0);
  probabilistic::combineMultipleElements(upscaledBetas, upscaledAlphas, uncorrelated, beta, alphas,
                                         probabilistic::combinationOr);
  // Closing situation 0 is logged because the point no longer belongs to one situation; the
  // durations shown are those of row 1.
  logSchemePoint(data, "After combining over closure scenarios", level + 1, pointKind::scenariosCombined, w, 0, beta,
                 alphas, 1, w);
  data.currentEvaluation = level;
}

// False only for the plain case of exactly one scenario with one rule whose ruleId and ruleData2
// are both 0, so that it just copies a closing situation. An empty set, several scenarios or
// rules, and a wind direction outside the sets give true.
bool hasCriterionScenarios(const io::allData& data, int windDirection) {
  if (windDirection < 1 || windDirection > data.closingScenarios.size()) return true;
  const io::closingScenarioSet& set = data.closingScenarios(windDirection);
  if (set.scenarios.size() != 1 || set.scenarios(1).rules.size() != 1) return true;
  const io::scenarioRule& rule = set.scenarios(1).rules(1);
  return rule.ruleId != 0 || rule.ruleData2 != 0;
}

// Does nothing unless the design method is 5. Alphas and durations may be longer than the number
// of variables; the surplus is ignored. Without `durations` the record keeps the ones it had.
void storeWindDirectionResult(io::allData& data, double beta, ConstRealVector alphas,
                              std::optional<ConstRealVector> durations) {
  if (data.designSettings.designMethod != designMethodCriteria) return;
  const int w = data.currentWindDirection;
  const int nVar = combination::numberOfVariables(data);
  if (w < 1 || w > data.closingScenarioResults.size() || alphas.size() < nVar ||
      (durations && durations->size() < nVar)) {
    combination::dimensionsDoNotMatch("storeWindDirectionResult");
    return;
  }
  // Both arrays are allocated before the record is touched, so a failed allocation leaves the
  // earlier result whole instead of a new beta beside old alphas.
  platform::Array<double> newAlphas, newDurations;
  if (!probabilistic::allocateArrays(nVar, [&] { newAlphas.assign(nVar, 0.0); }) ||
      (durations && !probabilistic::allocateArrays(nVar, [&] { newDurations.assign(nVar, 0.0); })))
    return;
  io::designPointResult& result = data.closingScenarioResults(w);
  result.beta = beta;
  for (int i = 1; i <= nVar; ++i) newAlphas(i) = alphas(i);
  result.alphas = std::move(newAlphas);
  if (durations) {
    for (int i = 1; i <= nVar; ++i) newDurations(i) = (*durations)(i);
    result.durations = std::move(newDurations);
  }
}

// ---- Closing criteria ---------------------------------------------------------------------------

int getCriterionWindDirectionIndex(const io::closingCriterion& criterion, int windDirection) {
  for (int i = 1; i <= criterion.schemas.size(); ++i) {
    if (criterion.schemas(i).schemaField == windDirection) return i;
  }
  return -1;
}

// The closing situation's point is the same for each value k; only the criterion's point and its
// band change. `sign` -1 takes the complement of the criterion, so the rule becomes "the situation
// fails and the criterion does not".
void combineRuleWithCriterion(const io::allData& data, double closingBeta, ConstRealVector closingAlphas,
                              const io::closingCriterionSchema& values, int sign, int dv, double& beta,
                              RealVector alphas) {
  if (!usableValues(data, values, dv, beta, alphas)) return;
  integrateOverValues(values, dv,
                      [&](int k, double& firstBeta, RealVector first, double& secondBeta, RealVector second) {
                        copyPoint(closingBeta, closingAlphas, firstBeta, first);
                        valuePoint(data, values.results(k), values.results(k), sign, secondBeta, second);
                      },
                      beta, alphas);
}

void combineRuleWithTwoCriteria(const io::allData& data, const io::closingCriterionSchema& values1,
                                const io::closingCriterionSchema& values2, int sign1, int sign2, int dv,
                                double& beta, RealVector alphas) {
  if (!usableValues(data, values1, dv, beta, alphas)) return;
  // The two lists are walked in step, so they must agree in the number of values, the number of
  // pairs and the variable ids in the same order. The `same` in the loop conditions stops the walk
  // at the first difference, before an element that one list lacks is read.
  bool same = values2.results.size() == values1.results.size();
  for (int k = 1; same && k <= values1.results.size(); ++k) {
    const auto& pairs1 = values1.results(k).alphas;
    const auto& pairs2 = values2.results(k).alphas;
    same = pairs1.size() == pairs2.size();
    for (int j = 1; same && j <= pairs1.size(); ++j) same = pairs1(j).variableId == pairs2(j).variableId;
  }
  if (!same) {
    feedback::fatalErrorTxt("Closing criterion values for wind direction " + std::to_string(values1.schemaField) +
                            ": the two criteria differ in their values");
    noPoint(beta, alphas);
    return;
  }
  // Bands, governing u-value and alpha positions come from values1, while values2 adds its betas
  // and alphas. Criterion 2 is the first element of the AND and criterion 1 the second, each with
  // its own sign: sign1 = 1 and sign2 = -1 means "criterion 1 and not criterion 2".
  integrateOverValues(values1, dv,
                      [&](int k, double& firstBeta, RealVector first, double& secondBeta, RealVector second) {
                        valuePoint(data, values2.results(k), values1.results(k), sign2, firstBeta, first);
                        valuePoint(data, values1.results(k), values1.results(k), sign1, secondBeta, second);
                      },
                      beta, alphas);
}

} // namespace calculation
