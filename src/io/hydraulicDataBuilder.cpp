#include "io/hydraulicDataBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "feedback/feedback.h"
#include "io/valueLists.h"
#include "native/io/nativeIoLibrary.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"

namespace io {
namespace {

// The distinct values of the accepted results, in order of first appearance.
struct collectedLists {
  platform::Array<double> angles = platform::Array<double>(maxWindDirections);
  int nAngles = 0;
  platform::Array<int> locations = platform::Array<int>(maxLocations);
  int nLocations = 0;
  platform::Array<int> closingSituations = platform::Array<int>(maxClosingSituations);
  int nClosingSituations = 0;
  platform::Array<std::string> names = platform::Array<std::string>(maxResultVariables);
  int nNames = 0;
  // A list that was full when a new value came.
  bool anglesFull = false;
  bool closingSituationsFull = false;
  bool namesFull = false;
};

template <class T>
platform::Array<T> firstEntries(const platform::Array<T>& list, int count) {
  return platform::Array<T>(std::vector<T>(list.begin(), list.begin() + count));
}

// A result is accepted when its location is one of the three.
bool accepted(const hydraulicResult& result, const std::array<int, 3>& locationIds) {
  return result.locationId == locationIds[0] || result.locationId == locationIds[1] ||
         result.locationId == locationIds[2];
}

collectedLists collect(const allData& data, const std::array<int, 3>& locationIds) {
  collectedLists lists;
  for (const hydraulicResult& result : data.hydraulicResults) {
    if (!accepted(result, locationIds)) continue;
    if (!addUniqueRealValue(result.windDirectionAngle, lists.angles, lists.nAngles, maxWindDirections)) {
      lists.anglesFull = true;
    }
    // Three location ids are accepted, so the location list cannot overflow.
    addUniqueIntegerValue(result.locationId, lists.locations, lists.nLocations, maxLocations);
    if (!addUniqueIntegerValue(result.closingSituationId, lists.closingSituations, lists.nClosingSituations,
                               maxClosingSituations)) {
      lists.closingSituationsFull = true;
    }
    if (!addUniqueStringValue(result.resultTable.name, lists.names, lists.nNames, maxResultVariables)) {
      lists.namesFull = true;
    }
  }
  return lists;
}

// Results whose value did not fit a full list have no place: say so once per list, as a fatal
// error, since their data would otherwise be lost without notice.
void reportFullLists(const collectedLists& lists) {
  if (lists.namesFull) {
    feedback::fatalErrorInt("Maximum number of result variables in the hydraulic data exceeded:", maxResultVariables);
  }
  if (lists.closingSituationsFull) {
    feedback::fatalErrorInt("Maximum number of closing situations in the hydraulic data exceeded:",
                            maxClosingSituations);
  }
  if (lists.anglesFull) {
    feedback::fatalErrorInt("Maximum number of wind directions in the hydraulic data exceeded:", maxWindDirections);
  }
}

// The consumers read a closing-situation position as that of the calculation's closing-situation
// table, while the results are grouped by the order in which their closing situations appear.
// When both number the closing situations alike but in another order, every load would silently
// belong to another closing situation.
void checkClosingSituationOrder(const allData& data, const collectedLists& lists) {
  const int nrCalculation = static_cast<int>(data.closingSituations.size());
  bool sameNumbering = true;
  bool sameOrder = true;
  for (int c = 1; c <= lists.nClosingSituations; ++c) {
    const int id = lists.closingSituations(c);
    int position = 0;
    for (int j = 1; j <= nrCalculation && position == 0; ++j) {
      if (data.closingSituations(j).closingSituationId == id) position = j;
    }
    sameNumbering = sameNumbering && position > 0;
    sameOrder = sameOrder && position == c;
  }
  if (sameNumbering && !sameOrder) {
    feedback::fatalErrorTxt(
        "Closing situations of the hydraulic results are not in the order of the closing situations of the calculation");
  }
}

void shape(const allData& data, const collectedLists& lists, hydraulicData& target) {
  target.nResultVariables = lists.nNames;
  target.resultVariableNames = firstEntries(lists.names, lists.nNames);
  target.resultVariableIds = platform::Array<int>(lists.nNames, 0);
  target.nClosingSituations = data.nrClosingSituations;
  target.closingSituationIds = platform::Array<int>(std::min<std::ptrdiff_t>(data.nrClosingSituations, data.closingSituations.size()));
  for (int c = 1; c <= target.closingSituationIds.size(); ++c) {
    target.closingSituationIds(c) = data.closingSituations(c).closingSituationId;
  }
  target.nLocations = lists.nLocations;
  target.locationIds = firstEntries(lists.locations, lists.nLocations);
  target.nWindDirections = lists.nAngles;
  target.windDirectionAngles = firstEntries(lists.angles, lists.nAngles);
  target.availableWindDirections.assign({lists.nClosingSituations, lists.nAngles}, false);
  target.results.assign({lists.nNames, lists.nClosingSituations, lists.nLocations, lists.nAngles});
}

// The position of `locationId` among the first nLocations location ids given to the builder; 0
// when it is not there.
int locationPosition(int locationId, const std::array<int, 3>& locationIds, int nLocations) {
  for (int l = 1; l <= nLocations; ++l) {
    if (locationIds[static_cast<std::size_t>(l - 1)] == locationId) return l;
  }
  return 0;
}

// Why a result has no place, with the record it comes from: input table 26, record `record`.
std::string withoutPlace(const hydraulicResult& result, std::ptrdiff_t record, int v, int w, int l,
                         const std::array<int, 3>& locationIds) {
  std::string why;
  if (l == 0) {
    std::string before;
    for (int id : locationIds) {
      if (id == result.locationId) break;
      before += (before.empty() ? "" : " and ") + std::to_string(id);
    }
    why = "the support location " + before + " before it has no result tables, and the locations are placed in "
          "their order";
  } else if (w == 0) {
    const double angle = result.windDirectionAngle;
    why = "its wind-direction angle " + (std::isnan(angle) ? std::string("NaN") : platform::shortestReal(angle)) +
          " matches no listed angle within 0.1 degree";
  } else {
    why = v == 0 ? "its result variable has no place" : "its closing situation has no place";
  }
  return "Hydraulic result cannot be placed for location " + std::to_string(result.locationId) + ": input table " +
         std::to_string(NATIVEIO_TABLE_RESULT_TABLES) + ", record " + std::to_string(record) + " (result table " +
         platform::trimRight(result.resultTable.name) + " of closing situation " +
         std::to_string(result.closingSituationId) + "): " + why;
}

void place(const allData& data, const collectedLists& lists, const std::array<int, 3>& locationIds,
           hydraulicData& target) {
  for (std::ptrdiff_t record = 1; record <= data.hydraulicResults.size(); ++record) {
    const hydraulicResult& result = data.hydraulicResults(record);
    if (!accepted(result, locationIds)) continue;
    const int v = getIndexOfStringValue(result.resultTable.name, lists.names, lists.nNames);
    const int c = getIndexOfIntegerValue(result.closingSituationId, lists.closingSituations, lists.nClosingSituations);
    const int w = getIndexOfRealValueWithinMargin(result.windDirectionAngle, lists.angles, lists.nAngles);
    const bool didNotFit = (v == 0 && lists.namesFull) || (c == 0 && lists.closingSituationsFull) ||
                           (w == 0 && lists.anglesFull);
    if (didNotFit) continue;  // reported with its full list
    const int l = locationPosition(result.locationId, locationIds, lists.nLocations);
    // A location without a position, or an angle that is not a number.
    if (v == 0 || c == 0 || w == 0 || l == 0) {
      feedback::fatalErrorTxt(withoutPlace(result, record, v, w, l, locationIds));
      continue;
    }
    target.results(v, c, l, w) = result;
    target.availableWindDirections(c, w) = true;
  }
}

void setResultVariableIds(hydraulicData& target) {
  target.nWavePeriodVariables = 0;
  for (int k = 1; k <= target.nResultVariables; ++k) {
    const int id = target.results(k, 1, 1, 1).resultTable.variableId;
    target.resultVariableIds(k) = id;
    if (id >= 3 && id <= 6) ++target.nWavePeriodVariables;
  }
}

} // namespace

void fillImplicHydraulicData(const allData& data, hydraulicData& target, int locationId1, int locationId2,
                             int locationId3) {
  const std::array<int, 3> locationIds{locationId1, locationId2, locationId3};
  const collectedLists lists = collect(data, locationIds);
  reportFullLists(lists);
  checkClosingSituationOrder(data, lists);
  shape(data, lists, target);
  place(data, lists, locationIds, target);
  setResultVariableIds(target);
}

void fillAllHydraulicData(const allData& data, hydraulicData& target, int locationId1, int locationId2) {
  fillImplicHydraulicData(data, target, locationId1, locationId2, 0);
}

} // namespace io
