/*
 * Turns a library name into a file name, opens that file with dlopen and looks up exports in it.
 * Both loaders refuse a name that is not plain before they build a path, then hand their
 * candidates to one shared loop. The handle returned is what findExport takes.
 */
#include "platform/dynamicLibrary.h"

#include "platform/fixedText.h"
#include "platform/paths.h"

#include <dlfcn.h>

namespace platform {

std::string libraryFileName(std::string_view name) {
  std::string file = portablePath(trim(name));
  const std::string lower = lowerCase(file);
  // The size test keeps the subtraction from wrapping on short names. Matching the lowercase copy
  // also drops ".DLL", while the stem keeps its case: "Trace.DLL" gives "Trace.so".
  if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0) file.resize(file.size() - 4);
  return file + ".so";
}

bool isPlainLibraryName(std::string_view name) {
  const std::string plain = trim(name);
  return !plain.empty() && plain != "." && plain != ".." && plain.find_first_of("/\\:") == std::string::npos;
}

namespace {

// dlopen of the first candidate file that exists; null with every candidate's reason otherwise.
LibraryHandle loadFirst(std::string_view name, const std::string* candidates, int count, std::string* error) {
  std::string reasons;
  for (int i = 0; i < count; ++i) {
    if (!fileExists(candidates[i])) {
      reasons += (reasons.empty() ? "" : "; ") + candidates[i] + ": not found";
      continue;
    }
    // RTLD_NOW makes an unresolved function fail here, not at its first call. A file that exists
    // but fails to load does not end the search.
    if (void* handle = dlopen(candidates[i].c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    const char* why = dlerror();
    reasons += (reasons.empty() ? "" : "; ") + std::string(why ? why : candidates[i] + ": cannot be loaded");
  }
  if (error) *error = "library " + trim(name) + " could not be loaded (" + reasons + ")";
  return nullptr;
}

bool refuseUnlessPlain(std::string_view name, std::string* error) {
  if (isPlainLibraryName(name)) return false;
  if (error) *error = "library " + trim(name) + " is not loaded: library names must be plain file names";
  return true;
}

} // namespace

LibraryHandle loadLibrary(std::string_view name, std::string* error) {
  if (refuseUnlessPlain(name, error)) return nullptr;
  const std::string file = libraryFileName(name);
  // The "./" matters: dlopen searches the system's library folders for a name without a slash.
  const std::string candidates[2] = {programFolder() + file, "./" + file};
  return loadFirst(name, candidates, 2, error);
}

LibraryHandle loadLibraryFrom(std::string_view folder, std::string_view name, std::string* error) {
  if (refuseUnlessPlain(name, error)) return nullptr;
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  const std::string candidates[1] = {path + libraryFileName(name)};
  return loadFirst(name, candidates, 1, error);
}

void* findExport(LibraryHandle library, std::string_view name, std::string* error) {
  const std::string symbol = trim(name);
  // A null handle is RTLD_DEFAULT on Linux, so dlsym would search the whole program and might
  // return an unrelated symbol.
  if (!library) {
    if (error) *error = "export " + symbol + " not found: library not loaded";
    return nullptr;
  }
  dlerror();
  void* address = dlsym(library, symbol.c_str());
  if (!address) {
    if (error) *error = "export " + symbol + " not found";
    return nullptr;
  }
  return address;
}

} // namespace platform
