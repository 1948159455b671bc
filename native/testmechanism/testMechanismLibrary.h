#ifndef TRIALDECK_NATIVE_TEST_MECHANISM_LIBRARY_H
#define TRIALDECK_NATIVE_TEST_MECHANISM_LIBRARY_H
/*
 * "testMechanism.dll" (on this platform the file testMechanism.so in the program folder): the
 * project's own mechanism plug-in, with limit states simple enough that every beta it leads to
 * can be worked out by hand. It follows the plug-in contract (native/plugins/pluginContract.h);
 * only the project's own fixtures name it. It models no real failure mechanism.
 *
 * Initialise procedures, one per data-block layout. Each keeps a copy of the block it received
 * (at most the 30000 bytes the size announces) and what its layout holds, and returns 0, or 2
 * when the layout's counts do not fit in the announced size:
 *   InitializeReal         one real at offset 0: b
 *   InitializeProfile      profile points: count, then (x, z) per point
 *   InitializeOvertopping  count, dike normal, then (x, z, roughness) per point
 *   InitializeStability    count of records, each (water level, beta, m, m pairs (alpha, id))
 *   InitializeText         text (the section data file name, blank-padded)
 *   InitializeFailing      returns 1 (a plug-in that cannot start)
 * Finalise procedures: Finalize returns 0, FinalizeFailing returns 1.
 *
 * z-functions. x(k) below is the k-th x-value (1-based); a position beyond the count n is 0:
 *   LinearZ        z = a0 + a1 X1 + a2 X2 + a3 X3 + a4 X4 + aB b + aH h + aS Hs, summed in this
 *                  order, with X1..X4 = x(41..44), a0..a4 = x(50..54), aB = x(55), aH = x(56),
 *                  aS = x(57), h and Hs the load record's water level and wave height; result
 *                  value 1 = z, value 2 = b. Coefficients are deterministic variables of a
 *                  fixture, so a case is configured by data and its beta is mean(z)/sd(z).
 *   CostlyLinearZ  LinearZ after a fixed amount of arithmetic (about 20 microseconds), for
 *                  measuring how the parallel loops scale with a plug-in of real cost.
 *   StabilityZ     z = beta of the first stability record + X1.
 *   FailingZ       status 1, message "test mechanism: requested failure"; z untouched.
 *   NanZ           status 0, z = NaN.
 * Every z-function may run on several threads at once: it reads its arguments and what the
 * initialise procedures froze, and counts through atomics.
 *
 * Query procedures, for the kernel's unit tests only (below).
 */

#include <stdint.h>

#include "native/plugins/pluginContract.h"

#ifdef __cplusplus
extern "C" {
#endif

qm_status InitializeReal(void* block, const int32_t* size, int32_t sizeByValue);
qm_status InitializeProfile(void* block, const int32_t* size, int32_t sizeByValue);
qm_status InitializeOvertopping(void* block, const int32_t* size, int32_t sizeByValue);
qm_status InitializeStability(void* block, const int32_t* size, int32_t sizeByValue);
qm_status InitializeText(void* block, const int32_t* size, int32_t sizeByValue);
qm_status InitializeFailing(void* block, const int32_t* size, int32_t sizeByValue);
qm_status Finalize(void);
qm_status FinalizeFailing(void);

qm_status LinearZ(double* z, const double* x, const int32_t* n, const qm_LoadHeader* load, qm_Result* result);
qm_status CostlyLinearZ(double* z, const double* x, const int32_t* n, const qm_LoadHeader* load, qm_Result* result);
qm_status StabilityZ(double* z, const double* x, const int32_t* n, const qm_LoadHeader* load, qm_Result* result);
qm_status FailingZ(double* z, const double* x, const int32_t* n, const qm_LoadHeader* load, qm_Result* result);
qm_status NanZ(double* z, const double* x, const int32_t* n, const qm_LoadHeader* load, qm_Result* result);

/* What the library has seen since it was loaded or last reset. */
typedef struct {
  int64_t initializeCalls;   /* every initialise procedure, the failing one included */
  int64_t finalizeCalls;     /* both finalise procedures */
  int64_t zCalls;            /* every z-function */
  int64_t maxConcurrentZ;    /* the most z-calls that were running at one moment */
  int32_t lastSizeByAddress; /* the size the last initialise call received by address ... */
  int32_t lastSizeByValue;   /* ... and by value */
  double b;                  /* the real kept by InitializeReal */
  int32_t stabilityRecords;  /* the records kept by InitializeStability */
  double firstStabilityBeta; /* the beta of its first record (0 when none) */
} testMechanismCounters;

void TestMechanism_Counters(testMechanismCounters* counters);
/* Copies the first `length` bytes (at most 30000) of the block the last initialise call received
 * into `buffer`; returns how many bytes that call kept. */
int32_t TestMechanism_LastBlock(unsigned char* buffer, int32_t length);
/* The load header and block size of the last z-call, and the count n of that call. */
void TestMechanism_LastLoad(qm_LoadHeader* header, int32_t* blockSize, int32_t* n);
/* Counters, kept values, the block copy and the last load back to their initial state. */
void TestMechanism_Reset(void);

#ifdef __cplusplus
}
#endif

#endif
