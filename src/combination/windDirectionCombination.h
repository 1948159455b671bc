#pragma once
// Combining design points with the correlations of the calculation's variables, and over wind
// directions.
//
// Every strength and load variable carries three correlations: rhoX between places (cross
// sections, sections), rhoT in time and rhoW between wind directions. The three combinations
// below reduce a list of elements (betas(1..n), alphas(1..n, 1..m), alphas in the variable order
// of combinationSupport.h) to one element with combineMultipleElements, taking one of these
// correlations as the correlation of each variable between the elements. The combination code is
// 1 (OR) or 0 (AND).
//
// calculateWindDirectionStochast gives the wind direction itself, the first load variable, an
// influence coefficient once the design points of all wind directions have been combined.
//
// Failures are fatal errors; when a fatal error returns (the expected-fatal-error mode) the
// outputs are left as they were. Main thread only.

#include "io/allInputData.h"
#include "platform/indexedArray.h"
#include "probabilistic/combineElements.h"
#include "probabilistic/vectorView.h"

namespace combination {

// combineMultipleElements with rho(i) = rhoX of the variable of alpha position i.
void combineElementsRhoX(const io::allData& data, const platform::Array<double>& betas,
                         const platform::Matrix<double>& alphas, double& betaC, probabilistic::RealVector alphaC,
                         int code = probabilistic::combinationOr);

// The same with rhoT.
void combineElementsRhoT(const io::allData& data, const platform::Array<double>& betas,
                         const platform::Matrix<double>& alphas, double& betaC, probabilistic::RealVector alphaC,
                         int code = probabilistic::combinationOr);

// The same with rhoW; the elements are the design points of the wind directions.
void combineWindDirections(const io::allData& data, const platform::Array<double>& betas,
                           const platform::Matrix<double>& alphas, double& betaC, probabilistic::RealVector alphaC,
                           int code = probabilistic::combinationOr);

// betas: the index of every wind direction (nrWindDirections of them); betaC: their combined index;
// alpha: the combined alphas (nrStrengthVariables + nrLoadVariables), changed in place.
// With f = (sum beta(i) Q(beta(i)) / sum Q(beta(i))) / betaC, the probability-weighted mean index
// of the wind directions relative to the combined one:
//   |f| < 0.99999999: the wind-direction alpha (position nrStrengthVariables + 1) becomes
//                     -sqrt(1 - f^2) and every other alpha is multiplied by |f|;
//   otherwise (or f not a number): the wind-direction alpha becomes 0, the others stay.
// Without a load variable there is no wind-direction alpha: the alphas are left as they are,
// with a warning.
void calculateWindDirectionStochast(const io::allData& data, const platform::Array<double>& betas, double betaC,
                                    probabilistic::RealVector alpha);

} // namespace combination
