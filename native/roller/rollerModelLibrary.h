#ifndef TRIALDECK_NATIVE_ROLLER_MODEL_LIBRARY_H
#define TRIALDECK_NATIVE_ROLLER_MODEL_LIBRARY_H
/*
 * C interface of the foreshore wave-model library "DynamicLib-Vandek.dll" (on this platform the
 * file DynamicLib-Vandek.so in the program folder), whose roller model carries waves over a
 * foreshore and a dam to the toe of the dike. The kernel's binding (hydraulics/rollerModel) and
 * the library both include this header.
 *
 * Calling convention: 22 arguments by address, then two lengths by value: that of the log-file
 * name (argument 18) and that of the message (argument 22, 1000 in every call of the kernel).
 * Reals are 8 bytes, integers 4. The log-file name goes in blank-padded (a NUL also ends it); the
 * message comes back blank-padded to its length, without a NUL. The result is 0 on success.
 *
 * The call covers n time steps (argument 6; the kernel passes 1): arguments 7 to 10 and 19 to 21
 * are arrays of n values. Arguments 13 and 15 are arrays of the m foreshore points (argument 12).
 * An output the library computes no value for holds the missing-value marker given as argument 5
 * (-999.99 in every call of the kernel).
 *
 * This stand-in computes what the contract of the library fixes, and nothing else:
 * - m = 0: result -1 and the message "The size of the grid array equals 0. Must be at least 1";
 * - one point (no foreshore to cross) and no dam: the outputs are the inputs (Hm0, Tp, wave
 *   direction);
 * - one point and a dam: the dam transmission of the kernel's dam model (caisson, vertical wall,
 *   rubble mound) on Hm0 at the time step's water level; Tp and the wave direction unchanged;
 * - two or more points (a real foreshore), which needs the reference model's physics: result
 *   ROLLER_NOT_AVAILABLE with the message "foreshore computation not available in this stand-in",
 *   every output the missing-value marker. No number is ever invented.
 * Other input errors (n < 1, m < 0, a dam type other than 0 to 3) give -1 and a message that
 * names them. With the log switch (argument 17) 1 and a non-blank name the library writes its
 * log: the arguments of the call, the outputs per time step, the result and the message, replacing
 * a file of that name in the working folder.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ROLLER_OK 0
#define ROLLER_INPUT_ERROR (-1)
#define ROLLER_NOT_AVAILABLE 1

typedef int32_t rollerInt;     /* 4-byte integer */
typedef int32_t rollerLength;  /* length of a text, passed by value */

rollerInt FORTRANENTRY_ROLLERMODEL5(
    const rollerInt* damType, const double* damHeight, const double* modelConstant1,
    const double* modelConstant2, const double* missingValue, const rollerInt* timeSteps,
    const double* hm0, const double* tp, const double* waterLevel, const double* waveDirection,
    const double* dikeNormal, const rollerInt* points, const double* x, const double* gridSetting1,
    const double* bottomLevel, const double* gridSetting2, const rollerInt* logSwitch,
    const char* logFileName, double* hm0Toe, double* tpToe, double* refractedAngleToe, char* message,
    rollerLength logFileNameLength, rollerLength messageLength);

#ifdef __cplusplus
}
#endif

#endif
