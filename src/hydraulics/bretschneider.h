#pragma once
// Wave growth from wind over a fetch by the Bretschneider relations.

namespace hydraulics {

// Wind speed (m/s), water depth (m), fetch length (m) and the factors on the wave height and on
// the wave period, in this order.
struct bretschneiderInput {
  double windSpeed = 0.0;
  double waterDepth = 0.0;
  double fetchLength = 0.0;
  double waveHeightFactor = 0.0;
  double wavePeriodFactor = 0.0;
};

// The significant wave height (m) and wave period (s) that the wind raises over the fetch. A wind
// speed from 0 to below 1e-30 gives 0 and 0; a negative one is the fatal error "Wind speed less
// than zero", after which (when it returns) the waves are computed with the speed given.
void computeBretschneider(const bretschneiderInput& input, double& waveHeight, double& wavePeriod);

} // namespace hydraulics
