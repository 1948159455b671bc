/*
 * Checks the running calculation's record and turns it into the small view that one evaluation of
 * the loads works with. The longer makeContext gets the record from runningCalculation, checks
 * wind direction and vector length, then fills the caller's buffer with the stochastic load
 * variables. The context refers to that buffer rather than owning a list, so the buffer must
 * outlive it. The scratch helpers follow the same pattern: the caller owns the storage and gets a
 * view of it.
 */
#include "hydraulics/evaluationContext.h"

#include <algorithm>
#include <string>

#include "io/calculationRecord.h"
#include "feedback/feedback.h"

namespace hydraulics {

const io::allData* runningCalculation() {
  const io::allData* data = io::calculationRecordPointer();
  if (data == nullptr) {
    feedback::fatalErrorTxt("No running calculation for the hydraulic loads");
    return nullptr;
  }
  // The wind direction indexes windDirections, the rows of loadVariableData and the tables per
  // wind direction; every evaluation depends on it, so it is checked here once.
  const std::ptrdiff_t directions = std::min<std::ptrdiff_t>(data->nrWindDirections, data->windDirections.size());
  // A calculation without load variables may have no rows here, so the row count matters only when
  // nrLoadVariables is positive.
  const bool loadDataShort = data->nrLoadVariables > 0 && data->loadVariableData.rows() < data->currentWindDirection;
  if (data->currentWindDirection < 1 || data->currentWindDirection > directions || loadDataShort) {
    feedback::fatalErrorInt("Current wind direction outside the wind directions of the calculation:",
                            data->currentWindDirection);
    return nullptr;
  }
  if (data->currentClosingSituation < 1) {
    feedback::fatalErrorInt("Current closing situation outside the closing situations of the calculation:",
                            data->currentClosingSituation);
    return nullptr;
  }
  return data;
}

bool makeContext(std::vector<stochasticLoad>& buffer, std::ptrdiff_t xSize, int windDirection, int nStrength,
                 evaluationContext& context) {
  const io::allData* data = runningCalculation();
  if (data == nullptr) return false;
  const int nLoad = static_cast<int>(std::min<std::ptrdiff_t>(data->nrLoadVariables, data->loadVariables.size()));
  // The direction comes from the caller and may differ from the current one that
  // runningCalculation checked, so it gets its own range check.
  if (windDirection < 1 || windDirection > data->windDirections.size() ||
      (nLoad > 0 && windDirection > data->loadVariableData.rows())) {
    feedback::fatalErrorInt("Wind direction outside the wind directions of the calculation:", windDirection);
    return false;
  }
  // The sum is formed in the wider type, so two large counts cannot overflow an int.
  if (xSize < static_cast<std::ptrdiff_t>(nStrength) + nLoad) {
    feedback::fatalErrorInt("The x-vector is shorter than the variables of the calculation - length:",
                            static_cast<int>(xSize));
    return false;
  }
  buffer.clear();  // keeps the capacity: no allocation once it has grown
  const io::variable* variables = data->loadVariables.data();
  for (int id = 1; id <= nLoad; ++id) {
    const io::variable& variable = variables[id - 1];
    // Ids are visited in rising order, which leaves the buffer sorted by id;
    // highestStochasticOfType depends on that.
    if (variable.isStochast) buffer.push_back({id, variable.loadVariableType, variable.inputVariable});
  }
  context.data = data;
  context.windDirection = windDirection;
  context.closingSituation = data->currentClosingSituation;
  context.nStrength = nStrength;
  context.nLoad = nLoad;
  // This is a view of the buffer: refilling or growing the buffer later invalidates the context.
  context.stochastic = buffer;
  return true;
}

bool makeContext(std::vector<stochasticLoad>& buffer, std::ptrdiff_t xSize, evaluationContext& context) {
  const io::allData* data = runningCalculation();
  // The null test must come first, because the arguments of the second call dereference data.
  return data != nullptr &&
         makeContext(buffer, xSize, data->currentWindDirection, data->nrStrengthVariables, context);
}

bool isStochasticLoad(const io::allData& data, int id) {
  return id >= 1 && id <= data.nrLoadVariables && id <= data.loadVariables.size() &&
         data.loadVariables(id).isStochast;
}

int highestStochasticOfType(const evaluationContext& context, int type) {
  int id = 0;
  for (const stochasticLoad& variable : context.stochastic) {
    // Overwriting on each match makes the last one win, which is the highest id because the list
    // is in id order.
    if (variable.type == type) id = variable.id;
  }
  return id;
}

std::span<double> scratch(std::vector<double>& buffer, std::size_t n) {
  // Growing may move the storage, so a span taken earlier from the same buffer is then invalid.
  // Old contents are not cleared; the caller must write before it reads.
  if (buffer.size() < n) buffer.resize(n);
  return std::span<double>(buffer.data(), n);
}

RealVector scratchCopy(ConstRealVector x, std::vector<double>& buffer) {
  const std::span<double> copy = scratch(buffer, static_cast<std::size_t>(x.size()));
  if (x.contiguous()) {
    std::copy(x.data(), x.data() + x.size(), copy.begin());
  } else {
    for (std::ptrdiff_t i = 1; i <= x.size(); ++i) copy[static_cast<std::size_t>(i - 1)] = x(i);
  }
  return RealVector(copy.data(), x.size());
}

std::span<const double> matrixRow(const platform::Matrix<double>& matrix, std::ptrdiff_t row,
                                  std::vector<double>& buffer) {
  if (row < 1 || row > matrix.rows()) return {};
  const std::span<double> copy = scratch(buffer, static_cast<std::size_t>(matrix.columns()));
  for (std::ptrdiff_t j = 1; j <= matrix.columns(); ++j) copy[static_cast<std::size_t>(j - 1)] = matrix(row, j);
  return copy;
}

} // namespace hydraulics
