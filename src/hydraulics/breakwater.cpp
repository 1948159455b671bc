#include "hydraulics/breakwater.h"

#include <cmath>

#include "feedback/feedback.h"

namespace hydraulics {

namespace {
constexpr double halfPi = 1.5707963267948966;
} // namespace

// With the constants (alpha, beta) of the dam type: caisson (2.2, 0.4), vertical wall (1.8, 0.1),
// rubble mound (2.6, 0.15), and r = (dam height - water level) / H, the transmission factor is
//   1                                         for r <= -(alpha + beta)
//   0                                         for r >= alpha - beta
//   0.5 (1 - sin(pi/2 (r + beta) / alpha))    between.
void breakwaterTransmission(int damType, double damHeight, double waterLevel, double& waveHeight) {
  double alpha = 0.0;
  double beta = 0.0;
  switch (damType) {
    case damTypeNone: return;
    case damTypeCaisson: alpha = 2.2, beta = 0.4; break;
    case damTypeVerticalWall: alpha = 1.8, beta = 0.1; break;
    case damTypeRubbleMound: alpha = 2.6, beta = 0.15; break;
    default: feedback::fatalErrorTxt("Unknown breakwater type"); break;
  }
  if (!(waveHeight > 1e-30)) return;
  const double r = (damHeight - waterLevel) / waveHeight;
  double factor;
  if (r <= -(alpha + beta)) {
    factor = 1.0;
  } else if (r >= alpha - beta) {
    factor = 0.0;
  } else {
    factor = 0.5 * (1.0 - std::sin(halfPi * (r + beta) / alpha));
  }
  waveHeight = waveHeight * factor;
}

} // namespace hydraulics
