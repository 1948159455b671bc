#include "combination/designPointUpscaling.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "combination/combinationSupport.h"
#include "feedback/feedback.h"
#include "platform/fixedText.h"
#include "platform/freeFormatRead.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/combineElements.h"
#include "probabilistic/upscaling.h"

namespace combination {

namespace {

using probabilistic::ConstRealVector;
using probabilistic::RealVector;
using probabilistic::rowView;

// The correlation length of every load variable: long enough that only its rhoX counts.
constexpr double loadVariableCorrelationLength = 99000.0;

// The durations D(c, w, 1..n) of one closing situation and wind direction.
platform::Array<double> durationsOf(const io::allData& data, std::ptrdiff_t c, std::ptrdiff_t w, std::ptrdiff_t n) {
  platform::Array<double> d(n, 0.0);
  for (std::ptrdiff_t i = 1; i <= n; ++i) d(i) = data.referencePeriods(c, w, i);
  return d;
}

void storeDurations(io::allData& data, std::ptrdiff_t c, std::ptrdiff_t w, const platform::Array<double>& d) {
  for (std::ptrdiff_t i = 1; i <= d.size(); ++i) data.referencePeriods(c, w, i) = d(i);
}

// True when D has a row (c, w) with every variable position of the calculation.
bool hasDurations(const io::allData& data, std::ptrdiff_t c, std::ptrdiff_t w) {
  return c >= 1 && c <= data.referencePeriods.extent(1) && w >= 1 && w <= data.referencePeriods.extent(2) &&
         numberOfVariables(data) <= data.referencePeriods.extent(3);
}

// The largest block duration along one axis of D (wind directions or closing situations, count
// entries, durationAt(a, j) the duration of variable position j at entry a): the largest duration of
// every load variable but the first whose durations differ along the axis. A variable whose
// durations are all equal does not count; 0 when none counts.
template <class DurationAt>
double largestBlockDuration(const io::allData& data, std::ptrdiff_t count, DurationAt durationAt) {
  double largest = 0.0;
  if (count < 1) return largest;
  for (std::ptrdiff_t j = data.nrStrengthVariables + 2; j <= numberOfVariables(data); ++j) {
    double smallest = durationAt(1, j);
    double largestOfVariable = smallest;
    for (std::ptrdiff_t a = 2; a <= count; ++a) {
      smallest = std::min(smallest, durationAt(a, j));
      largestOfVariable = std::max(largestOfVariable, durationAt(a, j));
    }
    if (largestOfVariable != smallest) largest = std::max(largest, largestOfVariable);
  }
  return largest;
}

// The closing situation whose row of D a closing scenario uses: that of its first rule, whose first
// integer (ruleData1) is the index of that closing situation, as the closing-scenario combination of
// the calculation schemes reads the rules. 0 when the scenario has no rule.
int scenarioClosingSituation(const io::closingScenario& scenario) {
  return scenario.rules.empty() ? 0 : scenario.rules(1).ruleData1;
}

// The number at the start of the calculation-period text; false when it holds none.
bool calculationPeriod(const io::allData& data, double& period) {
  platform::FreeReader reader(data.referencePeriodText);
  return reader.read(period);
}

// The design point passed on unchanged, as far as the output has room for it.
void keepDesignPoint(double beta, ConstRealVector alpha, double& betaOut, RealVector alphaOut) {
  betaOut = beta;
  for (std::ptrdiff_t i = 1; i <= std::min(alpha.size(), alphaOut.size()); ++i) alphaOut(i) = alpha(i);
}

} // namespace

platform::Array<double> getRhoTAllVariables(const io::allData& data) {
  return fieldOfEveryVariable(data, &io::variable::rhoT);
}

void upscaleToSection(const io::allData& data, double beta, ConstRealVector alpha, double& betaOut,
                      RealVector alphaOut) {
  const platform::Array<double> rhoX = fieldOfEveryVariable(data, &io::variable::rhoX);
  if (alpha.size() != rhoX.size() || alphaOut.size() != rhoX.size()) {
    dimensionsDoNotMatch("upscaleToSection");
    keepDesignPoint(beta, alpha, betaOut, alphaOut);
    return;
  }
  platform::Array<double> dX(rhoX.size(), loadVariableCorrelationLength);
  for (std::ptrdiff_t i = 1; i <= data.nrStrengthVariables; ++i)
    dX(i) = i <= data.variableData.upper() ? data.variableData(i).correlationLength : 0.0;
  probabilistic::upscaleLength(beta, alpha, rhoX, dX, data.section.length, betaOut, alphaOut);
}

// 1. The outputs start as copies of the inputs.
// 2. largest = the largest block duration over the wind directions, in closing situation 1; 0: done.
// 3. Wind direction k = 1..nW: upscaleToLargestBlock of (beta(k), alpha(k, :)) with rhoT, the
//    durations D(1, k, :) and the target largest; the new durations go into D(1, k, :).
void upscaleMechanismToLargestBlock(io::allData& data, const platform::Array<double>& beta,
                                    const platform::Matrix<double>& alpha, platform::Array<double>& betaOut,
                                    platform::Matrix<double>& alphaOut) {
  betaOut = beta;
  alphaOut = alpha;
  const std::ptrdiff_t nW = data.nrWindDirections;
  const std::ptrdiff_t n = numberOfVariables(data);
  if (beta.size() != nW || alpha.rows() != nW || alpha.columns() != n || (nW > 0 && !hasDurations(data, 1, nW))) {
    dimensionsDoNotMatch("upscaleMechanismToLargestBlock");
    return;
  }
  const double largest =
      largestBlockDuration(data, nW, [&](std::ptrdiff_t k, std::ptrdiff_t j) { return data.referencePeriods(1, k, j); });
  if (largest == 0.0) return;
  const platform::Array<double> rhoT = getRhoTAllVariables(data);
  for (std::ptrdiff_t k = 1; k <= nW; ++k) {
    const platform::Array<double> durations = durationsOf(data, 1, k, n);
    platform::Array<double> newDurations(n, 0.0);
    probabilistic::upscaleToLargestBlock(beta(k), rowView(alpha, k), rhoT, durations, largest, betaOut(k),
                                         rowView(alphaOut, k), newDurations);
    storeDurations(data, 1, k, newDurations);
  }
}

// 1. The outputs start as copies of the inputs.
// 2. largest = the largest block duration over the closing situations, in the current wind
//    direction w; 0: done.
// 3. Scenario s = 1..m of w, with c its closing situation: upscaleToLargestBlock of
//    (beta(s), alpha(s, :)) with rhoT, the durations D(c, w, :) as they were at the call and the
//    target largest. The new durations are kept apart and written into D(c, w, :) after the last
//    scenario; rows that no scenario uses keep their durations.
void upscaleClosingScenarioToLargestBlock(io::allData& data, const platform::Array<double>& beta,
                                          const platform::Matrix<double>& alpha, platform::Array<double>& betaOut,
                                          platform::Matrix<double>& alphaOut) {
  const char* routine = "upscaleClosingScenarioToLargestBlock";
  betaOut = beta;
  alphaOut = alpha;
  const std::ptrdiff_t w = data.currentWindDirection;
  const std::ptrdiff_t n = numberOfVariables(data);
  if (w < data.closingScenarios.lower() || w > data.closingScenarios.upper() || !hasDurations(data, 1, w)) {
    dimensionsDoNotMatch(routine);
    return;
  }
  const io::closingScenarioSet& scenarios = data.closingScenarios(w);
  const std::ptrdiff_t m = scenarios.scenarios.size();
  if (beta.size() != m || alpha.rows() != m || alpha.columns() != n) {
    dimensionsDoNotMatch(routine);
    return;
  }
  for (std::ptrdiff_t s = 1; s <= m; ++s) {
    if (!hasDurations(data, scenarioClosingSituation(scenarios.scenarios(s)), w)) {
      feedback::fatalErrorInt("In the routine upscaleClosingScenarioToLargestBlock closing scenario has no valid "
                              "closing situation:",
                              static_cast<int>(s));
      return;
    }
  }
  const std::ptrdiff_t nClosingSituations = data.referencePeriods.extent(1);
  const double largest = largestBlockDuration(
      data, nClosingSituations, [&](std::ptrdiff_t c, std::ptrdiff_t j) { return data.referencePeriods(c, w, j); });
  if (largest == 0.0) return;
  const platform::Array<double> rhoT = getRhoTAllVariables(data);
  platform::Matrix<double> newDurations(m, n, 0.0);
  for (std::ptrdiff_t s = 1; s <= m; ++s) {
    const int c = scenarioClosingSituation(scenarios.scenarios(s));
    const platform::Array<double> durations = durationsOf(data, c, w, n);
    probabilistic::upscaleToLargestBlock(beta(s), rowView(alpha, s), rhoT, durations, largest, betaOut(s),
                                         rowView(alphaOut, s), rowView(newDurations, s));
  }
  for (std::ptrdiff_t s = 1; s <= m; ++s) {
    const int c = scenarioClosingSituation(scenarios.scenarios(s));
    for (std::ptrdiff_t i = 1; i <= n; ++i) data.referencePeriods(c, w, i) = newDurations(s, i);
  }
}

void upscaleToCalculationPeriod(io::allData& data, double beta, ConstRealVector alpha, double& betaOut,
                                RealVector alphaOut) {
  const std::ptrdiff_t n = numberOfVariables(data);
  if (alpha.size() != n || alphaOut.size() != n || !hasDurations(data, 1, 1)) {
    dimensionsDoNotMatch("upscaleToCalculationPeriod");
    keepDesignPoint(beta, alpha, betaOut, alphaOut);
    return;
  }
  double period = 0.0;
  if (!calculationPeriod(data, period)) {
    feedback::fatalErrorTxt("The calculation period is not a number: " + platform::trim(data.referencePeriodText));
    keepDesignPoint(beta, alpha, betaOut, alphaOut);
    return;
  }
  const platform::Array<double> durations = durationsOf(data, 1, 1, n);
  platform::Array<double> newDurations(n, 0.0);
  probabilistic::upscaleToLargestBlock(beta, alpha, getRhoTAllVariables(data), durations, period, betaOut, alphaOut,
                                       newDurations);
  storeDurations(data, 1, 1, newDurations);
}

// Steps as in the header; Q(b1) is the survival of -b1 (its survival Phi(b1) the failure of -b1),
// Q(beta*) and Q(beta) the failures of beta* and beta (tailsOfBeta). Kept so: the schemes'
// regression values depend on it (Q(b1) formed from -b1 rounds otherwise at b1 = 0).
void applyWindDirectionProbability(const io::allData& data, double beta, ConstRealVector alpha, double& betaOut,
                                   RealVector alphaOut) {
  const std::ptrdiff_t n = numberOfVariables(data);
  const std::ptrdiff_t w = data.currentWindDirection;
  if (alpha.size() != n || alphaOut.size() != n || w < data.windDirections.lower() ||
      w > data.windDirections.upper()) {
    dimensionsDoNotMatch("applyWindDirectionProbability");
    keepDesignPoint(beta, alpha, betaOut, alphaOut);
    return;
  }
  // A design point without a result has none in the wind direction either (its verdict said why).
  if (std::isnan(beta)) {
    keepDesignPoint(beta, alpha, betaOut, alphaOut);
    return;
  }
  const double pW = data.windDirections(w).probability;
  const platform::Array<double> rhoW = fieldOfEveryVariable(data, &io::variable::rhoW);
  double rhoZ = 0.0;
  for (std::ptrdiff_t i = 1; i <= n; ++i) rhoZ = rhoZ + alpha(i) * alpha(i) * rhoW(i);
  const double c = std::sqrt(1.0 - std::min(rhoZ * rhoZ, 1.0));

  // An index at or beyond the failing floor stands for every index beyond it: the weighted index,
  // beta (1 - c^2) + b2 c below, runs to minus infinity with beta wherever the directions are
  // correlated at all (c < 1), so that it is the failing floor, not a value the formula gives the
  // floor itself (rhoW 0.5 weighted -37.05 to -8.8), nor an index beyond the floor (-50 to -44.6).
  // Independent directions (c = 1) give the index of the direction's probability whatever beta,
  // formed below. Inside the floors the weighted index is never below beta (d >= 0), and beyond the
  // safe floor the formula gives the safe floor.
  if (probabilistic::atProbabilityFloor(beta) && beta < 0.0 && c < 1.0) {
    betaOut = probabilistic::indexOfTails({1.0, 0.0});
    for (std::ptrdiff_t i = 1; i <= n; ++i) alphaOut(i) = alpha(i);
    return;
  }

  const double b1 = beta * c;
  // The tails of b1 as the survival and the failure of -b1.
  const probabilistic::Tails ofMinusB1 = probabilistic::tailsOfBeta(-b1);
  const double b2 = probabilistic::weightedIndex({ofMinusB1.survival, ofMinusB1.failure}, pW);
  const double d = std::max((b2 - b1) * c, 0.0);
  const double betaStar = beta + d;

  const probabilistic::Tails ofStar = probabilistic::tailsOfBeta(betaStar), ofBeta = probabilistic::tailsOfBeta(beta);
  betaOut = probabilistic::indexOfTails({std::max(ofStar.failure, ofBeta.failure * pW),
                                         std::min(ofStar.survival, (1.0 - pW) + pW * ofBeta.survival)});
  for (std::ptrdiff_t i = 1; i <= n; ++i) alphaOut(i) = alpha(i);
}

} // namespace combination
