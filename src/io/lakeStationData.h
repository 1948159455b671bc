#pragma once
// Lake-station (implic) data. Sections along a lake take part of their hydraulic loads from
// precomputed lake results. Post-processing builds two structures for them:
//   - per support station that names three lake locations, a lake-station hydraulic-data record
//     from the hydraulic results of those locations (fillImplicHydraulicData, hydraulicDataBuilder.h);
//   - from the lake records allImplicData, the lookup table implicTable, indexed (lake support 1
//     to 3, wind-direction id, wind-speed position, water-level position), with the lists of wind
//     speeds and water levels that give the positions their values (fillImplicTables).

#include "io/variableRecords.h"
#include "platform/indexedArray.h"

namespace io {

struct allData;

// One entry of the lake-station lookup table; pf 0 and no alphas until a lake record fills it.
struct implicTableEntry {
  double pf = 0.0;
  platform::Array<alphaEntry> alphas;
};

// Builds the lake-station lookup table from allImplicData and releases allImplicData.
//
// The lake records r(1..n) form a grid in which the water level varies fastest, then the wind
// speed:
//   1. maxImplicWindDirectionId := the largest windDirectionId (-2147483648 without records).
//   2. For j = 1 .. n-1, when r(j+1) has r(1)'s water level exactly: nImplicWaterLevels := j if
//      still 0; when it also has r(1)'s wind speed exactly and nImplicWindspeeds is still 0:
//      nImplicWindspeeds := j / nImplicWaterLevels (integer division). The scan runs to the end.
//   3. implicWaterLevels(i) := r(i).waterLevel; implicWindspeeds(k) := r(k * nWaterLevels).windspeed.
//   4. implicTable is created with extents (3, max(maxImplicWindDirectionId, 0), nImplicWindspeeds,
//      nImplicWaterLevels), every entry empty.
//   5. Each record r goes to lake support s = 1, 2 or 3, the position of r.implicStationId among
//      the first support station's implicPerformanceLevelSupports (fatal error "Unknown implic
//      station number:" with the id when it is none of them), at its wind-direction id and at
//      every wind-speed and water-level position whose value equals its own exactly: pf and a copy
//      of its alphas. A later record for the same entry replaces the earlier one.
//   6. allImplicData is released.
// A record whose wind-direction id is 0 or less has no place in the table: it is the fatal error
// "Wind direction id of implic record out of range:" with the id, and the record is not placed.
void fillImplicTables(allData& data);

} // namespace io
