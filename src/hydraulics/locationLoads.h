#pragma once
// The hydraulic loads at one support station of the section for the x-vector of a limit-state
// evaluation: water level, wave height, wave period and wave direction, the result-variable types
// that delivered them (the type row), and whether every table look-up stayed inside its table.
//
// For the current closing situation and the wind direction of the hydraulic data that matches the
// current wind direction, every result table of the station's location is evaluated at the
// x-vector; the water level comes from the station's supports when it has them, the wave period
// from the first type of the submechanism's wave-period sequence that the data hold, and the
// station's water-level correction is added. Reentrant: the result values live on the call, the
// running calculation's record is only read.

#include "hydraulics/evaluationContext.h"

namespace hydraulics {

// The loads at support location `location` (1 the section's first station, 2 the second):
//   1. level, wave height and wave period 0, wave direction the current wind direction's angle,
//      withinRange true;
//   2. the wind direction of the hydraulic data: the last of its windDirectionAngles within the
//      single-precision 0.1 of the current wind direction's angle, the margin within which the
//      angles were collected; none is the warning "Wind direction not found in hydrodynamic
//      database";
//   3. the level from the station's supports (interpolateHydraulicDatabase); type row 0, 0, 0, 0;
//   4. without a wind direction, or with a level from supports and load type 1: no waves (wave
//      height and period 0, the wind direction's angle) and return;
//   5. every result table of (result variable, current closing situation, location, wind
//      direction) at the x-vector, its water-level axis fed with the support level when there is
//      one, in direction mode for a table of wave directions (7); any weight outside [0, 1] clears
//      withinRange;
//   6. by the table's result variable: 1 the level, 2 the wave height, 3 to 6 the wave period when
//      selectWavePeriod takes it, 7 the wave direction, each with its type in the type row; any
//      other is the fatal error "Unknown type of hydrodynamic data: " with the type;
//   7. without supports the station's waterLevelCorrection is added to the level;
//   8. a negative wave period sets wave height and period to 0; otherwise a negative wave height
//      becomes 0.
// A table that cannot be evaluated is a fatal error naming the location and its value is not
// used; closing situations or locations that the hydraulic data do not hold are a fatal error and
// give the level without waves. More result variables than the hydraulic data can hold (5) is the
// fatal error "Maximum number of result variables in the hydraulic data exceeded:" with 5, and the
// first five are used.
void getHydraulicLoadsAtLocation(int typeLoad, int wavePeriodSequence, int location, ConstRealVector x, double& level,
                                 double& waveHeight, double& wavePeriod, double& waveDirection, typeRow& types,
                                 bool& withinRange);
void getHydraulicLoadsAtLocation(const evaluationContext& context, int typeLoad, int wavePeriodSequence, int location,
                                 ConstRealVector x, double& level, double& waveHeight, double& wavePeriod,
                                 double& waveDirection, typeRow& types, bool& withinRange);

// The position in the hydraulic data's windDirectionAngles that matches `angle` (the last one
// within the single-precision 0.1); 0 when none.
int hydraulicWindDirection(const io::hydraulicData& hydraulicData, double angle);

} // namespace hydraulics
