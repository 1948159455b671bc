#ifndef TRIALDECK_NATIVE_WINAPI_LIBRARY_H
#define TRIALDECK_NATIVE_WINAPI_LIBRARY_H
/*
 * C interface of the utility library "winapi.dll" (on this platform the file winapi.so in the
 * program folder): the version of a file and the file name of the running program. The kernel's
 * executable-information module and the library itself both include this header.
 *
 * Calling convention: every argument by address; the length of each text argument follows all
 * other arguments, by value. Texts going in are blank-padded (a NUL also ends them); texts coming
 * back are blank-padded to the length given, without a NUL.
 *
 * File versions on this platform. A Linux file carries no version resource, so a file's version is
 * a stamp inside the file: the marker text below immediately followed by four decimal numbers
 * joined by points and a NUL, for example "<marker>16.1.1.6923\0". GetFileVersion scans the
 * file from its start for the first marker that is followed by such a version and returns its
 * numbers; reading stops once the stamp is found. The kernel's executable-information module holds
 * the stamp with the build's version, in the program file's first page, so every program that can
 * ask for its version carries one and costs a small read. The running program's own version is
 * read once per process (again only when its file was replaced or rewritten since), and its file
 * name once.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The text that precedes the version numbers of a stamp. */
#define WINAPI_FILE_VERSION_MARKER "@(#)QuellmarkFileVersion="

/*
 * The version of the named file in version[0..3] (major, minor, release, build); all four 0 when
 * the file cannot be read or holds no stamp. Returns 1 when a stamp was found, else 0.
 *
 * The name is trimmed and turned into a path of this platform (backslashes become slashes). A
 * name without a folder is looked for in the program folder first, then in the working folder.
 * Programs have no extension here: when a name ending in ".exe" (any case) is not found as it
 * stands, the name without ".exe" is tried in the same folder, so that "trialdeck.exe" finds the
 * program trialdeck beside the running program.
 */
int32_t GetFileVersion(const char* fileName, int32_t* version, int32_t fileNameLength);

/*
 * The file name (full path) of a module of the process into buffer, blank-padded to
 * bufferLength. Module 0 is the running program; no other module is known. Returns the length of
 * the name, or 0 (buffer untouched) for an unknown module or a name that does not fit.
 */
int32_t GetFileNameModule(const int32_t* module, char* buffer, int32_t bufferLength);

#ifdef __cplusplus
}
#endif

#endif
