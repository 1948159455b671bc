/*
 * Limits a wave height to half the local water depth.
 */
#include "hydraulics/waveReduction.h"

#include <algorithm>

namespace hydraulics {

void waveHeightControl(const waveHeightControlInput& input, int& flag, double& waveHeight) {
  flag = 0;
  // With level 3 and bed 1, a height of 1.4 becomes 1.0.
  waveHeight = std::min(input.waveHeight, 0.5 * (input.waterLevel - input.bottomLevel));
}

} // namespace hydraulics
