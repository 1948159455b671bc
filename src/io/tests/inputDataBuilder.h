#pragma once
// Builds all-input-data records in memory for unit tests, without any database: the pieces a test
// needs (wind directions, closing situations, support stations, variables, submechanisms, fault
// trees, hydraulic results, lake records, combination-tree nodes), each set whole with its count,
// its references and its id-indexed slots as the reading leaves them. Header-only, so that the
// unit tests of other folders can use it ("io/tests/inputDataBuilder.h").
//
// Every routine replaces the arrays it sets; fields it does not name keep what the record held.

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "io/allInputData.h"

namespace io::testing {

// ---- Hydraulic results --------------------------------------------------------------------

// One axis of a result table: the input variable's name and id and the axis points.
struct axisDefinition {
  std::string name;
  int variableId = 0;
  std::vector<double> points;
};

// The indices (i1, .., i5) of one table value.
using tableIndices = std::array<int, maxAxes>;

// A result table of one result variable over up to five axes, as the reading leaves it: five
// axes, of which the given ones are in use; an axis not in use has size 1 and no points. The
// value at (i1, .., i5) is value(indices).
inline resultTable makeResultTable(const std::string& name, int variableId, const std::vector<axisDefinition>& axes,
                                   const std::function<double(const tableIndices&)>& value) {
  resultTable table;
  table.name = name;
  table.variableId = variableId;
  table.nAxes = static_cast<int>(axes.size());
  table.axes = platform::Array<resultTableAxis>(maxAxes);
  platform::ArrayN<double, maxAxes>::Extents extents{1, 1, 1, 1, 1};
  for (int k = 1; k <= table.nAxes; ++k) {
    const axisDefinition& given = axes[static_cast<std::size_t>(k - 1)];
    resultTableAxis& axis = table.axes(k);
    axis.inputVariableName = given.name;
    axis.variableId = given.variableId;
    axis.size = static_cast<int>(given.points.size());
    axis.values = platform::Array<double>(given.points);
    extents[static_cast<std::size_t>(k - 1)] = axis.size;
  }
  for (int k = table.nAxes + 1; k <= maxAxes; ++k) table.axes(k).size = 1;
  table.values.assign(extents);
  tableIndices at{};
  for (at[4] = 1; at[4] <= extents[4]; ++at[4])
    for (at[3] = 1; at[3] <= extents[3]; ++at[3])
      for (at[2] = 1; at[2] <= extents[2]; ++at[2])
        for (at[1] = 1; at[1] <= extents[1]; ++at[1])
          for (at[0] = 1; at[0] <= extents[0]; ++at[0])
            table.values(at[0], at[1], at[2], at[3], at[4]) = value(at);
  return table;
}

// The same with the values listed in storage order (the first index fastest).
inline resultTable makeResultTable(const std::string& name, int variableId, const std::vector<axisDefinition>& axes,
                                   const std::vector<double>& values) {
  resultTable table = makeResultTable(name, variableId, axes, [](const tableIndices&) { return 0.0; });
  for (std::size_t k = 0; k < values.size() && static_cast<std::ptrdiff_t>(k) < table.values.size(); ++k) {
    table.values.element(static_cast<std::ptrdiff_t>(k) + 1) = values[k];
  }
  return table;
}

inline hydraulicResult makeHydraulicResult(int locationId, int closingSituationId, double angle, resultTable table) {
  hydraulicResult result;
  result.locationId = locationId;
  result.closingSituationId = closingSituationId;
  result.windDirectionAngle = angle;
  result.resultTable = std::move(table);
  return result;
}

// Appends a raw result to hydraulicResults.
inline void addHydraulicResult(allData& data, hydraulicResult result) {
  data.hydraulicResults.values().push_back(std::move(result));
  data.nrHydraulicResults = static_cast<int>(data.hydraulicResults.size());
}

// ---- Location, closing situations -----------------------------------------------------------

// Wind directions 1 .. n with these angles (ids 1 .. n, names "1" .., probability 1/n), with one
// default wind wave and one default fetch per wind direction.
inline void setWindDirections(allData& data, const std::vector<double>& angles) {
  const int n = static_cast<int>(angles.size());
  data.nrWindDirections = n;
  data.windDirections = platform::Array<windDirection>(n);
  for (int w = 1; w <= n; ++w) {
    windDirection& direction = data.windDirections(w);
    direction.windDirectionId = w;
    direction.name = std::to_string(w);
    direction.angle = angles[static_cast<std::size_t>(w - 1)];
    direction.probability = 1.0 / n;
  }
  data.windWaves = platform::Array<windWave>(n);
  data.fetches = platform::Array<fetch>(n);
}

// Closing situations with these ids, named "closing situation <id>".
inline void setClosingSituations(allData& data, const std::vector<int>& ids) {
  data.nrClosingSituations = static_cast<int>(ids.size());
  data.closingSituations = platform::Array<closingSituation>(data.nrClosingSituations);
  for (int c = 1; c <= data.nrClosingSituations; ++c) {
    data.closingSituations(c).closingSituationId = ids[static_cast<std::size_t>(c - 1)];
    data.closingSituations(c).name = "closing situation " + std::to_string(ids[static_cast<std::size_t>(c - 1)]);
  }
}

// The hydraulic-database locations of the section's first and second support station.
inline void setSupportStations(allData& data, int locationId1, int locationId2) {
  data.section.station1.hrdLocationId = locationId1;
  data.section.station1.name = "station " + std::to_string(locationId1);
  data.section.station2.hrdLocationId = locationId2;
  data.section.station2.name = "station " + std::to_string(locationId2);
}

// A small project of two support stations (locations 12346, 12347), two closing situations (1, 2)
// and two wind directions (0, 180), with a water level ("h", id 1) and a wave period ("Tp", id 3)
// over a water-level axis of three points for each station, closing situation and wind direction:
// 16 raw results, stored with the wind direction varying fastest, then the location, the closing
// situation and the result variable. The value at point i is 100 r + 10 c + l + 0.1 w + 0.01 i for
// result variable r, closing situation c, location l and wind direction w (positions from 1).
inline void fillSmallHydraulicProject(allData& data) {
  setWindDirections(data, {0.0, 180.0});
  setClosingSituations(data, {1, 2});
  setSupportStations(data, 12346, 12347);
  const std::vector<std::pair<std::string, int>> resultVariables{{"h", 1}, {"Tp", 3}};
  const axisDefinition waterLevelAxis{"m", 10, {1.0, 2.0, 3.0}};
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 2; ++c)
      for (int l = 1; l <= 2; ++l)
        for (int w = 1; w <= 2; ++w) {
          const auto& [name, id] = resultVariables[static_cast<std::size_t>(r - 1)];
          const double base = 100.0 * r + 10.0 * c + l + 0.1 * w;
          addHydraulicResult(data, makeHydraulicResult(12345 + l, c, data.windDirections(w).angle,
                                                       makeResultTable(name, id, {waterLevelAxis}, [&](const tableIndices& i) {
                                                         return base + 0.01 * i[0];
                                                       })));
        }
}

