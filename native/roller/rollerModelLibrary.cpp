// Stand-in of the foreshore wave-model library: what the library's contract fixes (see the
// header), and a clear refusal for a real foreshore.

#include "native/roller/rollerModelLibrary.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/paths.h"

namespace {

// Computes the wave height behind a dam for a foreshore of a single point and refuses longer
// foreshores. The exported function gathers its by-address arguments in a Call, fills the outputs
// with the missing-value marker and hands over to rollerModel, which checks the input and
// overwrites the markers only when it can compute. The message and the optional log come last, so
// they show the final state of the outputs. Nothing is remembered between calls.
constexpr double halfPi = 1.5707963267948966;

// The dam model: transmission constants (alpha, beta) of dam types 1 (caisson), 2 (vertical wall)
// and 3 (rubble mound). With r = (dam height - water level) / Hm0 the factor is 1 up to
// r = -(alpha + beta), 0 from r = alpha - beta on, and 0.5 (1 - sin(pi/2 (r + beta) / alpha))
// between; a height of 1e-30 or less passes unchanged.
struct DamConstants {
  double alpha;
  double beta;
};
constexpr DamConstants damConstants[] = {{2.2, 0.4}, {1.8, 0.1}, {2.6, 0.15}};

double transmittedHeight(int damType, double damHeight, double waterLevel, double hm0) {
  // Written as a negated comparison so that a NaN height also returns here; it keeps the division
  // by hm0 below away from zero.
  if (damType == 0 || !(hm0 > 1e-30)) return hm0;
  // The index is valid only because rollerModel has already refused dam types outside 0 to 3 and
  // type 0 has returned above.
  const DamConstants dam = damConstants[damType - 1];
  const double r = (damHeight - waterLevel) / hm0;
  // The two limits are where the sine reaches -1 and 1, so the factor joins 1 and 0 without a
  // jump. Beyond them the sine would turn back, hence the cut-offs.
  if (r <= -(dam.alpha + dam.beta)) return hm0;
  // Example: type 2, dam 0.5, level 0.15, Hm0 0.3 gives r = 1.167, a sine of about 0.894, a factor
  // of about 0.053 and a height of about 0.016.
  const double factor = r >= dam.alpha - dam.beta ? 0.0 : 0.5 * (1.0 - std::sin(halfPi * (r + dam.beta) / dam.alpha));
  return hm0 * factor;
}

// The arguments of one call, for the log.
struct Call {
  int damType, timeSteps, points, logSwitch;
  double damHeight, constant1, constant2, missingValue, dikeNormal, gridSetting1, gridSetting2;
  const double *hm0, *tp, *waterLevel, *waveDirection, *x, *bottomLevel;
};

// Writes 15 significant digits, so a single-precision 0.3 shows up as 0.300000011920929. Outputs
// that were not computed appear as the missing-value marker.
void writeLog(const std::string& fileName, const Call& call, const double* hm0Toe, const double* tpToe,
              const double* angleToe, int result, const std::string& message) {
  std::FILE* log = platform::openOutputStream(platform::portablePath(fileName), false);
  // A log that cannot be opened is skipped silently; the result of the call does not change.
  if (!log) return;
  std::fprintf(log, "Roller model (stand-in of DynamicLib-Vandek)\n");
  std::fprintf(log, "dam type %d, dam height %.15g\n", call.damType, call.damHeight);
  std::fprintf(log, "model constants %.15g %.15g, missing value %.15g\n", call.constant1, call.constant2,
               call.missingValue);
  std::fprintf(log, "grid settings %.15g %.15g, dike normal %.15g\n", call.gridSetting1, call.gridSetting2,
               call.dikeNormal);
  std::fprintf(log, "foreshore points %d\n", call.points);
  for (int j = 0; j < call.points; ++j) std::fprintf(log, "  x %.15g z %.15g\n", call.x[j], call.bottomLevel[j]);
  std::fprintf(log, "time steps %d\n", call.timeSteps);
  for (int i = 0; i < call.timeSteps; ++i) {
    std::fprintf(log, "  in: Hm0 %.15g Tp %.15g level %.15g direction %.15g; out: Hm0 %.15g Tp %.15g angle %.15g\n",
                 call.hm0[i], call.tp[i], call.waterLevel[i], call.waveDirection[i], hm0Toe[i], tpToe[i],
                 angleToe[i]);
  }
  std::fprintf(log, "result %d: %s\n", result, message.c_str());
  std::fclose(log);
}

// The roller model on checked arguments; fills the outputs and the message, returns the result.
int rollerModel(const Call& call, double* hm0Toe, double* tpToe, double* angleToe, std::string& message) {
  if (call.points == 0) {
    message = "The size of the grid array equals 0. Must be at least 1";
    return ROLLER_INPUT_ERROR;
  }
  if (call.points < 0) {
    message = "The size of the grid array is negative: " + std::to_string(call.points);
    return ROLLER_INPUT_ERROR;
  }
  // Checked before the number of points, so an unknown dam type on a long foreshore is reported as
  // an input error and not as unavailable.
  if (call.damType < 0 || call.damType > 3) {
    message = "Unknown dam type: " + std::to_string(call.damType);
    return ROLLER_INPUT_ERROR;
  }
  // Returns without touching the outputs, which keep the markers filled in by the caller.
  if (call.points > 1) {
    message = "foreshore computation not available in this stand-in";
    return ROLLER_NOT_AVAILABLE;
  }
  for (int i = 0; i < call.timeSteps; ++i) {
    hm0Toe[i] = transmittedHeight(call.damType, call.damHeight, call.waterLevel[i], call.hm0[i]);
    tpToe[i] = call.tp[i];
    angleToe[i] = call.waveDirection[i];
  }
  return ROLLER_OK;
}

} // namespace

