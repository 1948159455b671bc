#pragma once
// The distributions that a calculation will use, checked once its input is read and prepared.
//
// A strength variable that a submechanism uses and that has no distribution record (table 19)
// would enter the computation as the value 0 of the empty record, and a load variable whose value
// feeds the hydraulic result tables of a wind direction but has no distribution for it (table 31)
// would pass its standard-normal u-value on as a discharge, a level or a wind speed. Both are
// refused with a fatal error that names the variable, unless the value has a source of its own:
//   - profile strength variables 1 to 6 take the values derived from the profile (input
//     preparation): a warning names the variable and the value taken;
//   - load variables of type 3 (durations), 9 (uncertainty variables) and 13 (the lake-station
//     u-variable), and the model uncertainties 200 to 202, get their values elsewhere than from
//     their own distribution;
//   - a load variable without a distribution for a wind direction whose result tables it does not
//     feed is what distribution type -1 means: no distribution for that wind direction.

#include "io/allInputData.h"

namespace io {

// The checks above; false when one refused the input (its fatal errors have been raised and, when
// they returned, data.inputRefused is set). `profileValuesTaken`: the profile values have been
// handed to the profile strength variables.
bool checkDistributionsInUse(allData& data, bool profileValuesTaken);

} // namespace io
