#pragma once
// What the combination modules share: the variable order of a design point and the checks of the
// shapes they are handed.
//
// Variable order: alpha position i belongs to strength variable i for i <= nrStrengthVariables
// and to load variable i - nrStrengthVariables above that, so a design point of a calculation has
// nrStrengthVariables + nrLoadVariables alphas.

#include <cstddef>
#include <string_view>

#include "io/allInputData.h"
#include "platform/indexedArray.h"

namespace combination {

// nrStrengthVariables + nrLoadVariables of the record.
int numberOfVariables(const io::allData& data);

// The variable of alpha position i; null when the record has no variable there.
const io::variable* variableAtPosition(const io::allData& data, std::ptrdiff_t i);

// One field of every variable in the alpha order (rhoX, rhoT or rhoW): numberOfVariables elements.
platform::Array<double> fieldOfEveryVariable(const io::allData& data, double io::variable::*field);

// The fatal error "In the routine <routine> the dimensions of the vectors do not match".
void dimensionsDoNotMatch(std::string_view routine);

} // namespace combination
