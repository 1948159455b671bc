#pragma once
// The limit-state context: what the driver's limit-state functions need of the submechanism
// computation that is running, looked up once before the probabilistic method starts.
//
// The probabilistic methods call a limit-state function with the x-values only (probabilistic::
// ZFunction has no context argument), from several threads at once. So the submechanism's set-up
// (calculateSubmechanism, on the main thread) writes this one module-level record with
// setLimitStateContext before calculateLimitStateFunction runs; during the run the record is only
// read, by every thread, and the functions allocate nothing per evaluation. Nothing in it is
// changed until the next set-up.
//
// Every limit-state function of the driver (zFuncPlugin, the built-in hydraulic functions and the
// Q-variant functions) reads the running calculation through `data` and the looked-up values here
// instead of searching the record at every evaluation.

#include <span>
#include <string>

#include "io/allInputData.h"
#include "probabilistic/vectorView.h"

namespace calculation {

struct limitStateContext {
  io::allData* data = nullptr;   // the running calculation; null: no computation is set up
  int submechanismIndex = 0;     // currentSubmechanismIndex: position in submechanisms
  int submechanismId = 0;        // currentSubmechanismId
  int model = 0;                 // currentSubmechanismModel
  // hydraulicLoadType and wavePeriodSequence of the last submechanism whose id is submechanismId.
  int hydraulicLoadType = 0;
  int wavePeriodSequence = 0;
  int nStrength = 0;             // nrStrengthVariables
  int nVariables = 0;            // nrStrengthVariables + nrLoadVariables: the length of the x-vector
  io::pluginZFunction pluginZFunction = nullptr;  // the plug-in z-function of submechanism submechanismIndex
  std::string submechanismName;  // its name, for the computation log
  int windDirection = 0;         // currentWindDirection
  int closingSituation = 0;      // currentClosingSituation
};

// The load types the hydraulic loads know: 0 none, 1 water level only, 3 to 6 with waves.
inline bool knownHydraulicLoadType(int typeLoad) {
  return typeLoad == 0 || typeLoad == 1 || (typeLoad >= 3 && typeLoad <= 6);
}

// What every limit-state function of the driver does alike:
// - without a context (no computation set up): z NaN, errorCode 1, "No limit-state computation is
//   set up";
void refuseWithoutContext(double& z, int& errorCode, std::string& message);
// - the set-up check that the positions a function reads lie in the x-vector (1 .. nVariables):
//   otherwise the fatal error "Variable <k> needed by submechanism <id> is not defined" for the
//   first that does not, and false; and that each holds a variable the computation sets up: a
//   strength variable that links to the submechanism (its variableData), a load variable of the
//   configuration; otherwise the fatal error names the variable, and false;
bool variablesDefined(std::span<const int> positions, const limitStateContext& context);
// - the local loads of an evaluation: calculateHydraulicLoadPerLocation with the context's load
//   type and wave-period sequence on x (whose load variables the statistics have converted);
struct localLoads {
  double level = 0.0;
  double waveHeight = 0.0;
  double wavePeriod = 0.0;
  double waveDirection = 0.0;
  bool withinRange = true;
};
localLoads localLoadsOf(const limitStateContext& context, probabilistic::RealVector x);
// - the extrapolation warning of a final evaluation whose loads left the hydraulic tables: the log
//   line "WARNING: Results hydraulic database based on extrapolation" and the warning "Results
//   hydraulic database based on extrapolation for wind direction" with the wind direction's angle.
void writeExtrapolationWarning(const limitStateContext& context);

// Sets the context up for submechanism `submechanismIndex` of `data` (which must be the running
// calculation, io::calculationRecordPointer) with the ids and positions the record holds now:
// currentSubmechanismId, currentSubmechanismModel, currentWindDirection, currentClosingSituation.
// Also makes the table of local water levels (evaluationResults) reach (nrWindDirections,
// nrSubmechanisms, nrClosingSituations), keeping what it held, so that a final evaluation never
// writes outside it. False, after a fatal error, and with the context cleared, when:
//   - `data` is not the running calculation: "The submechanism's calculation is not the running
//     calculation";
//   - the index is no submechanism: "Submechanism index outside the submechanisms: <k>";
//   - no submechanism carries currentSubmechanismId: "Current submechanism <id> is not a submechanism
//     of the calculation";
//   - the current wind direction or closing situation lies outside the calculation: "Current wind
//     direction outside the wind directions of the calculation: <w>", "Current closing situation
//     outside the closing situations of the calculation: <c>".
bool setLimitStateContext(io::allData& data, int submechanismIndex);

// The context of the computation that runs (data null when none is set up).
const limitStateContext& limitState();

// No computation set up.
void clearLimitStateContext();

} // namespace calculation
