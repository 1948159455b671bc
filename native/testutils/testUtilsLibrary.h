#ifndef TRIALDECK_NATIVE_TESTUTILS_LIBRARY_H
#define TRIALDECK_NATIVE_TESTUTILS_LIBRARY_H
/*
 * C interface of the test-utilities library "Quellmark.IO.TestUtils.Native.dll" (on this platform
 * the file Quellmark.IO.TestUtils.Native.so in the program folder), which creates the databases
 * that the database, combination and integration tests read. The test-support module ioTestUtils
 * and the library itself both include this header.
 *
 * Calling convention: every argument by address; the lengths of the five texts follow all other
 * arguments, by value, in the order of the texts. Texts going in are blank-padded (a NUL also
 * ends them); the names coming back are blank-padded to the length given, without a NUL.
 *
 * _CreateTestDatabase(number, sub, project, configuration, hydraulic, programFolder, dataFolder,
 *                     status, 5 lengths)
 *   Creates anew the project, configuration and hydraulic database of test database `number`
 *   (variant `sub`) in the data folder, and returns their file names: the data folder as given
 *   (a Windows-style folder stays Windows-style; an empty one is the working folder) followed by
 *   "testdb<number>-<sub>-project.sqlite", "...-config.sqlite" and "...-hydraulic.sqlite".
 *   An existing file of such a name is replaced. The program folder is accepted and not used.
 *   Status (the names are left blank unless it is 0):
 */
#define TESTUTILS_STATUS_OK 0
#define TESTUTILS_STATUS_UNKNOWN_DATABASE 1  /* a number or variant the library does not know */
#define TESTUTILS_STATUS_NAME_TOO_LONG 2     /* a file name does not fit its text */
#define TESTUTILS_STATUS_CANNOT_CREATE 3     /* the folder or a database could not be created */
/*
 *   With a status other than 0 the library also writes one line naming the cause to standard error.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t testUtilsInt;     /* 4-byte integer */
typedef int32_t testUtilsLength;  /* length of a text, passed by value */

void CreateTestDatabase(const testUtilsInt* number, const testUtilsInt* sub, char* projectDatabase,
                        char* configurationDatabase, char* hydraulicDatabase,
                        const char* programFolder, const char* dataFolder, testUtilsInt* status,
                        testUtilsLength projectLength, testUtilsLength configurationLength,
                        testUtilsLength hydraulicLength, testUtilsLength programFolderLength,
                        testUtilsLength dataFolderLength) __asm__("_CreateTestDatabase");

#ifdef __cplusplus
}
#endif

#endif
