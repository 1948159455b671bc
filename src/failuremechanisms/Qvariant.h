#pragma once
// The wave load of the Q-variant model of a dike revetment: a reduction factor for oblique wave
// attack, by a trapezoidal or a cosine law of the wave angle, times powers of the wave height and
// the wave period.

namespace failuremechanisms {

// Reduction types of the wave-angle factor.
constexpr int reductionTypeTrapezoidal = 70;
constexpr int reductionTypeCosine = 71;

// The eight inputs, in this order.
struct qvariantInput {
  double waveHeight = 0.0;
  double wavePeriod = 0.0;
  double waveAngle = 0.0;           // degrees, between the dike normal and the wave direction
  double waveHeightExponent = 0.0;
  double wavePeriodExponent = 0.0;
  double lowerAngle = 0.0;          // B1 of the trapezoidal law, degrees
  double upperAngle = 0.0;          // B2 of the trapezoidal law, degrees
  double cosineExponent = 0.0;      // c of the cosine law
};

// The two results, in this order.
struct qvariantOutput {
  double reductionFactor = 0.0;
  double load = 0.0;
};

// Reduction factor f by type, "equal" meaning within 1e-6:
//   70: 0 when the angle is above or equal to B2; else 1 when it is below or equal to B1; else
//       (B2 - angle) / (B2 - B1).
//   71: 1 when c is below or equal to 0, or the angle below or equal to 0; else
//       max(0, cos(angle pi / 180))^c.
// Load = f waveHeight^a wavePeriod^b. Any other type is the fatal error "Impossible choice for
// wave angle reduction type in Q-variant"; when that returns, factor and load are NaN, so that no
// number comes out of a type the routine does not know.
void computeLoadQvariant(const qvariantInput& input, qvariantOutput& output, int reductionType);

} // namespace failuremechanisms
