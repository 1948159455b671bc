#pragma once
// Directional sampling: the failure probability as the mean, over random unit directions from
// the origin of u-space, of the probability that a standard-normal point lies beyond the distance
// at which z changes sign along the direction (the chi-square tail with n degrees of freedom).
// The directions are evaluated in parallel blocks of batches.
//
// Decision: the alphas returned are normalised to length 1. Taken as -u/r (u the last point the
// line search evaluated along the nearest direction, r the distance it returned), they are off
// unit length by up to dsEpsilon/r: after the tolerance test that point lies at the previous
// false-position distance, not at r. Every other routine of the kernel that returns alphas gives
// a unit vector, and the combination and upscaling of design points take alphas of unit length
// (their equivalent correlations are sums of squared alphas), so the vector is divided by its
// length; its direction is that of -u/r.

#include <string>

#include "probabilistic/probabilisticData.h"

namespace probabilistic {

// Runs directional sampling on the n stochastic variables index(1 .. n) with the settings ds*,
// designPointOption, maxThreads and dsBatchSize of data (invalid settings are corrected in the
// record):
//   x      in: deterministic values set by the caller; out: the x-values of the design point;
//   alpha  out (n): the unit vector -u/|u| (+u/|u| when the origin fails) of the direction whose
//          limit-state point lies nearest to the origin (at distance 0 the direction's own);
//   beta   out: the reliability index of the smaller of the two sides' estimates (betaFromTails):
//          the mean of the directions' probabilities beyond the limit state, and the mean of their
//          complements within it, each its own tail of the chi-square distribution;
//   samplingConverged  out: whether the variation-coefficient test stopped the run.
// The result does not depend on the thread count: every random number is drawn on the calling
// thread in a fixed order and the directions are consumed in that order. A z at the origin or along
// a consumed direction that is not finite ends the run without a result (endWithoutFiniteResult,
// samplingConverged false).
// account (when given): the verdict of unbackedEstimate (samplingSupport.h) on its directions, on
// the side that decides beta whichever side the origin lies on: a direction that met the limit
// state within dsMaxLength saw the other side than the origin's, every direction the origin's; the
// probability beyond the line search's reach (the chi-square tail at dsMaxLength^2: 1.4e-87 for
// two variables and the reach 20) is undecided; the standard error is that of the deciding side's
// own probabilities, and an estimate from fewer than two directions has none. The origin on the
// limit state (z0 = 0) lies on the safe side, as everywhere: a direction that fails at once meets
// the limit state at distance 0, all of its probability beyond it.
// Where the run did not converge, the warning "Convergence criteria not reached in directional
// sampling" is followed by what its directions vouch for (whatTheCountsVouchFor); and where the
// line searches of some of its directions ended at their iteration limit without meeting their
// tolerance, a warning says how many: their distances, and with them the estimate, may be off by
// more than its standard error says.
void performDirectionalSampling(ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index,
                                RealVector x, RealVector alpha, double& beta, bool& samplingConverged,
                                MethodAccount* account = nullptr);

// The directions a run on more than one thread draws and shares out as one block, of a run of
// n stochastic and m variables that uses at most maxDirections and surely `sure`: a batch
// (batchSize), or as many as the run surely uses where that is more, as far as maxBlockBytes of
// storage allows (heldLoop.h): each block's team loop ends with a wait for its last directions,
// which beside busy processes is a time slice or more. It depends on the run's settings alone,
// never on the thread count or the machine; the directions and their order are those of batches.
int directionsPerBlock(int n, int m, int batchSize, int maxDirections, int sure);

// The line search along one direction: u in is the standard-normal sample whose direction is
// searched, u out the last point evaluated, x its x-values (all variables, contiguous); r the
// distance at which z changes sign, or dsMaxLength when it does not change sign up to there, or
// NaN when a z along the direction is not finite.
// z0 is z at the origin; when z0 < 0 the signs of z are reversed. errorCode 0 = success, else
// message tells why. direction is work storage of n reals (allocated here when shorter).
// unresolved (when given): whether the false position ended at dsMaxIterations without meeting its
// tolerance, so that r is its last estimate, not a distance found to dsEpsilon.
// Called from several threads at once, each with its own x, u, r, errorCode, message and direction.
void IterationDS(const ProbabilisticData& data, ZFunction zFunction, int n, RealVector x, RealVector u, double& r,
                 IndexVector index, double z0, int& errorCode, std::string& message, RealVector direction = {},
                 bool* unresolved = nullptr);

} // namespace probabilistic
