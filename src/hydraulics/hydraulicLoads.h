#pragma once
// The local hydraulic load on the dike section for one point of a limit-state evaluation: water
// level, significant wave height, wave period and wave direction, and whether every table look-up
// stayed inside the hydraulic tables.
//
// The hydraulic limit-state functions call calculateHydraulicLoadPerLocation once per evaluation,
// after calculateHydraulicStat has turned the load variables of the x-vector into physical
// values. It works on the running calculation's record, for its current wind direction and
// closing situation: the loads at each support station (getHydraulicLoadsAtLocation) are corrected
// for seiche and combined over the stations by the section's relative position; the model
// uncertainties, the wind set-up, wave growth where the hydraulic data hold no waves, the
// conversion of the wave period to the kind asked for, and the dam and foreland follow.
//
// Positions of the x-vector with a fixed meaning: load variables 200 (added to the water level),
// 201 (factor on the wave height) and 202 (model variable of the wave period), strength variables
// 20 (added to the bottom of the fetch) and 24 (added to the wave direction). A calculation
// without such a variable reads its neutral value (0, 1, 1; 0, 0), never another variable's
// position or memory outside the vector.
//
// Reentrant: scratch data live on the call (or in thread-local storage that only grows), the
// record is only read, and only the outputs and the caller's x-vector are written. The routines
// run concurrently from the parallel loops of the probabilistic methods, each thread with its own
// x-vector.

#include <span>

#include "hydraulics/evaluationContext.h"

namespace hydraulics {

// The local loads for load type `typeLoad` (the submechanism's hydraulicLoadType: 0 none, 1 water
// level only, 3 to 6 with waves of that wave-period type) and wave-period sequence:
//   1. load type 0: level, wave height and wave period 0, the wind direction's angle, in range;
//   2. a working copy of x with the uncertainty variables applied (applyUncertainties);
//   3. the loads at every support location (getHydraulicLoadsAtLocation on the working copy), each
//      level plus its seiche term; withinRange is true only when every location's look-ups stayed
//      inside their tables;
//   4. the locations combined (interpolateBetweenLocations); more than two are a fatal error and
//      the outputs keep what the caller passed in;
//   5. level := level + x(nS + 200) of the caller's x-vector + the wind direction's setupHeight;
//   6. load type 1: wave height and period 0, the wave direction as the caller passed it;
//   7. the local waves (computeLocalWaveConditions on the working copy);
//   8. positions nS + 201 and nS + 202 of the working copy go back into the caller's x-vector.
void calculateHydraulicLoadPerLocation(int typeLoad, int wavePeriodSequence, RealVector x, double& level,
                                       double& waveHeight, double& wavePeriod, double& waveDirection,
                                       bool& withinRange);

// The loads of the support locations combined: one location gives its values; two give
// level = w * level(1) + (1 - w) * level(2) with w = 1 - relativePosition / 100, and, for a load
// type other than 1, wave height and period likewise and the wave direction along the shorter arc
// (weightedInterpolation in direction mode). More than two locations are the fatal error "Too many
// support locations in interpolateBetweenLocations: " with the number, and none the fatal error
// "No support locations in the hydraulic data of the section"; the outputs then keep their values.
// The four lists have one entry per location.
void interpolateBetweenLocations(int typeLoad, std::span<const double> levels, std::span<const double> waveHeights,
                                 std::span<const double> wavePeriods, std::span<const double> waveDirections,
                                 double& level, double& waveHeight, double& wavePeriod, double& waveDirection);
void interpolateBetweenLocations(const io::allData& data, int typeLoad, std::span<const double> levels,
                                 std::span<const double> waveHeights, std::span<const double> wavePeriods,
                                 std::span<const double> waveDirections, double& level, double& waveHeight,
                                 double& wavePeriod, double& waveDirection);

// The local waves at the section from the waves combined over the locations:
//   1. the wave-height, wave-period and direction types must be the same at every location; each
//      difference is the fatal error "Type of wave data inconsistent for hydraulic stations";
//   2. when the first location has all three, the hydraulic data gave the waves and the period is
//      brought to type 3 (type 4 or 5 divided by 1.08, type 6 times 1.1/1.08); otherwise the waves
//      grow from the wind over the fetch of the wind direction (Bretschneider), from the
//      stochastic wind speed (loadVariableType 6, the lowest id from 2) and the depth
//      level - (fetch bottom + strength variable 20);
//   3. the model uncertainties: wave height times the wind direction's waveReductionFactor times
//      f = max(0, x(nS + 201)), the period by the rule of applyWaveModelUncertainty (x(nS + 202)
//      is rewritten in x);
//   4. the wave direction plus strength variable 24;
//   5. the period converted to the load type's kind (3 as is, 4 and 5 times 1.08, 6 times
//      1.08/1.1); another load type is the fatal error "Impossible case in
//      calculateHydraulicLoadPerLocation! typeLoad =" with the code, the period then unconverted;
//   6. the dam and the foreland.
// The level is that of the section (not changed here); wave height, period and direction are
// the combined values in and the local ones out; typeRows holds the type row of every location.
void computeLocalWaveConditions(int typeLoad, RealVector x, double level, double& waveHeight, double& wavePeriod,
                                double& waveDirection, std::span<const typeRow> typeRows);

} // namespace hydraulics
