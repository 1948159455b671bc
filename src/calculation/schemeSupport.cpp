#include "calculation/schemeSupport.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "calculation/blockDurations.h"
#include "combination/combinationSupport.h"
#include "feedback/feedback.h"
#include "probabilistic/workArrays.h"
#include "reports/computationLog.h"

namespace calculation {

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

} // namespace calculation
