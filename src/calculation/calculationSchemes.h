#pragma once
// One calculation of the selected mechanism for the running record, by its calculation scheme.
// Every scheme evaluates the mechanism per used wind direction and per closing situation,
// combines the closing situations of a wind direction over its closing scenarios, upscales each
// wind direction to the dike section, weighs it with the probability of the wind direction,
// combines the wind directions and upscales the result to the calculation period. The final
// design point is left in the record's beta and alpha (nVar = nrStrengthVariables +
// nrLoadVariables alphas); every intermediate design point goes to the computation log, nested
// below the level the scheme was entered with (currentEvaluation, L), which it has again on
// return.
//
// A scheme that cannot form a result leaves beta NaN with alphas 0: a failed allocation of its
// work arrays ("Allocation of an array failed - size: " with the element count), a run in which
// no wind direction is used ("No wind direction is used in this calculation"), or a wind
// direction whose design point could not be formed (the fatal errors of the mechanism evaluation
// and of the closing scenarios). NaN means "no result": nothing downstream takes it for a beta.
//
// Main thread only; the probabilistic methods run their parallel loops below.

#include "io/allInputData.h"

namespace calculation {

// The scheme of calculationScheme: 1 "FBC" (calculateMechanismFBC), 2 "APT", 3 "NTI"
// (calculateMechanismNTI). Any other code is the fatal error "Unknown calculation scheme: " and no
// result. A cancelled calculation is first the fatal error "Canceled calculation"; when that
// returns, the scheme runs.
void calculateMechanismByScheme(io::allData& data);

// Scheme "APT". With L the level at entry, per used wind direction i (currentWindDirection), G its
// closing scenarios, J = max(1, min(G, nrClosingSituations)):
//   1. per closing situation j = 1..J (currentClosingSituation): setBlockDurations, the mechanism's
//      design point (calculateMechanismForWindDirection at level L+4, or L+9 when G > 0), logged
//      "Mechanisme given wind direction" (kind 0, durations of j and i);
//   2. at level L+3 the wind direction's point: under design method 5 closing situation 1's
//      (stored by storeWindDirectionResult when hasCriterionScenarios); else with G > 0 the
//      closing scenarios combined (calculateClosingScenarios); else closing situation 1's;
//   3. upscaleToSection, logged "Upscaled to dike section" (L+3, kind 1), its beta kept as the
//      wind direction's beta before its probability;
//   4. applyWindDirectionProbability, logged "Dike section and wind direction" (L+2, kind 2).
// A wind direction that is not used has beta 50 before and after its probability, and the alphas
// (after probability) and durations D(1, ·) of the first used one. The governing wind direction
// has the smallest beta after probability (the first of equal ones; 1 with fewer than two wind
// directions). combineWindDirections and calculateWindDirectionStochast give the point "Combined
// over wind directions" (L+1, kind 3, with the governing wind direction), upscaleToCalculationPeriod
// the final "Final result for calculation period" (L, kind 4), both with the durations D(1, 1, ·).
void calculateMechanismAPT(io::allData& data);

} // namespace calculation
