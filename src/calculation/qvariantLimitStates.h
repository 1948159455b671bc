#pragma once
// The limit states of the Q-variant mechanism: it fails when the local water level rises above the
// Q-variant water level hQ and, at the same time, the wave load at that level exceeds a resistance.
//   zFuncQvariantWaterLevel     submechanism 3   z = Z1 = hQ - local water level
//   zFuncQvariantWaveParameters submechanism 4   z = Z2 = R - Q-variant load at hQ
//   zFuncQvariant               submechanism 5   z = max(Z1, Z2) (Z2 when either is NaN)
// Positions of the x-vector: 113 hQ, 114 R, 115 to 119 the exponents of wave height and wave
// period, the lower and upper angle of the trapezoidal reduction and the exponent of the cosine
// reduction; the reduction type is the submechanism's model (70 trapezoidal, 71 cosine).
//
// Each follows probabilistic::ZFunction and first turns the load variables of the x-vector into
// physical values in place (calculateHydraulicStat). Every evaluation hands its values to the
// native logging export _LogZEvaluation (submechanism, z, x-values, local water level, wave
// height, wave period, wave angle or direction, load, reduction factor, number of variables);
// the final evaluation (logging switch 0) also writes them to the computation log in the log's
// default format. The functions read the running computation through the limit-state context,
// allocate nothing per evaluation, and run from several threads at once.

#include <string>
#include <string_view>

#include "calculation/limitStateContext.h"
#include "io/databaseBinding.h"
#include "native/io/nativeIoLibrary.h"
#include "probabilistic/probabilisticData.h"

namespace calculation {

// Positions of the Q-variant's strength variables.
constexpr int qvariantWaterLevelPosition = 113;
constexpr int qvariantResistancePosition = 114;
constexpr int qvariantFirstLoadParameterPosition = 115;  // 115 .. 119
constexpr int qvariantLastLoadParameterPosition = 119;

// z = x(113) - h with h the local water level of the loads. errorCode is always 0. Log:
// separator, "Submechanism" "Q-variant waterlevel", the extrapolation warning, the water levels
// and z. To _LogZEvaluation go the waves at h, the wave direction, and 0 as load and factor.
void zFuncQvariantWaterLevel(probabilistic::RealVector x, double& z, int loggingSwitch, int& errorCode,
                             std::string& message);

// The loads at h on a copy of x; the waves at hQ (computeQvariantWaveConditions) from a copy of x
// with the uncertainty variables applied, whose x-values of load variables 201 and 202 then go
// into the caller's x; the wave angle to the dike normal; the Q-variant load L from the waves and
// x(115 .. 119); z = x(114) - L. An error of the waves or of the angle returns its code and
// message, with z NaN. Log: as zFuncQvariant without Z1 and Z2, name "Q-variant wave parameters".
void zFuncQvariantWaveParameters(probabilistic::RealVector x, double& z, int loggingSwitch, int& errorCode,
                                 std::string& message);

// Z1 as zFuncQvariantWaterLevel, whose loads leave in x the x-values of load variables 201 and 202
// as they applied them; the waves at hQ from a copy of x taken before those loads, so that the
// wave-period model factor is scaled once, as in zFuncQvariantWaveParameters, and without the
// uncertainty variables; Z2 as zFuncQvariantWaveParameters; z = max(Z1, Z2), Z2 when either is NaN.
// An error of the waves or of the angle returns its code and message, with z NaN. Log: separator,
// "Submechanism" "Q-variant", the extrapolation warning, then hQ, R, wave direction, dike normal,
// wave angle, reduction factor, local water level, wave height, wave period, load, Z1, Z2 and Z.
void zFuncQvariant(probabilistic::RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message);

// True for the three functions above.
bool isQvariantLimitState(probabilistic::ZFunction zFunction);

// The set-up check of a Q-variant function for the context (main thread, before the method runs).
// False after a fatal error, and no computation:
//   - a position the function reads (113; and 114 to 119 for the wave load) outside the x-vector:
//     "Variable <k> needed by submechanism <id> is not defined";
//   - a load type the loads do not know: "Unknown enumeration" with it;
//   - for the wave load, a reduction type other than 70 and 71: "Impossible choice for wave angle
//     reduction type in Q-variant";
//   - a wave-period sequence other than 3456, 4356, 5346 and 6345 where the hydraulic data hold
//     several wave periods: "Unknown sequence of using the wave periods: " with it.
// Then, for the wave load, the waves' tables are prepared (prepareQvariantWaveConditions), and
// _LogZEvaluation is resolved for the calculation (resolveZEvaluationLog).
// True for any function that is not one of the three.
bool checkQvariantLimitState(probabilistic::ZFunction zFunction, const limitStateContext& context);

// The export _LogZEvaluation as the native input/output library declares it.
using zEvaluationLog = decltype(&nativeIoLogZEvaluation);

// The export _LogZEvaluation of `library` (the native input/output library; a test may name
// another), looked up once per calculation (io::calculationRecordSerial): later calls during the
// same calculation return what the first found, and the functions above call what was found for
// the calculation that runs. A library or export that cannot be found is one warning per
// calculation, "Q-variant evaluations are not logged: <reason>", and null: no call is made.
zEvaluationLog resolveZEvaluationLog(std::string_view library = io::databaseLibraryName);

} // namespace calculation