// ---- Variables ------------------------------------------------------------------------------

// Strength variables with these ids, as the reading stores them: nrStrengthVariables is the
// largest id, every id slot holds variable id (named "strength <id>") and its distribution refers
// to it; the other slots keep default elements.
inline void setStrengthVariables(allData& data, const std::vector<int>& ids) {
  data.nrStrengthVariables = ids.empty() ? 0 : std::max(0, *std::max_element(ids.begin(), ids.end()));
  data.variables = platform::Array<variable>(data.nrStrengthVariables);
  data.variableData = platform::Array<variableData>(data.nrStrengthVariables);
  for (int id : ids) {
    data.variables(id).id = id;
    data.variables(id).name = "strength " + std::to_string(id);
    data.variableData(id).variable = &data.variables(id);
    data.variableData(id).variableId = id;
  }
}

// Load variables with these ids (named "load <id>", stochastic), and their distributions for every
// wind direction of the record (set the wind directions first); every element refers to its load
// variable, also in slots no id filled.
inline void setLoadVariables(allData& data, const std::vector<int>& ids) {
  data.nrLoadVariables = ids.empty() ? 0 : std::max(0, *std::max_element(ids.begin(), ids.end()));
  data.loadVariables = platform::Array<variable>(data.nrLoadVariables);
  for (int id : ids) {
    data.loadVariables(id).id = id;
    data.loadVariables(id).name = "load " + std::to_string(id);
    data.loadVariables(id).isStochast = true;
  }
  data.loadVariableData = platform::Matrix<loadVariableData>(data.nrWindDirections, data.nrLoadVariables);
  for (int w = 1; w <= data.nrWindDirections; ++w)
    for (int l = 1; l <= data.nrLoadVariables; ++l) data.loadVariableData(w, l).variable = &data.loadVariables(l);
}

