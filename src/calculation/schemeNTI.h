#pragma once
// Calculation scheme "NTI" (see calculationSchemes.h for what every scheme does), for a load driven
// by a slow stochastic variable (a river discharge, for instance) that rises and falls in waves
// much longer than the block durations of the other load variables. One wave of duration Tw is
// divided into N time steps of one step duration Ts each; every step is computed as a scheme
// computes one block of time, at its position in the wave (the record's ntiTimeFraction, which the
// hydraulic statistics read when they convert the duration variables), and the steps are combined
// into the design point of the whole wave (combineToDischargeWave), which is upscaled to the
// calculation period.

#include "io/allInputData.h"

namespace calculation {

// With L the level at entry:
//   1. Ts and Tw (the numbers of the time-scale texts; load variable 1 never takes part): from the
//      first stochastic load variable p of type 3 (a duration variable), Ts its time scale and Tw
//      that of its partner, the first stochastic load variable from 2 on with p's input variable
//      and another type. Every further such p must give the same pair (compared exactly), else
//      the fatal error "Incompatable timescales for stochasts: " and the first pair stays. Without
//      a duration variable, Ts is the least of the calculation period and the time scales of the
//      stochastic load variables that are not "Constant", and Tw = Ts.
//   2. N = Tw / Ts rounded to the nearest integer, halves away from zero; 1 under design method 5.
//   3. referencePeriods is allocated anew, all 0, and so are the work arrays.
//   4. Per step k = 1 .. N: ntiTimeFraction = (k - 1 + h) Ts / Tw, h = 0 for k = 1 and 0.5 after
//      (the first step at the start of the wave, the others in the middle of their block), and
//      currentInterval = k; every wind direction as a block of time (computeWindDirectionPoints with
//      base level L+2: the mechanism at L+5, or L+10 with closing scenarios, "Upscaled to dike
//      section given wind direction" at L+4 with kind 2, "Dike section and wind direction" at
//      L+3); the wind directions combined (combineWindDirectionsPoint at L+2), each row with the
//      period number k. That point is the step's, unless its beta is below the step before's:
//      then the step takes the point before, and "WARNING: Correction made for increasing failure
//      probability in wave of slow stochastic variable" goes to the computation log and, as a
//      warning, to the logging binding, so that the failure probability never rises from one step
//      to the next. The stop beta is the beta of one hundredth of step 1's failure probability;
//      the loop ends after the first step whose combined beta (before a correction) exceeds it.
//   5. combineToDischargeWave of the K computed steps with Tw, logged "Combined to discharge wave"
//      (L+1, kind 6, durations D(1, 1, ·) as it raised them); storeFinalResult at L.
//
// No result (beta NaN, alphas 0), after a fatal error that says why, when Ts and Tw cannot be
// formed: a duration variable without a partner ("Load variable <p> of type 3 has no stochastic
// partner of another type with input variable <i>"), a time scale that is not a number, "Constant"
// included ("Time scale of load variable <k> is not a number: <text>"), a calculation period that
// is not one; when they give no number of steps (Tw / Ts below 0.5: "Wave duration Tw = <Tw> is
// less than half the step duration Ts = <Ts>: no time step"; too many for a count: "Wave duration
// Tw = <Tw> over step duration Ts = <Ts> gives too many time steps"); and as every scheme (a failed
// allocation, no wind direction used, a wind direction without a design point).
void calculateMechanismNTI(io::allData& data);

} // namespace calculation
