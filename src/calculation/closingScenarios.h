#pragma once
// Closing scenarios of hydraulic structures. A structure is computed per closing situation: for
// the current wind direction the scheme has one design point of the mechanism per closing
// situation. The wind direction's closing scenarios turn these into the wind direction's design
// point: a scenario has one or two rules; a rule takes the design point of a closing situation, of
// a closing situation together with a closing criterion, or of two closing criteria, and its
// failure probability is multiplied by the rule's probability; the rules of a scenario are
// combined, each scenario is upscaled to the largest discharge duration, and the scenarios are
// combined with OR.
//
// A closing criterion is the stored result of a design table over the values of one design
// variable (a load variable; io::closingCriterion gives the fields' meaning). A rule with a
// criterion integrates the design variable out over the criterion's values, each weighted with
// the probability that the design variable falls in the band around it, and gives the design
// variable back an alpha of its own.
//
// Design points are a beta and nVar alphas, nVar = nrStrengthVariables + nrLoadVariables. A design
// point that could not be formed (after a fatal error) is beta NaN with alphas 0; it is neither
// logged nor combined further, and makes the wind direction's design point NaN. Main thread only.

#include <optional>

#include "io/allInputData.h"
#include "platform/indexedArray.h"
#include "probabilistic/vectorView.h"

namespace calculation {

// The design point of wind direction w = currentWindDirection from the design points of its
// closing situations (closingBetas(c), row c of closingAlphas; beta NaN for a closing situation
// without a design point, such as one the scheme did not compute). With L the design-point level
// at entry (it is L again on return):
//   1. the design variable dv = nS + criterionValue of closing criterion 1, when there is one; a
//      criterion with another design variable is the fatal error "Different design variables in
//      closing criteria not supported";
//   2. per scenario s, per rule r (cs = ruleData1, c1 = ruleId, c2 = ruleData2, scenarioRule):
//      probability <= 0: the fatal error "Closing scenario rules with zero probability not
//      supported", no design point. Otherwise by its fields: cs >= 1, c1 <= 0, c2 <= 0: closing
//      situation cs; cs >= 1, c1 >= 1, c2 <= 0: combineRuleWithCriterion; cs <= 0, c1 >= 1,
//      c2 >= 1: combineRuleWithTwoCriteria; anything else the fatal error "Given scenario rule
//      option not implemented". Logged "Result scenario rule calculation" (L+5, kind 8); its
//      failure probability times the probability; logged "After combining with scenario
//      probability" (L+4, kind 9);
//   3. the scenario's point: its one rule, or two rules combined with full correlation: in
//      scenario 2 rule 1 OR rule 2, in every other scenario rule 1 AND the complement of rule 2
//      (beta and alphas negated); deliberately so, though only scenario 2 differs. No rule:
//      "Minimal 1 rule needed in a scenario"; more than two: "More than two rules in a scenario
//      not supported". Logged "After combining of rules to scenario" (L+3, kind 10);
//   4. with several scenarios upscaleClosingScenarioToLargestBlock; each logged "Upscale to
//      largest discharge duration" (L+2, kind 6);
//   5. the scenarios combined with OR, uncorrelated: the output, logged "After combining over
//      closure scenarios" (L+1, kind 11, no closing situation, durations of closing situation 1).
// The rows of a scenario show the closing situation of its first rule and its durations (none,
// and those of closing situation 1, when that rule names no closing situation). Data the steps
// cannot use are fatal errors that make the rule's point NaN: a closing situation without a
// design point ("Closing scenario rule names closing situation <cs>, which has no design point"),
// a criterion that does not exist ("Closing scenario rule names closing criterion <c>, which does
// not exist"), or that has no values for w ("Closing criterion <c> has no values for wind
// direction <w>"). A wind direction without closing scenarios is the fatal error "No closing
// scenarios for wind direction <w>".
void calculateClosingScenarios(io::allData& data, const platform::Array<double>& closingBetas,
                               const platform::Matrix<double>& closingAlphas, double& beta,
                               probabilistic::RealVector alphas);

// False only when the wind direction has exactly one closing scenario with exactly one rule whose
// two criteria (ruleId, ruleData2) are both 0: the closing-criteria design method then has nothing
// to store for it. True in every other case, also without scenarios.
bool hasCriterionScenarios(const io::allData& data, int windDirection);

// Under design method 5 (design criteria) only: the design point of the current wind direction
// becomes its entry of closingScenarioResults: the beta, the first nVar alphas and, when given, the
// first nVar durations. A failed allocation is the fatal error "Allocation of an array failed -
// size: " with nVar, and the entry keeps what it had.
void storeWindDirectionResult(io::allData& data, double beta, probabilistic::ConstRealVector alphas,
                              std::optional<probabilistic::ConstRealVector> durations = std::nullopt);

// The position (from 1) of the first of the criterion's schemas whose wind direction (schemaField)
// is the given one; -1 when there is none.
int getCriterionWindDirectionIndex(const io::closingCriterion& criterion, int windDirection);

// The rule "closing situation and criterion": for every value k of the criterion's values for the
// current wind direction (`values`), P_k = the closing point AND the value point k (beta and the
// alphas of the value at nS + variableId; beta and alphas negated when `sign` is -1) with full
// correlation; its failure probability is weighted by the band weight w_k of the u-values
// (resultValue): w_1 = Phi((u_1 + u_2)/2), w_n = Q((u_n + u_n-1)/2), otherwise the probability of
// the band from (u_k + u_k-1)/2 to (u_k + u_k+1)/2, Phi(hi) - Phi(lo), formed as Q(lo) - Q(hi)
// where the band lies above 0 (bandProbability); the probability outside the band, which the
// weighted survival holds, is the sum of the tails beyond it (weightedIndex with the weight's
// complement), never 1 - w_k. The rule's point is the OR of P_1 .. P_n,
// uncorrelated. The design variable (position dv) gets the alpha a = -u_kmin / beta bounded to
// [-0.99999, 0.99999], kmin the first of the smallest weighted betas, and every other alpha is
// multiplied by sqrt(1 - a^2). Values that do not allow this are the fatal error "Closing
// criterion values for wind direction <w>: <why>" and the point is NaN: fewer than two values,
// u-values that are not ascending, an alpha of a variable that is no load variable, or a design
// variable dv that is no load variable.
void combineRuleWithCriterion(const io::allData& data, double closingBeta, probabilistic::ConstRealVector closingAlphas,
                              const io::closingCriterionSchema& values, int sign, int dv, double& beta,
                              probabilistic::RealVector alphas);

// The rule "two criteria": as combineRuleWithCriterion with P_k = the value point k of the second
// criterion (sign2) AND the value point k of the first (sign1); the second's alphas are placed at
// the positions the first's value k names. The band weights, the number of values and u_kmin are
// the first's. Both must hold the same number of values, each naming the same load variables in the
// same order; otherwise the fatal error "Closing criterion values for wind direction <w>: the two
// criteria differ in their values" and the point is NaN.
void combineRuleWithTwoCriteria(const io::allData& data, const io::closingCriterionSchema& values1,
                                const io::closingCriterionSchema& values2, int sign1, int sign2, int dv,
                                double& beta, probabilistic::RealVector alphas);

} // namespace calculation
