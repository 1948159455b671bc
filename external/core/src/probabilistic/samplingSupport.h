#pragma once
// What every probabilistic method shares: the limit-state evaluation at a point in u-space, the
// seeding of the random generator and the check of the sampling settings.

#include <limits>
#include <string>
#include <string_view>

#include "probabilistic/evaluationBound.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/workArrays.h"

namespace probabilistic {

// One limit-state evaluation at the point u of the nStochastic stochastic variables:
//   1. x(index(k)) := the x-value of u(k) for every k (calculateXFromU);
//   2. zFunction(x, z, loggingSwitch, errorCode, message); when x is strided the function gets a
//      contiguous copy, which is copied back into x afterwards.
// The error code and message are passed back as the function left them; nothing is reported here.
// Safe to call from several threads at once, each with its own u, x, z, errorCode and message.
void evaluateZFunction(const ProbabilisticData& data, ZFunction zFunction, ConstRealVector u, IndexVector index,
                       int nStochastic, RealVector x, double& z, int& errorCode, std::string& message,
                       int loggingSwitch = loggingOrdinary);

// evaluateZFunction on the calling thread, where an error of the limit-state function is the
// fatal error with the function's own message (when it returns, the method goes on with z as the
// function left it). Parallel loops collect their error codes and report after the loop instead.
void evaluateZFunctionReporting(const ProbabilisticData& data, ZFunction zFunction, ConstRealVector u,
                                IndexVector index, int nStochastic, RealVector x, double& z, int& errorCode,
                                std::string& message, int loggingSwitch = loggingOrdinary);

// seedOption 0: seeds (millisecond of the current second, second of the current minute) from the
// clock; any other value: seeds (seedOption, seedOption). Reported as progress at level 2. Every
// sampling run calls it at its start, which the lattice map is told of (latticeMapRunStarts).
void seedRandomGenerator(int seedOption, RandomGeneratorState& state);

// Corrects invalid sampling settings in place, each reported as an error (not fatal); a sample
// (or a direction) counts as one limit-state evaluation here (evaluationBound.h; directional
// sampling bounds its directions once more by the evaluations of their line searches):
//   minSamples > maxLimitStateEvaluations        -> maxLimitStateEvaluations
//   maxSamples > maxLimitStateEvaluations        -> maxLimitStateEvaluations
//   maxSamples < minSamples                  -> maxSamples := minSamples
//   varCoefFailure not positive or not finite    -> 0.1
//   varCoefNonFailure not positive or not finite -> 0.1
void checkSamplingSettings(int& minSamples, int& maxSamples, double& varCoefFailure, double& varCoefNonFailure);

// The warning "No result of <method>: <why>".
void warnNoResult(std::string_view method, std::string_view why);

// No result of `method`: beta and the alphas become NaN, as do the x-values of the stochastic
// variables (there is no design point), and the warning "No result of <method>: <why>" says why.
// A NaN beta is never written as a result.
void endWithoutResult(std::string_view method, std::string_view why, int n, IndexVector index, RealVector x,
                      RealVector alpha, double& beta);

// A value of the limit-state function that is not finite (an overflow, or an input that is not a
// number) has no sign to count and no distance to measure, and a gradient or probability made
// from such values is no result either. The method that meets one stops without a result
// (endWithoutResult): "No result of <method>: a value of the limit-state function, its gradient or
// the probability is not finite".
void endWithoutFiniteResult(std::string_view method, int n, IndexVector index, RealVector x, RealVector alpha,
                            double& beta);

// The account of a method's result (MethodAccount), when the caller asked for one: `method` is the
// method whose result stands, `why` the reason it is none within its accuracy ("" when it is one).
void giveAccount(MethodAccount* account, std::string_view method, std::string why = "");

// What an estimate of the probability of failure rests on, in the method's own counts. The method
// estimates both sides, each by its own sum (never one as 1 minus the other): pf the probability of
// failure, ps that of survival. The side that decides beta is the one of smaller estimate (as
// betaFromTails has it): failure where pf <= ps (beta >= 0), survival beyond (beta < 0). So a
// probability near 1 keeps the digits of its complement, the floors of the two sides are the mirror
// images of one another, and so is the evidence each needs.
struct EstimateEvidence {
  double pf = 0.0;          // the estimate of the probability of failure
  double ps = 1.0;          // the estimate of the probability of survival, by its own sum
  double spread = 0.0;      // the standard error of the deciding side's estimate; NaN: the method has none to give
  bool estimatedSpread = false;  // the standard error is estimated from the units' own scatter
  double undecided = 0.0;   // probability the method left undecided (outside its grid, beyond its reach)
  std::string undecidedBy;     // what left it undecided, for the message ("grid", "line search")
  std::string undecidedWhere;  // where that lies, for the message
  long long failing = 0;    // units (samples, cells, directions) that saw failure
  long long surviving = 0;  // units that saw survival
  long long units = 0;      // units in all
  std::string unit;         // "sample", "cell of its grid", "direction"
  std::string noneFailed;   // how the method says that none of its units saw failure ("no sample of 20 failed")
  std::string noneSurvived; // ... and none survival
  double boundIfNone = 0.0; // what none in all its units bounds the side's probability by (3/N for crude Monte Carlo)
  // The limit state to first order at the origin (lookBeyondTheUnits), asked for only where every
  // unit saw the origin's side: NaN where not looked at.
  double firstOrderIndex = std::numeric_limits<double>::quiet_NaN();
  bool signKeptAtFloor = false;  // z kept the origin's sign at every probe at the floor's distance
};

// The limit state as a method sees it, for the few evaluations beyond its units.
struct LimitStateAccess {
  const ProbabilisticData& data;
  ZFunction zFunction;
  int n;
  IndexVector index;
  RealVector x;  // work vector; its stochastic values are restored afterwards
};

// Whether z keeps the origin's side (failure is z < 0) out to the floor's distance
// (betaOfProbabilityFloor), the evidence a floor of that side rests on where no unit or iteration
// met the other: z is evaluated at that distance along `gradient` towards the other side (where it
// has n components and a length), along every axis both ways and along both diagonals of every
// pair of axes both ways (2n + 2n(n - 1) evaluations, and one). A probe on the other side, a z
// that is not finite, or an error of the limit-state function at any probe vouches for nothing:
// false (no error is raised; what lies that far out was never the method's to evaluate). x is
// used as work vector and not restored. Where a probe gave the other side (a finite z, evaluated
// without error), its point is written to `otherSide` when given: a direction towards the limit
// state.
bool sideKeptToTheFloor(const LimitStateAccess& access, double zOrigin, const std::vector<double>& gradient,
                        std::vector<double>* otherSide = nullptr);

// Counts alone cannot tell an index of -6 from one of -175 when every unit fails: what the limit
// state shows to first order at the origin, in 2n + 1 evaluations and the probes: z(0), its gradient by
// central differences of step du (as FORM takes it), firstOrderIndex = z(0) / |grad z(0)| (positive
// where the origin is safe, infinite where the gradient vanishes), and whether z keeps the origin's
// sign at the floor's distance (sideKeptToTheFloor, which also probes the diagonals of every pair
// of axes). A z that is not finite at any of them keeps nothing.
void lookBeyondTheUnits(const LimitStateAccess& access, EstimateEvidence& evidence);

// Whether failure is the side that decides beta (pf <= ps; of equal estimates, as a grid of no width
// gives them, the side fewer units saw), and that side's estimate, min(pf, ps).
bool failureDecides(const EstimateEvidence& evidence);
double decidingEstimate(const EstimateEvidence& evidence);

// Every unit saw the origin's side and none the side that decides beta, and the estimate is that
// side's floor (a probability of exactly 0): only what lies beyond the units can back it.
bool onlyTheFloorIsEstimated(const EstimateEvidence& evidence);

// Why an estimate is none within its method's accuracy, or "" when it is one. It is one only where
// the method's counts bound beta on the side that decides it:
//   1. at least one unit saw that side (an estimate of 0 of a side's probability bounds it only
//      from above, and beta from only one end);
//   2. its standard error lies below the side's probability (else the estimate less one standard
//      error reaches 0, and beta is bounded from one end only); no spread at all bounds nothing;
//   3. the probability it left undecided does not exceed the side's probability (that much could
//      lie on either side of the limit state).
// Where every unit saw the origin's side and the estimate is the floor of the other
// (onlyTheFloorIsEstimated), the floor stands only where the limit state lies beyond it to first
// order at the origin, on the side every unit saw (|firstOrderIndex| >= the floor, its sign that
// side's), and z kept the origin's sign at the floor's distance; else it is none as in 1.
// Every sampling, integration and directional method forms its verdict here, whichever side its
// origin lies on.
std::string unbackedEstimate(const EstimateEvidence& evidence);

// The variation coefficient of an estimate on the side that decides beta: its standard error over
// that side's probability (NaN where it has none, infinite where that probability is 0).
double decidingVariationCoefficient(const EstimateEvidence& evidence);

// The account (when asked for) of `method` by its evidence: unbackedEstimate's verdict, with the
// variation coefficient on the deciding side.
// Where only the floor is estimated, it looks beyond the units first (lookBeyondTheUnits).
void judgeEstimate(MethodAccount* account, std::string_view method, EstimateEvidence evidence,
                   const LimitStateAccess& access);

// The standard error of the deciding side's estimate as large as its counts allow: where it is
// estimated from the units' own scatter, no less than that of N independent counts of the side
// (q/sqrt(N)), two of its own uncertainties (about sqrt(2 / (N - 1)) of it each) up; else as given.
double spreadItsCountsAllow(const EstimateEvidence& evidence);

// What an estimate's counts vouch for, where it has a standard error: a range of beta that holds the
// index of a limit state that gives such counts, but for a small chance. Where units saw the side
// that decides beta, its estimate within three standard errors (spreadItsCountsAllow) either way;
// where none did, from above only, by three in the number of units (the rule of three, 95 %); above
// either, the probability the method left undecided. The betas at the ends ("its estimate of the
// probability of failure, 2.56E-01, has a standard error of 3.40E-02 from 10000 directions (a
// variation coefficient of 0.13), so that its counts vouch for beta only from A to B (its estimate
// within three standard errors, ...)"); an end at a probability of 0 or 1 bounds nothing ("only from
// 2.61 upwards", "only up to -2.61", "on neither side"). "" where the estimate has no standard
// error (NaN).
std::string whatTheCountsVouchFor(const EstimateEvidence& evidence);

// A probability for such a message, to three digits ("1.50E-04").
std::string roughly(double value);

} // namespace probabilistic
