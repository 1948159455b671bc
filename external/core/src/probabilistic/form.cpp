#include "probabilistic/form.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "feedback/feedback.h"
#include "platform/indexedArray.h"
#include "platform/textFormat.h"
#include "probabilistic/distributionFunctions.h"
#include "probabilistic/heldLoop.h"
#include "probabilistic/samplingSupport.h"
#include "probabilistic/sphereSearchTasks.h"
#include "utilities/vectorUtilities.h"

namespace probabilistic {

namespace {

constexpr double largestReal = std::numeric_limits<double>::max();

// Beta and the tolerances of a FORM run before any trial has computed a design point.
constexpr double betaNotComputed = 39.999;
constexpr double betaLimit = 40.0;          // |beta| at or above this never counts as converged
constexpr double gradientFloor = 1e-8;      // a shorter gradient has vanished
constexpr int lengthBufferSize = 10;        // |u| of the last ten iterations, for the median
// Where beta is 0 the point and beta both settle on the rounding of z near the origin (1e-15 for a
// z of order 1), and a relative test of |u|^2 against beta^2 compares two roundings: it cannot
// hold. Within this distance of the origin, on both, the point and beta agree as far as a beta
// can say anything (Pf within 4e-9 of one half), and the test of beta is taken as held. Every
// point farther out keeps the relative test alone.
constexpr double betaAbsoluteFloor = 1e-8;

// Ray search: 61 steps of 0.3 from 0.1, so multiples 0.1, 0.4, ..., 18.1 of the direction.
constexpr int rayStepCount = 61;
// Sphere search: 20 multiples f = r/20 of the task directions (scaled to length 10), five angles.
constexpr int sphereMultiples = 20;
constexpr int sphereSteps = 5;
constexpr double sphereRadius = 10.0;

// Euclidean length of v(1..n), its squares summed in order. When the sum leaves the normal
// range (a component near 1e154 or more overflows its square, one near 1e-154 or less underflows)
// while the components are finite, the length is that of v scaled by its largest component, which
// no square can then exceed: a gradient of 1e300 has the length it has, not infinity.
double lengthOf(ConstRealVector v, int n) {
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) sum += v(i) * v(i);
  if (std::isfinite(sum) && sum >= std::numeric_limits<double>::min()) return std::sqrt(sum);
  double largest = 0.0;
  for (int i = 1; i <= n; ++i) largest = std::max(largest, std::fabs(v(i)));
  if (!(largest > 0.0) || !std::isfinite(largest)) return std::sqrt(sum);  // zero, or not finite
  double scaled = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double part = v(i) / largest;
    scaled += part * part;
  }
  return largest * std::sqrt(scaled);
}