extern "C" __attribute__((visibility("default"))) rollerInt FORTRANENTRY_ROLLERMODEL5(
    const rollerInt* damType, const double* damHeight, const double* modelConstant1,
    const double* modelConstant2, const double* missingValue, const rollerInt* timeSteps,
    const double* hm0, const double* tp, const double* waterLevel, const double* waveDirection,
    const double* dikeNormal, const rollerInt* points, const double* x, const double* gridSetting1,
    const double* bottomLevel, const double* gridSetting2, const rollerInt* logSwitch,
    const char* logFileName, double* hm0Toe, double* tpToe, double* refractedAngleToe, char* message,
    rollerLength logFileNameLength, rollerLength messageLength) {
  // The values are matched to the members by position: integers, then reals, then arrays. Two
  // swapped values of the same type would still compile.
  const Call call{*damType,     *timeSteps,     *points,       *logSwitch,   *damHeight,
                  *modelConstant1, *modelConstant2, *missingValue, *dikeNormal, *gridSetting1,
                  *gridSetting2, hm0,           tp,            waterLevel,  waveDirection,
                  x,            bottomLevel};
  std::string text;
  int result;
  // Tested before anything else because it is the length of the output arrays; below 1 they are
  // not written at all.
  if (call.timeSteps < 1) {
    text = "The number of time steps must be at least 1: " + std::to_string(call.timeSteps);
    result = ROLLER_INPUT_ERROR;
  } else {
    for (int i = 0; i < call.timeSteps; ++i) {
      hm0Toe[i] = call.missingValue;
      tpToe[i] = call.missingValue;
      refractedAngleToe[i] = call.missingValue;
    }
    result = rollerModel(call, hm0Toe, tpToe, refractedAngleToe, text);
  }
  // The guard keeps a negative length from turning into a huge unsigned one. After a success the
  // text is empty and the message becomes all blanks.
  if (messageLength > 0) platform::toPaddedBuffer(text, message, static_cast<std::size_t>(messageLength));

  const std::string logName =
      logFileNameLength > 0 ? platform::trim(platform::fromLibraryBuffer(logFileName, static_cast<std::size_t>(logFileNameLength)))
                            : std::string();
  // Refused calls are logged too, including one with 0 points, but not one whose counts cannot
  // serve as array lengths.
  if (call.logSwitch == 1 && !logName.empty() && call.timeSteps >= 1 && call.points >= 0) {
    writeLog(logName, call, hm0Toe, tpToe, refractedAngleToe, result, text);
  }
  return result;
}
