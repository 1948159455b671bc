#include "calculation/qvariantLimitStates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calculation/qvariantWaveConditions.h"
#include "failuremechanisms/Qvariant.h"
#include "feedback/feedback.h"
#include "hydraulics/evaluationContext.h"
#include "hydraulics/hydraulicStatistics.h"
#include "hydraulics/loadUncertainties.h"
#include "io/calculationRecord.h"
#include "platform/dynamicLibrary.h"
#include "reports/computationLog.h"
#include "utilities/angleUtilities.h"

namespace calculation {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr std::string_view logExportName = "_LogZEvaluation";

// The module state: _LogZEvaluation as resolved for one calculation (io::calculationRecordSerial).
struct zEvaluationLogState {
  unsigned long calculation = 0;
  zEvaluationLog address = nullptr;  // null: not found
};
zEvaluationLogState logState;

// x(position), NaN for a position the vector does not hold.
double at(probabilistic::ConstRealVector x, int position) { return hydraulics::valueAt(x, position, notANumber); }

// The waves at hQ and the wave load on the dike.
struct waveLoad {
  double waveHeight = 0.0;
  double wavePeriod = 0.0;
  double waveDirection = 0.0;
  double waveAngle = 0.0;
  double reductionFactor = 0.0;
  double load = 0.0;
};

// The angle of the waves to the dike normal and the Q-variant load from the waves and x(115 ..
// 119); false with the angle's error code and message.
bool computeWaveLoad(const limitStateContext& context, probabilistic::ConstRealVector x, waveLoad& wave,
                     int& errorCode, std::string& message) {
  wave.waveAngle = utilities::angleBetween2Directions(context.data->section.normal, wave.waveDirection, errorCode,
                                                      message);
  if (errorCode != 0) return false;
  failuremechanisms::qvariantInput input;
  input.waveHeight = wave.waveHeight;
  input.wavePeriod = wave.wavePeriod;
  input.waveAngle = wave.waveAngle;
  constexpr int first = qvariantFirstLoadParameterPosition;
  input.waveHeightExponent = at(x, first);
  input.wavePeriodExponent = at(x, first + 1);
  input.lowerAngle = at(x, first + 2);
  input.upperAngle = at(x, first + 3);
  input.cosineExponent = at(x, first + 4);
  failuremechanisms::qvariantOutput output;
  failuremechanisms::computeLoadQvariant(input, output, context.model);
  wave.reductionFactor = output.reductionFactor;
  wave.load = output.load;
  return true;
}

// Hands the evaluation to _LogZEvaluation, when it was found for the calculation that runs.
void logEvaluation(const limitStateContext& context, probabilistic::ConstRealVector x, double z, double level,
                   double waveHeight, double wavePeriod, double angleOrDirection, double load,
                   double reductionFactor) {
  if (logState.calculation != io::calculationRecordSerial() || logState.address == nullptr) return;
  const nativeIoInt id = context.submechanismId;
  const nativeIoInt n = static_cast<nativeIoInt>(std::min<std::ptrdiff_t>(context.nVariables, x.size()));
  const double* values = x.data();
  if (x.stride() != 1) {  // the export takes the x-values side by side
    thread_local std::vector<double> copy;
    values = hydraulics::scratchCopy(x, copy).data();
  }
  logState.address(&id, &z, values, &level, &waveHeight, &wavePeriod, &angleOrDirection, &load, &reductionFactor, &n);
}

// The log lines of the final evaluation of the two functions with a wave load; Z1 and Z2 only for
// zFuncQvariant.
void logWaveLoad(const limitStateContext& context, const char* name, probabilistic::ConstRealVector x,
                 const localLoads& loads, const waveLoad& wave, const double* z1, const double* z2, double z) {
  using reports::writeValue;
  reports::writeSeparatorLine();
  reports::writeLabelAndText("Submechanism", name);
  if (!loads.withinRange) writeExtrapolationWarning(context);
  writeValue("Waterlevel Q-variant    (m+NAP)", at(x, qvariantWaterLevelPosition));
  writeValue("Resistance Q-variant        (-)", at(x, qvariantResistancePosition));
  writeValue("Wave direction              (\xB0)", wave.waveDirection);
  writeValue("Dike normal                 (\xB0)", context.data->section.normal);
  writeValue("Wave angle                  (\xB0)", wave.waveAngle);
  writeValue("Wave angle reduction factor (-)", wave.reductionFactor);
  writeValue("Local waterlevel        (m+NAP)", loads.level);
  writeValue("Wave height                 (m)", wave.waveHeight);
  writeValue("Wave period                 (s)", wave.wavePeriod);
  writeValue("Load Q-variant              (-)", wave.load);
  if (z1 != nullptr) writeValue("Limit state function Z1     (-)", *z1);
  if (z2 != nullptr) writeValue("Limit state function Z2     (-)", *z2);
  writeValue("Limit state function Z      (-)", z);
}

bool knownWavePeriodSequence(int sequence) {
  return sequence == 3456 || sequence == 4356 || sequence == 5346 || sequence == 6345;
}

} // namespace

