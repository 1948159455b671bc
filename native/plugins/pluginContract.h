#ifndef TRIALDECK_NATIVE_PLUGIN_CONTRACT_H
#define TRIALDECK_NATIVE_PLUGIN_CONTRACT_H
/*
 * The contract between the kernel and a mechanism plug-in library: the shapes of the procedures
 * a plug-in exports and the records handed to them. The kernel's loading step, its limit-state
 * wrappers and every plug-in of this project include this one header, so the two sides cannot
 * drift apart.
 *
 * Calling convention: plain exported C functions; every argument by address except the trailing
 * size of an initialise procedure, which is passed by value. Every status is a 4-byte integer,
 * 0 meaning success. Reals are IEEE doubles, integers 4 bytes, all little-endian; the offsets
 * written beside the fields are fixed and checked below.
 *
 * Which procedure is called when:
 *   initialise  once per calculation, before the design method, right after the kernel filled
 *               the data block for this submechanism (the block is refilled for the next one, so
 *               the plug-in keeps what it needs); the preparatory plug-in receives the 255
 *               characters of the section-data file name instead, with size 255;
 *   z-function  at every limit-state evaluation, possibly from several threads at once: it must
 *               only read its arguments and what initialise froze;
 *   finalise    once per calculation, after the design method.
 * A non-zero status of a z-function means the call failed; the kernel then reads the result
 * record's message (255 characters, blank-padded, a NUL may end it earlier).
 *
 * Fields the kernel does not set are 0: the 4 bytes at offset 36 of a submechanism load record,
 * offset 32 of a preparatory one, and the 30000 bytes after the block size.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  QM_DATA_BLOCK_SIZE = 30000,     /* bytes of the data block handed to initialise */
  QM_SECTION_FILE_LENGTH = 255,   /* characters of the preparatory initialise text */
  QM_MESSAGE_LENGTH = 255         /* characters of the message of a result record */
};

typedef int32_t qm_status; /* 0 = success */

/* The first 40 bytes of both kinds of load record. */
typedef struct {
  double waterLevel;    /*  0: local water level (preparatory: the water level under computation) */
  double waveHeight;    /*  8: significant wave height (preparatory: 0) */
  double wavePeriod;    /* 16: wave period (preparatory: 0) */
  double waveDirection; /* 24: wave direction, degrees (preparatory: 0) */
  int32_t model;        /* 32: the submechanism's model (preparatory: 0) */
  int32_t reserved;     /* 36: 0 */
} qm_LoadHeader;

/* The load record of a submechanism z-call. */
typedef struct {
  qm_LoadHeader head;
  int32_t blockSize;                        /* 40: QM_DATA_BLOCK_SIZE */
  unsigned char block[QM_DATA_BLOCK_SIZE];  /* 44: 0 (the data reach the plug-in through initialise) */
} qm_SubmechanismLoad;

/* The load record of a preparatory z-call. */
typedef struct {
  qm_LoadHeader head;
  char text[QM_SECTION_FILE_LENGTH];        /* 40: blanks */
} qm_PreparatoryLoad;

/* The result record of both kinds of z-call. */
typedef struct {
  double value1;                    /*  0: first result value (its meaning depends on the submechanism) */
  double value2;                    /*  8: second result value */
  char message[QM_MESSAGE_LENGTH];  /* 16: error text, read when the status is not 0 */
} qm_Result;

/* initialise(block or section-data file name, &size, size) */
typedef qm_status qm_Initialize_t(void* block, const int32_t* size, int32_t sizeByValue);
/* finalise() */
typedef qm_status qm_Finalize_t(void);
/* z-function(z out, x-values, their count, load record, result record out) */
typedef qm_status qm_ZFunction_t(double* z, const double* x, const int32_t* n, const qm_LoadHeader* load,
                                 qm_Result* result);

/* The fixed exports of the preparatory plug-in, exported as "_GetStochastCount",
 * "_GetStochast" (index from 1; distribution codes of the probabilistic kernel) and
 * "_GetMaxWaterLevel". */
typedef int32_t qm_GetStochastCount_t(void);
typedef qm_status qm_GetStochast_t(const int32_t* index, int32_t* variableId, int32_t* distributionType, double* p1,
                                   double* p2, double* p3, double* p4);
typedef double qm_GetMaxWaterLevel_t(void);

#ifdef __cplusplus
}
#define QM_STATIC_ASSERT static_assert
#else
#define QM_STATIC_ASSERT _Static_assert
#endif

#include <stddef.h>

QM_STATIC_ASSERT(sizeof(double) == 8, "reals are 8-byte IEEE doubles");
QM_STATIC_ASSERT(offsetof(qm_LoadHeader, waterLevel) == 0, "load record layout");
QM_STATIC_ASSERT(offsetof(qm_LoadHeader, waveHeight) == 8, "load record layout");
QM_STATIC_ASSERT(offsetof(qm_LoadHeader, wavePeriod) == 16, "load record layout");
QM_STATIC_ASSERT(offsetof(qm_LoadHeader, waveDirection) == 24, "load record layout");
QM_STATIC_ASSERT(offsetof(qm_LoadHeader, model) == 32, "load record layout");
QM_STATIC_ASSERT(offsetof(qm_LoadHeader, reserved) == 36, "load record layout");
QM_STATIC_ASSERT(sizeof(qm_LoadHeader) == 40, "load record layout");
QM_STATIC_ASSERT(offsetof(qm_SubmechanismLoad, blockSize) == 40, "submechanism load record layout");
QM_STATIC_ASSERT(offsetof(qm_SubmechanismLoad, block) == 44, "submechanism load record layout");
QM_STATIC_ASSERT(offsetof(qm_PreparatoryLoad, text) == 40, "preparatory load record layout");
QM_STATIC_ASSERT(offsetof(qm_Result, value1) == 0, "result record layout");
QM_STATIC_ASSERT(offsetof(qm_Result, value2) == 8, "result record layout");
QM_STATIC_ASSERT(offsetof(qm_Result, message) == 16, "result record layout");

#undef QM_STATIC_ASSERT

#endif
