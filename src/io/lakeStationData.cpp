#include "io/lakeStationData.h"

#include <algorithm>
#include <limits>

#include "feedback/feedback.h"
#include "io/allInputData.h"

namespace io {
namespace {

// Step 2: the grid sizes from the repetitions of the first record's water level and wind speed.
void gridSizes(const platform::Array<implicData>& records, int& nWaterLevels, int& nWindspeeds) {
  const std::ptrdiff_t n = records.size();
  for (std::ptrdiff_t j = 1; j <= n - 1; ++j) {
    if (records(j + 1).waterLevel != records(1).waterLevel) continue;
    if (nWaterLevels == 0) nWaterLevels = static_cast<int>(j);
    if (records(j + 1).windspeed == records(1).windspeed && nWindspeeds == 0) {
      nWindspeeds = static_cast<int>(j) / nWaterLevels;
    }
  }
}

// Lake support 1, 2 or 3 of an implic station: its position among the first support station's
// implicPerformanceLevelSupports; 0 when it is none of them.
int lakeSupport(const allData& data, int implicStationId) {
  const platform::Array<int>& supports = data.section.station1.implicPerformanceLevelSupports;
  for (int s = 1; s <= 3; ++s) {
    if (supports(s) == implicStationId) return s;
  }
  return 0;
}

void placeRecord(allData& data, const implicData& record) {
  const int s = lakeSupport(data, record.implicStationId);
  if (s == 0) {
    feedback::fatalErrorInt("Unknown implic station number:", record.implicStationId);
    return;
  }
  // The table is indexed by the wind-direction id itself, from 1.
  if (record.windDirectionId < 1) {
    feedback::fatalErrorInt("Wind direction id of implic record out of range:", record.windDirectionId);
    return;
  }
  for (int k = 1; k <= data.nImplicWindspeeds; ++k) {
    if (data.implicWindspeeds(k) != record.windspeed) continue;
    for (int i = 1; i <= data.nImplicWaterLevels; ++i) {
      if (data.implicWaterLevels(i) != record.waterLevel) continue;
      implicTableEntry& entry = data.implicTable(s, record.windDirectionId, k, i);
      entry.pf = record.pf;
      entry.alphas = record.alphas;
    }
  }
}

} // namespace

void fillImplicTables(allData& data) {
  const platform::Array<implicData> noRecords;
  const platform::Array<implicData>& records = data.allImplicData ? *data.allImplicData : noRecords;

  data.maxImplicWindDirectionId = std::numeric_limits<int>::min();
  for (const implicData& record : records) {
    data.maxImplicWindDirectionId = std::max(data.maxImplicWindDirectionId, record.windDirectionId);
  }

  gridSizes(records, data.nImplicWaterLevels, data.nImplicWindspeeds);
  data.implicWaterLevels = platform::Array<double>(data.nImplicWaterLevels);
  for (int i = 1; i <= data.nImplicWaterLevels; ++i) data.implicWaterLevels(i) = records(i).waterLevel;
  // The wind speed of the last record of the k-th block of water levels.
  data.implicWindspeeds = platform::Array<double>(data.nImplicWindspeeds);
  for (int k = 1; k <= data.nImplicWindspeeds; ++k) {
    data.implicWindspeeds(k) = records(k * data.nImplicWaterLevels).windspeed;
  }

  data.implicTable.assign(
      {3, std::max(data.maxImplicWindDirectionId, 0), data.nImplicWindspeeds, data.nImplicWaterLevels});
  for (const implicData& record : records) placeRecord(data, record);

  // Every record's alphas go with it.
  data.allImplicData.reset();
}

} // namespace io
