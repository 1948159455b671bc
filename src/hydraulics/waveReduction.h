#pragma once
// The limitation of the wave height by the water depth.

namespace hydraulics {

// Wave height, water level and bottom level (m), in this order.
struct waveHeightControlInput {
  double waveHeight = 0.0;
  double waterLevel = 0.0;
  double bottomLevel = 0.0;
};

// waveHeight = min(input wave height, 0.5 (water level - bottom level)); flag = 0 always.
void waveHeightControl(const waveHeightControlInput& input, int& flag, double& waveHeight);

} // namespace hydraulics
