#pragma once
// The probabilistic computation of one submechanism of the running calculation: its
// ProbabilisticData built from the submechanism's strength variables and the load variables of the
// current wind direction, the method and its settings taken from the submechanism's numerics, the
// run of calculateLimitStateFunction with the limit-state function the mechanism evaluation chose,
// and the design point in the computation log.
//
// Variable numbering of one computation: nVar = nrStrengthVariables + nrLoadVariables; strength
// variable k is variable k, load variable j is variable nrStrengthVariables + j. Ids are positions,
// so some positions hold no variable: those stay unset (x-value 0, alpha 0). Load variables enter in
// u-space; the limit-state functions turn them into hydraulic quantities.

#include "io/allInputData.h"
#include "probabilistic/probabilisticData.h"

namespace calculation {

// The design point of submechanism k (1-based position in submechanisms): beta, and nVar alphas
// and x-values (the views must hold at least nVar elements). In this order:
//   1. alphas and x-values 0, beta NaN; the registry's use cleared; currentSubmechanismModel :=
//      the submechanism's model; waveAngleToNormal := NaN, so that only this computation's final
//      plug-in evaluation can set it;
//   2. the limit-state context (setLimitStateContext) and the set-up check of the chosen function
//      (checkPluginLimitState for zFuncPlugin, checkQvariantLimitState for the Q-variant ones,
//      checkHydraulicLimitState for the other built-in ones);
//      when either fails (a fatal error), no computation is made and beta stays NaN;
//   3. strength variables, in link order (a link whose variable id is 0 is skipped): deterministic
//      when not stochastic; otherwise named in the log and set by distribution type and deviation
//      type (normal 2 and lognormal 4: parameters as given (deviation type 1) or parameter 2 :=
//      parameter 1 times the variation coefficient (0); Rayleigh-N 18 with deviation type 1 only;
//      0 and -1 deterministic); a refused variable is left unset after its fatal error
//      ("Unknown deviation type: ", "Unknown distribution type: ", "For distribution type 'Rayleigh'
//      it is not allowed to use deviation type 'Variation coefficient'.");
//   4. load variables, only for a load type other than 0: without load data for the current wind
//      direction the fatal error "No load variables defined for the current wind direction: <w>";
//      load variable 1 (the wind-direction stochast) only named; every other with a nonzero id:
//      not stochastic: named, left unset; a duration (type 3): uniform on [0, 1] in scheme APT,
//      deterministic 1.0 otherwise; 201 and 202 only for load types 3 to 6; every other standard
//      normal;
//   5. setProbabilisticMethod; a stochastic variable whose values within 40 standard deviations
//      (the reach of the methods) are not all finite leaves the computation without a result: no
//      method runs, beta stays NaN, and the warning "No result of <method>: the <type>
//      distribution of <variable> has no finite value at u = <u> (<x>): ..." says why;
//      calculateLimitStateResult with the submechanism's method: a result the method cannot vouch
//      for within its accuracy is none (beta NaN, "No result of <method>: <why>");
//   6. converged := the FORM flag is 0; on a result, beta := 39.99 when the submechanism has the
//      correction for waves off the land and its final evaluation put the waves at 97.5 degrees or
//      more to the dike normal (the alphas stay);
//   7. writeSubmechanismDesignPoint at designPointLevel (currentEvaluation), kind 7, with the block
//      durations (currentClosingSituation, currentWindDirection, ...) (zeros where the schemes have
//      set none).
// The context is cleared before it returns.
void calculateSubmechanism(io::allData& data, probabilistic::ZFunction zFunction, double& beta,
                           probabilistic::RealVector alphas, probabilistic::RealVector xValues, int submechanismIndex);

// The block durations of the current closing situation and wind direction for the nVar variables
// (referencePeriods(currentClosingSituation, currentWindDirection, 1 .. nVar)), as the design points
// of the log show them; zeros where the schemes have set none.
platform::Array<double> currentBlockDurations(const io::allData& data, int nVar);

// Steps 3 and 4 of calculateSubmechanism: the strength and load variables of submechanism k in
// `probabilistic` (initialised for nVar variables), their names in the log's registry.
void setSubmechanismVariables(const io::allData& data, int submechanismIndex,
                              probabilistic::ProbabilisticData& probabilistic);

// The method settings of submechanism k in `probabilistic` (already initialised for nVar variables):
//   - scheme APT with method 11 is the fatal error "Combination of APT and calculation method FORM
//     and DS not allowed " (the settings are still made);
//   - thread count: 1 with the roller-model foreland (model 3) when the foreland has points or a dam
//     is present, else min(availableCores, the submechanism's maxCores);
//   - FORM start vector: 0, and for every stochastic load variable j >= 2 with a nonzero id, at
//     nS + j, by FORM start method m and load-variable type T: T = 6 always 3.0; m = 7: others 0;
//     m = 8: others 0.5; m = 9: T = 9 0.5, others 3.0; any other m: 3.0;
//   - the settings of the method: FORM (1), crude Monte Carlo (3), directional sampling (4),
//     numerical integration (5), importance sampling (6), FORM and directional sampling (11, 12),
//     FORM and crude Monte Carlo (13), FORM and importance sampling (14); any other method the
//     warning "Numeric settings for the selected probabilistic method is not implemented yet".
void setProbabilisticMethod(const io::allData& data, int submechanismIndex,
                            probabilistic::ProbabilisticData& probabilistic);

} // namespace calculation
