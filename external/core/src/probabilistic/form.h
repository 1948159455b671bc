#pragma once
// The first-order reliability method (FORM) and the searches for its start point.
//
// FORM looks for the design point of a limit-state function in the space of independent
// standard-normal variables u: the point of the surface z = 0 nearest to the origin. Its distance
// from the origin is the reliability index beta; the unit vector alpha (the normalised gradient of
// z there) gives the influence of each variable, and the design point is u = -alpha*beta.
//
// Every routine works on the n stochastic variables through the stochastic index list: u(k) and
// alpha(k) belong to variable index(k); x is indexed by variable (all variables, deterministic
// ones filled by the caller).
//
// Threads: the gradient of one iteration (2n+1 evaluations), a batch of the ray search and one
// multiple of the sphere search run as parallel loops. Each routine with such a loop first takes
// the thread count: the smaller of the processor count and data.maxThreads (at least 1). Every
// evaluation writes only its own slots, and the results do not depend on the thread count.

#include "probabilistic/probabilisticData.h"
#include "probabilistic/vectorView.h"

namespace probabilistic {

// Values of the convergence flag of iterationProcedureForm.
constexpr int formNoProgress = -3;        // the step no longer changes the point: the trial cannot go on
constexpr int formNotFinite = -2;         // z, the gradient or beta left the finite range: no result
constexpr int formGradientVanished = -1;  // |gradient| < 1e-8: the trial cannot go on
// The gradient vanished at the start point where z is so large that its rounding is at least the
// step of the central differences (|z| eps >= du): a change that a gradient of any size the
// iteration could follow would make is lost in z's rounding, and the linear estimate |z| / |g|
// of beta exceeds du / eps (1.35e15 at du 0.3), far beyond the floor. The trial cannot go on,
// as for formGradientVanished, but its beta (39.999 on z's side: the origin fails when z < 0) is
// a result for a calculation, which stores the floor of that side.
constexpr int formGradientLostInRounding = -4;
// The gradient vanished at the start point because z does not change: every point of the central
// differences and the origin itself (evaluated for it when the start point lies elsewhere) give
// the same z. A limit state that never fails (z >= 0: failure is z < 0, so a z of 0 everywhere
// never fails) or always fails (z < 0) has no design point; its beta, 39.999 on z's side, is a
// result for a calculation, which stores the floor of that side. A z that only looks flat (one
// that differs anywhere among those points, the origin included) stays formGradientVanished; so
// does one that changes side within the floor's distance of the origin along an axis or the
// diagonal of two (sideKeptToTheFloor), unless the trial, going on from where the line to that
// probe meets the limit state, converges there.
constexpr int formZConstant = -5;
// The last trial of a calculation that stores its result (performFORM with an account) ended
// without a design point (its iteration limit, a vanished gradient, or no progress), every point it
// evaluated lay on the origin's side of the limit state, and z keeps that side out to the floor's
// distance along the trial's last direction, every axis and every diagonal of two
// (sideKeptToTheFloor: the origin and at most 2n^2 + 1 probes): no limit state within the
// probabilities' reach was met. As for a z that does not change, the side of z decides: its beta
// is 39.999 on the origin's side (the origin fails when z < 0), a result for a calculation, which
// stores the floor of that side, with the warning "FORM found no limit state: z never fails (always
// fails) at the points it evaluated and out to the floor's distance, and the floor of that side
// stands". A trial that met the other side anywhere, or whose z changes side at a probe, keeps its
// own flag (no result). The methods' own values, which no calculation stores (the suites'), are
// FORM's without this rule.
constexpr int formSideKept = -6;
constexpr int formNotConverged = 0;       // the iteration limit was reached
constexpr int formConverged = 1;
// The tests of convergence hold but for |beta| < 40: the point lies beyond the largest index the
// probabilities tell apart (a limit state that cannot fail, or that always fails), and no later
// iteration can converge. The trial ends there with the beta of that iteration: not converged for
// the convergence flag of performFORM, but a result for a calculation, which stores the floor of
// that side.
constexpr int formConvergedBeyondTheFloor = 2;

// The whole method: corrects invalid settings in the record (each reported as an error), finds
// the start point (initializeFORM) and runs up to maxTrials trials from it, each with half the
// relaxation factor and twice the iteration limit of the one before, until one converges.
//   alpha(1..n), beta   the design point of the last trial (39.999 and sqrt(1/n) when no trial
//                       computed one; NaN when its z or gradient left the finite range);
//   x                   the x-values chosen by the design-point option;
//   formConvergenceFlag 0 when a trial converged, 1 otherwise;
//   account (when given) no result, saying why, where the last trial did not converge: it reached
//                       its iteration limit, its gradient vanished, or its step no longer changed
//                       its point; a last trial converged beyond the floor, whose gradient was
//                       lost in the rounding of z at its start point, or whose z does not change
//                       (formZConstant), is a result.
void performFORM(ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index, RealVector x,
                 RealVector alpha, double& beta, int& formConvergenceFlag, MethodAccount* account = nullptr);

// One trial from the point u with the given iteration limit and relaxation factor. On return u,
// alpha, beta, zValue and x describe the design point (by data.designPointOption) and
// convergenceFlag is formConverged, formConvergedBeyondTheFloor, formNotConverged,
// formGradientVanished, formGradientLostInRounding, formZConstant, formNoProgress, formNotFinite or
// (only where sideMayDecide) formSideKept.
// A step that moves the point by no more than the rounding of its scale (max(|u|, |beta|) times the machine epsilon: a relaxation factor
// of 1e-300) leaves it where it was, so the iterations left cannot bring it nearer convergence:
// the trial stops there, its beta taken as at its limit (the median of |u| over its last ten
// iterations at most), with the warning "FORM makes no progress: its step no longer changes its
// point (relaxation factor <r>, iteration <k>)" (formNoProgress). A z or
// gradient length that is not finite (an overflow, or an input that is not a number) ends the
// trial with formNotFinite and no design point: beta, alpha and the stochastic x-values NaN
// (endWithoutFiniteResult).
void iterationProcedureForm(const ProbabilisticData& data, ZFunction zFunction, int maxIterations,
                            int& convergenceFlag, int n, RealVector alpha, double& beta, double relaxationFactor,
                            RealVector x, RealVector u, double& zValue, IndexVector index,
                            bool sideMayDecide = false);

// The start point u(1..n) by data.startMethod: 1 zeros, 2 ones, 3 startVector(index(k)),
// 4, 7, 8, 9 a ray search, any other value the sphere search. Elements of u beyond n are kept.
void initializeFORM(const ProbabilisticData& data, ZFunction zFunction, RealVector u, int n, RealVector x,
                    IndexVector index);

// Walks outward along a direction made from the start vector (start methods 4, 7, 8, 9) in 61
// steps and returns in u(1..n) the point of smallest |z| up to the first point with z < 0.
void raySearch(const ProbabilisticData& data, ZFunction zFunction, RealVector u, int n, RealVector x,
               IndexVector index);

// Walks outward over 20 multiples of a family of directions around the start vector (the task
// list) and returns in u(1..n) the last safe point of the first failing direction, or the point of
// smallest |z| when nothing fails. The step-back evaluation writes its x-values into x.
void sphereSearch(const ProbabilisticData& data, ZFunction zFunction, RealVector u, int n, RealVector x,
                  IndexVector index);

} // namespace probabilistic
