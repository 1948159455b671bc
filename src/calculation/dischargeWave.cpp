#include "calculation/dischargeWave.h"

#include <algorithm>

#include "combination/combinationSupport.h"
#include "probabilistic/combineElements.h"
#include "probabilistic/workArrays.h"

namespace calculation {

namespace {

bool extentsFit(const io::allData& data, int n, const platform::Array<double>& stepBetas,
                const platform::Matrix<double>& stepAlphas, const probabilistic::RealVector& alphas) {
  const std::ptrdiff_t m = stepAlphas.columns();
  const auto& durations = data.referencePeriods;
  return m == combination::numberOfVariables(data) && n <= stepAlphas.rows() && n <= stepBetas.size() &&
         alphas.size() == m && durations.extent(1) >= 1 && durations.extent(2) >= 1 && durations.extent(3) >= m;
}

} // namespace

// 1. Copy the durations of closing situation 1 and wind direction 1, and the first n steps.
// 2. rho(v) = rhoT(v) when the wave outlasts the duration of v, else 1.
// 3. Raise every duration to at least the wave duration (rho keeps the old durations).
// 4-6. n = 1: the step itself; n >= 2: the n - 1 pairwise OR combinations of the most correlated
//    pair, each result taking the place after the remaining steps; n < 1: outputs untouched.
void combineToDischargeWave(io::allData& data, double waveDuration, int n, const platform::Array<double>& stepBetas,
                            const platform::Matrix<double>& stepAlphas, double& beta,
                            probabilistic::RealVector alphas) {
  if (!extentsFit(data, n, stepBetas, stepAlphas, alphas)) {
    combination::dimensionsDoNotMatch("combineToDischargeWave");
    return;
  }
  const int m = static_cast<int>(stepAlphas.columns());
  const int steps = std::max(n, 0);
  platform::Array<double> durations, rho, betas;
  platform::Matrix<double> stepAlphasCopy;
  if (!probabilistic::allocateWorkVectors(m, {&durations, &rho}) ||
      !probabilistic::allocateWorkVectors(steps, {&betas}) ||
      !probabilistic::allocateArrays(static_cast<long>(steps) * m, [&] { stepAlphasCopy.assign(steps, m); })) {
    return;
  }

  auto& periods = data.referencePeriods;
  for (int v = 1; v <= m; ++v) durations(v) = periods(1, 1, v);
  for (int i = 1; i <= steps; ++i) {
    betas(i) = stepBetas(i);
    for (int v = 1; v <= m; ++v) stepAlphasCopy(i, v) = stepAlphas(i, v);
  }

  const platform::Array<double> rhoT = combination::fieldOfEveryVariable(data, &io::variable::rhoT);
  for (int v = 1; v <= m; ++v) rho(v) = waveDuration > durations(v) ? rhoT(v) : 1.0;

  for (int c = 1; c <= periods.extent(1); ++c)
    for (int w = 1; w <= periods.extent(2); ++w)
      for (int v = 1; v <= periods.extent(3); ++v) {
        double& duration = periods(c, w, v);
        if (!(duration >= waveDuration)) duration = waveDuration;  // NaN too
      }

  if (steps >= 1) {
    probabilistic::combineMultipleElements(betas, stepAlphasCopy, rho, beta, alphas, probabilistic::combinationOr);
  }
}

} // namespace calculation
