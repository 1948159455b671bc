#pragma once
// The transmission of waves over a dam in front of the dike.

namespace hydraulics {

// Dam types of the damData record.
constexpr int damTypeNone = 0;
constexpr int damTypeCaisson = 1;
constexpr int damTypeVerticalWall = 2;
constexpr int damTypeRubbleMound = 3;

// Multiplies the wave height by the transmission factor of a dam of the given type and height
// (m) at the water level (m). Type 0 and wave heights of 1e-30 or less leave it unchanged. Any
// other type than 0 to 3 is the fatal error "Unknown breakwater type"; when that returns, the
// factor is 1 for a dam at or below the water level and 0 above it.
void breakwaterTransmission(int damType, double damHeight, double waterLevel, double& waveHeight);

} // namespace hydraulics
