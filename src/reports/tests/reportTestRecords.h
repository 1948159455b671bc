#pragma once
// Small all-input-data records for the report tests, built in memory as the reading leaves them:
// counts equal to the extents of their arrays, id-indexed slots, and references into the record's
// own arrays.

#include <algorithm>
#include <string>
#include <vector>

#include "io/allInputData.h"

namespace reports::testing {

// Wind directions 1 .. n with these angles, each with a default wind wave and a default fetch.
inline void setWindDirections(io::allData& data, const std::vector<double>& angles) {
  const int n = static_cast<int>(angles.size());
  data.nrWindDirections = n;
  data.windDirections = platform::Array<io::windDirection>(n);
  for (int w = 1; w <= n; ++w) {
    data.windDirections(w).windDirectionId = w;
    data.windDirections(w).angle = angles[static_cast<std::size_t>(w - 1)];
  }
  data.windWaves = platform::Array<io::windWave>(n);
  data.fetches = platform::Array<io::fetch>(n);
}

// Submechanisms with these ids, in this order, named "submechanism <id>".
inline void setSubmechanisms(io::allData& data, const std::vector<int>& ids) {
  data.nrSubmechanisms = static_cast<int>(ids.size());
  data.submechanisms = platform::Array<io::submechanism>(data.nrSubmechanisms);
  for (int k = 1; k <= data.nrSubmechanisms; ++k) {
    data.submechanisms(k).subMechanismId = ids[static_cast<std::size_t>(k - 1)];
    data.submechanisms(k).name = "submechanism " + std::to_string(ids[static_cast<std::size_t>(k - 1)]);
  }
}

// Fault trees with these ids, in this order, without branches.
inline void setFaultTrees(io::allData& data, const std::vector<int>& ids) {
  data.nrFaultTrees = static_cast<int>(ids.size());
  data.faultTrees = platform::Array<io::faultTree>(data.nrFaultTrees);
  for (int k = 1; k <= data.nrFaultTrees; ++k) data.faultTrees(k).faultTreeId = ids[static_cast<std::size_t>(k - 1)];
}

// Strength variables with these ids (named "strength <id>"), each distribution referring to its
// variable; the other slots up to the largest id keep default elements.
inline void setStrengthVariables(io::allData& data, const std::vector<int>& ids) {
  data.nrStrengthVariables = ids.empty() ? 0 : std::max(0, *std::max_element(ids.begin(), ids.end()));
  data.variables = platform::Array<io::variable>(data.nrStrengthVariables);
  data.variableData = platform::Array<io::variableData>(data.nrStrengthVariables);
  for (int id : ids) {
    data.variables(id).id = id;
    data.variables(id).name = "strength " + std::to_string(id);
    data.variableData(id).variable = &data.variables(id);
    data.variableData(id).variableId = id;
  }
}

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

// Load variables with these ids (named "load <id>", stochastic) and their distributions for every
// wind direction of the record (set the wind directions first), each referring to its variable.
inline void setLoadVariables(io::allData& data, const std::vector<int>& ids) {
  data.nrLoadVariables = ids.empty() ? 0 : std::max(0, *std::max_element(ids.begin(), ids.end()));
  data.loadVariables = platform::Array<io::variable>(data.nrLoadVariables);
  for (int id : ids) {
    data.loadVariables(id).id = id;
    data.loadVariables(id).name = "load " + std::to_string(id);
    data.loadVariables(id).isStochast = true;
  }
  data.loadVariableData = platform::Matrix<io::loadVariableData>(data.nrWindDirections, data.nrLoadVariables);
  for (int w = 1; w <= data.nrWindDirections; ++w)
    for (int v = 1; v <= data.nrLoadVariables; ++v) data.loadVariableData(w, v).variable = &data.loadVariables(v);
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

// One axis of a result table: its input variable's id and the axis points.
struct axisSpec {
  int variableId = 0;
  std::vector<double> points;
};

// A result table as the reading leaves it: five axes, of which the given ones are in use; an axis
// not in use has size 1 and no points. `values` in storage order (the first index fastest).
inline io::resultTable makeResultTable(int variableId, const std::vector<axisSpec>& axes,
                                       const std::vector<double>& values) {
  io::resultTable table;
  table.variableId = variableId;
  table.nAxes = static_cast<int>(axes.size());
  table.axes = platform::Array<io::resultTableAxis>(io::maxAxes);
  platform::ArrayN<double, io::maxAxes>::Extents extents{1, 1, 1, 1, 1};
  for (int k = 1; k <= io::maxAxes; ++k) {
    io::resultTableAxis& axis = table.axes(k);
    axis.size = 1;
    if (k > table.nAxes) continue;
    const axisSpec& spec = axes[static_cast<std::size_t>(k - 1)];
    axis.variableId = spec.variableId;
    axis.size = static_cast<int>(spec.points.size());
    axis.values = platform::Array<double>(spec.points);
    extents[static_cast<std::size_t>(k - 1)] = axis.size;
  }
  table.values.assign(extents);
  for (std::size_t k = 0; k < values.size() && static_cast<std::ptrdiff_t>(k) < table.values.size(); ++k) {
    table.values.element(static_cast<std::ptrdiff_t>(k) + 1) = values[k];
  }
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
