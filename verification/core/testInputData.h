#pragma once
// A fixed, small test project written into an all-input-data record in code, without any
// database, so that tests can exercise the post-processing of the hydraulic data and the input
// report on known content. The builders end with the kernel's post-processing, as the reading
// from the databases does; they expect a record in its default state.

#include "io/allInputData.h"

namespace suites_core {

// The full test project: area "10a", project, section "DP120.0", scheme APT, mechanism 101
// "Overtopping" with three submechanisms (FORM, numerical integration, directional sampling)
// over three strength variables, a profile and a foreland of three points each, two wind
// directions (0 and 180 degrees) with their wind waves and fetches, two closing situations, and
// the stations and hydraulic results of fillTestStations for 2 closing situations, 2 locations,
// 2 result variables and the 2 wind directions: 16 raw results.
void fillTestInputData(io::allData& data);

// What the wind-direction supplement needs: twelve wind directions at 0, 30, .., 330 degrees
// with twelve default wind waves, and the stations and hydraulic results of fillTestStations for
// one closing situation, two locations, two result variables and the first wind direction only
// (4 raw results, all at angle 0). The record also gets the one closing situation (id 1) that
// reading gives a database without closing situations, so that post-processing places the results.
void fillTestInputDataWithWindDirections(io::allData& data);

// The five hydraulic input variables (m, Q, A, B, C) and the two result variables (h, Tp) of the
// hydraulic database, whatever the counts; the raw results for every result variable, closing
// situation, location and wind direction (the wind direction varying fastest), each with the same
// five axes and values; the two support stations' locations 12346 and 12347 with their names,
// types and regions; and the model factors of result variables 1, 2 and 4 for every closing
// situation and location. Reads the angles of the first `nWindDirections` wind directions.
void fillTestStations(io::allData& data, int nInputVariables, int nClosingSituations, int nLocations,
                      int nResultVariables, int nWindDirections);

} // namespace suites_core
