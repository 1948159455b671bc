#pragma once
// Shared by the unit tests of the hydraulic loads: a small all-input-data record built in code,
// made the running calculation while a test uses it, and the expected-fatal-error mode around one
// call (from the probabilistic kernel's tests, with its working folder and logging library).

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/calculationRecord.h"
#include "hydraulics/evaluationContext.h"
#include "io/allInputData.h"
#include "io/tests/inputDataBuilder.h"
#include "probabilistic/tests/probabilisticTestSupport.h"

namespace hydraulics::testing {

using probabilistic::testing::expectingFatalError;
using probabilistic::testing::FatalOutcome;

// The record is the running calculation while the object lives.
class RunningCalculation {
public:
  explicit RunningCalculation(io::allData& data) { io::setCalculationRecordPointer(&data); }
  ~RunningCalculation() { io::setCalculationRecordPointer(nullptr); }
  RunningCalculation(const RunningCalculation&) = delete;
  RunningCalculation& operator=(const RunningCalculation&) = delete;
};

// Wind directions with these angles (current: the first), each with a wind wave without set-up
// and with reduction factor 1, and an empty fetch.
inline void setWindDirections(io::allData& data, const std::vector<double>& angles) {
  io::testing::setWindDirections(data, angles);
  for (io::windWave& wave : data.windWaves) wave.waveReductionFactor = 1.0;
  data.currentWindDirection = 1;
  data.currentClosingSituation = 1;
}

// A load variable of the test record.
struct loadDefinition {
  int id = 0;
  int type = 1;           // loadVariableType
  int inputVariable = 0;  // axis it feeds
  bool stochastic = true;
};

// Strength variables 1 .. nStrength and the given load variables (nrLoadVariables the largest id),
// with load-variable data for every wind direction (set the wind directions first) without a
// distribution.
inline void setVariables(io::allData& data, int nStrength, const std::vector<loadDefinition>& loads) {
  std::vector<int> strengthIds(static_cast<std::size_t>(nStrength));
  for (int id = 1; id <= nStrength; ++id) strengthIds[static_cast<std::size_t>(id - 1)] = id;
  io::testing::setStrengthVariables(data, strengthIds);
  std::vector<int> loadIds;
  for (const loadDefinition& load : loads) loadIds.push_back(load.id);
  io::testing::setLoadVariables(data, loadIds);
  for (const loadDefinition& load : loads) {
    io::variable& variable = data.loadVariables(load.id);
    variable.loadVariableType = load.type;
    variable.inputVariable = load.inputVariable;
    variable.isStochast = load.stochastic;
  }
}

// An axis of a result table: its input variable and points.
struct axisDefinition {
  int variableId = 0;
  std::vector<double> points;
};

using io::testing::tableIndices;

// A result table of result variable `variableId` over these axes (five axes, the rest not in use
// with size 1), the value at indices i given by value(i).
inline io::resultTable makeTable(int variableId, const std::vector<axisDefinition>& axes,
                                 const std::function<double(const tableIndices&)>& value) {
  std::vector<io::testing::axisDefinition> named;
  for (const axisDefinition& axis : axes) named.push_back({"input " + std::to_string(axis.variableId), axis.variableId, axis.points});
  return io::testing::makeResultTable("result " + std::to_string(variableId), variableId, named, value);
}

// A table without axes holding one value.
inline io::resultTable constantTable(int variableId, double value) {
  return makeTable(variableId, {}, [value](const tableIndices&) { return value; });
}

// Shapes a hydraulic-data record: result variables with these ids, `closingSituations` closing
// situations, these locations and wind-direction angles; every table empty until set with
// setTable.
inline void shapeHydraulicData(io::hydraulicData& hydraulic, const std::vector<int>& resultIds, int closingSituations,
                               const std::vector<int>& locationIds, const std::vector<double>& angles) {
  hydraulic.nResultVariables = static_cast<int>(resultIds.size());
  hydraulic.resultVariableIds = platform::Array<int>(resultIds);
  hydraulic.resultVariableNames = platform::Array<std::string>(hydraulic.nResultVariables);
  hydraulic.nWavePeriodVariables = 0;
  for (int id : resultIds) hydraulic.nWavePeriodVariables += id >= 3 && id <= 6 ? 1 : 0;
  hydraulic.nClosingSituations = closingSituations;
  hydraulic.nLocations = static_cast<int>(locationIds.size());
  hydraulic.locationIds = platform::Array<int>(locationIds);
  hydraulic.nWindDirections = static_cast<int>(angles.size());
  hydraulic.windDirectionAngles = platform::Array<double>(angles);
  hydraulic.results.assign({hydraulic.nResultVariables, closingSituations, hydraulic.nLocations,
                            hydraulic.nWindDirections});
}

// The same table for result variable r at every closing situation, location and wind direction.
inline void setTableEverywhere(io::hydraulicData& hydraulic, int r, const io::resultTable& table) {
  for (int c = 1; c <= hydraulic.results.extent(2); ++c)
    for (int l = 1; l <= hydraulic.results.extent(3); ++l)
      for (int w = 1; w <= hydraulic.results.extent(4); ++w) hydraulic.results(r, c, l, w).resultTable = table;
}

// Model factors (closing situations x locations x 7) of allHydraulicData, every entry placed as the
// reading places one (closingSituationId the closing-situation position) with mean and standard
// deviation 0; an entry reset to {} is one the reading never filled, a missing factor.
inline void shapeModelFactors(io::hydraulicData& hydraulic) {
  hydraulic.uncertaintyModelFactor.emplace(hydraulic.nClosingSituations, hydraulic.nLocations, 7);
  for (int c = 1; c <= hydraulic.nClosingSituations; ++c)
    for (int l = 1; l <= hydraulic.nLocations; ++l)
      for (int r = 1; r <= 7; ++r) (*hydraulic.uncertaintyModelFactor)(c, l, r).closingSituationId = c;
}

// An x-vector of nStrength + nLoad zeros, viewed as the kernel takes it.
struct xVector {
  explicit xVector(const io::allData& data)
      : nStrength(data.nrStrengthVariables),
        values(static_cast<std::size_t>(data.nrStrengthVariables + data.nrLoadVariables), 0.0) {}
  double& load(int id) { return values[static_cast<std::size_t>(nStrength + id - 1)]; }
  double& strength(int id) { return values[static_cast<std::size_t>(id - 1)]; }
  RealVector view() { return RealVector(values.data(), static_cast<std::ptrdiff_t>(values.size())); }
  int nStrength;
  std::vector<double> values;
};

} // namespace hydraulics::testing
