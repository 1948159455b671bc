#ifndef TRIALDECK_NATIVE_CRESTWASH_LIBRARY_H
#define TRIALDECK_NATIVE_CRESTWASH_LIBRARY_H
/*
 * Stand-in of the overtopping kernel library "dllCrestwash.dll" (on this platform the file
 * dllCrestwash.so in the program folder). Only its version export is provided: the library's
 * overtopping model is outside the project, and a made-up one would look like a result.
 *
 *   versionNumber(text, length)  writes the build's version ("16.1.1.6923", 11 characters) into
 *                                text, blank-padded to length, cut when length is shorter; no NUL.
 *                                The length is passed by value.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void versionNumber(char* text, int32_t length);

#ifdef __cplusplus
}
#endif

#endif
