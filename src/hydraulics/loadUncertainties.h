#pragma once
// The small rules that the hydraulic loads apply between reading the x-vector and producing the
// local loads, each also callable on its own by the limit-state functions that assemble the load
// steps themselves:
//   - applyUncertainties: uncertainty variables act on the load variables they belong to;
//   - applyWaveModelUncertainty: the model uncertainties of wave height and wave period, the
//     latter through the model factors that the hydraulic data hold per closing situation,
//     location and wave-period type;
//   - selectWavePeriod: which of several wave-period results of the hydraulic data is used;
//   - seicheTerm: the seiche term of one support location.
// All read the running calculation's record and never change it; the x-vector belongs to the
// caller.

#include <span>

#include "hydraulics/evaluationContext.h"

namespace hydraulics {

// Values of an uncertainty's uncertaintyType: how the uncertainty variable's value u acts on the
// load variable's value v.
constexpr int uncertaintyAdded = 1;               // v + u
constexpr int uncertaintyMultiplied = 2;          // v * u
constexpr int uncertaintyAddedFloored = 3;        // max(0, v + u)
constexpr int uncertaintyMultipliedFloored = 4;   // max(0, v * u)

// xOut := x, then for each stochastic load variable i in id order, of loadVariableType neither 3
// nor 9, whose uncertainty variable j (in the load-variable data of the current wind direction) is
// a stochastic load variable: xOut(nS + i) := its uncertaintyType applied with u = xOut(nS + j).
// Each reads the current xOut, so an uncertainty variable changed earlier passes on its changed
// value. An uncertaintyType other than 1 to 4 is the fatal error "Unknown uncertainty type: " with
// the type, and the value stays. xOut has x's length and may be x itself.
void applyUncertainties(ConstRealVector x, RealVector xOut);
void applyUncertainties(const evaluationContext& context, ConstRealVector x, RealVector xOut);

// f := max(0, x(nS + 201)); wave height := wave height * f; when load variable 201 is stochastic
// the wave period := wave period * sqrt(f); when load variable 202 is stochastic
// x(nS + 202) := standard deviation * x(nS + 202) + mean of the wave-period model factor
// (wavePeriodModelFactor) and the wave period := wave period * max(0, x(nS + 202)).
// typeRows holds the type row of each support location.
void applyWaveModelUncertainty(RealVector x, double& waveHeight, double& wavePeriod,
                               std::span<const typeRow> typeRows);
void applyWaveModelUncertainty(const evaluationContext& context, RealVector x, double& waveHeight,
                               double& wavePeriod, std::span<const typeRow> typeRows);

// The wave-period part of the rule above for the factor f of the wave height.
void applyWavePeriodModelUncertainty(const evaluationContext& context, RealVector x, double f, double& wavePeriod,
                                     std::span<const typeRow> typeRows);

// The model factor (mean and standard deviation) of the current closing situation for result
// type `firstType` at location 1; with two or more locations in the hydraulic data, mean and
// standard deviation each combined with those of location 2 for `secondType` by weight
// 1 - relativePosition / 100. The factors are those that the reading placed at the current
// closing situation's position. A location without a factor (no factors in the hydraulic data, no
// entry for the closing situation, or a type outside 1 to 7, such as 0 for waves that came from
// wind growth) counts as mean `missingMean` and standard deviation 0: the neutral value of what
// the factor acts on, 0 for the water level's additive factor and neutralFactor (1) for the
// factors that multiply the wave height and the wave period. A factor of 0 there would silently
// wipe out the wave (the period 0 under a positive height, or no height at all).
constexpr double neutralFactor = 1.0;
void combinedModelFactor(const evaluationContext& context, int firstType, int secondType, double missingMean,
                         double& mean, double& standardDeviation);

// The model factor of the wave period: combinedModelFactor for the wave-period types of the two
// locations' type rows, a missing factor neutral (mean 1).
void wavePeriodModelFactor(const evaluationContext& context, std::span<const typeRow> typeRows, double& mean,
                           double& standardDeviation);

// Sets chosenType and chosenValue to the candidate when the candidate is the wave period to use,
// else leaves them. The candidate is used when the hydraulic data hold at most one wave-period
// result or no result variables, when its type is not 3 to 6, or when none of the types that
// precede it in the sequence (3456, 4356, 5346 or 6345: the order of preference) is among the
// result variables: in effect the first type of the sequence that the data hold supplies the wave
// period. Any other sequence, when it has to be examined, is the fatal error "Unknown sequence of
// using the wave periods: " with the code, and the candidate is used.
void selectWavePeriod(int sequence, int candidateType, double candidateValue, int& chosenType,
                      double& chosenValue);
// The rule on its own: true when the candidate type is the one to use.
bool wavePeriodChosen(const io::hydraulicData& hydraulicData, int sequence, int candidateType);

// The seiche term of support location 1 or 2: s * x(nS + a), where s is the station's seiche
// table (water level, seiche value) interpolated linearly at x(nS + b), a the stochastic seiche
// factor (loadVariableType 11) and b the stochastic seiche water level (type 5), of several the
// one with the highest id. 0 for the first closing situation, without both variables, and for
// another location. An interpolation error is the fatal error with its message, and the value
// returned is used.
double seicheTerm(ConstRealVector x, int location);
double seicheTerm(const evaluationContext& context, ConstRealVector x, int location);

} // namespace hydraulics
