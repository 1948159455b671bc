#pragma once
// Calculation scheme "FBC" (see calculationSchemes.h for what every scheme does): the block
// durations of load variables with a duration line are iterated from the design point, and each
// wind direction is upscaled to the largest block duration over the wind directions before its
// probability is applied.

#include "io/allInputData.h"

namespace calculation {

// With L the level at entry:
//   1. nPass = 3 when some stochastic load variable 2..nL has a duration line (durationLineType not
//      0) in any wind direction, else 1; referencePeriods is allocated anew, all 0;
//   2. per used wind direction w (currentWindDirection, level L+2), nScen its closing scenarios,
//      per closing situation c = 1 .. max(1, min(nScen, nrClosingSituations)) at level L+8 with
//      closing scenarios, L+3 without: setBlockDurations; with the computation log off, nPass - 1
//      times the mechanism's design point (calculateMechanismForWindDirection) followed by
//      updateDurationsFromDurationLines; with the log on the design point once more, logged
//      "Mechanisme given wind direction" (kind 0); the progress line "Winddirection<w> closing
//      situation<c> calculated in: <seconds> seconds";
//   3. the wind direction's point: under design method 5 closing situation 1's (stored with its
//      durations by storeWindDirectionResult when hasCriterionScenarios); else with closing
//      scenarios calculateClosingScenarios (and the progress line "Closing scenario for
//      winddirection<w> calculated in: <seconds> seconds"); else closing situation 1's;
//      upscaleToSection, logged "Upscaled to dike section given wind direction" (L+2, kind 2);
//   4. a wind direction that is not used gets the section beta 50 and the section alphas and
//      durations D(1, w, ·) of the first used one; upscaleMechanismToLargestBlock over all wind
//      directions, each used one logged "Upscaled to largest block duration" (L+2, kind 12);
//   5. every wind direction (currentWindDirection) gets its probability
//      (applyWindDirectionProbability), each used one logged "Dike section and wind direction"
//      (L+2, kind 2);
//   6. the governing wind direction has the smallest beta after its probability (the first of
//      equal ones; 1 with fewer than two); combineWindDirections and
//      calculateWindDirectionStochast: "Combined over wind directions" (L+1, kind 3, with the
//      governing wind direction); upscaleToCalculationPeriod: "Final result for calculation
//      period" (L, kind 4), the result; the progress line "Combining and upscaling to year
//      calculated in: <seconds> seconds".
// The rows after the closing situations show the durations D(1, w, ·) (step 3) and D(1, 1, ·).
// The computation log is on when the scheme ends.
void calculateMechanismFBC(io::allData& data);

} // namespace calculation
