#pragma once
// The file name of the running program and the version of a file, through the utility library
// "winapi.dll" (loaded at run time; see native/winapi/winapiLibrary.h). The kernel writes both
// into its input report and its computation log.
//
// The library is loaded on the first call and the handle kept; a failed load is retried at the
// next call. Without the library, or without the export, getFileVersion gives the version
// 0.0.0.0 and getFileNameModule gives 0; neither reports nor stops.
//
// This module also carries the version stamp of the program it is linked into (the build's
// version, 16.1.1 and a build number), which the library's GetFileVersion reads back from the
// program file's first page: every program that can ask for its version carries one.

#include "platform/dynamicLibrary.h"
#include "platform/indexedArray.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace utilities {

constexpr std::size_t fileVersionTextLength = 20;
constexpr std::size_t moduleFileNameLength = 255;  // the buffer the callers hand over

// The handle of "winapi.dll", loading the library when none is held (null when it cannot be loaded).
platform::LibraryHandle getWinapiHandle();

// The version of the named file: `version` becomes (1) major, (2) minor, (3) release, (4) build
// (all 0 when unknown), and the result is the four numbers in their fewest digits joined by "."
// (at most 20 characters). The name goes to the library as it is given, blanks included.
std::string getFileVersion(std::string_view fileName, platform::Array<int>& version);

// The file name of module `module` (0: the running program), as the library fills a buffer of
// `length` characters, without trailing blanks. Returns the library's result (the length of the
// name, above 0 on success); 0, with `fileName` unchanged, when the export is missing.
int getFileNameModule(int module, std::string& fileName, std::size_t length = moduleFileNameLength);

// The version in the stamp that this program carries ("16.1.1.6923"): what GetFileVersion reads
// back from the program file, without the library or the file.
std::string_view programVersion();

} // namespace utilities
