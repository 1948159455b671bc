#pragma once
// Small all-input-data records for the report tests, built in memory as the reading leaves them:
// counts equal to the extents of their arrays, id-indexed slots, and references into the record's
// own arrays. The input data's own test builder gives the common pieces; the ones the reports
// need beyond those (strength-variable links, tables, HLCD variable lists, the section's hydraulic
// data set directly) follow here.

#include <string>
#include <utility>
#include <vector>

#include "io/allInputData.h"
#include "io/tests/inputDataBuilder.h"

namespace reports::testing {

using io::testing::makeResultTable;
using io::testing::setFaultTrees;
using io::testing::setLoadVariables;
using io::testing::setStrengthVariables;
using io::testing::setSubmechanisms;
using io::testing::setWindDirections;

// Links the submechanism at `position` to the distributions of these strength-variable ids, in
// this order; id 0 is a link without distribution.
inline void linkStrengthVariables(io::allData& data, int position, const std::vector<int>& ids) {
  io::submechanism& sub = data.submechanisms(position);
  sub.nrStrengthVariables = static_cast<int>(ids.size());
  sub.nrVariableData = sub.nrStrengthVariables;
  sub.variables = platform::Array<io::variable>(sub.nrStrengthVariables);
  sub.variableData = platform::Array<io::variableData*>(sub.nrStrengthVariables, nullptr);
  for (int k = 1; k <= sub.nrStrengthVariables; ++k) {
    const int id = ids[static_cast<std::size_t>(k - 1)];
    if (id == 0) continue;
    sub.variables(k) = data.variables(id);
    sub.variableData(k) = &data.variableData(id);
  }
}

// A table of `columns` columns of the given rows (first index the column, second the row).
inline platform::Matrix<double> makeTable(const std::vector<std::vector<double>>& rows) {
  const std::ptrdiff_t columns = rows.empty() ? 0 : static_cast<std::ptrdiff_t>(rows.front().size());
  platform::Matrix<double> table(columns, static_cast<std::ptrdiff_t>(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      table(static_cast<std::ptrdiff_t>(c) + 1, static_cast<std::ptrdiff_t>(r) + 1) = rows[r][c];
  return table;
}

// HLCD variables 1 .. n with these names and units.
inline platform::Array<io::hlcdVariable> hlcdVariables(const std::vector<std::pair<std::string, std::string>>& list) {
  platform::Array<io::hlcdVariable> result(static_cast<std::ptrdiff_t>(list.size()));
  for (std::size_t k = 0; k < list.size(); ++k) {
    result(static_cast<std::ptrdiff_t>(k) + 1) = {static_cast<int>(k) + 1, list[k].first, list[k].second};
  }
  return result;
}

// The hydraulic data of the section: these result-variable ids, closing-situation ids, location ids
// and wind-direction angles, every wind direction available, every result a copy of `table`.
inline void setHydraulicData(io::allData& data, const std::vector<int>& resultVariableIds,
                             const std::vector<int>& closingSituationIds, const std::vector<int>& locationIds,
                             const std::vector<double>& angles, const io::resultTable& table) {
  io::hydraulicData& h = data.allHydraulicData;
  h.nResultVariables = static_cast<int>(resultVariableIds.size());
  h.resultVariableIds = platform::Array<int>(resultVariableIds);
  h.nClosingSituations = static_cast<int>(closingSituationIds.size());
  h.closingSituationIds = platform::Array<int>(closingSituationIds);
  h.nLocations = static_cast<int>(locationIds.size());
  h.locationIds = platform::Array<int>(locationIds);
  h.nWindDirections = static_cast<int>(angles.size());
  h.windDirectionAngles = platform::Array<double>(angles);
  h.availableWindDirections.assign({h.nClosingSituations, h.nWindDirections}, true);
  io::hydraulicResult result;
  result.resultTable = table;
  h.results.assign({h.nResultVariables, h.nClosingSituations, h.nLocations, h.nWindDirections}, result);
}

} // namespace reports::testing