// ---- Mechanism ------------------------------------------------------------------------------

// Submechanisms with these ids, in this order, with default settings.
inline void setSubmechanisms(allData& data, const std::vector<int>& ids) {
  data.nrSubmechanisms = static_cast<int>(ids.size());
  data.submechanisms = platform::Array<submechanism>(data.nrSubmechanisms);
  for (int k = 1; k <= data.nrSubmechanisms; ++k) {
    data.submechanisms(k).subMechanismId = ids[static_cast<std::size_t>(k - 1)];
    data.submechanisms(k).name = "submechanism " + std::to_string(ids[static_cast<std::size_t>(k - 1)]);
  }
}

// Fault trees with these ids, in this order, without branches.
inline void setFaultTrees(allData& data, const std::vector<int>& ids) {
  data.nrFaultTrees = static_cast<int>(ids.size());
  data.faultTrees = platform::Array<faultTree>(data.nrFaultTrees);
  for (int k = 1; k <= data.nrFaultTrees; ++k) data.faultTrees(k).faultTreeId = ids[static_cast<std::size_t>(k - 1)];
}

// ---- Lake stations --------------------------------------------------------------------------

inline implicData makeImplicRecord(int implicStationId, int windDirectionId, double windspeed, double waterLevel,
                                   double pf, const std::vector<alphaEntry>& alphas = {}) {
  implicData record;
  record.implicStationId = implicStationId;
  record.windDirectionId = windDirectionId;
  record.windspeed = windspeed;
  record.waterLevel = waterLevel;
  record.pf = pf;
  record.nrAlphas = static_cast<int>(alphas.size());
  record.alphas = platform::Array<alphaEntry>(alphas);
  return record;
}

// Appends a lake record to allImplicData (which then exists), numbering it on.
inline void addImplicRecord(allData& data, implicData record) {
  if (!data.allImplicData) data.allImplicData.emplace();
  record.implicDataId = static_cast<int>(data.allImplicData->size()) + 1;
  data.allImplicData->values().push_back(std::move(record));
}

// ---- Combination tree -----------------------------------------------------------------------

// A node with this beta and these alphas (none: no alpha array) and these children (none: no
// children array); every level id 0.
inline failureItem makeFailureItem(double beta, const std::vector<double>& alphas = {},
                                   std::vector<failureItem> children = {}) {
  failureItem node;
  node.beta = beta;
  node.nrAlphas = static_cast<int>(alphas.size());
  if (!alphas.empty()) node.alpha = platform::Array<double>(alphas);
  node.nrChildren = static_cast<int>(children.size());
  if (!children.empty()) node.children = platform::Array<failureItem>(std::move(children));
  return node;
}

} // namespace io::testing
