// A roller-model library for the kernel's tests: it succeeds, returns the missing-value marker
// for the wave height and the refracted angle and the wave period plus 1, and writes what it was
// called with to "rollerFixtureCall.txt" in the working folder.

#include "native/roller/rollerModelLibrary.h"

#include <cstdio>

extern "C" __attribute__((visibility("default"))) rollerInt FORTRANENTRY_ROLLERMODEL5(
    const rollerInt* damType, const double* damHeight, const double* modelConstant1,
    const double* modelConstant2, const double* missingValue, const rollerInt* timeSteps,
    const double* hm0, const double* tp, const double* waterLevel, const double* waveDirection,
    const double* dikeNormal, const rollerInt* points, const double* x, const double* gridSetting1,
    const double* bottomLevel, const double* gridSetting2, const rollerInt* logSwitch,
    const char* logFileName, double* hm0Toe, double* tpToe, double* refractedAngleToe, char* message,
    rollerLength logFileNameLength, rollerLength messageLength) {
  if (std::FILE* record = std::fopen("rollerFixtureCall.txt", "w")) {
    std::fprintf(record, "dam %d %g; constants %g %g %g; steps %d: %g %g %g %g; normal %g; points %d:", *damType,
                 *damHeight, *modelConstant1, *modelConstant2, *missingValue, *timeSteps, hm0[0], tp[0],
                 waterLevel[0], waveDirection[0], *dikeNormal, *points);
    for (int j = 0; j < *points; ++j) std::fprintf(record, " (%g, %g)", x[j], bottomLevel[j]);
    std::fprintf(record, "; grid %g %g; log %d '%.*s'; message length %d\n", *gridSetting1, *gridSetting2,
                 *logSwitch, static_cast<int>(logFileNameLength), logFileName, static_cast<int>(messageLength));
    std::fclose(record);
  }
  for (int i = 0; i < *timeSteps; ++i) {
    hm0Toe[i] = *missingValue;
    tpToe[i] = tp[i] + 1.0;
    refractedAngleToe[i] = *missingValue;
  }
  for (int i = 0; i < messageLength; ++i) message[i] = ' ';
  return 0;
}
