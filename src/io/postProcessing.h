#pragma once
// Post-processing of the input data: once the reading has copied the database tables into allData,
// turns the raw hydraulic results into the structures the hydraulic loads use.

#include "io/allInputData.h"

namespace io {

// In this order:
//   1. repairResultTables;
//   2. allHydraulicData from the hrdLocationId of the section's first and second station
//      (fillAllHydraulicData);
//   3. when the first station's three implicLocationIds are all at least 1, its lake-station
//      record implicHydraulicDataStation1 from them (fillImplicHydraulicData);
//   4. the same for the second station into implicHydraulicDataStation2;
//   5. when the first station's three implicPerformanceLevelSupports are all at least 1, the
//      lake-station table (fillImplicTables), which releases allImplicData;
//   6. fillMissingWindDirections;
//   7. copyFirstSubmechanismMethods.
// The hydraulic-data records are expected in their initial state.
void postProcessData(allData& data);

// Makes the values of every raw result table whose repairNonDecreasingValues is set
// non-decreasing along each axis in turn (axis 1, then 2 .. 5): along every line of values that
// differ only in that axis's index, from the second point on, a value smaller than the one before
// it (as already changed) takes that one's value. A comparison with NaN never counts as smaller.
// The axis points are not changed.
void repairResultTables(allData& data);

// When allHydraulicData holds exactly one wind direction and the calculation has another number
// W of wind directions, widens it to the calculation's wind directions: their angles, every
// result (v, c, l, w) a copy of (v, c, l, 1) with the angle of wind direction w, and every
// availableWindDirections(c, w) that of (c, 1). Closing situations of the calculation for which
// the results hold no closing situation keep results in their initial state and no
// availability. The lake-station records are never widened. Otherwise nothing changes.
void fillMissingWindDirections(allData& data);

} // namespace io
