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
 *   Creates anew the three SQLite databases of test database `number` (variant `sub`, of which
 *   only 0 exists) from the library's fixture scripts (native/testutils/fixtures/, README.md
 *   there) and returns their file names, each folder as given (a Windows-style folder stays
 *   Windows-style and gets a closing "\" when it has none; an empty folder is the working folder):
 *     project        program folder + "project<N>.sqlite" ("region<N>.sqlite" for the regional
 *                    project databases 1 to 8 and 104);
 *     configuration  program folder + "config.sqlite" (one content shared by the numbers), or
 *                    "config<N>.sqlite" for a number with a configuration content of its own;
 *     hydraulic      data folder + "HLCDGeneral.sqlite", or "HLCD.sqlite" for the numbers 400 to
 *                    999 (the 2017 set of reference databases; one content per set).
 *   A missing folder is created when it lies inside the working folder, inside a layout prepared
 *   for the runs or below a mapped drive (platform::createFolderWithinRun); otherwise the status is
 *   TESTUTILS_STATUS_CANNOT_CREATE and the message names the folder. Each file is built under a
 *   new name beside its place, and the three are renamed into place only when all three were
 *   built, replacing files of those names; a failed creation leaves the files in place untouched
 *   and nothing new behind. What a creation that was killed left beside the files is removed by
 *   the next creation of them, in a layout prepared for the runs (platform/stagingFiles.h).
 *   Status (the names are left blank unless it is 0):
 */
#define TESTUTILS_STATUS_OK 0
#define TESTUTILS_STATUS_UNKNOWN_DATABASE 1  /* a number or variant the library does not know */
#define TESTUTILS_STATUS_NAME_TOO_LONG 2     /* a file name does not fit its text */
#define TESTUTILS_STATUS_CANNOT_CREATE 3     /* a folder or a database could not be created */
#define TESTUTILS_STATUS_NOT_AVAILABLE 4     /* a test database that cannot be had here */
/*
 *   With a status other than 0 the library also writes one line naming the cause to standard error.
 *   A number that is not available (fixtures/not-available.txt: the integration projects, whose
 *   data, input files and reference results come from elsewhere) creates nothing; a project
 *   database of its name in the program folder, left by an earlier creation, is removed, so that no
 *   file of the number is found afterwards.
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
