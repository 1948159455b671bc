#pragma once
// The limit-state functions of the hydraulic submechanisms that need no plug-in. Each compares a
// "considered" value, held at a fixed position of the x-vector, with a value computed from the
// hydraulic loads of the running calculation:
//   zFuncWaterLevel      submechanisms 1 and 6   z = x(26) - local water level
//   zFuncDifference      submechanism 2          z = x(27) - x(nS + model)
//   zFuncWaveConditions  submechanisms 11, 13-16 z = x(28) - Hs, or x(29) - the wave period, by the
//                                                calculation's wave-conditions model (11 to 16)
//   zFuncSlowStochast    submechanism 33         z = x(27) - x(nS + model - 1) * x(nS + model)
// with nS the number of strength variables and model the submechanism's model. Each first turns
// the load variables of the x-vector into physical values in place (calculateHydraulicStat), sets
// errorCode 0 and leaves the message alone; log lines (F12.5) are written only at the final
// evaluation (logging switch 0). They follow probabilistic::ZFunction and read what they need
// through the limit-state context (limitStateContext.h); no state of their own.
//
// The fixed positions a function reads are checked once, at set-up (checkHydraulicLimitState), so
// that no evaluation starts that would read past the x-vector; a position the vector does not hold
// still gives z NaN, never a read past it.

#include <string>

#include "calculation/limitStateContext.h"
#include "probabilistic/probabilisticData.h"

namespace calculation {

// Positions of the considered values.
constexpr int consideredWaterLevelPosition = 26;
constexpr int consideredValuePosition = 27;       // submechanisms 2 and 33
constexpr int consideredWaveHeightPosition = 28;
constexpr int consideredWavePeriodPosition = 29;

// Log: separator, "Considered water level" x(26), "Computed local water level" h; with waves (load
// type 3 to 6) also "Computed wave height" and "Computed wave period"; the extrapolation warning
// when a look-up left its table.
void zFuncWaterLevel(probabilistic::RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message);

// No log lines.
void zFuncDifference(probabilistic::RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message);

// The loads are computed with (load type, wave-period sequence) (3, 3456) for models 11 and 13,
// (4, 4356) for 14, (5, 5346) for 15 and (6, 6345) for 16; z compares x(28) with Hs (11) or x(29)
// with the wave period (13 to 16). Log: separator, "Submechanism" with its name, the extrapolation
// warning, the considered and the computed value. Any other model is the fatal error "Unknown model
// for wave conditions: <m>", and z is NaN with errorCode 1 and that message.
void zFuncWaveConditions(probabilistic::RealVector x, double& z, int loggingSwitch, int& errorCode,
                         std::string& message);

// Log: separator, "Considered value slow stochast" x(27), "Computed value slow stochast" the product.
void zFuncSlowStochast(probabilistic::RealVector x, double& z, int loggingSwitch, int& errorCode,
                       std::string& message);

// The set-up check of a built-in function for the context: every fixed position it reads lies in
// the x-vector (1 .. nVariables), otherwise the fatal error "Variable <k> needed by submechanism
// <id> is not defined"; zFuncWaveConditions needs a known wave-conditions model (the fatal error
// above); zFuncWaterLevel a load type the loads know (0, 1, 3 to 6; "Unknown enumeration" with it).
// False after the fatal error. True for any function that is not one of the four.
bool checkHydraulicLimitState(probabilistic::ZFunction zFunction, const limitStateContext& context);

} // namespace calculation