void zFuncQvariantWaterLevel(probabilistic::RealVector x, double& z, int loggingSwitch, int& errorCode,
                             std::string& message) {
  const limitStateContext& context = limitState();
  if (context.data == nullptr) return refuseWithoutContext(z, errorCode, message);
  errorCode = 0;
  hydraulics::calculateHydraulicStat(x);
  const localLoads loads = localLoadsOf(context, x);
  const double hQ = at(x, qvariantWaterLevelPosition);
  z = hQ - loads.level;
  // No load and no reduction factor belong to this limit state: both go as 0.
  logEvaluation(context, x, z, loads.level, loads.waveHeight, loads.wavePeriod, loads.waveDirection, 0.0, 0.0);
  if (loggingSwitch != probabilistic::loggingFinalEvaluation) return;
  reports::writeSeparatorLine();
  reports::writeLabelAndText("Submechanism", "Q-variant waterlevel");
  if (!loads.withinRange) writeExtrapolationWarning(context);
  reports::writeValue("Waterlevel Q-variant (m+NAP)", hQ);
  reports::writeValue("Local waterlevel     (m+NAP)", loads.level);
  reports::writeValue("Limit state function Z   (m)", z);
}

void zFuncQvariantWaveParameters(probabilistic::RealVector x, double& z, int loggingSwitch, int& errorCode,
                                 std::string& message) {
  const limitStateContext& context = limitState();
  if (context.data == nullptr) return refuseWithoutContext(z, errorCode, message);
  errorCode = 0;
  hydraulics::calculateHydraulicStat(x);

  // The loads at h on a copy B of x; the waves at hQ from a copy A with the uncertainties applied.
  thread_local std::vector<double> bBuffer, aBuffer;
  const probabilistic::RealVector b = hydraulics::scratchCopy(x, bBuffer);
  const localLoads loads = localLoadsOf(context, b);
  const probabilistic::RealVector a(hydraulics::scratch(aBuffer, static_cast<std::size_t>(x.size())).data(),
                                    x.size());
  hydraulics::applyUncertainties(x, a);
  waveLoad wave{loads.waveHeight, loads.wavePeriod, loads.waveDirection};
  double level = at(b, qvariantWaterLevelPosition);
  computeQvariantWaveConditions(a, context.wavePeriodSequence, level, wave.waveHeight, wave.wavePeriod,
                                wave.waveDirection, errorCode, message);
  if (errorCode != 0) {
    z = notANumber;
    return;
  }
  // The caller's x receives the model-uncertainty factors of the waves as applied.
  for (const int id : {hydraulics::waveHeightModelUncertaintyId, hydraulics::wavePeriodModelUncertaintyId}) {
    const std::ptrdiff_t position = context.nStrength + static_cast<std::ptrdiff_t>(id);
    if (position <= x.size()) x(position) = a(position);
  }
  if (!computeWaveLoad(context, x, wave, errorCode, message)) {
    z = notANumber;
    return;
  }
  z = at(x, qvariantResistancePosition) - wave.load;
  logEvaluation(context, x, z, loads.level, wave.waveHeight, wave.wavePeriod, wave.waveAngle, wave.load,
                wave.reductionFactor);
  if (loggingSwitch != probabilistic::loggingFinalEvaluation) return;
  logWaveLoad(context, "Q-variant wave parameters", x, loads, wave, nullptr, nullptr, z);
}

