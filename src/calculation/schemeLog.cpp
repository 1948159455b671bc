/*
 * Turns a scheme's design point into one row of the computation log, adding the block durations
 * that belong to it.
 */
#include "calculation/schemeLog.h"

#include <vector>

#include "calculation/blockDurations.h"
#include "reports/computationLog.h"

namespace calculation {

// The durations are looked up by their own pair of indices, so a row can show those of another
// closing situation or wind direction than it names.
void logSchemePoint(const io::allData& data, std::string_view title, int level, int kind, int windDirection,
                    int closingSituation, double beta, probabilistic::ConstRealVector alphas,
                    int durationsClosingSituation, int durationsWindDirection,
                    std::optional<int> governingWindDirection) {
  // The alphas count from 1 and the vector from 0, so alphas(1) goes to values[0].
  std::vector<double> values(static_cast<std::size_t>(alphas.size()));
  for (std::ptrdiff_t i = 1; i <= alphas.size(); ++i) values[static_cast<std::size_t>(i - 1)] = alphas(i);
  const std::vector<double> durations = blockDurationsOf(data, durationsClosingSituation, durationsWindDirection);
  reports::writeDesignPoint(title, level, kind, 0, windDirection, closingSituation, beta, values, durations,
                            governingWindDirection);
}

} // namespace calculation
