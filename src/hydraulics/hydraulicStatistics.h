#pragma once
// The statistics of the hydraulic load variables.
//
// The probabilistic methods hand a limit-state function standard-normal values (u) for the
// stochastic load variables, since their distributions depend on the wind direction and the
// closing situation the driver is working on. calculateHydraulicStat turns these u-values of the
// x-vector, in place, into physical values for the running calculation's current wind direction,
// closing situation and calculation scheme. The hydraulic limit-state functions call it before
// calculateHydraulicLoadPerLocation.
//
// Reentrant: the two copies of the u-values live in thread-local storage that only grows, and the
// running calculation's record is only read; the limit-state functions that call it run in the
// parallel loops of the probabilistic methods.

#include "hydraulics/evaluationContext.h"

namespace hydraulics {

// Position nS + k of x holds the u-value of load variable k on entry and its physical value on
// return (strength positions are not touched). With A the u-values as received, B a working copy
// of them, L(k) the load-variable data of the current wind direction and q(k) the reference
// period of the current closing situation, wind direction and position nS + k, the load variables
// are treated in id order in each step:
//   1. independent variables (stochastic, type neither 3 nor 9, correlation model 0; and every
//      stochastic variable of type 14): under "APT", when the configured mechanism is not 2, the
//      current submechanism's method is 1 and L(k) has APT corrections, B(k) and B(k-1) are both
//      multiplied by the correction factor at sqrt(B(k)^2 + B(k-1)^2); then
//      x(k) := calculateLoadXFromU(B(k));
//   2. correlated variables (stochastic, type not 3, 9 or 14, correlation model neither 0 nor 1):
//      B(k) := calculateCorrelatedU(B(partner), B(k)), for model 5 with the partner's distribution
//      and k's own four parameters as the model constants; then x(k) from B(k);
//   3. completely correlated variables (model 1, type neither 3 nor 9): B(k) := B(partner), then
//      x(k) from B(k);
//   4. x(k) := x(k) + risePerWindDirection for a stochastic k of type other than 3; then, for
//      every k with a riseTargetVariable m, x(m) := x(m) + x(k);
//   5. duration variables (stochastic, type 3): 1.0 under "FBC"; under "APT" and "NTI" the
//      fraction of the peak duration of the load variable j with the same input variable that the
//      scheme's step covers (see durationValue); any other scheme is the fatal error "Calculation
//      scheme not implemented in calculateHydraulicStat - Code: " with the code;
//   6. calculateStatisticalUncertainties(A, B, x);
//   7. wind speeds (stochastic, type 6): x(k) := max(0, x(k)).
// Interpolation errors are fatal errors with the interpolation's message; the value returned is
// used.
void calculateHydraulicStat(RealVector x);

// x := the value of u by the distribution of L for the reference period q, with Ts the time scale
// of L's variable (its timeScale text read as a number) and a table look-up at p meaning the
// log-linear interpolation in the table's second row (frequency, return period or probability)
// of its first row (the values):
//   2 (normal):                       parameter1 + u * parameter2;
//   12 (exceedance-frequency table):  p := frequencyFromBeta(u) * Ts / q, table look-up;
//   13 (return-period table):         p := returnTimeFromBeta(u) * q / Ts, table look-up;
//   17 (exceedance-probability table): p := Q(u) when Ts = q exactly, 1 - P(u)^(Ts/q) when u < 5,
//                                     else Q(u) * Ts / q; p limited to [1e-300, 1]; look-up;
//   -1 (not set):                     x unchanged;
//   any other:                        u itself under correlation model 5, else
//                                     calculateSingleXFromU.
// The table types leave x unchanged without a table. A time scale that is not a number is the
// fatal error "Time scale of load variable is not a number:" with the variable's id, and x stays.
void calculateLoadXFromU(double u, double& x, const io::loadVariableData& loadVariableData, double q);

// Step 6: x(200) := 0, x(201) := 1, x(202) := 1 (where the calculation has them), then for each
// stochastic load variable k in id order:
//   - type neither 3 nor 9 with a stochastic uncertainty variable j: the four parameters of the
//     uncertainty's distribution interpolated linearly over VExcl at x(k); the u-value of j is
//     uInput(partner of j) when j is completely correlated (model 1), else uInput(j); it is stored
//     in uWork(j), and x(j) := calculateSingleXFromU of it with the uncertainty's distribution;
//   - k = 200 or 201: the model factor of result variable 1 or 2 for the current closing situation
//     (combinedModelFactor): x(k) := mean + standard deviation * uInput(k); without a factor the
//     neutral value, x(200) = 0 and x(201) = 1 (a factor of 0 would wipe out the wave height).
//     The factor is the one the reading placed at the current closing situation's position, which
//     is the entry whose closing situation is the current one: looking for an entry whose
//     closingSituationId equals the position would match the wrong closing situation (or none)
//     wherever the closing situations' ids are not their positions 1, 2, ...;
//   - k = 202: x(202) := uInput(202), scaled later by the wave-period model factor.
void calculateStatisticalUncertainties(ConstRealVector uInput, RealVector uWork, RealVector x);
void calculateStatisticalUncertainties(const evaluationContext& context, ConstRealVector uInput, RealVector uWork,
                                       RealVector x);

} // namespace hydraulics
