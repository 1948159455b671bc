#pragma once
// Dynamic libraries: the outside libraries the system loads at run time (the logging library,
// the native input/output library, plug-ins, ...), named as the data name them.
//
// A name such as "feedbackDLL.dll" maps to the file "feedbackDLL.so": a ".dll" extension is
// replaced, any other name gets ".so" added. A bare name is searched in the program's folder
// first, then in the working folder; a name with a folder in it is used as it is (relative to the
// working folder). Libraries are never unloaded. A missing library or export is reported by name
// and gives a null handle or address, which the caller must check before calling.

#include <string>
#include <string_view>

namespace platform {

using LibraryHandle = void*;

// The file name a library name maps to ("feedbackDLL.dll" -> "feedbackDLL.so").
std::string libraryFileName(std::string_view name);

// Loads a library; null with the reason in `error` when it cannot be loaded.
LibraryHandle loadLibrary(std::string_view name, std::string* error = nullptr);

// The address of an export; null with the reason in `error` when the library has no such export.
void* findExport(LibraryHandle library, std::string_view name, std::string* error = nullptr);

// findExport, cast to the function type the caller expects.
template <class Function>
Function findFunction(LibraryHandle library, std::string_view name, std::string* error = nullptr) {
  return reinterpret_cast<Function>(findExport(library, name, error));
}

} // namespace platform
