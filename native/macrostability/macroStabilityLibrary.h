#ifndef TRIALDECK_NATIVE_MACRO_STABILITY_LIBRARY_H
#define TRIALDECK_NATIVE_MACRO_STABILITY_LIBRARY_H
/*
 * Stand-in of the preparatory plug-in "macroStability.Native.dll" (on this platform the file
 * macroStability.Native.so in the program folder), following the plug-in contract
 * (native/plugins/pluginContract.h) and its three fixed exports. It is no stability model: its
 * z-function is the plain formula the kernel itself uses for the preparatory submechanism 999,
 * and its five stochasts are plain normal variables, so that the kernel's preparatory
 * computation can run here and be checked by hand. Results that hold only for the reference
 * library are not reached with it.
 *
 *   _Initialize(file, &255, 255)  keeps the trimmed file name (the file need not exist); 0
 *   _GetZValue(z, x, n, load, r)  z = h - x1 + x2 + 0.1 x3 + 0.1 x4 - x5, h the load record's
 *                                 water level; n < 5: status 1, "macro stability stand-in needs
 *                                 5 stochasts"
 *   _GetStochastCount()           5
 *   _GetStochast(i, id, type, p1, p2, p3, p4)
 *                                 i = 1..5: ids 38, 39, 38, 39, 40, type 2 (normal), means
 *                                 5, 2, 8, 18, 1, standard deviations 1, 1, 1, 3, 0.5, p3 = p4 = 0;
 *                                 any other i: status 1, outputs untouched
 *   _GetMaxWaterLevel()           10.0
 *   _Finalize()                   0 (counted: the kernel never calls it)
 */

#include <stdint.h>

#include "native/plugins/pluginContract.h"

#ifdef __cplusplus
extern "C" {
#endif

qm_status macroStabilityInitialize(void* file, const int32_t* size, int32_t sizeByValue) __asm__("_Initialize");
qm_status macroStabilityZValue(double* z, const double* x, const int32_t* n, const qm_LoadHeader* load,
                               qm_Result* result) __asm__("_GetZValue");
int32_t macroStabilityStochastCount(void) __asm__("_GetStochastCount");
qm_status macroStabilityStochast(const int32_t* index, int32_t* variableId, int32_t* distributionType, double* p1,
                                 double* p2, double* p3, double* p4) __asm__("_GetStochast");
double macroStabilityMaxWaterLevel(void) __asm__("_GetMaxWaterLevel");
qm_status macroStabilityFinalize(void) __asm__("_Finalize");

/* Calls per export since the library was loaded, and the last file name _Initialize kept
 * (trimmed, NUL-terminated, cut to fileNameLength - 1 characters). For the kernel's tests. */
typedef struct {
  int64_t initializeCalls;
  int64_t zCalls;
  int64_t stochastCountCalls;
  int64_t stochastCalls;
  int64_t maxWaterLevelCalls;
  int64_t finalizeCalls;
} macroStabilityCounters;

void MacroStability_Counters(macroStabilityCounters* counters, char* fileName, int32_t fileNameLength);

#ifdef __cplusplus
}
#endif

#endif
