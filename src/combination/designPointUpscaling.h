#pragma once
// Design-point upscaling for the calculation schemes.
//
// A design point of a calculation scheme holds for one cross section, one wind direction and one
// block of time. Before it is the result of a dike section over the calculation period it passes,
// in this order: upscaleToSection (cross section to section length); in the scheme "FBC"
// upscaleMechanismToLargestBlock (to the largest block duration over the wind directions);
// applyWindDirectionProbability (weighted with the probability of its wind direction); and
// upscaleToCalculationPeriod. The closing scenarios of a hydraulic structure are upscaled over the
// closing situations with upscaleClosingScenarioToLargestBlock.
//
// The routines take their correlations, correlation lengths, durations and probabilities from the
// record of the running calculation. Every alpha vector has n = nrStrengthVariables +
// nrLoadVariables elements in the variable order of combinationSupport.h. The block-duration table
// is the record's referencePeriods, D(closing situation, wind direction, variable position): the
// calculation scheme fills it, these routines read it and write the upscaled durations back.
//
// Failures are fatal errors; when a fatal error returns (the expected-fatal-error mode) a routine
// that cannot go on leaves the design points unchanged (the outputs equal the inputs). Main thread
// only.

#include "io/allInputData.h"
#include "platform/indexedArray.h"
#include "probabilistic/vectorView.h"

namespace combination {

// upscaleLength over the section length, with rhoX of every variable, the correlation length of
// every strength variable and 99000 for every load variable, and no covered length.
void upscaleToSection(const io::allData& data, double beta, probabilistic::ConstRealVector alpha, double& betaOut,
                      probabilistic::RealVector alphaOut);

// One design point per wind direction (beta(k), row k of alpha) upscaled in time to the largest
// block duration of closing situation 1 over the wind directions; the new durations of wind
// direction k go into D(1, k, :).
void upscaleMechanismToLargestBlock(io::allData& data, const platform::Array<double>& beta,
                                    const platform::Matrix<double>& alpha, platform::Array<double>& betaOut,
                                    platform::Matrix<double>& alphaOut);

// One design point per closing scenario of the current wind direction (beta(s), row s of alpha)
// upscaled in time to the largest block duration over the closing situations of that wind
// direction. Every scenario starts from the durations as they were at the call; the new durations
// are written into D(c, w, :) of each scenario's closing situation c after the last scenario.
void upscaleClosingScenarioToLargestBlock(io::allData& data, const platform::Array<double>& beta,
                                          const platform::Matrix<double>& alpha, platform::Array<double>& betaOut,
                                          platform::Matrix<double>& alphaOut);

// Upscaled in time from the durations D(1, 1, :) to the calculation period, the number that the
// record's referencePeriodText holds (its first number, read free-format); the new durations go
// into D(1, 1, :).
void upscaleToCalculationPeriod(io::allData& data, double beta, probabilistic::ConstRealVector alpha,
                                double& betaOut, probabilistic::RealVector alphaOut);

// The design point of "the current wind direction occurs and the section fails", from the
// probability pW of that wind direction and the wind-direction correlations rhoW of the variables:
//   rhoZ = sum alpha(i)^2 rhoW(i), c = sqrt(1 - min(rhoZ^2, 1));
//   b1 = beta c, b2 = betaFromQ(Q(b1) pW), beta* = beta + max((b2 - b1) c, 0);
//   betaOut = betaFromQ(max(Q(beta*), Q(beta) pW)); the alphas are unchanged.
// Each probability is taken with its complement, formed on its own (weightedIndex: the survival of
// b1 weighted is (1 - pW) + pW Phi(b1); of betaOut min(Phi(beta*), (1 - pW) + pW Phi(beta))), and the
// smaller tail decides: a direction far on the failing side keeps its index (beta -8 with pW 1 gave
// -7.99, the index of Q(-8) read back), as the safe side does.
// A beta at or beyond the failing floor (-37.05, standing for every beta beyond it) gives the
// failing floor where the directions are correlated at all (c < 1): the weighted index runs to
// minus infinity with beta there. A beta that is no result (NaN) passes unchanged, with its alphas.
void applyWindDirectionProbability(const io::allData& data, double beta, probabilistic::ConstRealVector alpha,
                                   double& betaOut, probabilistic::RealVector alphaOut);

// rhoT of every variable, strength variables first.
platform::Array<double> getRhoTAllVariables(const io::allData& data);

} // namespace combination
