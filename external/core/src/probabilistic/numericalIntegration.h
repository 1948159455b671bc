#pragma once
// Numerical integration: the failure probability as the sum of the standard-normal probabilities
// of the cells of a regular grid in u-space whose midpoints fail (z < 0).

#include "probabilistic/probabilisticData.h"

namespace probabilistic {

// Runs numerical integration on the n stochastic variables index(1 .. n) with niNumberOfIntervals
// intervals per axis from niUMin to niUMax (corrected in the record when invalid):
//   x      in: deterministic values set by the caller; out: the x-values of the design point;
//   alpha  out (n): -sign0*u/|u| of the cell midpoint on the other side of the limit state
//          nearest to the origin; -sqrt(1/n) each when no cell fails;
//   beta   out: the reliability index of the smaller of the two sums, over the failing cells and
//          over the surviving cells (betaFromTails): the probability outside the grid is in neither.
// Costs niNumberOfIntervals^n + 1 limit-state evaluations on the calling thread. A z that is not
// finite ends the integration without a result (endWithoutFiniteResult).
// Corrects the settings of numerical integration over n stochastic variables in the record, each
// correction reported as an error (not fatal): fewer than one interval -> 1; more cells
// (intervals^n) than the bound on limit-state evaluations (evaluationBound.h) -> the most
// intervals within it; a bound that is not finite -> -10 or 10; niUMax below niUMin -> niUMin.
void checkNumericalIntegrationSettings(ProbabilisticData& data, int n);

//
// account (when given): the verdict of unbackedEstimate (samplingSupport.h) on its failing and
// surviving cells, on the side that decides beta (failure where its sum is at most that of
// survival, survival beyond):
//   - no cell on that side: an estimate of 0 only bounds that side's probability from above;
//   - the rounding of that side's sum, at most (its cells) * 2^-52 of it, not below it;
//   - the probability the grid leaves undecided exceeds that side's probability. Undecided are the
//     probability outside [niUMin, niUMax] on some axis, 1 - (Phi(niUMax) - Phi(niUMin))^n, which
//     both sums leave out (whichever side decides: index -3 on u from -1 to 8 leaves 0.159 outside
//     against a probability of survival of 1.35e-3, and gives no result, as its mirror image at +3
//     on u from -8 to 1 does), and the band of cells that the limit state may cross on that side: a cell
//     is counted whole by its midpoint, and a limit state linear across a cell of width h with
//     influence coefficients alpha lies within w = h/2 * sum_k |alpha(k)| of its midpoint, so the
//     band holds Q(|beta| - w) - Q(|beta|). A grid too coarse for the index (two intervals over
//     -8 .. 8) or a range that misses the design point (u from 5 to 8) gives no result, with the
//     two parts in the message.
void performNumericalIntegration(ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index,
                                 RealVector x, RealVector alpha, double& beta, MethodAccount* account = nullptr);

// The recursion over the axes k .. n of the grid. weight is the probability of the cell's first
// k - 1 coordinates, sumOfSquares = u(1)^2 + ... + u(k-1)^2; a complete cell (k > n) is evaluated
// and adds weight to pf when it fails. nearestDistance, nearestU, nearestX and alpha follow the
// nearest midpoint on the other side of the limit state. A cell whose z is not finite makes pf
// NaN, and a NaN pf ends the recursion.
void integrateOverGrid(const ProbabilisticData& data, ZFunction zFunction, double sign0, int k, int n,
                       IndexVector index, double& nearestDistance, RealVector u, double weight, double sumOfSquares,
                       RealVector nearestU, RealVector nearestX, RealVector x, RealVector alpha, double& pf);

} // namespace probabilistic
