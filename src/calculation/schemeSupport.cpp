/*
 * Reduces the design points of a mechanism, found per wind direction and closing situation, to one
 * design point for the calculation period, left in data.beta and data.alpha.
 * computeWindDirectionPoints fills betasBefore, betasAfter and alphasAfter with one position per
 * wind direction; combineWindDirectionsIntoResult combines these and upscales the outcome. Much of
 * the control runs through the record: the current wind direction, closing situation and
 * evaluation level are set in it before the calls that depend on them. The work arrays must be
 * allocated first, and after a false return there is nothing to combine.
 */
#include "calculation/schemeSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "calculation/blockDurations.h"
#include "calculation/closingScenarios.h"
#include "calculation/mechanismEvaluation.h"
#include "combination/combinationSupport.h"
#include "combination/designPointUpscaling.h"
#include "combination/windDirectionCombination.h"
#include "feedback/feedback.h"
#include "probabilistic/workArrays.h"
#include "reports/computationLog.h"

namespace calculation {

namespace {

using probabilistic::rowView;

constexpr int designMethodCriteria = 5;
// The standard normal probability beyond 50 is about 1e-545, below the smallest double, so a wind
// direction with this beta adds nothing to a combined failure probability while its position still
// holds an ordinary number.
constexpr double unusedWindDirectionBeta = 50.0;

} // namespace

void logSchemePoint(const io::allData& data, std::string_view title, int level, int kind, int windDirection,
                    int closingSituation, double beta, probabilistic::ConstRealVector alphas,
                    int durationsClosingSituation, int durationsWindDirection,
                    std::optional<int> governingWindDirection, int period) {
  std::vector<double> values(static_cast<std::size_t>(alphas.size()));
  // The view counts from 1 and may be a matrix row with a stride, so the values are copied one by
  // one into the contiguous, zero-based vector that the log writer is given.
  for (std::ptrdiff_t i = 1; i <= alphas.size(); ++i) values[static_cast<std::size_t>(i - 1)] = alphas(i);
  const std::vector<double> durations = blockDurationsOf(data, durationsClosingSituation, durationsWindDirection);
  reports::writeDesignPoint(title, level, kind, period, windDirection, closingSituation, beta, values, durations,
                            governingWindDirection);
}

void matrixAllocationFailed(long size) {
  feedback::fatalErrorTxt("Allocation of a two dimensional matrix failed - size: " + std::to_string(size));
}

bool schemeWorkArrays::allocateFirst(io::allData& data, bool matrices) {
  // Negative counts become 0 before they are multiplied; two negative counts would otherwise give
  // a positive size.
  const long nCS = std::max(data.nrClosingSituations, 0);
  const long nWD = std::max(data.nrWindDirections, 0);
  const long nVar = std::max(combination::numberOfVariables(data), 0);
  // The old durations are dropped before the new array is built, so the two need not fit in memory
  // together, and a failed allocation does not leave durations of an earlier calculation in the
  // record.
  data.referencePeriods = {};
  // The chain stops at the first allocation that fails: one fatal error is reported and the arrays
  // after it are not touched.
  return probabilistic::allocateArrays(
             nCS * nWD * nVar, [&] { data.referencePeriods = platform::Array3<double>(nCS, nWD, nVar, 0.0); }) &&
         probabilistic::allocateArrays(nCS, [&] { closingBetas.assign(nCS, 0.0); }) &&
         allocateMatrix(nCS * nVar, matrices, [&] { closingAlphas.assign(nCS, nVar, 0.0); }) &&
         probabilistic::allocateArrays(nVar, [&] { directionAlphas.assign(nVar, 0.0); });
}

bool schemeWorkArrays::allocateLast(io::allData& data) {
  const long nVar = std::max(combination::numberOfVariables(data), 0);
  return probabilistic::allocateArrays(nVar, [&] { combinedAlphas.assign(nVar, 0.0); }) &&
         probabilistic::allocateArrays(nVar, [&] { finalAlphas.assign(nVar, 0.0); });
}

bool windDirectionArrays::allocate(const io::allData& data, long betasBeforeCount, bool matrices) {
  const long nWD = std::max(data.nrWindDirections, 0);
  const long nVar = std::max(combination::numberOfVariables(data), 0);
  return probabilistic::allocateArrays(nVar, [&] { sectionAlphas.assign(nVar, 0.0); }) &&
         probabilistic::allocateArrays(betasBeforeCount, [&] { betasBefore.assign(nWD, 0.0); }) &&
         probabilistic::allocateArrays(nWD, [&] { betasAfter.assign(nWD, 0.0); }) &&
         allocateMatrix(nWD * nVar, matrices, [&] { alphasAfter.assign(nWD, nVar, 0.0); });
}

int closingScenarioCount(const io::allData& data, int w) {
  // Wind directions count from 1. One outside the list counts as having no scenarios, so callers
  // need no range check of their own.
  if (w < 1 || w > data.closingScenarios.size()) return 0;
  return static_cast<int>(data.closingScenarios(w).scenarios.size());
}

int closingSituationsToCompute(const io::allData& data, int w) {
  // With 3 scenarios and 2 closing situations this gives 2; without scenarios it gives 1. The
  // lower bound of 1 matters because windDirectionDesignPoint falls back on closing situation 1,
  // which must then have been computed.
  return std::max(1, std::min(closingScenarioCount(data, w), data.nrClosingSituations));
}

int firstUsedWindDirection(const io::allData& data) {
  for (int w = 1; w <= data.nrWindDirections && w <= data.windWaves.size(); ++w) {
    if (data.windWaves(w).isUsed) return w;
  }
  feedback::fatalErrorTxt("No wind direction is used in this calculation");
  // Zero is no valid position in arrays that count from 1, so a caller has to stop on it before
  // using it as firstUsed.
  return 0;
}

int governingWindDirection(const platform::Array<double>& betas) {
  int governing = 1;
  for (int w = 2; w <= betas.size(); ++w) {
    // Betas 3.1, 2.4, 2.4 give position 2. A comparison with NaN is false, so a NaN at a later
    // position is never chosen.
    if (betas(w) < betas(governing)) governing = w;
  }
  return governing;
}

void leaveNoResult(io::allData& data) {
  data.beta = std::numeric_limits<double>::quiet_NaN();
  const int nVar = combination::numberOfVariables(data);
  // An array that already has the right length is kept; the fill below then clears it in either
  // case.
  if (data.alpha.size() != nVar) probabilistic::allocateArrays(nVar, [&] { data.alpha.assign(nVar, 0.0); });
  data.alpha.fill(0.0);
}

bool windDirectionDesignPoint(io::allData& data, const platform::Array<double>& closingBetas,
                              const platform::Matrix<double>& closingAlphas, bool withDurations, double& beta,
                              probabilistic::RealVector alphas) {
  const int w = data.currentWindDirection;
  const bool criteria = data.designSettings.designMethod == designMethodCriteria;
  // Under the design criteria the scenarios are not combined even when the wind direction has
  // them, so the test on the method comes first.
  if (!criteria && closingScenarioCount(data, w) != 0) {
    calculateClosingScenarios(data, closingBetas, closingAlphas, beta, alphas);
    return true;
  }
  // Closing situation 1 may itself have no design point; its NaN is passed on as it is, and the
  // caller has to test beta.
  beta = closingBetas(1);
  for (std::ptrdiff_t k = 1; k <= alphas.size(); ++k) alphas(k) = closingAlphas(1, k);
  if (criteria && hasCriterionScenarios(data, w)) {
    // The view below only points into this vector, which therefore has to stay alive until the
    // result has been stored.
    const std::vector<double> durations = blockDurationsOf(data, 1, w);
    const probabilistic::ConstRealVector durationsView(durations.data(), static_cast<std::ptrdiff_t>(durations.size()));
    storeWindDirectionResult(data, beta, alphas, withDurations ? std::optional(durationsView) : std::nullopt);
  }
  return false;
}

bool computeWindDirectionPoints(io::allData& data, const windDirectionStage& stage, int firstUsed,
                                schemeWorkArrays& common, windDirectionArrays& a) {
  const int nWD = data.nrWindDirections;
  const int nVar = combination::numberOfVariables(data);
  for (int i = 1; i <= nWD; ++i) {
    if (!data.windWaves(i).isUsed) continue;
    data.currentWindDirection = i;
    const int mechanismLevel = stage.base + (closingScenarioCount(data, i) == 0 ? 3 : 8);

    // 1. The closing situations; those not computed have no design point.
    common.closingBetas.fill(std::nan(""));
    // closingBetas and closingAlphas are reused for each wind direction. Only the betas are reset,
    // so a row of closingAlphas means something only where its beta is not NaN.
    for (int j = 1; j <= closingSituationsToCompute(data, i); ++j) {
      data.currentClosingSituation = j;
      // setBlockDurations is given nothing but the record, so the wind direction and the closing
      // situation must be set in it first.
      setBlockDurations(data);
      data.currentEvaluation = mechanismLevel;
      calculateMechanismForWindDirection(data, common.closingBetas(j), rowView(common.closingAlphas, j));
      logSchemePoint(data, "Mechanisme given wind direction", mechanismLevel, pointKind::mechanism, i, j,
                     common.closingBetas(j), rowView(std::as_const(common.closingAlphas), j), j, i, std::nullopt,
                     stage.period);
    }

    // 2. The wind direction's point.
    data.currentEvaluation = stage.base + 2;
    double directionBeta = 0.0;
    const probabilistic::RealVector directionAlphas(common.directionAlphas);
    windDirectionDesignPoint(data, common.closingBetas, common.closingAlphas, false, directionBeta, directionAlphas);
    // A NaN would spread through the upscaling into the combination over all wind directions, so
    // one direction without a design point ends the whole block. The directions after it are then
    // not computed and the unused ones not filled.
    if (std::isnan(directionBeta)) return false;

    // 3-4. Upscaled to the section, then its probability.
    double& sectionBeta = a.betasBefore(i);
    // sectionBeta refers to betasBefore(i), so this call also stores the beta before the
    // direction's probability.
    combination::upscaleToSection(data, directionBeta, directionAlphas, sectionBeta, a.sectionAlphas);
    logSchemePoint(data, stage.sectionTitle, stage.base + 2, stage.sectionKind, i, 0, sectionBeta, a.sectionAlphas, 1,
                   i, std::nullopt, stage.period);
    data.currentEvaluation = stage.base + 1;
    combination::applyWindDirectionProbability(data, sectionBeta, a.sectionAlphas, a.betasAfter(i),
                                               rowView(a.alphasAfter, i));
    logSchemePoint(data, "Dike section and wind direction", stage.base + 1, pointKind::windDirection, i, 0,
                   a.betasAfter(i), rowView(std::as_const(a.alphasAfter), i), 1, i, std::nullopt, stage.period);
  }

  // Wind directions that are not used.
  for (int h = 1; h <= nWD; ++h) {
    // This needs a second loop: the row of firstUsed is copied, and it is complete only after the
    // loop above.
    if (data.windWaves(h).isUsed) continue;
    a.betasBefore(h) = unusedWindDirectionBeta;
    a.betasAfter(h) = unusedWindDirectionBeta;
    for (int k = 1; k <= nVar; ++k) {
      a.alphasAfter(h, k) = a.alphasAfter(firstUsed, k);
      // The combined point is logged with the durations of closing situation 1 and wind direction
      // 1, so these must be filled even when wind direction 1 is not used.
      data.referencePeriods(1, h, k) = data.referencePeriods(1, firstUsed, k);
    }
  }
  return true;
}

double combineWindDirectionsPoint(io::allData& data, int level, int period, const platform::Array<double>& betasBefore,
                                  const platform::Array<double>& betasAfter,
                                  const platform::Matrix<double>& alphasAfter,
                                  platform::Array<double>& combinedAlphas) {
  // The betas after the probability decide: a direction with a low beta that seldom occurs can
  // lose to a more frequent one with a higher beta. The position is put in the record before the
  // combination starts.
  data.governingWindDirection = governingWindDirection(betasAfter);
  data.currentEvaluation = level;
  double combinedBeta = 0.0;
  combination::combineWindDirections(data, betasAfter, alphasAfter, combinedBeta, combinedAlphas);
  // The wind direction's alpha goes to the position of load variable 1, the wind-direction
  // variable; a calculation without that variable has no place for it (an alpha at a position of no
  // variable cannot be stored), and keeps the combined alphas as they are.
  const bool windVariable = data.nrLoadVariables >= 1 && data.loadVariables.size() >= 1 && data.loadVariables(1).id == 1;
  if (windVariable) {
    combination::calculateWindDirectionStochast(data, betasBefore, combinedBeta, combinedAlphas);
  } else {
    feedback::warningMessageTxt("The calculation has no wind-direction variable (load variable 1): the wind direction "
                                "gets no alpha, and the alphas combined over the wind directions are kept");
  }
  logSchemePoint(data, "Combined over wind directions", level, pointKind::windDirectionsCombined, 0, 0, combinedBeta,
                 combinedAlphas, 1, 1, data.governingWindDirection, period);
  return combinedBeta;
}

void storeFinalResult(io::allData& data, int level, double beta, probabilistic::ConstRealVector alphas,
                      platform::Array<double>& finalAlphas) {
  data.currentEvaluation = level;
  double finalBeta = 0.0;
  combination::upscaleToCalculationPeriod(data, beta, alphas, finalBeta, finalAlphas);
  logSchemePoint(data, "Final result for calculation period", level, pointKind::calculationPeriod, 0, 0, finalBeta,
                 finalAlphas, 1, 1);
  data.beta = finalBeta;
  // The move has to come after the log line, which still reads finalAlphas. Afterwards the
  // contents of the work array cannot be relied on, so it must be allocated again before another
  // result is stored.
  data.alpha = std::move(finalAlphas);
}

void combineWindDirectionsIntoResult(io::allData& data, int level, const platform::Array<double>& betasBefore,
                                     const platform::Array<double>& betasAfter,
                                     const platform::Matrix<double>& alphasAfter,
                                     platform::Array<double>& combinedAlphas, platform::Array<double>& finalAlphas) {
  // The combined alphas are input to the last upscaling while finalAlphas receives its output,
  // hence two separate arrays.
  const double combinedBeta =
      combineWindDirectionsPoint(data, level + 1, 0, betasBefore, betasAfter, alphasAfter, combinedAlphas);
  storeFinalResult(data, level, combinedBeta, combinedAlphas, finalAlphas);
}

} // namespace calculation