void zFuncQvariant(probabilistic::RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  const limitStateContext& context = limitState();
  if (context.data == nullptr) return refuseWithoutContext(z, errorCode, message);
  errorCode = 0;
  hydraulics::calculateHydraulicStat(x);
  // The waves at hQ come from a copy of x taken before the loads at h: those scale the wave-period
  // model factor (load variable 202) in x, and the waves at hQ scale it once more themselves. On x
  // itself the factor would be scaled twice, s (s u + m) + m, and the period come out too long.
  thread_local std::vector<double> beforeLoadsBuffer;
  const probabilistic::RealVector beforeLoads = hydraulics::scratchCopy(x, beforeLoadsBuffer);
  const localLoads loads = localLoadsOf(context, x);
  const double z1 = at(x, qvariantWaterLevelPosition) - loads.level;

  waveLoad wave{loads.waveHeight, loads.wavePeriod, loads.waveDirection};
  double level = at(x, qvariantWaterLevelPosition);
  computeQvariantWaveConditions(beforeLoads, context.wavePeriodSequence, level, wave.waveHeight, wave.wavePeriod,
                                wave.waveDirection, errorCode, message);
  if (errorCode != 0 || !computeWaveLoad(context, x, wave, errorCode, message)) {
    z = notANumber;
    return;
  }
  const double z2 = at(x, qvariantResistancePosition) - wave.load;
  z = std::isnan(z1) || std::isnan(z2) ? z2 : std::max(z1, z2);
  logEvaluation(context, x, z, loads.level, wave.waveHeight, wave.wavePeriod, wave.waveAngle, wave.load,
                wave.reductionFactor);
  if (loggingSwitch != probabilistic::loggingFinalEvaluation) return;
  logWaveLoad(context, "Q-variant", x, loads, wave, &z1, &z2, z);
}

bool isQvariantLimitState(probabilistic::ZFunction zFunction) {
  return zFunction == zFuncQvariantWaterLevel || zFunction == zFuncQvariantWaveParameters ||
         zFunction == zFuncQvariant;
}

bool checkQvariantLimitState(probabilistic::ZFunction zFunction, const limitStateContext& context) {
  if (!isQvariantLimitState(zFunction)) return true;
  if (context.data == nullptr) {
    feedback::fatalErrorTxt("No limit-state computation is set up");
    return false;
  }
  const bool withWaveLoad = zFunction != zFuncQvariantWaterLevel;
  if (!knownHydraulicLoadType(context.hydraulicLoadType)) {
    feedback::fatalErrorInt("Unknown enumeration", context.hydraulicLoadType);
    return false;
  }
  // hQ, and for the wave load R and the five parameters of the load.
  constexpr std::array<int, 7> positions{qvariantWaterLevelPosition,         qvariantResistancePosition,
                                         qvariantFirstLoadParameterPosition, qvariantFirstLoadParameterPosition + 1,
                                         qvariantFirstLoadParameterPosition + 2, qvariantFirstLoadParameterPosition + 3,
                                         qvariantLastLoadParameterPosition};
  if (!variablesDefined(std::span<const int>(positions.data(), withWaveLoad ? positions.size() : 1), context)) {
    return false;
  }
  if (withWaveLoad && context.model != failuremechanisms::reductionTypeTrapezoidal &&
      context.model != failuremechanisms::reductionTypeCosine) {
    feedback::fatalErrorTxt("Impossible choice for wave angle reduction type in Q-variant");
    return false;
  }
  // The sequence picks the wave period only where the hydraulic data hold several.
  if (context.data->allHydraulicData.nWavePeriodVariables > 1 &&
      !knownWavePeriodSequence(context.wavePeriodSequence)) {
    feedback::fatalErrorInt("Unknown sequence of using the wave periods: ", context.wavePeriodSequence);
    return false;
  }
  if (withWaveLoad) prepareQvariantWaveConditions(*context.data, context.wavePeriodSequence);
  resolveZEvaluationLog();
  return true;
}

zEvaluationLog resolveZEvaluationLog(std::string_view library) {
  const unsigned long calculation = io::calculationRecordSerial();
  if (logState.calculation == calculation) return logState.address;
  logState = zEvaluationLogState{calculation, nullptr};
  std::string reason;
  if (const platform::LibraryHandle handle = platform::loadLibrary(library, &reason)) {
    logState.address = platform::findFunction<zEvaluationLog>(handle, logExportName, &reason);
  }
  if (logState.address == nullptr) feedback::warningMessageTxt("Q-variant evaluations are not logged: " + reason);
  return logState.address;
}

} // namespace calculation
