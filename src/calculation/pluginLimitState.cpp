#include "calculation/pluginLimitState.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "calculation/routineScope.h"
#include "feedback/feedback.h"
#include "hydraulics/hydraulicStatistics.h"
#include "native/plugins/pluginContract.h"
#include "platform/fixedText.h"
#include "reports/computationLog.h"
#include "utilities/angleUtilities.h"

namespace calculation {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr const char* valueFormat = "F12.5";

// The final evaluation's loads: kept in the running calculation and written to the log.
void logLoads(const limitStateContext& context, const localLoads& loads) {
  io::allData& data = *context.data;
  const int w = context.windDirection;
  const int k = context.submechanismIndex;
  const int c = context.closingSituation;
  data.evaluationResults(w, k, c) = io::evaluationResult{loads.level, w, k, c};

  const int typeLoad = context.hydraulicLoadType;
  if (typeLoad == 0 || typeLoad == 1) {
    data.waveAngleToNormal = 0.0;
  } else {
    int error = 0;
    std::string angleMessage;
    data.waveAngleToNormal = utilities::angleBetween2Directions(data.section.normal, loads.waveDirection, error,
                                                                angleMessage);
    if (error != 0) feedback::warningMessageTxt(angleMessage);
  }

  reports::writeSeparatorLine();
  reports::writeLabelAndText("Submechanism", context.submechanismName);
  if (!loads.withinRange) writeExtrapolationWarning(context);
  if (!knownHydraulicLoadType(typeLoad)) {
    feedback::fatalErrorInt("Unknown enumeration", typeLoad);
    return;
  }
  if (typeLoad == 0) return;
  reports::writeValue("Local water level", loads.level, valueFormat);
  if (typeLoad == 1) return;
  reports::writeValue("Wave height (Hs)", loads.waveHeight, valueFormat);
  if (typeLoad == 3) return;
  const char* period = typeLoad == 4 ? "Wave period (Tp)" : typeLoad == 5 ? "Wave period (Tpm)" : "Wave period (Tm-1,0)";
  reports::writeValue(period, loads.wavePeriod, valueFormat);
  reports::writeValue("Wave direction (phi)", loads.waveDirection, valueFormat);
}

// The plug-in's result values under the labels of the submechanism, then z.
void logResults(int submechanismId, double z, const qm_Result& result) {
  using reports::writeValue;
  switch (submechanismId) {
  case 102:
    writeValue("2% wave runup", result.value1, valueFormat);
    writeValue("Calculated overtopping discharge", result.value2);
    break;
  case 402:
  case 422: writeValue("Prescribed Pf due to erosion", result.value1); break;
  case 403:
  case 423:
    writeValue("Overtopping discharge", result.value1);
    writeValue("Overflow    discharge", result.value2);
    break;
  case 404: writeValue("Inflow Discharge", result.value1); break;
  case 405:
    writeValue("Critical Discharge", result.value1);
    writeValue("Inflow Discharge", result.value2);
    break;
  case 406: writeValue("Prescribed Pf that closing of structure fails", result.value1); break;
  case 407: writeValue("Prescribed Pf that repair of structure fails", result.value1); break;
  case 412: writeValue("Collision energy E", result.value1); break;
  case 413:
    writeValue("Number of Levellings (f_nivellering)", result.value1);
    writeValue("Probability of Collision per levelling", result.value2);
    break;
  default: break;
  }
  if (submechanismId != 102 && submechanismId != 201 && submechanismId != 202) writeValue("Z", z);
}

} // namespace

void zFuncPlugin(probabilistic::RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  RoutineScope scope("zFuncPlugin");
  const limitStateContext& context = limitState();
  if (context.data == nullptr || context.pluginZFunction == nullptr) {
    z = notANumber;
    errorCode = 1;
    message = "zFuncPlugin: no plug-in z-function is set up for this computation";
    return;
  }

  hydraulics::calculateHydraulicStat(x);
  const localLoads loads = localLoadsOf(context, x);
  const bool final = loggingSwitch == probabilistic::loggingFinalEvaluation;
  if (final) logLoads(context, loads);

  // The record of this thread: zero once, then only its header is written per call.
  thread_local qm_SubmechanismLoad record{};
  record.head.waterLevel = loads.level;
  record.head.waveHeight = loads.waveHeight;
  record.head.wavePeriod = loads.wavePeriod;
  record.head.waveDirection = loads.waveDirection;
  record.head.model = context.model;
  record.blockSize = QM_DATA_BLOCK_SIZE;
  qm_Result result;
  result.value1 = 0.0;
  result.value2 = 0.0;
  result.message[0] = '\0';  // a plug-in that fails without a message leaves an empty one
  const std::int32_t n = static_cast<std::int32_t>(x.size());
  // z is what the plug-in leaves: no number when it leaves none, never the value of an earlier
  // evaluation (which a computation that goes on after a returning fatal error would take for
  // this point's).
  z = notANumber;
  const qm_status status = context.pluginZFunction(&z, x.data(), &n, &record.head, &result);
  if (status != 0) {
    errorCode = status;
    message = platform::fromLibraryBuffer(result.message, QM_MESSAGE_LENGTH);
    if (platform::trim(message).empty()) {
      // Every refusal says what failed: a plug-in without a message of its own (an export of
      // another shape than the z-function's, named as the z-function, is one) is named here.
      const io::submechanism& entry = context.data->submechanisms(context.submechanismIndex);
      message = "The z-function " + platform::trim(entry.zFunctionName) + " of " + platform::trim(entry.dllName) +
                " (submechanism " + std::to_string(context.submechanismId) + ") failed with status " +
                std::to_string(status) + " and gave no message";
    }
    return;
  }
  errorCode = 0;
  if (final) logResults(context.submechanismId, z, result);
}

bool checkPluginLimitState(const limitStateContext& context) {
  if (context.pluginZFunction == nullptr) {
    feedback::fatalErrorTxt("Submechanism " + std::to_string(context.submechanismId) +
                            " has no z-function in its plug-in");
    return false;
  }
  if (!knownHydraulicLoadType(context.hydraulicLoadType)) {
    feedback::fatalErrorInt("Unknown enumeration", context.hydraulicLoadType);
    return false;
  }
  return true;
}

} // namespace calculation
