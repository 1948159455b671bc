#include "io/hydraulicData.h"

namespace io {

void deallocateHydraulicData(hydraulicData& data) {
  data.resultVariableNames = {};
  data.resultVariableIds = {};
  data.closingSituationIds = {};
  data.locationIds = {};
  data.uncertaintyModelFactor.reset();
  data.windDirectionAngles = {};
  data.availableWindDirections.clear();
  // Every element owns its table (axes, their points, the values): releasing the array releases them.
  data.results.clear();
}

int getAxisIndex(const resultTable& table, int variableId) {
  const int inUse = table.nAxes < table.axes.size() ? table.nAxes : static_cast<int>(table.axes.size());
  for (int k = 1; k <= inUse; ++k) {
    if (table.axes(k).variableId == variableId) return k;
  }
  return 0;
}

} // namespace io
