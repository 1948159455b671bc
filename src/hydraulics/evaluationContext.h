#pragma once
// What the hydraulic-load routines share while they turn the x-vector of one limit-state
// evaluation into loads:
//   - the running calculation's record, reached through the computation driver's reference and
//     only ever read, with its current wind direction and closing situation checked once;
//   - the positions of the x-vector: position k (k <= nStrength) is strength variable k, position
//     nStrength + k is load variable k;
//   - the stochastic load variables in id order, gathered once per evaluation, since every rule
//     of the loads walks "each stochastic load variable" and the id-indexed list of load
//     variables is mostly empty slots up to the fixed ids 200 to 202;
//   - the fixed ids and codes of the load data;
//   - scratch storage per thread.
//
// Nothing here allocates once a thread has served one evaluation of the same size: scratch
// vectors are thread-local and only grow. The limit-state functions call the loads from the
// parallel loops of the probabilistic methods, every thread with its own x-vector.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "io/allInputData.h"
#include "platform/indexedArray.h"
#include "probabilistic/vectorView.h"

namespace hydraulics {

using probabilistic::ConstRealVector;
using probabilistic::RealVector;

// ---- Fixed ids and codes ---------------------------------------------------------------------

// Load-variable ids with a fixed meaning.
constexpr int waterLevelModelUncertaintyId = 200;  // added to the water level
constexpr int waveHeightModelUncertaintyId = 201;  // factor on the wave height
constexpr int wavePeriodModelUncertaintyId = 202;  // standard variable, scaled by the model factors
// Strength-variable ids with a fixed meaning for the loads.
constexpr int fetchBottomStrengthId = 20;     // added to the bottom level of the fetch
constexpr int waveDirectionStrengthId = 24;   // added to the wave direction, degrees

// loadVariableType of a load variable.
constexpr int durationVariable = 3;
constexpr int seicheWaterLevelVariable = 5;
constexpr int windSpeedVariable = 6;
constexpr int uncertaintyVariable = 9;
constexpr int seicheFactorVariable = 11;
constexpr int lakeWaterLevelVariable = 13;
constexpr int lakeWindSpeedVariable = 14;

// variableId of a result table (result variable) and of an axis.
constexpr int resultWaterLevel = 1;
constexpr int resultWaveHeight = 2;
constexpr int resultWavePeriodFirst = 3;  // 3 to 6: four measures of the wave period
constexpr int resultWavePeriodLast = 6;
constexpr int resultWaveDirection = 7;
constexpr int waterLevelAxis = 10;

// hydraulicLoadType of a submechanism.
constexpr int loadTypeNone = 0;        // no hydraulic load
constexpr int loadTypeWaterLevel = 1;  // water level only; 3 to 6: with waves of that period type

// The type row of one support location: the result-variable type that delivered the water level
// (1), the wave height (2), the wave period (3 to 6) and the wave direction (7), in that order;
// 0 where no result delivered it.
using typeRow = std::array<int, 4>;
constexpr int typeRowLevel = 0;
constexpr int typeRowHeight = 1;
constexpr int typeRowPeriod = 2;
constexpr int typeRowDirection = 3;

// ---- The running calculation -------------------------------------------------------------------

// The running calculation's record, or null after a fatal error: when no calculation runs, or its
// current wind direction lies outside its wind directions and load-variable data, or its current
// closing situation is below 1.
const io::allData* runningCalculation();

// A stochastic load variable as the rules of the loads need it.
struct stochasticLoad {
  int id = 0;
  int type = 0;           // loadVariableType
  int inputVariable = 0;  // the hydraulic input variable (axis) it feeds; 0 none
};

// One evaluation's view of the running calculation.
struct evaluationContext {
  const io::allData* data = nullptr;
  int windDirection = 0;     // position in windDirections (and row of loadVariableData)
  int closingSituation = 0;  // position of the closing situation
  int nStrength = 0;
  int nLoad = 0;
  std::span<const stochasticLoad> stochastic;  // in id order
};

// A context for the running calculation's current wind direction and closing situation, its
// stochastic load variables gathered into `buffer`. False (after a fatal error) when there is no
// usable running calculation or the x-vector is shorter than nStrength + nLoad positions.
bool makeContext(std::vector<stochasticLoad>& buffer, std::ptrdiff_t xSize, evaluationContext& context);

// As makeContext, for a given wind direction and number of strength variables.
bool makeContext(std::vector<stochasticLoad>& buffer, std::ptrdiff_t xSize, int windDirection, int nStrength,
                 evaluationContext& context);

// ---- Positions of the x-vector ----------------------------------------------------------------------

// x(position); `neutral` for a position outside the vector (a fixed id that the calculation does not
// have), so that nothing is read outside memory.
inline double valueAt(ConstRealVector x, std::ptrdiff_t position, double neutral) {
  return position >= 1 && position <= x.size() ? x(position) : neutral;
}

// The value of the strength variable with a fixed id: x(id) when the calculation has a strength
// variable with that id, else 0 (the position then belongs to a load variable or lies outside).
inline double strengthValue(const evaluationContext& context, ConstRealVector x, int id) {
  return id <= context.nStrength ? valueAt(x, id, 0.0) : 0.0;
}

// The value of load variable `id`: x(nStrength + id), or `neutral` outside the vector.
inline double loadValue(const evaluationContext& context, ConstRealVector x, int id, double neutral) {
  return valueAt(x, context.nStrength + static_cast<std::ptrdiff_t>(id), neutral);
}

// True when `id` is a load variable of the calculation and stochastic.
bool isStochasticLoad(const io::allData& data, int id);

// The stochastic load variable of loadVariableType `type` with the highest id; 0 when none.
int highestStochasticOfType(const evaluationContext& context, int type);

// The load-variable data of load variable `id` for the context's wind direction (id in 1 .. nLoad).
inline const io::loadVariableData& loadData(const evaluationContext& context, int id) {
  return context.data->loadVariableData(context.windDirection, id);
}

// The angle (degrees) of the context's wind direction.
inline double windDirectionAngle(const evaluationContext& context) {
  return context.data->windDirections(context.windDirection).angle;
}

// The weight of the first support location when two are combined: 1 - relativePosition / 100.
inline double firstLocationWeight(const io::allData& data) {
  return 1.0 - data.section.relativePosition / 100.0;
}

// ---- Scratch storage ---------------------------------------------------------------------------------

// The first n elements of a thread-local buffer, grown when it is too small.
std::span<double> scratch(std::vector<double>& buffer, std::size_t n);

// A copy of x in `buffer`, viewed as a contiguous vector of the same length.
RealVector scratchCopy(ConstRealVector x, std::vector<double>& buffer);

// Row `row` of a matrix (e.g. the values or the probabilities of a two-row table), copied into
// `buffer` so that the one-dimensional interpolations can take it; empty when the matrix has no
// such row.
std::span<const double> matrixRow(const platform::Matrix<double>& matrix, std::ptrdiff_t row,
                                  std::vector<double>& buffer);

} // namespace hydraulics
