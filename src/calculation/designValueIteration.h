#pragma once
// The design value (design methods 2, 6 and 7): the value of the strength design variable at which
// the mechanism reaches the required reliability index. Every trial value is a whole scheme run
// (setDesignValueAndCalculate). Two iterations exist:
//   iterateToGivenBeta  (methods 2 and 6): a secant method inside a bracket, then, when that does
//                       not converge, a bisection that may extend its interval;
//   iterateDesignValue  (method 7): a secant method only, after extending the upper start value
//                       until its beta exceeds the required one, with a rule for the value 0.
//
// The values come from the design settings (io::designIteration): the start values minimum and
// maximum, the bounds (iterateDesignValue takes 0 as its lower bound), the required beta. Both
// iterations begin alike:
//   1. the native library's _LogValue export is looked up (missing: a warning, and the trial
//      values are not logged); the context texts are printed; the required beta is reported;
//   2. lower is raised to parameter3 + 1e-10 for a stochastic design variable of distribution
//      type 4 (its lower bound);
//   3. xmin := min(upper, max(start minimum, lower)), xmax := max(lower, min(start maximum, upper));
//      xmin >= xmax is the fatal error "Incorrect start values for design iterations - minimum
//      value should be smaller then the maximum value" (the iteration goes on with them);
//   4. both start values are logged (_LogValue), reported and evaluated; iterateDesignValue only:
//      xmin = 0 with a beta above the required one is the design value 0 at once; a required beta
//      above that of xmax extends xmax by k (xmax - xmin), k = 1..100, until a beta exceeds it, the
//      last two values then being the start pair;
//   5. a beta of xmin below -37 with a beta of xmax above 0 moves xmin to the midpoint (a second
//      try).
// Secant phase: the bracket (x1, b1), (x2, b2) from the start pair; each step evaluates
// x = x1 + (required - b1) / (b2 - b1) (x2 - x1), held within [lower, upper], and replaces the end
// on the same side of the required beta (or extends the bracket when x lies outside it). It
// converges when |b - required| <= 0.001 (design value x), or when the bracket is narrower than
// 0.001 (|xmin| + |xmax|) and its betas enclose the required one (the averages of the bracket's
// ends); it gives up after 100 steps or when b1 = b2. iterateDesignValue also stops at x = 0 with a beta above the required one.
// Bisection phase (iterateToGivenBeta only): from the start pair (not the secant bracket), the
// midpoint while the required beta lies between the ends' betas, otherwise half the interval
// beyond the end that the betas point to, held within [lower, upper]; the same convergence tests;
// it gives up after 100 steps or when the value moves by less than 0.0001 (|xmin| + |xmax|).
// Neither iterates on a beta at the floor of the probabilities (|beta| >= betaFromQ(1e-300), about
// 37.05), which tells only on which side of the limit state the origin lies: start values whose
// betas are both at the floor of one side, a bracket whose ends are, or a trial value whose beta is
// NaN (no result) end the iteration at once without a design value, with the error "No design
// value: ..." saying which beta and why; a design value is never taken whose beta, or the beta of
// an end of whose bracket, is at the floor or NaN (the same error). The value 0 of
// iterateDesignValue whose beta exceeds the required one is the design value whatever that beta.
// Every end without a design value is one error, "No design value: <why>. Input table 10, record 1,
// of section <s>, mechanism <m>, alternative <a>, layer <l>: designIterationValues(8) = <required>,
// ... with the start values ... and the bounds ...": an iteration that gave up says that the values
// tried within the bounds do not reach the required beta (all give less, or all more), or where
// their betas lay.
// Both end alike: the design value, its realised reliability, failure probability and return
// period are reported; converged and designValue (NaN when not converged) are set; the design value
// and its realised reliability (both NaN when not converged) are appended as a row to the design
// table file (reports::appendToDesignTable, with the section's coordinates rounded), or shown on
// the console as "Value: " with F10.3 when designTableFileName is blank; last writeDesignValueResults
// stores the design value with the beta and alphas of the last scheme run.
// Without a strength design variable (strengthDesignVariable's fatal errors) nothing runs: not
// converged, design value NaN, nothing written. The design variable keeps the last trial value.

#include "calculation/designTable.h"
#include "io/allInputData.h"
#include "io/settingsInput.h"

namespace calculation {

// Limits of the iterations.
constexpr double designBetaTolerance = 0.001;       // |beta - required beta| that counts as reached
constexpr double designBracketTolerance = 0.001;    // bracket width relative to |xmin| + |xmax|
constexpr double designBisectionTolerance = 0.0001; // bisection step relative to |xmin| + |xmax|
constexpr int designStepsPerPhase = 100;
constexpr double designSecondTryBeta = -37.0;
constexpr double designLowerBoundMargin = 1e-10;    // above the lower bound of distribution type 4

void iterateToGivenBeta(io::allData& data, const io::calculationSettings& settings,
                        schemeRun run = calculateMechanismByScheme);
void iterateDesignValue(io::allData& data, const io::calculationSettings& settings,
                        schemeRun run = calculateMechanismByScheme);

// Design methods 6 (iterateToGivenBeta) and 7 (iterateDesignValue), told apart by designMethod (any
// other is the fatal error "Unknown design method: <method>"), then one more scheme run for the
// design point of the design value in full: only the governing wind direction used (isUsed), every
// submechanism evaluated (evaluateAllSubmechanisms). Its result replaces beta and alpha; the
// database rows of the iteration are already written. A governing wind direction that is none of
// the record's is the fatal error "No governing wind direction for the design point of the design
// value: <index>" and no last run. The wind-direction selection stays as the last run had it.
void calculateDesignValue(io::allData& data, const io::calculationSettings& settings,
                          schemeRun run = calculateMechanismByScheme);

} // namespace calculation
