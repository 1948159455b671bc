#pragma once
// Seven blocks of the input report (inputDataReport.h): the fault trees, the calculation profile,
// the foreland, the strength variables twice (their correlations, then their distributions with
// the deterministic ones), the fetches and swell, and the wave setup per wind direction. Each
// writes to the open unit and reads the record only.
//
// A strength variable is reached through the distributions that a submechanism links to
// (submechanism::variableData, each referring to its variable); links without a variable and
// variables with id 0 are skipped. A variable linked to several submechanisms is listed once per
// table, at its first use.

#include "io/allInputData.h"

namespace reports {

// Per fault tree: id, name, its two branches (a submechanism or another fault tree, each with its
// id as I5, one blank and its name) and its logical type, closed by a rule of 60 "-". The input
// report writes the block only when the mechanism has fault trees. A branch whose record is absent
// shows id 0 and no name.
void writeFaultTreeData(int unit, const io::allData& data);

// The eight values derived from the profile, then one line per segment between consecutive
// profile points: both ends, the slope and the roughness of the segment's end point. A vertical
// segment (|dx| <= 1e-6) has the slope 99999.9.
void writeCalculationProfile(int unit, const io::allData& data);

// One line per segment between consecutive foreland points: both ends and the slope.
void writeForeland(int unit, const io::allData& data);

// Every strength variable once: id, the first 50 characters of its name, rhoX, rhoT, rhoW.
void writeStrengthCorrelations(int unit, const io::allData& data);

// The stochastic strength variables with their distributions ("No stochastic variables" when
// none), then the deterministic ones with their values ("No deterministic variables" when none).
void writeStrengthVariables(int unit, const io::allData& data);

// Which columns of the distribution table show a value: parameter 1 always, parameter 4 never;
// parameter 2, parameter 3 and the variation coefficient by distribution and deviation type:
//   0 (deterministic)        none of them
//   4 (lognormal type 2)     deviation 0: parameter 3 and variation coefficient; 1: parameters 2
//                            and 3; other: parameter 3
//   18 (Rayleigh, max of N)  parameter 2
//   any other                deviation 0: variation coefficient; 1: parameter 2; other: none
void selectDistributionColumns(int distributionType, int deviationType, bool& showParameter1,
                               bool& showParameter2, bool& showParameter3, bool& showParameter4,
                               bool& showVariationCoefficient);

// Swell height and period, then per wind direction with fetch areas its angle, its wave reduction
// factor and its (fetch length, bottom level) pairs, five to a line ("No fetches" when none).
void writeFetchAndSwell(int unit, const io::allData& data);

// Per wind direction its angle and its setup height.
void writeWaveSetupHeight(int unit, const io::allData& data);

} // namespace reports
