#include "probabilistic/numericalIntegration.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "feedback/feedback.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/samplingDesignPoint.h"
#include "probabilistic/samplingSupport.h"
#include "utilities/equalReals.h"

namespace probabilistic {

namespace {

// Module state: the message buffer of the evaluations and conversions at the top level. Numerical
// integration runs on the calling thread.
struct NumericalIntegrationState {
  std::string message;
  // The cells of the run whose midpoint did not fail; none means the grid saw failure everywhere.
  long long cellsNotFailing = 0;
  long long cellsFailing = 0;  // ... and those whose midpoint failed
  // The sum of the probabilities of the cells whose midpoint did not fail, beside pf, the sum of
  // those that failed: the probability of survival by its own cells, never 1 - pf, so that the
  // grid's mass outside its range is left out of both sides alike.
  double ps = 0.0;
};
NumericalIntegrationState state;

// The probability the grid leaves undecided about its estimate of index beta (with the alphas of
// its nearest midpoint beyond the limit state), and where it lies: outside its range, and in the
// band of cells the limit state may cross on the side of the estimate that decides beta
// (numericalIntegration.h).
double undecidedByTheGrid(const ProbabilisticData& data, int n, ConstRealVector alpha, double beta,
                          std::string& where) {
  double pLow = 0.0, qLow = 0.0, pHigh = 0.0, qHigh = 0.0;
  PQFromBeta(data.niUMin, pLow, qLow);
  PQFromBeta(data.niUMax, pHigh, qHigh);
  // 1 - (1 - t)^n for the probability t outside the range on one axis, without losing a small t.
  const double outsideOneAxis = std::min(pLow + qHigh, 1.0);
  const double outside = -std::expm1(static_cast<double>(n) * std::log1p(-outsideOneAxis));
  const double width = (data.niUMax - data.niUMin) / static_cast<double>(data.niNumberOfIntervals);
  double sumOfMagnitudes = 0.0;
  for (int k = 1; k <= n; ++k) sumOfMagnitudes += std::fabs(alpha(k));
  const double reach = width / 2.0 * sumOfMagnitudes;
  // The side of smaller probability: failure for beta >= 0, survival (the mirror image) below.
  const double b = std::fabs(beta);
  const double band = std::max(QFromBeta(b - reach) - QFromBeta(b), 0.0);
  where = roughly(outside) + " outside u from " + platform::shortestReal(data.niUMin) + " to " +
          platform::shortestReal(data.niUMax) + ", and " + roughly(band) + " in the cells of width " +
          platform::shortestReal(width) + " that the limit state may cross";
  return outside + band;
}

} // namespace

void checkNumericalIntegrationSettings(ProbabilisticData& data, int n) {
  if (data.niNumberOfIntervals < 1) {
    feedback::errorMessageInt("Number of intervals should be greater or equal to. Set to: ", 1);
    data.niNumberOfIntervals = 1;
  }
  // intervals^n cells, each one limit-state evaluation: within the bound (evaluationBound.h).
  if (integrationCells(data.niNumberOfIntervals, n) > maxLimitStateEvaluations) {
    data.niNumberOfIntervals = largestIntervalsWithinBound(n);
    feedback::errorMessageInt("Cells of numerical integration exceed the limit of limit-state evaluations. Number of "
                              "intervals corrected to:",
                              data.niNumberOfIntervals);
  }
  // A bound that is not finite puts the midpoints at infinity or NaN.
  if (!std::isfinite(data.niUMin)) {
    feedback::errorMessageDouble("Minimum u value must be a finite number. Set to:", -10.0);
    data.niUMin = -10.0;
  }
  if (!std::isfinite(data.niUMax)) {
    feedback::errorMessageDouble("Maximum u value must be a finite number. Set to:", 10.0);
    data.niUMax = 10.0;
  }
  if (data.niUMax < data.niUMin) {
    feedback::errorMessageDouble(
        "Maximum u value should be greater than the minimum value - current minimum used: ", data.niUMin);
    data.niUMax = data.niUMin;
  }
}

// Numerical integration.
//   pf = sum over the cells with z(midpoint) < 0 of prod_k P_k, where P_k is the standard-normal
//   probability of the cell's interval on axis k: Phi(upper) - Phi(lower) below 0, and
//   Q(lower) - Q(upper) from 0 on (Q = 1 - Phi, the tail, which keeps the accuracy far out).
// Steps:
//   1. correct the settings (at least one interval, at most intervals^n cells within the bound on
//      limit-state evaluations; finite bounds, niUMax not below niUMin);
//   2. z0 at the origin, sign0 = +1 when z0 > 0;
//   3. warn above 4 stochastic variables, report an error above 11 (the run goes on);
//   4. the recursion over the grid (integrateOverGrid);
//   5. beta from the smaller of pf and ps, the sum over the cells whose midpoint does not fail
//      (indexOfTails; of equal sums, the side no cell saw); alphas -sqrt(1/n) when no cell failed;
//      the design point by designPointOption.
// The probability outside [niUMin, niUMax] on every axis is left out, of either sum.
void performNumericalIntegration(ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index,
                                 RealVector x, RealVector alpha, double& beta, MethodAccount* account) {
  feedback::feedbackEnter("performNumericalIntegration");
  giveAccount(account, "numerical integration");
  feedback::progressReportTxt(feedback::verboseDebugging, "Start computation with Numerical Integration");

  checkNumericalIntegrationSettings(data, n);

  platform::Array<double> u, nearestU, nearestX;
  // nearestU stays the origin until a midpoint lies on the other side.
  if (!allocateWorkVectors(n, {&u, &nearestU, &nearestX})) {
    beta = 0.0;
    feedback::feedbackLeave();
    return;
  }
  for (int k = 1; k <= n; ++k) alpha(k) = 0.0;
  // Start from the distance of the grid's farthest corner.
  const double m = std::max(std::fabs(data.niUMin), std::fabs(data.niUMax));
  double nearestDistance = std::sqrt(static_cast<double>(n) * (m * m));

  int errorCode = 0;
  double z0 = 0.0;
  evaluateZFunctionReporting(data, zFunction, u, index, n, x, z0, errorCode, state.message);
  const double sign0 = z0 > 0.0 ? 1.0 : -1.0;
  if (!std::isfinite(z0)) {  // no side of the limit state to measure from
    endWithoutFiniteResult("numerical integration", n, index, x, alpha, beta);
    feedback::feedbackLeave();
    return;
  }

  if (n > 11) {
    feedback::errorMessageTxt("Numerical integration with more than 11 stochastic parameters. This is practically impossible");
  } else if (n > 4) {
    feedback::warningMessageTxt("Numerical integration with more than 4 stochastic parameters. Expect long computation time");
  }

  double pf = 0.0;
  state.cellsNotFailing = 0;
  state.cellsFailing = 0;
  state.ps = 0.0;
  integrateOverGrid(data, zFunction, sign0, 1, n, index, nearestDistance, u, 1.0, 0.0, nearestU, nearestX, x, alpha,
                    pf);
  if (std::isnan(pf)) {
    endWithoutFiniteResult("numerical integration", n, index, x, alpha, beta);
    feedback::feedbackLeave();
    return;
  }
  // The smaller of the two sums decides beta (indexOfTails): where no cell survives ps is 0 and beta
  // the failing floor, the mirror image of pf = 0 where no cell fails. Equal sums (a grid of no
  // width, whose cells hold no probability) leave it to the cells: the side none of them saw
  // decides (failureDecides), at its floor, on either side alike.
  const double ps = state.ps;
  EstimateEvidence sides;
  sides.pf = pf;
  sides.ps = ps;
  sides.failing = state.cellsFailing;
  sides.surviving = state.cellsNotFailing;
  beta = indexOfTails({pf, ps});
  if (pf == ps && beta != 0.0 && !failureDecides(sides)) beta = -beta;

  if (utilities::equalRealsRelative(pf, 0.0, 2.220446049250313e-16)) {
    for (int k = 1; k <= n; ++k) alpha(k) = -std::sqrt(1.0 / static_cast<double>(n));
    feedback::warningMessageTxt("Probability of exceedance is equal to zero");
  }
  // The verdict on the side that decides beta: cells whose midpoint failed and cells whose midpoint
  // survived, no standard error (the grid is fixed), and what the grid leaves undecided.
  if (account != nullptr) {
    EstimateEvidence evidence = sides;
    // The sum of the deciding side's cells is rounded at every term: by at most (terms) * 2^-52 of
    // itself.
    evidence.spread = failureDecides(evidence)
                          ? static_cast<double>(state.cellsFailing) * 2.220446049250313e-16 * pf
                          : static_cast<double>(state.cellsNotFailing) * 2.220446049250313e-16 * ps;
    evidence.undecidedBy = "grid";
    evidence.undecided = undecidedByTheGrid(data, n, alpha, beta, evidence.undecidedWhere);
    evidence.units = state.cellsFailing + state.cellsNotFailing;
    evidence.unit = "cell";
    evidence.noneFailed = "no cell of its grid fails";
    evidence.noneSurvived = "no cell of its grid survives";
    judgeEstimate(account, "numerical integration", evidence, LimitStateAccess{data, zFunction, n, index, x});
  }

  setSamplingDesignPoint(data, zFunction, n, index, alpha, beta, nearestU, nearestX, u, x, state.message);
  feedback::feedbackLeave();
}

// One level of the grid recursion. The midpoint of interval i is computed as
// uMin + (i - 0.5)*(uMax - uMin)/N, not by adding a width step by step, so that every midpoint is
// the same value at every visit; the tails at the interval ends are recomputed per visit.
void integrateOverGrid(const ProbabilisticData& data, ZFunction zFunction, double sign0, int k, int n,
                       IndexVector index, double& nearestDistance, RealVector u, double weight, double sumOfSquares,
                       RealVector nearestU, RealVector nearestX, RealVector x, RealVector alpha, double& pf) {
  if (std::isnan(pf)) return;  // a cell without a finite z has ended the integration
  if (k > n) {
    std::string message;
    int errorCode = 0;
    double z = 0.0;
    evaluateZFunctionReporting(data, zFunction, u, index, n, x, z, errorCode, message);
    if (!std::isfinite(z)) {  // neither failing nor safe: the sum has no value
      pf = std::numeric_limits<double>::quiet_NaN();
      return;
    }
    if (z < 0.0) {
      pf = pf + weight;
      ++state.cellsFailing;
    } else {
      state.ps = state.ps + weight;
      ++state.cellsNotFailing;
    }
    if (z * sign0 < 0.0) {
      const double d = sumOfSquares > 0.0 ? std::sqrt(sumOfSquares) : 0.0;
      // d = 0 is the origin's own cell, which lies on the origin's side.
      if (d < nearestDistance && d > 0.0) {
        nearestDistance = d;
        for (int j = 1; j <= n; ++j) {
          alpha(j) = -(u(j) / d) * sign0;
          nearestU(j) = u(j);
          nearestX(j) = x(index(j));
        }
      }
    }
    return;
  }

  const int N = data.niNumberOfIntervals;
  const double uMin = data.niUMin;
  const double uMax = data.niUMax;
  double pLow = 0.0, qLow = 0.0;
  PQFromBeta(uMin, pLow, qLow);
  for (int i = 1; i <= N; ++i) {
    const double upper = uMin + static_cast<double>(i) * (uMax - uMin) / static_cast<double>(N);
    u(k) = uMin + (static_cast<double>(i) - 0.5) * (uMax - uMin) / static_cast<double>(N);
    double pHigh = 0.0, qHigh = 0.0;
    PQFromBeta(upper, pHigh, qHigh);
    const double P = u(k) < 0.0 ? pHigh - pLow : qLow - qHigh;
    integrateOverGrid(data, zFunction, sign0, k + 1, n, index, nearestDistance, u, weight * P,
                      sumOfSquares + u(k) * u(k), nearestU, nearestX, x, alpha, pf);
    pLow = pHigh;
    qLow = qHigh;
  }
}

} // namespace probabilistic
