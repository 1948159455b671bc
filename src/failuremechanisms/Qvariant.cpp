/*
 * Turns the wave angle into a factor by the law chosen, then applies the powers of wave height and
 * period in one step shared by both laws. An unknown type returns before that step, where the
 * factor is still unset.
 */
#include "failuremechanisms/Qvariant.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "feedback/feedback.h"
#include "utilities/equalReals.h"

namespace failuremechanisms {

namespace {
constexpr double pi = 3.141592653589793;
// One absolute margin serves both the angles in degrees and the exponent c.
constexpr double margin = 1e-6;

bool equal(double a, double b) { return utilities::equalRealsAbsolute(a, b, margin); }
} // namespace

void computeLoadQvariant(const qvariantInput& input, qvariantOutput& output, int reductionType) {
  const double angle = input.waveAngle;
  double factor;
  switch (reductionType) {
    case reductionTypeTrapezoidal: {
      const double B1 = input.lowerAngle;
      const double B2 = input.upperAngle;
      // The upper angle is tested first: B1 = B2 = angle gives 0.
      if (angle > B2 || equal(angle, B2)) {
        factor = 0.0;
      } else if (B1 > angle || equal(angle, B1)) {
        factor = 1.0;
      } else {
        // With numeric input this needs B1 < angle < B2, so the divisor is positive: 55 between 30
        // and 80 gives 25 / 50 = 0.5.
        factor = (B2 - angle) / (B2 - B1);
      }
      break;
    }
    case reductionTypeCosine: {
      const double c = input.cosineExponent;
      if (c < 0.0 || equal(c, 0.0) || angle < 0.0 || equal(angle, 0.0)) {
        factor = 1.0;
      } else {
        // The clamp turns a negative cosine into 0, since a fractional power of it would be NaN.
        factor = std::pow(std::max(0.0, std::cos(angle * pi / 180.0)), c);
      }
      break;
    }
    default:
      feedback::fatalErrorTxt("Impossible choice for wave angle reduction type in Q-variant");
      output.reductionFactor = std::numeric_limits<double>::quiet_NaN();
      output.load = std::numeric_limits<double>::quiet_NaN();
      return;
  }
  output.reductionFactor = factor;
  output.load = factor * std::pow(input.waveHeight, input.waveHeightExponent) *
                std::pow(input.wavePeriod, input.wavePeriodExponent);
}

} // namespace failuremechanisms
