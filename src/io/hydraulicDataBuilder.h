#pragma once
// Building a hydraulic-data record from the flat list of hydraulic results of allData, for the
// locations one calculation needs.
//
// From three location ids L1, L2, L3: a result is accepted when its location is one of them.
//   1. Collect, over the accepted results in stored order, the distinct wind-direction angles
//      (at most 24; within the single-precision 0.1 counts as present), locations (at most 3),
//      closing-situation ids (at most 8) and result-variable names (at most 5).
//   2. Shape the record: the name list gives the result variables, the calculation's
//      closingSituations give nClosingSituations and closingSituationIds, the location list the
//      locations, the angle list the wind directions; availableWindDirections (collected closing
//      situations x wind directions) all false; results with every element in its initial state.
//   3. Place every accepted result, as a complete copy, at (position of its name, position of its
//      closing situation among the collected ones, position of its location in (L1, L2, L3) among
//      the first nLocations positions, position of its angle among the collected angles, matched
//      within the same 0.1 as in step 1); a later result for the same element replaces an earlier
//      one. availableWindDirections(closing situation, wind direction) becomes true.
//   4. resultVariableIds(k) := the variableId of the table at results(k, 1, 1, 1) (0 when none was
//      placed there); nWavePeriodVariables := how many of them are 3, 4, 5 or 6.
// The uncertainty model factors are not touched.
//
// Failures, each reported as it happens:
//   - a new value for a full list: the error "Maximum number of values exceeded" (per value),
//     then, once per full list, a fatal error that names the bound ("Maximum number of result
//     variables in the hydraulic data exceeded:", "... closing situations ...", "... wind
//     directions ...", with the bound); results whose value did not fit are not placed;
//   - a result whose location lies beyond the locations that have results (the first support
//     location has no results but the second has), or whose angle matches none (not a number):
//     the fatal error "Hydraulic result cannot be placed for location <id>: input table 26,
//     record <i> (result table <name> of closing situation <c>): <why>"; the result is not placed;
//   - closing situations of the results that the calculation also has, but in another order (the
//     consumers read the closing-situation position as that of the calculation's table): the fatal
//     error "Closing situations of the hydraulic results are not in the order of the closing
//     situations of the calculation".
// Results of other locations are ignored without a message.

#include "io/allInputData.h"

namespace io {

// `target` is expected in its initial state; `target` may be a member of `data`.
void fillImplicHydraulicData(const allData& data, hydraulicData& target, int locationId1, int locationId2,
                             int locationId3);

// fillImplicHydraulicData with the third location id 0. Post-processing builds allHydraulicData
// with it from the hrdLocationId of the section's first and second station.
void fillAllHydraulicData(const allData& data, hydraulicData& target, int locationId1, int locationId2);

} // namespace io
