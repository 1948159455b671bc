#pragma once
// Combination of the design points of the successive time steps of one wave of a slow stochastic
// variable (a river discharge, for instance) into the design point of the whole wave.

#include "io/allInputData.h"
#include "platform/indexedArray.h"
#include "probabilistic/vectorView.h"

namespace calculation {

// The time steps form a series system: the wave fails when any step fails. The n steps, whose
// design points are stepBetas(1..n) and the rows 1..n of stepAlphas (one column per variable,
// strength variables first), are combined two at a time with OR, always the most correlated pair
// first, with one correlation per variable for every pair:
//   rho(v) = rhoT of variable v when waveDuration is greater than its block duration
//            (referencePeriods(1, 1, v)), else 1 (a NaN duration gives 1 too),
// so that a variable whose block outlasts the wave is the same in every step. One step is the
// result as it is; without steps, beta and alphas keep what they held. Afterwards every block
// duration of the record (all closing situations, wind directions and variables) is at least the
// wave duration (a NaN one becomes it), so that the upscaling to the calculation period treats
// every variable as constant within a wave. stepBetas and stepAlphas are not changed.
//
// stepAlphas must have one column per variable (nrStrengthVariables + nrLoadVariables), at least n
// rows, stepBetas and the block durations of closing situation 1 and wind direction 1 at least n
// and m entries, and alphas m entries: otherwise the fatal error "In the routine
// combineToDischargeWave the dimensions of the vectors do not match", and nothing changes. A work
// array that cannot be allocated is the fatal error "Allocation of an array failed - size: " with
// its number of elements, and nothing changes either.
void combineToDischargeWave(io::allData& data, double waveDuration, int n, const platform::Array<double>& stepBetas,
                            const platform::Matrix<double>& stepAlphas, double& beta,
                            probabilistic::RealVector alphas);

} // namespace calculation
