#include "hydraulics/bretschneider.h"

#include <cmath>

#include "feedback/feedback.h"

namespace hydraulics {

namespace {
constexpr double gravity = 9.80665;
constexpr double twoPi = 6.283185307179586;
} // namespace

// With u the wind speed, d = g depth / u^2 and F = g fetch / u^2:
//   A = 0.53 d^0.75, B = 0.0125 F^0.42, C = 0.833 d^0.375, D = 0.077 F^0.25;
//   H = factor_H 0.283 (u^2 / g) tanh(A) tanh(B / tanh(A));
//   T = factor_T 2 pi 1.2 (u / g) tanh(C) tanh(D / tanh(C)),
// the products taken left to right as written.
void computeBretschneider(const bretschneiderInput& input, double& waveHeight, double& wavePeriod) {
  const double u = input.windSpeed;
  if (u < 1e-30) {
    if (u < 0.0) {
      feedback::fatalErrorTxt("Wind speed less than zero");
    } else {
      waveHeight = 0.0;
      wavePeriod = 0.0;
      return;
    }
  }
  const double u2 = u * u;
  const double depth = gravity * input.waterDepth / u2;
  const double fetch = gravity * input.fetchLength / u2;
  const double A = 0.53 * std::pow(depth, 0.75);
  const double B = 0.0125 * std::pow(fetch, 0.42);
  const double C = 0.833 * std::pow(depth, 0.375);
  const double D = 0.077 * std::pow(fetch, 0.25);
  waveHeight = input.waveHeightFactor * 0.283 * (u2 / gravity) * std::tanh(A) * std::tanh(B / std::tanh(A));
  wavePeriod = input.wavePeriodFactor * twoPi * 1.2 * (u / gravity) * std::tanh(C) * std::tanh(D / std::tanh(C));
}

} // namespace hydraulics
