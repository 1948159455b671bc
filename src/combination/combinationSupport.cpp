/*
 * Resolves an alpha position to one of the record's two variable arrays and fills per-variable
 * vectors through that same lookup.
 */
#include "combination/combinationSupport.h"

#include <string>

#include "feedback/feedback.h"

namespace combination {

int numberOfVariables(const io::allData& data) { return data.nrStrengthVariables + data.nrLoadVariables; }

const io::variable* variableAtPosition(const io::allData& data, std::ptrdiff_t i) {
  if (i < 1) return nullptr;
  // The count picks the array, its bounds only decide presence: with 3 counted but 2 held,
  // position 3 gives null, not a load variable.
  if (i <= data.nrStrengthVariables)
    return i >= data.variables.lower() && i <= data.variables.upper() ? &data.variables(i) : nullptr;
  const std::ptrdiff_t k = i - data.nrStrengthVariables;
  if (k > data.nrLoadVariables) return nullptr;
  return k >= data.loadVariables.lower() && k <= data.loadVariables.upper() ? &data.loadVariables(k) : nullptr;
}

platform::Array<double> fieldOfEveryVariable(const io::allData& data, double io::variable::*field) {
  platform::Array<double> values(numberOfVariables(data), 0.0);
  for (std::ptrdiff_t i = 1; i <= values.size(); ++i) {
    const io::variable* v = variableAtPosition(data, i);
    // A missing variable leaves 0.0 at its position, so later values do not shift.
    if (v) values(i) = v->*field;
  }
  return values;
}

// Returns where a fatal error is expected, so control can come back to the caller.
void dimensionsDoNotMatch(std::string_view routine) {
  feedback::fatalErrorTxt("In the routine " + std::string(routine) + " the dimensions of the vectors do not match");
}

} // namespace combination
