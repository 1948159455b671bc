#pragma once
// Block durations: every variable of a calculation has one, the length of the time block in which
// its value is taken as constant, in the time unit of the variables' time scales. The calculation
// schemes keep them in the record's referencePeriods, D(closing situation, wind direction,
// variable position), position i being strength variable i for i <= nS and load variable k at
// nS + k (nS = nrStrengthVariables, nL = nrLoadVariables). The upscaling routines read them, and
// the computation log shows them beside the alphas.
//
// Time-scale texts (a variable's timeScale, the record's referencePeriodText): a number, optionally
// followed by a unit word ("730.5 hours" is 730.5), or the word "Constant" (compared without
// trailing blanks), which means the calculation period P. P is the number referencePeriodText
// starts with. A text that is neither is bad input: the fatal error "Time scale is not a number:
// <text>" (for P: "The calculation period is not a number: <text>"), and every duration that
// needed it is NaN, so that nothing downstream takes it for a duration.
//
// Main thread only.

#include <string>
#include <vector>

#include "io/allInputData.h"
#include "probabilistic/vectorView.h"

namespace calculation {

// True for the time scale "Constant".
bool isConstantTimeScale(const std::string& timeScale);

// The number a time-scale text starts with; false when it starts with none ("Constant" included).
bool timeScaleNumber(const std::string& text, double& value);

// The calculation period P; NaN after the fatal error "The calculation period is not a number:
// <text>".
double calculationPeriod(const io::allData& data);

// D(c, w, ·) for c = currentClosingSituation, w = currentWindDirection, from the time scales:
//   strength variable i: P when it is not stochastic or its timeScale is "Constant", else the
//   number of its timeScale;
//   load variable k: stochastic: P when its timeScale is "Constant", else its number; not
//   stochastic: P when stochastAvailable is set (the reading did not make it deterministic) or
//   its timeScale is "Constant", else its number.
// A record whose D has no such slice is the fatal error "No block durations for closing
// situation <c> and wind direction <w>", and nothing is written.
void setBlockDurations(io::allData& data);

// The durations of load variables with a duration line, from the design point (beta, alphas over
// every variable position) just computed for the current closing situation c and wind direction
// w. The record must be the running calculation's (the hydraulic statistics read it).
//   1. x(i) = beta alpha(i) when beta >= 39.999, else -beta alpha(i);
//   2. calculateHydraulicStat(x): x(nS + k) is the value of load variable k at the design point;
//   3. dmin = min(P, the time scales of the stochastic load variables 2..nL whose timeScale is not
//      "Constant");
//   4. load variable k = 2..nL (id not 0, stochastic), v = x(nS + k), by durationLineType of its
//      data for w: 1 d = ((c1 v + c2) v + c3) v + c4; 2 d = the linear interpolation of the
//      table's durations (row 2) over its load values (row 1) at v; 3 d = exp of that
//      interpolation of ln(duration); 0 nothing. d is bounded to [dmin, P] and becomes D of k and
//      of its riseTargetVariable (the variable that shares its duration; 0 none). An unknown type
//      is the fatal error "Unknown duration line type: <type>", a log-linear table with a
//      duration <= 0 "Duration line of load variable <k> has a duration of 0 or less"; either
//      leaves k's duration alone. An interpolation failure is a fatal error with its message,
//      and the value it returned is used;
//   5. correlated pairs, in increasing k (id not 0, stochastic, correlation model not 0), p its
//      partner, a = |alpha(nS + k)|, b = |alpha(nS + p)|: d = (b D(p) + a D(k)) / (a + b) when
//      a + b > 0, else D(p); d becomes D of k, of p and of their riseTargetVariables.
// Load variable 1 (the wind direction) never gets a duration here. A partner or a variable sharing
// the duration that is no load variable of the calculation is the fatal error "Load variable <k>
// names load variable <p>, which does not exist", and that step is skipped for k. Without the slice
// D(c, w, ·), with fewer alphas than variables or without load-variable data for w, nothing is
// done after a fatal error; so, after its fatal error, when P is not a number.
void updateDurationsFromDurationLines(io::allData& data, double beta, probabilistic::ConstRealVector alphas);

// D(c, w, 1 .. nS + nL) as a vector, for the log rows; zeros where D has no such slice.
std::vector<double> blockDurationsOf(const io::allData& data, int c, int w);

} // namespace calculation