// Runs `allocate`; false when memory runs out.
template <class F>
bool allocated(F&& allocate) {
  try {
    allocate();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// A view of the first `rows` elements of column j of m.
template <class T>
VectorView<T> columnPart(platform::Matrix<T>& m, std::ptrdiff_t j, std::ptrdiff_t rows) {
  return VectorView<T>(m.column(j), rows);
}

} // namespace

// performFORM
//   1. Report the start; correct invalid settings in the record, each reported as an error that
//      names the new value.
//   2. Find the start point (initializeFORM).
//   3. beta := 39.999, flag := 1, alpha(i) := sqrt(1/n).
//   4. Trial t = 1 .. maxTrials from the start point with relaxation factor r/2^(t-1) and
//      iteration limit m*2^(t-1); the first converged trial ends the method with flag 0. When no
//      trial converges: the warning "No convergence achieved with FORM".
// The record keeps the corrected settings, not the halved factor or the doubled limit.
void performFORM(ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index, RealVector x,
                 RealVector alpha, double& beta, int& formConvergenceFlag, MethodAccount* account) {
  feedback::feedbackEnter("performFORM");
  giveAccount(account, "FORM");
  feedback::progressReportTxt(feedback::verboseDebugging, "Start computation with FORM");

  // A setting that is NaN or infinite is as invalid as one out of range: an infinite tolerance
  // would accept any point as converged.
  if (data.maxIterations < 1) {
    data.maxIterations = 1;
    feedback::errorMessageInt("Maximum number of iterations must be at least one. Corrected to:", data.maxIterations);
  }
  if (data.maxTrials < 1) {
    data.maxTrials = 1;
    feedback::errorMessageInt("Maximum number of trials must be at least one. Corrected to:", data.maxTrials);
  }
  if (!(data.epsBeta > 0.0 && std::isfinite(data.epsBeta))) {
    data.epsBeta = 0.01;
    feedback::errorMessageDouble("Relative accuracy for Beta must be positive. Corrected to:", data.epsBeta);
  }
  if (!(data.epsZ > 0.0 && std::isfinite(data.epsZ))) {
    data.epsZ = 0.01;
    feedback::errorMessageDouble("Relative accuracy for Z-functions must be positive. Corrected to:", data.epsZ);
  }
  if (!(data.relaxationFactor > 0.0 && data.relaxationFactor < 1.0)) {
    data.relaxationFactor = 0.75;
    feedback::errorMessageDouble("Relaxation factor must be between 0 and 1. Corrected to:", data.relaxationFactor);
  }
  if (!(data.du > 0.0 && std::isfinite(data.du))) {
    data.du = 0.3;
    feedback::errorMessageDouble("Stepsize for differentation must be positive. Corrected to:", data.du);
  }
  // The iterations over all trials within the bound on limit-state evaluations (evaluationBound.h):
  // first fewer trials, then fewer iterations.
  const bool boundedByWork = formEvaluations(data.maxIterations, data.maxTrials, n) > maxLimitStateEvaluations;
  if (boundedByWork) {
    int trials = 1;
    while (trials < data.maxTrials && formEvaluations(data.maxIterations, trials + 1, n) <= maxLimitStateEvaluations) {
      ++trials;
    }
    if (trials < data.maxTrials) {
      data.maxTrials = trials;
      feedback::errorMessageInt(
          "Maximum number of trials of FORM exceeds the limit of limit-state evaluations. Corrected to:", trials);
    }
    if (formEvaluations(data.maxIterations, data.maxTrials, n) > maxLimitStateEvaluations) {
      data.maxIterations = static_cast<int>(std::max(maxLimitStateEvaluations / (2LL * n + 1), 1LL));
      feedback::errorMessageInt(
          "Maximum number of iterations of FORM exceeds the limit of limit-state evaluations. Corrected to:",
          data.maxIterations);
    }
  }

  beta = betaNotComputed;
  formConvergenceFlag = 1;
  if (n < 1) {  // nothing to iterate over (the caller has reported the missing variables)
    feedback::feedbackLeave();
    return;
  }

  platform::Array<double> startPoint;
  platform::Array<double> point;
  if (!allocated([&] { startPoint.assign(n); point.assign(n); })) {
    feedback::fatalErrorInt("Allocation of an array failed - size:", n);
    feedback::feedbackLeave();
    return;
  }

  initializeFORM(data, zFunction, startPoint, n, x, index);

  for (int i = 1; i <= n; ++i) alpha(i) = std::sqrt(1.0 / n);

  int maxIterations = data.maxIterations;
  double relaxationFactor = data.relaxationFactor;
  int convergenceFlag = formNotConverged;  // of the last trial
  for (int trial = 1; trial <= data.maxTrials; ++trial) {
    feedback::progressReportDouble(feedback::verboseDetailed, "FORM: trial with relaxation factor", relaxationFactor);
    for (int i = 1; i <= n; ++i) point(i) = startPoint(i);

    convergenceFlag = formNotConverged;
    double zValue = 0.0;
    iterationProcedureForm(data, zFunction, maxIterations, convergenceFlag, n, alpha, beta, relaxationFactor, x,
                           point, zValue, index, account != nullptr && trial == data.maxTrials);
    if (convergenceFlag == formConverged) {
      formConvergenceFlag = 0;
      break;
    }
    if (trial == data.maxTrials) feedback::warningMessageTxt("No convergence achieved with FORM");
    if (trial < data.maxTrials) {
      relaxationFactor = relaxationFactor / 2.0;
      maxIterations = maxIterations > INT_MAX / 2 ? INT_MAX : 2 * maxIterations;
    }
  }
  // What the last trial leaves a calculation: converged (also beyond the floor), with its gradient
  // lost in the rounding of a huge z at its start point, with a z that does not change, or with z
  // on one side out to the floor (formSideKept), a result; otherwise none. One that left the finite
  // range has said so already.
  switch (account != nullptr ? convergenceFlag : formConverged) {
  case formNotConverged:
    giveAccount(account, "FORM",
                "it did not converge in " + std::to_string(maxIterations) + " iterations" +
                    (data.maxTrials > 1 ? " of its last trial" : "") +
                    (boundedByWork ? ", the most that the bound of " + std::to_string(maxLimitStateEvaluations) +
                                         " limit-state evaluations on a method's work allows"
                                   : ""));
    break;
  case formGradientVanished:
    giveAccount(account, "FORM", "it did not converge: its gradient vanished, the limit-state function does not "
                                 "change around its point");
    break;
  case formNoProgress:
    giveAccount(account, "FORM", "it did not converge: its step no longer changes its point (relaxation factor " +
                                     platform::shortestReal(relaxationFactor) + ")");
    break;
  default:
    break;
  }

  feedback::feedbackLeave();
}

namespace {

// z at the origin, evaluated on the calling thread: false where the limit-state function reports
// an error there (no fatal error: a point FORM's own iteration never needed). x is a work vector.
bool zAtTheOrigin(const ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index, RealVector x,
                  double& z) {
  platform::Array<double> origin(n, 0.0);
  int errorCode = 0;
  std::string message;
  evaluateZFunction(data, zFunction, origin, index, n, x, z, errorCode, message);
  return errorCode == 0;
}

// Whether z does not change, judged by what FORM has seen at its start point and what lies out to
// the floor's distance: every point of the central differences gave exactly the z of the point
// itself, and so does the origin (evaluated here, on the calling thread, when the start point lies
// elsewhere: its z decides on which side of the limit state the origin lies), and z keeps the
// origin's side at the floor's distance along every axis and every diagonal of two
// (sideKeptToTheFloor). A z that is equal only in its rounding near the point differs somewhere
// among them, or at the origin; one flat near the origin that turns farther out (along one
// variable, or only where two change together) meets a probe on the other side. A limit-state
// error at the origin or a probe vouches for nothing, as in sampling: no floor, and no fatal error
// for a point FORM's own iteration never needed.
bool zUnchanged(const ProbabilisticData& data, ZFunction zFunction, const platform::Array<PointResult>& results,
                ConstRealVector u, int n, IndexVector index, RealVector x, std::vector<double>& otherSide) {
  const double z = results(results.size()).z;
  for (std::ptrdiff_t j = 1; j <= results.size(); ++j) {
    if (results(j).z != z) return false;
  }
  bool atOrigin = true;
  for (int i = 1; i <= n; ++i) atOrigin = atOrigin && u(i) == 0.0;
  if (!atOrigin) {
    double zOrigin = 0.0;
    if (!zAtTheOrigin(data, zFunction, n, index, x, zOrigin) || zOrigin != z) return false;
  }
  const LimitStateAccess access{data, zFunction, n, index, x};
  return sideKeptToTheFloor(access, z, {}, &otherSide);
}

// Where the origin's side of the limit state ends on the line from the origin to `otherSide` (a
// point on the other side): bisection of that line to the rounding of its points, u set to the
// end of the last interval on the other side. False (u untouched) where an evaluation fails or is
// not finite: FORM then has no point to go on from.
bool towardsTheLimitState(const ProbabilisticData& data, ZFunction zFunction, const std::vector<double>& otherSide,
                          double zOrigin, int n, IndexVector index, RealVector x, RealVector u) {
  const bool safe = zOrigin >= 0.0;
  platform::Array<double> point(n, 0.0);
  double near = 0.0;  // fractions of the line: the origin's side
  double far = 1.0;   // the other side
  for (int step = 0; step < 64; ++step) {
    const double middle = near + (far - near) / 2.0;
    if (middle == near || middle == far) break;
    for (int i = 1; i <= n; ++i) point(i) = middle * otherSide[static_cast<std::size_t>(i - 1)];
    double z = 0.0;
    int errorCode = 0;
    std::string message;
    evaluateZFunction(data, zFunction, point, index, n, x, z, errorCode, message);
    if (errorCode != 0 || !std::isfinite(z)) return false;
    ((z >= 0.0) == safe ? near : far) = middle;
  }
  for (int i = 1; i <= n; ++i) u(i) = far * otherSide[static_cast<std::size_t>(i - 1)];
  return true;
}

// Whether the origin lies on the side every point of a trial lay on (safe: z >= 0), and z keeps
// that side out to the floor's distance along the trial's last direction alpha, every axis and
// every diagonal of two (sideKeptToTheFloor). An error at the origin, as at a probe, vouches for
// nothing. x is a work vector.
bool sideKeptFromTheOrigin(const ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index, RealVector x,
                           ConstRealVector alpha, bool safe) {
  double zOrigin = 0.0;
  if (!zAtTheOrigin(data, zFunction, n, index, x, zOrigin) || !std::isfinite(zOrigin) || (zOrigin >= 0.0) != safe) {
    return false;
  }
  std::vector<double> direction(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) direction[static_cast<std::size_t>(i - 1)] = alpha(i);
  const LimitStateAccess access{data, zFunction, n, index, x};
  return sideKeptToTheFloor(access, zOrigin, direction);
}

} // namespace

// iterationProcedureForm: the Hasofer-Lind-Rackwitz-Fiessler iteration with a damped step.
// Per iteration, at the current point u:
//   1. z at the 2n+1 points u -/+ du/2 in each variable and u itself (one parallel loop);
//   2. g(i) = (z(u + du/2 e_i) - z(u - du/2 e_i)) / du, |g| its length; |g| < 1e-8 ends the trial
//      (formGradientLostInRounding at the start point when |z| eps >= du, else formGradientVanished);
//   3. beta = (z(u) - sum g(i)*u(i)) / |g|, alpha = g / |g|;
//   4. converged when |z(u)/|g|| <= epsZ, (1-epsBeta)|u|^2 <= beta^2 <= (1+epsBeta)|u|^2 (or both
//      |u| and |beta| within 1e-8 of 0) and |beta| < 40; the first three at |beta| >= 40 end the
//      trial too, converged beyond the floor;
//   5. otherwise u := r*(-alpha*beta) + (1-r)*u; a step within the rounding of the point ends the
//      trial without progress.
// When the limit is reached (or no progress made) beta is the median of |u| over the last ten
// iterations, with the sign of the last beta computed. Where the side may decide (the last trial of
// a calculation that stores its result), a trial without a design point whose points all lay on the
// origin's side, which z keeps out to the floor's distance, ends formSideKept at 39.999 on that
// side, with a warning. The design point is then made by the design-point option.
void iterationProcedureForm(const ProbabilisticData& data, ZFunction zFunction, int maxIterations,
                            int& convergenceFlag, int n, RealVector alpha, double& beta, double relaxationFactor,
                            RealVector x, RealVector u, double& zValue, IndexVector index, bool sideMayDecide) {
  feedback::feedbackEnter("iterationProcedureForm");

  const int nAll = static_cast<int>(x.size());
  const int nPoints = 2 * n + 1;
  const int current = nPoints;  // the column of the current point itself

  // Work arrays, allocated once per trial: the iterations reuse them. Point j owns column j of
  // uPoints and xPoints and entry j of results; only the evaluation of point j writes them (the
  // u-columns excepted, which the calling thread fills before the loop).
  platform::Matrix<double> uPoints;
  platform::Matrix<double> xPoints;
  platform::Array<PointResult> results;
  HeldLoop points;
  platform::Array<double> g;
  platform::Array<double> lengths;
  if (!allocated([&] {
        uPoints.assign(paddedRows(n), nPoints);
        xPoints.assign(paddedRows(nAll), nPoints);
        results.assign(nPoints);
        points.assign(nPoints);
        g.assign(n);
        lengths.assign(lengthBufferSize);
      })) {
    const long long size = n + static_cast<long long>(nAll + n + 3) * nPoints;
    feedback::fatalErrorInt("Allocation of an array failed - size:", static_cast<int>(std::min<long long>(size, INT_MAX)));
    feedback::feedbackLeave();
    return;
  }

  // Rows of deterministic and unset variables are the same in every column: filled once.
  setDeterministicRows(data, xPoints, x);

  // More threads than points would only be woken to find no work.
  const int threads = std::min(threadsAskedOf(data), nPoints);
  convergenceFlag = formNotConverged;

  const double du = data.du;
  const double halfStep = du / 2.0;
  // The sides of the limit state the trial's points lay on (failure is z < 0; NaN on neither).
  bool sawFailure = false;
  bool sawSurvival = false;
  long long it = 1;  // wide enough to step past an iteration limit of INT_MAX
  long long iterationsRun = 0;
  for (; it <= maxIterations; ++it) {
    const double uLength = lengthOf(u, n);
    // The lengths of the last ten iterations, in turn: at the limit the last ten allowed.
    lengths((it - 1) % lengthBufferSize + 1) = uLength;
    iterationsRun = it;

    for (int j = 1; j <= nPoints; ++j) {
      for (int i = 1; i <= n; ++i) uPoints(i, j) = u(i);
    }
    for (int i = 1; i <= n; ++i) {
      uPoints(i, 2 * i - 1) = u(i) - halfStep;
      uPoints(i, 2 * i) = u(i) + halfStep;
    }

    // Every point is used, whatever the others gave: what they report is handed on in point order,
    // as one thread evaluating them one after the other would report it; then their errors, in
    // the same order.
    points.startBlock(nPoints);
    for (int j = 1; j <= nPoints; ++j) {
      points.use(
          j, evaluationTeam(), threads,
          [&](int p) {
            PointResult& result = results(p);
            evaluateZFunction(data, zFunction, columnPart(uPoints, p, n), index, n, columnPart(xPoints, p, nAll),
                              result.z, result.errorCode, result.message);
          },
          [](int) { return false; });
    }
    for (int j = 1; j <= nPoints; ++j) {
      if (results(j).errorCode != 0) feedback::fatalErrorTxt(results(j).message);
    }
    if (sideMayDecide) {
      for (int j = 1; j <= nPoints; ++j) {
        sawFailure = sawFailure || results(j).z < 0.0;
        sawSurvival = sawSurvival || results(j).z >= 0.0;
      }
    }

    zValue = results(current).z;
    for (int i = 1; i <= n; ++i) g(i) = (results(2 * i).z - results(2 * i - 1).z) / du;
    const double gLength = lengthOf(g, n);
    // A z that is not finite makes every gradient component it enters infinite or NaN, and so
    // the length: both are checked before a step is made from them.
    if (!std::isfinite(zValue) || !std::isfinite(gLength)) {
      convergenceFlag = formNotFinite;
      break;
    }
    if (gLength < gradientFloor) {
      // A z that does not change around the start point may turn farther out: where a probe out
      // to the floor's distance found the other side, the trial goes on from where the line to it
      // meets the limit state, as from a start point of its own.
      const bool atStartPoint = it == 1 && std::abs(beta) == betaNotComputed;
      const bool roundedAway = atStartPoint && std::abs(zValue) * std::numeric_limits<double>::epsilon() >= du;
      bool constant = false;
      if (atStartPoint && !roundedAway) {
        std::vector<double> otherSide;
        RealVector work = columnPart(xPoints, current, nAll);
        constant = zUnchanged(data, zFunction, results, u, n, index, work, otherSide);
        if (!constant && !otherSide.empty() &&
            towardsTheLimitState(data, zFunction, otherSide, zValue, n, index, work, u)) {
          feedback::progressReportTxt(feedback::verboseDetailed,
                                      "FORM: z does not change around the start point; going on from where the "
                                      "limit state lies farther out");
          continue;
        }
      }
      if (it == 1) {
        feedback::errorMessageTxt(
            "Standard deviation vector is null vector - can not continue - try a different start vector");
      } else {
        feedback::errorMessageTxt(
            "Standard deviation vector is null vector - can not continue - try a smaller relaxation factor");
      }
      // Before any beta was computed the preset 39.999 stands for "no beta": it takes the side of
      // z where the gradient vanished, so that a limit state that fails all around that point does
      // not come out as one that never fails.
      if (it == 1 && beta == betaNotComputed && zValue < 0.0) beta = -betaNotComputed;
      if (roundedAway) {
        convergenceFlag = formGradientLostInRounding;
      } else if (constant) {
        convergenceFlag = formZConstant;
      } else {
        convergenceFlag = formGradientVanished;
      }
      break;
    }

    double gu = 0.0;
    for (int i = 1; i <= n; ++i) gu += g(i) * u(i);
    beta = (zValue - gu) / gLength;
    if (!std::isfinite(beta)) {  // the products g(i)*u(i) overflowed
      convergenceFlag = formNotFinite;
      break;
    }
    for (int i = 1; i <= n; ++i) alpha(i) = g(i) / gLength;

    const double beta2 = beta * beta;
    const double u2 = uLength * uLength;
    // Beyond |beta| 40 the tests holding is no convergence, but no later iteration can give one:
    // the point is where it will stay.
    const bool betaAgrees = ((1.0 - data.epsBeta) * u2 <= beta2 && beta2 <= (1.0 + data.epsBeta) * u2) ||
                            (std::abs(beta) <= betaAbsoluteFloor && uLength <= betaAbsoluteFloor);
    if (std::abs(zValue / gLength) <= data.epsZ && betaAgrees) {
      convergenceFlag = std::abs(beta) < betaLimit ? formConverged : formConvergedBeyondTheFloor;
      break;
    }

    double stepSquared = 0.0;
    for (int i = 1; i <= n; ++i) {
      const double next = relaxationFactor * (-alpha(i) * beta) + (1.0 - relaxationFactor) * u(i);
      stepSquared += (next - u(i)) * (next - u(i));
      u(i) = next;
    }
    // A step within the rounding of the point's scale moves nothing the iteration computes.
    if (std::sqrt(stepSquared) <= std::numeric_limits<double>::epsilon() * std::max(uLength, std::abs(beta))) {
      convergenceFlag = formNoProgress;
      break;
    }
  }
  if (convergenceFlag == formNoProgress) {
    feedback::warningMessageTxt("FORM makes no progress: its step no longer changes its point (relaxation factor " +
                                platform::shortestReal(relaxationFactor) + ", iteration " + std::to_string(it) + ")");
  }

  if (convergenceFlag == formConverged) {
    feedback::progressReportInt(feedback::verboseDetailed, "Convergence reached - number of iterations:",
                                  static_cast<int>(it));
  } else {
    feedback::progressReportTxt(feedback::verboseDetailed, "No convergence reached");
    if ((convergenceFlag == formNotConverged || convergenceFlag == formNoProgress) && iterationsRun >= 1) {
      // The median of |u| over the last iterations. The buffer holds the lengths of the last ten
      // iterations that ran; with fewer iterations only the first `stored` slots were filled, and
      // the median is taken over those (the order of the slots does not matter: they are sorted).
      // A length has no sign: the median takes that of the last beta computed, which says on which
      // side of the limit state the origin lies (a point that always fails, beyond the |beta| < 40
      // of convergence, would otherwise come out as one that never does). Before any beta was
      // computed it keeps the preset's positive sign.
      const bool originFails = std::signbit(beta);
      const int stored = static_cast<int>(std::min<long long>(iterationsRun, lengthBufferSize));
      std::vector<int> order(static_cast<std::size_t>(stored));
      for (int k = 0; k < stored; ++k) order[static_cast<std::size_t>(k)] = k + 1;
      std::span<double> filled(&lengths(1), static_cast<std::size_t>(stored));
      utilities::sortVectorWithIndex(filled, order, stored, 1);
      if (stored % 2 == 0) {
        beta = (filled[stored / 2 - 1] + filled[stored / 2]) / 2.0;
      } else {
        beta = filled[stored / 2];
      }
      if (originFails) beta = -beta;
    }
  }

  if (sideMayDecide && sawFailure != sawSurvival &&
      (convergenceFlag == formNotConverged || convergenceFlag == formGradientVanished ||
       convergenceFlag == formNoProgress) &&
      sideKeptFromTheOrigin(data, zFunction, n, index, columnPart(xPoints, current, nAll), alpha, sawSurvival)) {
    convergenceFlag = formSideKept;
    beta = sawSurvival ? betaNotComputed : -betaNotComputed;
    feedback::warningMessageTxt(std::string("FORM found no limit state: z ") +
                                (sawSurvival ? "never fails" : "always fails") +
                                " at the points it evaluated and out to the floor's distance, and the floor of that "
                                "side stands");
  }

  if (convergenceFlag == formNotFinite) {
    endWithoutFiniteResult("FORM", n, index, x, alpha, beta);
    feedback::feedbackLeave();
    return;
  }

  // The design point by the design-point option, read at the end of every trial.
  switch (data.designPointOption) {
  case designPointZero:
    for (int i = 1; i <= n; ++i) x(index(i)) = 0.0;
    break;
  case designPointFromAlpha:
    for (int i = 1; i <= n; ++i) u(i) = -alpha(i) * beta;
    calculateXFromU(data, u, x, index, n);
    break;
  case designPointFromAlphaAndZ:
  case designPointNearestX:
  case designPointNearestWithZ: {
    for (int i = 1; i <= n; ++i) u(i) = -alpha(i) * beta;
    int errorCode = 0;
    std::string message(255, ' ');
    evaluateZFunctionReporting(data, zFunction, u, index, n, x, zValue, errorCode, message, loggingFinalEvaluation);
    break;
  }
  default:
    feedback::fatalErrorInt("Unknown design point option: ", data.designPointOption);
    break;
  }

  feedback::feedbackLeave();
}

void initializeFORM(const ProbabilisticData& data, ZFunction zFunction, RealVector u, int n, RealVector x,
                    IndexVector index) {
  feedback::feedbackEnter("initializeFORM");
  feedback::progressReportTxt(feedback::verboseDebugging, "Start initializeFORM");

  switch (data.startMethod) {
  case 1:
    for (int i = 1; i <= n; ++i) u(i) = 0.0;
    break;
  case 2:
    for (int i = 1; i <= n; ++i) u(i) = 1.0;
    break;
  case 3:
    for (int i = 1; i <= n; ++i) u(i) = data.startVector(index(i));
    break;
  case 4:
  case 7:
  case 8:
  case 9:
    raySearch(data, zFunction, u, n, x, index);
    break;
  default:
    sphereSearch(data, zFunction, u, n, x, index);
    break;
  }

  feedback::progressReportTxt(feedback::verboseDebugging, "End initializeFORM");
  feedback::feedbackLeave();
}

// raySearch: the points r*d, r = 0.1, 0.4, ..., 18.1, are scanned from the origin outward; the
// scan stops at the first point with z < 0 and returns the point of smallest |z| seen (a later
// point wins a tie). Direction d by start method (s = startVector(index(i))):
//   4, 7  d(i) = 1 where s is not 0, else 0 (not normalised);
//   8     d = s normalised (an all-zero s gives 1/sqrt(n) in every element);
//   9     d = s divided by its largest value.
// The points are held loops of rounds (heldLoop.h), a batch of maxThreads points (at most the 61)
// each: while the team sizer keeps the scan on the calling thread (a cheap limit state, and always on
// one thread) each point is evaluated just before the scan reaches it, so exactly the scanned points
// are; a costly limit state is evaluated a round ahead, a point per thread of the team the sizer
// gives, so fewer points than the team has threads are evaluated beyond the stop. No point is
// started after one that stops the scan. What a point reports is held and handed on when the scan
// reaches it, and dropped with the points beyond the stop.
void raySearch(const ProbabilisticData& data, ZFunction zFunction, RealVector u, int n, RealVector x,
               IndexVector index) {
  const int threads = threadsAskedOf(data);
  const int nAll = static_cast<int>(x.size());
  const int m = static_cast<int>(u.size());
  // The points are scanned in batches of `columns`: point p of a batch owns column p of uBatch and
  // xBatch and entry p of results. A round takes at most `threads` points.
  const int columns = std::min(threads, rayStepCount);

  platform::Array<double> d;
  platform::Array<double> best;
  platform::Matrix<double> uBatch;
  platform::Matrix<double> xBatch;
  platform::Array<PointResult> results;
  HeldLoop batch;
  if (!allocated([&] {
        d.assign(n);
        best.assign(n, 0.0);  // the origin, should no point ever have a comparable |z|
        uBatch.assign(paddedRows(n), columns);
        xBatch.assign(paddedRows(nAll), columns);
        results.assign(columns);
        batch.assign(columns);
      })) {
    const long long size = static_cast<long long>(nAll + m + 1) * columns + 2LL * n;
    feedback::fatalErrorInt("Allocation of an array failed - size:", static_cast<int>(std::min<long long>(size, INT_MAX)));
    return;
  }

  switch (data.startMethod) {
  case 8: {
    platform::Array<double> s(n);
    for (int i = 1; i <= n; ++i) s(i) = data.startVector(index(i));
    d = utilities::normaliseVector(s);
    break;
  }
  case 9: {
    double largest = -largestReal;
    for (int i = 1; i <= n; ++i) largest = std::max(largest, data.startVector(index(i)));
    if (largest != 0.0) {
      for (int i = 1; i <= n; ++i) d(i) = data.startVector(index(i)) / largest;
    } else {
      // The largest value 0 gives no direction; the normalised start vector (method 8) is used.
      platform::Array<double> s(n);
      for (int i = 1; i <= n; ++i) s(i) = data.startVector(index(i));
      d = utilities::normaliseVector(s);
    }
    break;
  }
  default:  // 4 and 7
    for (int i = 1; i <= n; ++i) d(i) = data.startVector(index(i)) != 0.0 ? 1.0 : 0.0;
    break;
  }

  double smallest = largestReal;
  double lastZ = 0.0;
  int batchStart = 1;  // the step of the batch's first point
  const auto evaluatePoint = [&](int p) {
    const double r = 0.1 + 0.3 * (batchStart + p - 2);
    for (int i = 1; i <= n; ++i) uBatch(i, p) = r * d(i);
    for (int i = 1; i <= nAll; ++i) xBatch(i, p) = x(i);
    PointResult& result = results(p);
    evaluateZFunction(data, zFunction, columnPart(uBatch, p, n), index, n, columnPart(xBatch, p, nAll), result.z,
                      result.errorCode, result.message);
  };
  // The scan ends at a failing point, and (but where the fatal error returns) at one with an error.
  const auto stopsScan = [&](int p) { return results(p).errorCode != 0 || results(p).z < 0.0; };
  for (int s = 1; s <= rayStepCount; ++s) {
    const int j = (s - 1) % columns + 1;
    if (j == 1) {
      batchStart = s;
      batch.startRounds(std::min(columns, rayStepCount + 1 - s));
    }
    batch.use(j, evaluationTeam(), threads, evaluatePoint, stopsScan);

    PointResult& result = results(j);
    if (result.errorCode != 0) feedback::fatalErrorTxt(result.message);
    lastZ = result.z;
    if (std::abs(result.z) <= smallest) {
      smallest = std::abs(result.z);
      for (int i = 1; i <= n; ++i) best(i) = uBatch(i, j);
    }
    if (result.z < 0.0) break;
  }

  for (int i = 1; i <= n; ++i) u(i) = best(i);
  if (lastZ > 0.0) {
    feedback::progressReportTxt(feedback::verboseBasic, "No sign change in Z found during RaySearch in InitializeFORM");
  }
}

// sphereSearch: the task list holds directions around w, the start vector scaled to length 10.
// For the multiples f = 1/20, 2/20, ..., 1 of all directions, z is evaluated for every direction
// of the multiple (one parallel loop) and the directions are scanned in order: a direction with
// |z| below the best |z| so far becomes the best point; the first failing direction (z < 0)
// ends the search with its point stepped back to the previous multiple, interpolated towards the
// limit state when the stepped-back point also fails. Nothing failing: the point of smallest |z|.
//
// Storage per thread number: a thread writes only its own slot (u, x and the message buffer of its
// evaluations), and the z-value and error of the tasks it takes. The slots are made for the loop
// about to evaluate (heldLoop.h, preparedThreads): a search the team sizer keeps on the calling
// thread has one slot and counts no processors, whatever maxThreads says.
//
// The tasks of a multiple are evaluated as one thread takes them one after the other: up to the
// first that fails (z < 0) or cannot be evaluated, after which one thread skips every further task
// of the search (z = the largest positive real) and raises that task's error after this and every
// later multiple. They are a held loop (heldLoop.h): none is started after one that failed, so the
// lowest such task is always evaluated; later ones already under way are set back to skipped, and
// their reports dropped. What the tasks up to it reported is handed on in task order; a task that
// raises a fatal error inside its evaluation stops the team as well, and when the fatal error
// returns, the search goes on from the task after it. So the z-values, the messages and the result
// do not depend on the thread count.
//
// Directions that the task list holds more than once, bit for bit, are evaluated once per
// multiple and share their z-value (a zero start-vector component repeats every direction made
// below it, and the angle 0 at a level clears the components of the angles before it). A repeat
// comes after its first occurrence and the limit-state function is a function of x alone, so the
// scan reaches the same decision as when every repeat is evaluated.
void sphereSearch(const ProbabilisticData& data, ZFunction zFunction, RealVector u, int n, RealVector x,
                  IndexVector index) {
  const int threads = threadsAskedOf(data);
  const int nAll = static_cast<int>(x.size());

  // A thread's message buffer, beside its u- and x-columns; each fills cache lines of its own.
  struct alignas(cacheLineBytes) SlotState {
    std::string message = " ";
  };

  platform::Array<double> w;
  platform::Array<double> best;
  platform::Array<double> candidate;  // a point of the scan, allocated once for the whole search
  platform::Matrix<double> uSlot;
  platform::Matrix<double> xSlot;
  platform::Array<SlotState> slotStates;
  int slots = 0;  // for thread numbers 0 .. slots - 1
  // Slots for `wanted` threads, those made before kept as they are (std::bad_alloc when memory runs
  // out): a new slot's x-column holds x, whose deterministic rows no evaluation writes.
  const auto makeSlots = [&](int wanted) {
    if (wanted <= slots) return;
    uSlot.reshape(paddedRows(n), wanted);
    xSlot.reshape(paddedRows(nAll), wanted);
    slotStates.resize(wanted);
    for (int s = slots + 1; s <= wanted; ++s) {
      for (int i = 1; i <= nAll; ++i) xSlot(i, s) = x(i);
    }
    slots = wanted;
  };
  if (!allocated([&] {
        w.assign(n);
        best.assign(n, 0.0);  // the origin, should no point ever have a comparable |z|
        candidate.assign(n);
        slotStates.assign(0, SlotState{}, 0);  // indexed by thread number
        makeSlots(1);
      })) {
    feedback::fatalErrorInt("Allocation of an array failed - size:", 3 * n);
    return;
  }

  // The start direction, scaled to length 10. An all-zero start vector has no direction; it is
  // replaced by the unit diagonal 1/sqrt(n), as the normalisation of vectors does.
  for (int i = 1; i <= n; ++i) w(i) = data.startVector(index(i));
  double wLength = lengthOf(w, n);
  if (wLength == 0.0) {
    w = utilities::normaliseVector(w);
    wLength = lengthOf(w, n);
  }
  const double scale = sphereRadius / wLength;
  for (int i = 1; i <= n; ++i) w(i) = w(i) * scale;

  int nTasks = 0;
  initSphereSearch(w, n, sphereSteps, nTasks);
  platform::Array<double> z;
  if (!allocated([&] { z.assign(nTasks); })) {
    feedback::fatalErrorInt("Allocate error with size = ", nTasks);
    deallocateTasks();
    return;
  }

  // firstOf(t): the first task with the same direction, bit for bit; `evaluated`: the tasks that
  // are their own first occurrence, ascending.
  platform::Array<int> firstOf(nTasks);
  std::vector<int> evaluated;
  {
    std::unordered_map<std::string, int> seen;
    std::vector<double> direction(static_cast<std::size_t>(n));
    for (int t = 1; t <= nTasks; ++t) {
      getTasks(t, n, 1.0, direction.data());
      std::string key(reinterpret_cast<const char*>(direction.data()), direction.size() * sizeof(double));
      const auto [it, inserted] = seen.emplace(std::move(key), t);
      firstOf(t) = it->second;
      if (inserted) evaluated.push_back(t);
    }
  }
  const int nEvaluated = static_cast<int>(evaluated.size());
  // Per evaluated task of a multiple (item e is task evaluated[e - 1]): its error and message,
  // written only when it could not be evaluated.
  platform::Array<int> taskErrors;
  platform::Array<std::string> taskMessages;
  HeldLoop tasks;
  if (!allocated([&] {
        taskErrors.assign(nEvaluated, 0);
        taskMessages.assign(nEvaluated);
        tasks.assign(nEvaluated);
      })) {
    feedback::fatalErrorInt("Allocate error with size = ", nTasks);
    deallocateTasks();
    return;
  }

  double bestZ = largestReal;
  bool done = false;
  bool skipping = false;     // a task failed or could not be evaluated: every later one is skipped
  bool errorRaised = false;  // it could not be evaluated: its error follows every multiple
  std::string errorMessage;
  const auto taskOf = [&](int e) { return evaluated[static_cast<std::size_t>(e - 1)]; };
  for (int r = 1; r <= sphereMultiples && !done; ++r) {
    const double f = static_cast<double>(r) / sphereMultiples;

    int e = 1;  // the next task of the multiple to use
    if (!skipping) {
      tasks.startBlock(nEvaluated);
      std::fill(taskErrors.begin(), taskErrors.end(), 0);
      // z(t) of neighbouring tasks share cache lines and belong to different threads: each
      // evaluation works on a local and writes z(t) once.
      const auto evaluateTask = [&](int item) {
        const int t = taskOf(item);
        // Alone on the calling thread, the number is that of whatever loop runs the search (0 outside
        // any), and any slot is the thread's own.
        const int number = platform::teamThreadNumber();
        const int s = number < slots ? number : 0;
        std::string& message = slotStates(s).message;
        getTasks(t, n, f, uSlot.column(s + 1));
        double zt = z(t);
        int errorCode = 0;
        evaluateZFunction(data, zFunction, columnPart(uSlot, s + 1, n), index, n, columnPart(xSlot, s + 1, nAll), zt,
                          errorCode, message);
        z(t) = zt;
        if (errorCode != 0) {
          taskErrors(item) = errorCode;
          taskMessages(item) = message;
        }
      };
      const auto taskFailed = [&](int item) { return z(taskOf(item)) < 0.0 || taskErrors(item) != 0; };
      const auto prepareSlots = [&](int) { makeSlots(tasks.preparedThreads()); };
      try {
        for (; e <= nEvaluated && !skipping; ++e) {
          tasks.use(e, evaluationTeam(), threads, evaluateTask, taskFailed, prepareSlots, [] {});
          if (taskErrors(e) != 0) {
            errorRaised = true;
            errorMessage = taskMessages(e);
          }
          skipping = errorRaised || z(taskOf(e)) < 0.0;
        }
      } catch (const std::bad_alloc&) {
        const long long size = static_cast<long long>(paddedRows(n) + paddedRows(nAll)) * tasks.preparedThreads();
        feedback::fatalErrorInt("Allocation of an array failed - size:", static_cast<int>(std::min<long long>(size, INT_MAX)));
        deallocateTasks();
        return;
      }
    }
    // Tasks after the one that ended the search: one thread skips them.
    for (; e <= nEvaluated; ++e) z(taskOf(e)) = largestReal;
    for (int t = 1; t <= nTasks; ++t) {
      if (firstOf(t) != t) z(t) = z(firstOf(t));
    }

    if (errorRaised) feedback::fatalErrorTxt(errorMessage);
    if (nTasks < 1) continue;

    for (int t = 1; t <= nTasks; ++t) {
      if (!(std::abs(z(t)) < std::abs(bestZ) || (bestZ > 0.0 && z(t) < 0.0))) continue;
      candidate.fill(0.0);  // reused for every candidate: cleared as a new array would be
      getTasks(t, n, f, candidate);
      if (z(t) >= 0.0) {
        best = candidate;
        bestZ = z(t);
        continue;
      }
      done = true;
      if (r == 1) {
        best = candidate;
        break;
      }
      // Step back to the previous multiple of the same direction, q = (r-1)/r.
      const double q = (f - 0.05) / f;
      for (int i = 1; i <= n; ++i) candidate(i) = q * candidate(i);
      double zBack = 0.0;
      int errorCode = 0;
      std::string message(255, ' ');
      evaluateZFunction(data, zFunction, candidate, index, n, x, zBack, errorCode, message);
      if (errorCode != 0) break;  // the best point found before stands
      const double zPrevious = std::min(zBack, 0.0);
      const double denominator = (zPrevious - z(t)) * q;
      // Equal failing z-values on both multiples give no interpolation; the stepped-back point stands.
      const double factor = denominator != 0.0 ? 1.0 + zPrevious / denominator : 1.0;
      for (int i = 1; i <= n; ++i) best(i) = factor * candidate(i);
      break;
    }
  }

  for (int i = 1; i <= n; ++i) u(i) = best(i);
  deallocateTasks();
}

} // namespace probabilistic
