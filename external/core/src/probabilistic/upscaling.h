#pragma once
// Upscaling of design points in time and over length.
//
// A design point is a reliability index beta and one alpha per variable (strength variables
// first, then load variables), of unit length. In time, a design point of one block (a span over
// which the load is constant) becomes that of a series of N equal blocks, correlated through each
// variable's time correlation rhoT. Over length, the design point of one cross section becomes that
// of a section of length L, through each variable's correlation along the section rhoX (the part
// that does not decay) and its correlation length dX (over which the rest decays).
//
// Every upscaled index is that of a series of the design point with itself, and passes the checks
// of the combination of elements (elementDecidedByFloors and withinSystemBound, combineElements.h):
// never safer than the design point, and a design point at or beyond a floor of the indices (about
// -37.05 and 37.05, standing for every index beyond) is the floor of its side for any number of
// blocks and any length, with its own alphas: no formula turns the q of a floor into a failure of
// its own.
//
// The alphas of an upscaled design point are multiples of the design point's own, normalised: a
// variable without an alpha never gets one. Where the response of the index that forms them
// measures nothing (the index at the floor of the failing side of the probabilities, the index and
// the shifted index both at the floor of the safe side, or a formed vector of length 0), the design
// point's own alphas are kept.
//
// Every probability is formed from the tail on its side of the limit state: a block or a cross
// section whose index is above 0 by its failure q, never as 1 - Phi (which keeps few digits of q
// from beta 7.5 and none beyond 8.3), and a series that fails all but surely by its survival; the
// index is that of both tails (indexOfTails). A tail that is no number is a fatal error with its
// message; when the fatal error returns, the index is NaN. A failed allocation of the work arrays
// is the fatal error "Allocation of an array failed - size: " with n; when it returns, the index is
// NaN. The routines validate no argument except the durations of upscaleToLargestBlock (below),
// and run on the main thread only.

#include "platform/indexedArray.h"
#include "probabilistic/vectorView.h"

namespace probabilistic {

// The index of a series of N equal elements with common correlation rho, by numerical
// integration over the common component: u = -20, -19.996, ..., 20; never above beta.
void integrateEqualElements(double beta, double rho, double N, double& betaN);

// beta and alpha become the design point of N consecutive blocks.
void upscaleInTime(double N, double& beta, RealVector alpha, ConstRealVector rhoT);

// Raises every block duration below the target to the target, in steps from the shortest duration
// to the next larger one, and gives the design point and durations that result. A target that is
// not a finite number, or a duration that is not a positive finite number, is a fatal error; when
// it returns, betaOut is NaN and alphaOut and durationsOut are the input's.
void upscaleToLargestBlock(double beta, ConstRealVector alpha, ConstRealVector rhoT, ConstRealVector durations,
                           double targetDuration, double& betaOut, RealVector alphaOut, RealVector durationsOut);

// The design point of a section of length L. The covered length b, when given, is taken off the
// section length; without it, b is the independent length.
void upscaleLength(double beta, ConstRealVector alpha, ConstRealVector rhoX, ConstRealVector dX, double sectionLength,
                   double& betaOut, RealVector alphaOut, const double* coveredLength = nullptr);

// The index of a section from the equivalent correlation rhoZ, correlation length dZ and
// independent length deltaL given by the caller.
void upscaleLengthBetaOnly(double beta, double sectionLength, double coveredLength, double rhoZ, double dZ,
                           double deltaL, double& betaOut);

} // namespace probabilistic
