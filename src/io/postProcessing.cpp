/*
 * Turns raw hydraulic result tables into the form the loads use. Result tables flagged for it are
 * first smoothed into non-decreasing order, then shared builders fill the hydraulic-data records
 * from them, and finally a record known for a single wind direction is spread over the
 * calculation's wind directions. All steps work in place on allData, so their order in
 * postProcessData counts: the widening reads the record that fillAllHydraulicData has filled.
 */
#include "io/postProcessing.h"

#include <algorithm>

#include "io/hydraulicDataBuilder.h"
#include "io/lakeStationData.h"
#include "io/valueLists.h"

namespace io {
namespace {

// all_of is true for an empty array, hence the separate test. The callers index elements 1 to 3
// right after a true result.
bool allAtLeastOne(const platform::Array<int>& ids) {
  return std::all_of(ids.begin(), ids.end(), [](int id) { return id >= 1; }) && !ids.empty();
}

// One pass along dimension d (1 to 5): every line of values that differ only in index d made
// non-decreasing, from its second point on, with the values as already changed.
void repairAlongAxis(platform::ArrayN<double, 5>& values, int d) {
  const std::ptrdiff_t points = values.extent(d);
  if (points < 2) return;
  std::ptrdiff_t stride = 1;  // distance in storage between neighbours along dimension d
  for (int e = 1; e < d; ++e) stride *= values.extent(e);
  for (std::ptrdiff_t k = 1; k <= values.size(); ++k) {
    // Element k starts a line when its index along d is the first. With extents 4 and 3 and d = 2
    // the stride is 4: k = 1 to 4 start lines, while k = 6 gives (5 / 4) % 3 = 1 and is skipped.
    const bool startOfLine = ((k - 1) / stride) % points == 0;
    if (!startOfLine) continue;
    for (std::ptrdiff_t i = 1; i < points; ++i) {
      const double previous = values.element(k + (i - 1) * stride);
      double& value = values.element(k + i * stride);
      // The change is made in storage, so the next round compares with it: 1, 3, 2, 2, 5 becomes
      // 1, 3, 3, 3, 5.
      if (previous > value) value = previous;
    }
  }
}

} // namespace

void repairResultTables(allData& data) {
  for (hydraulicResult& result : data.hydraulicResults) {
    if (!result.resultTable.repairNonDecreasingValues) continue;
    // Without NaN values, a pass along a later axis keeps the order made along the earlier ones,
    // so one round over the axes is enough.
    for (int d = 1; d <= maxAxes; ++d) repairAlongAxis(result.resultTable.values, d);
  }
}

void fillMissingWindDirections(allData& data) {
  hydraulicData& hydraulic = data.allHydraulicData;
  const int nrWindDirections = data.nrWindDirections;
  if (hydraulic.nWindDirections == nrWindDirections || hydraulic.nWindDirections != 1) return;

  hydraulic.nWindDirections = nrWindDirections;
  hydraulic.windDirectionAngles = platform::Array<double>(nrWindDirections, 0.0);
  // Bounded by both counts; an angle without a wind direction behind it stays 0.0.
  for (int w = 1; w <= nrWindDirections && w <= data.windDirections.size(); ++w) {
    hydraulic.windDirectionAngles(w) = data.windDirections(w).angle;
  }

  // The results hold only the closing situations that appeared among them; the calculation's
  // further closing situations have no source and keep empty results without availability.
  const auto& old = hydraulic.results;
  const bool haveSource = old.extent(4) >= 1 && hydraulic.availableWindDirections.extent(2) >= 1;
  // Limits a loop to what the source holds: a count of 3 with an extent of 2 gives 2, and without
  // a source it gives 0, so nothing is copied.
  const auto sourceCount = [&](int count, std::ptrdiff_t extent) {
    return haveSource ? static_cast<int>(std::min<std::ptrdiff_t>(count, extent)) : 0;
  };
  const int nv = sourceCount(hydraulic.nResultVariables, old.extent(1));
  // Index c reads both the results and the availability, so the smaller extent counts.
  const int nc = sourceCount(hydraulic.nClosingSituations,
                             std::min(old.extent(2), hydraulic.availableWindDirections.extent(1)));
  const int nl = sourceCount(hydraulic.nLocations, old.extent(3));
  // Built beside the existing array, because the copies below still read that one through `old`;
  // it is moved in after the loops.
  platform::ArrayN<hydraulicResult, 4> results(
      {hydraulic.nResultVariables, hydraulic.nClosingSituations, hydraulic.nLocations, nrWindDirections});
  platform::ArrayN<bool, 2> available({hydraulic.nClosingSituations, nrWindDirections}, false);
  for (int c = 1; c <= nc; ++c) {
    for (int w = 1; w <= nrWindDirections; ++w) {
      available(c, w) = hydraulic.availableWindDirections(c, 1);
      for (int v = 1; v <= nv; ++v) {
        for (int l = 1; l <= nl; ++l) {
          hydraulicResult& result = results(v, c, l, w);
          result = old(v, c, l, 1);
          result.windDirectionAngle = hydraulic.windDirectionAngles(w);
        }
      }
    }
  }
  hydraulic.results = std::move(results);
  hydraulic.availableWindDirections = std::move(available);
}

void postProcessData(allData& data) {
  const station& station1 = data.section.station1;
  const station& station2 = data.section.station2;
  repairResultTables(data);
  fillAllHydraulicData(data, data.allHydraulicData, station1.hrdLocationId, station2.hrdLocationId);
  if (allAtLeastOne(station1.implicLocationIds)) {
    fillImplicHydraulicData(data, data.implicHydraulicDataStation1, station1.implicLocationIds(1),
                            station1.implicLocationIds(2), station1.implicLocationIds(3));
  }
  if (allAtLeastOne(station2.implicLocationIds)) {
    fillImplicHydraulicData(data, data.implicHydraulicDataStation2, station2.implicLocationIds(1),
                            station2.implicLocationIds(2), station2.implicLocationIds(3));
  }
  if (allAtLeastOne(station1.implicPerformanceLevelSupports)) fillImplicTables(data);
  fillMissingWindDirections(data);
  copyFirstSubmechanismMethods(data);
}

} // namespace io
