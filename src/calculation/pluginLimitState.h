#pragma once
// The limit-state function of every submechanism whose model lives in a plug-in library.
//
// The probabilistic method calls zFuncPlugin with the x-values of one evaluation point. It turns
// the load variables of the x-vector into the local hydraulic loads of the running calculation,
// hands the loads and the x-values to the plug-in's z-function (the plug-in contract, native/
// plugins/pluginContract.h), and at the final evaluation (logging switch 0) writes the loads and
// the plug-in's results to the computation log and keeps the local water level and the angle
// between the waves and the dike normal in the running calculation.
//
// What it needs of the computation (the plug-in's address, the load type and wave-period sequence,
// the ids and positions) comes from the limit-state context (limitStateContext.h), set up once
// before the method runs. Per evaluation nothing is allocated: the load record handed to the
// plug-in is a zero-initialised record of the calling thread, of which only the first 44 bytes are
// written; the x-vector is converted in place, as the caller expects.

#include <string>

#include "calculation/limitStateContext.h"
#include "probabilistic/probabilisticData.h"

namespace calculation {

// The plug-in limit state (probabilistic::ZFunction), in this order:
//   1. the routine stack gets "zFuncPlugin" (taken off again before every return);
//   2. calculateHydraulicStat(x): the load variables of x converted in place;
//   3. calculateHydraulicLoadPerLocation with the context's load type and wave-period sequence: the
//      local water level h, wave height Hs, wave period T, wave direction and whether the look-ups
//      stayed in range;
//   4. logging switch 0 only: evaluationResults(wind direction, submechanism index, closing
//      situation) := (h, wind direction, submechanism index, closing situation); waveAngleToNormal
//      := 0 for load type 0 or 1, otherwise the angle between the section's normal and the wave
//      direction (an angle error is a warning); the separator, "Submechanism" with its name, the
//      extrapolation warning when out of range, and the loads of the load type (F12.5);
//   5. the plug-in's z-function(z, x, n, load record, result record), the load record holding h,
//      Hs, T, the wave direction, the submechanism's model and the block size 30000;
//   6. a status other than 0: `errorCode` is that status and `message` the result record's message;
//      z is what the plug-in left; nothing more is done;
//   7. logging switch 0 only: the plug-in's two result values under the labels of the submechanism
//      id, then "Z" (not for 102, 201, 202).
// Without a context, or without a plug-in z-function in it, z is NaN and errorCode 1 with the
// message saying so; the plug-in is never called through a null address.
void zFuncPlugin(probabilistic::RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message);

// The set-up check of zFuncPlugin for the context: the submechanism has a plug-in z-function
// ("Submechanism <id> has no z-function in its plug-in" otherwise) and a load type that the loads
// know (0, 1, 3 to 6; otherwise "Unknown enumeration" with the load type). False after that fatal
// error.
bool checkPluginLimitState(const limitStateContext& context);

} // namespace calculation
