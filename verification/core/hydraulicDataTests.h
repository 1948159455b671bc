#pragma once
// Tests of the post-processing of the hydraulic data on records built by the test input-data
// builder: the hydraulic data are complete, and filled in for the wind directions the database
// does not hold.

#include "io/allInputData.h"

namespace suites_core {

// Registers the module's two tests.
void allHydraulicDataTests();

// The checks of "Check if allHydraulicData is supplemented for missing wind directions" on a
// post-processed record: counts, angles and dimensions, the availability of every closing
// situation and wind direction, and every supplemented result against its raw result. Where an
// array's extent disagrees with its count, the dimension assertion reports it and the checks read
// the array only up to its extent.
void checkMissingWindDirectionsSupplemented(const io::allData& record);

} // namespace suites_core
