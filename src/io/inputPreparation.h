#pragma once
// Preparing the input of a calculation once it is read: the uncertainty option applied to the
// uncertainty variables among the load variables, and the dike profile checked, its
// characteristic values derived and handed to the profile strength variables.
//
// Profile points P(1..n) = (x, z, roughness) run from the outer toe towards the crest and beyond.
//   toeHeight        z(1)
//   crestHeight      the largest z; the crest is the first point t that reaches it
//   upper slope      searched downwards from the crest: the first segment P(i-1)..P(i) whose slope
//                    (z(i) - z(i-1)) / (x(i) - x(i-1)) is at least 0.125 (1 in 8); upperSlope is that
//                    slope and upperSlopeRoughness the roughness of P(i); crestShoulderDifference is
//                    crestHeight - z(i) (0 when the crest segment itself is steep enough)
//   below it, with k = i - 1 the foot of the upper slope:
//     k = 1                        lowerSlope = upperSlope, shoulder at the toe, width 0
//     segment P(k-1)..P(k) steeper than 0.125
//                                  lowerSlope = its slope, shoulderHeight = z(k), width 0
//     not steeper and k = 2        lowerSlope = upperSlope, shoulderHeight = z(k), width 0
//     not steeper and k >= 3       that segment is the shoulder: shoulderHeight its mean height,
//                                  shoulderWidth its length, lowerSlope the slope of P(k-2)..P(k-1)
// A segment of exactly 0.125 counts as steep in the upper-slope search and as a shoulder below it.
// Profile strength variables: 1 crest height (only when not read from the database), 2 shoulder
// height, 3 shoulder width, 4 toe height, 5 upper slope, 6 lower slope; their deterministic value
// and their mean (parameter1) are set, in the slots the record has (a calculation without slot k
// gets nothing for variable k).
//
// Failures are fatal errors: "No coordinates given for the profile", "Too few coordinates given
// for the profile", "First point in profile is highest - incorrect profile", "Two points with the
// same x-coordinates in profile - incorrect profile" (x compared exactly) and "No section found
// with steep enough slope in profile - incorrect profile". When such a fatal error returns (the
// tests' expected-fatal-error mode) the check ends there: the values derived so far stay, nothing
// is handed to the variables.

#include "io/allInputData.h"

namespace io {

// The steepness that separates a slope from a crest plateau or a shoulder.
constexpr double steepSlope = 0.125;

// Reads all input of the selection that `data` holds (readAllDataD: its database names and ids),
// applies the uncertainty option, checks the profile when it has at least one point, and then
// checks the distributions the calculation will use (inputChecks.h). The reading reports its own
// failures; a record the reading left unfinished is prepared as far as it got. Returns false, with
// data.inputRefused set, when the reading or the check of the distributions refused the input.
bool readAndPrepareInputData(allData& data);

// The profile check, derivation and hand-over; also for a profile without points, which it reports.
// True when the derived values were handed to the profile strength variables.
bool checkProfile(allData& data);

// For every load variable in id order whose type is 9 (an uncertainty variable) and which is
// stochastic: uncertainty option 0 makes it deterministic; 1 keeps it; 2 keeps the model
// uncertainties (ids 200 and above) and makes the others deterministic; 3 the reverse. Any other
// option is the fatal error "Unknown option for uncertainties", once for every such variable,
// which then stays stochastic.
void applyUncertaintyOption(allData& data);

// Hands the derived profile values to the profile strength variables (above).
void copyProfileValuesToVariables(allData& data);

} // namespace io
