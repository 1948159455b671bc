#pragma once
// Dynamic libraries: the outside libraries the system loads at run time (the logging library,
// the native input/output library, plug-ins, ...), named as the data name them.
//
// A name such as "feedbackDLL.dll" maps to the file "feedbackDLL.so": a ".dll" extension is
// replaced, any other name gets ".so" added. Only plain file names are loaded, searched in the
// program's folder first, then in the working folder: names come from data (a plug-in named in the
// configuration database is loaded and run), so a name that could lead elsewhere (one holding
// "/", "\" or ":", or the name "." or "..") is refused. Libraries are never unloaded. A missing
// library or export is reported by name and gives a null handle or address, which the caller must
// check before calling.

#include <string>
#include <string_view>

namespace platform {

using LibraryHandle = void*;

// The file name a library name maps to ("feedbackDLL.dll" -> "feedbackDLL.so").
std::string libraryFileName(std::string_view name);

// True when the trimmed name is a plain file name: not empty, no "/", "\" or ":", not "." or "..".
bool isPlainLibraryName(std::string_view name);

// Loads a library by its plain name; null with the reason in `error` when it cannot be loaded or
// the name is not plain.
LibraryHandle loadLibrary(std::string_view name, std::string* error = nullptr);

// Loads a library by its plain name from `folder` only (the tests of the stand-ins, which know the
// program folder of the build); null with the reason in `error` as loadLibrary.
LibraryHandle loadLibraryFrom(std::string_view folder, std::string_view name, std::string* error = nullptr);

// The address of an export; null with the reason in `error` when the library has no such export.
void* findExport(LibraryHandle library, std::string_view name, std::string* error = nullptr);

// findExport, cast to the function type the caller expects.
template <class Function>
Function findFunction(LibraryHandle library, std::string_view name, std::string* error = nullptr) {
  return reinterpret_cast<Function>(findExport(library, name, error));
}

} // namespace platform
