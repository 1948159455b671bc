#include "calculation/schemeSupport.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "calculation/blockDurations.h"
#include "calculation/closingScenarios.h"
#include "combination/combinationSupport.h"
#include "combination/designPointUpscaling.h"
#include "combination/windDirectionCombination.h"
#include "feedback/feedback.h"
#include "probabilistic/workArrays.h"
#include "reports/computationLog.h"

namespace calculation {

namespace {
constexpr int designMethodCriteria = 5;
} // namespace

void logSchemePoint(const io::allData& data, std::string_view title, int level, int kind, int windDirection,
                    int closingSituation, double beta, probabilistic::ConstRealVector alphas,
                    int durationsClosingSituation, int durationsWindDirection,
                    std::optional<int> governingWindDirection) {
  std::vector<double> values(static_cast<std::size_t>(alphas.size()));
  for (std::ptrdiff_t i = 1; i <= alphas.size(); ++i) values[static_cast<std::size_t>(i - 1)] = alphas(i);
  const std::vector<double> durations = blockDurationsOf(data, durationsClosingSituation, durationsWindDirection);
  reports::writeDesignPoint(title, level, kind, 0, windDirection, closingSituation, beta, values, durations,
                            governingWindDirection);
}

bool schemeWorkArrays::allocateFirst(io::allData& data) {
  const long nCS = std::max(data.nrClosingSituations, 0);
  const long nWD = std::max(data.nrWindDirections, 0);
  const long nVar = std::max(combination::numberOfVariables(data), 0);
  data.referencePeriods = {};
  return probabilistic::allocateArrays(
             nCS * nWD * nVar, [&] { data.referencePeriods = platform::Array3<double>(nCS, nWD, nVar, 0.0); }) &&
         probabilistic::allocateArrays(nCS, [&] { closingBetas.assign(nCS, 0.0); }) &&
         probabilistic::allocateArrays(nCS * nVar, [&] { closingAlphas.assign(nCS, nVar, 0.0); }) &&
         probabilistic::allocateArrays(nVar, [&] { directionAlphas.assign(nVar, 0.0); });
}

bool schemeWorkArrays::allocateLast(io::allData& data) {
  const long nVar = std::max(combination::numberOfVariables(data), 0);
  return probabilistic::allocateArrays(nVar, [&] { combinedAlphas.assign(nVar, 0.0); }) &&
         probabilistic::allocateArrays(nVar, [&] { finalAlphas.assign(nVar, 0.0); });
}

int closingScenarioCount(const io::allData& data, int w) {
  if (w < 1 || w > data.closingScenarios.size()) return 0;
  return static_cast<int>(data.closingScenarios(w).scenarios.size());
}

int closingSituationsToCompute(const io::allData& data, int w) {
  return std::max(1, std::min(closingScenarioCount(data, w), data.nrClosingSituations));
}

int firstUsedWindDirection(const io::allData& data) {
  for (int w = 1; w <= data.nrWindDirections && w <= data.windWaves.size(); ++w) {
    if (data.windWaves(w).isUsed) return w;
  }
  feedback::fatalErrorTxt("No wind direction is used in this calculation");
  return 0;
}

int governingWindDirection(const platform::Array<double>& betas) {
  int governing = 1;
  for (int w = 2; w <= betas.size(); ++w) {
    if (betas(w) < betas(governing)) governing = w;
  }
  return governing;
}

void leaveNoResult(io::allData& data) {
  data.beta = std::numeric_limits<double>::quiet_NaN();
  const int nVar = combination::numberOfVariables(data);
  if (data.alpha.size() != nVar) probabilistic::allocateArrays(nVar, [&] { data.alpha.assign(nVar, 0.0); });
  data.alpha.fill(0.0);
}

bool windDirectionDesignPoint(io::allData& data, const platform::Array<double>& closingBetas,
                              const platform::Matrix<double>& closingAlphas, bool withDurations, double& beta,
                              probabilistic::RealVector alphas) {
  const int w = data.currentWindDirection;
  const bool criteria = data.designSettings.designMethod == designMethodCriteria;
  if (!criteria && closingScenarioCount(data, w) != 0) {
    calculateClosingScenarios(data, closingBetas, closingAlphas, beta, alphas);
    return true;
  }
  beta = closingBetas(1);
  for (std::ptrdiff_t k = 1; k <= alphas.size(); ++k) alphas(k) = closingAlphas(1, k);
  if (criteria && hasCriterionScenarios(data, w)) {
    const std::vector<double> durations = blockDurationsOf(data, 1, w);
    const probabilistic::ConstRealVector durationsView(durations.data(), static_cast<std::ptrdiff_t>(durations.size()));
    storeWindDirectionResult(data, beta, alphas, withDurations ? std::optional(durationsView) : std::nullopt);
  }
  return false;
}

void combineWindDirectionsIntoResult(io::allData& data, int level, const platform::Array<double>& betasBefore,
                                     const platform::Array<double>& betasAfter,
                                     const platform::Matrix<double>& alphasAfter,
                                     platform::Array<double>& combinedAlphas, platform::Array<double>& finalAlphas) {
  data.governingWindDirection = governingWindDirection(betasAfter);
  data.currentEvaluation = level + 1;
  double combinedBeta = 0.0;
  combination::combineWindDirections(data, betasAfter, alphasAfter, combinedBeta, combinedAlphas);
  combination::calculateWindDirectionStochast(data, betasBefore, combinedBeta, combinedAlphas);
  logSchemePoint(data, "Combined over wind directions", level + 1, pointKind::windDirectionsCombined, 0, 0,
                 combinedBeta, combinedAlphas, 1, 1, data.governingWindDirection);
  data.currentEvaluation = level;
  double finalBeta = 0.0;
  combination::upscaleToCalculationPeriod(data, combinedBeta, combinedAlphas, finalBeta, finalAlphas);
  logSchemePoint(data, "Final result for calculation period", level, pointKind::calculationPeriod, 0, 0, finalBeta,
                 finalAlphas, 1, 1);
  data.beta = finalBeta;
  data.alpha = std::move(finalAlphas);
}

} // namespace calculation
