#include "platform/dynamicLibrary.h"

#include "platform/fixedText.h"
#include "platform/paths.h"

#include <dlfcn.h>

namespace platform {

std::string libraryFileName(std::string_view name) {
  std::string file = portablePath(trim(name));
  const std::string lower = lowerCase(file);
  if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0) file.resize(file.size() - 4);
  return file + ".so";
}

LibraryHandle loadLibrary(std::string_view name, std::string* error) {
  const std::string file = libraryFileName(name);
  std::string candidates[2];
  int count = 0;
  if (file.find('/') != std::string::npos) {
    candidates[count++] = file;
  } else {
    candidates[count++] = programFolder() + file;
    candidates[count++] = "./" + file;
  }
  std::string reasons;
  for (int i = 0; i < count; ++i) {
    if (!fileExists(candidates[i])) {
      reasons += (reasons.empty() ? "" : "; ") + candidates[i] + ": not found";
      continue;
    }
    if (void* handle = dlopen(candidates[i].c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    const char* why = dlerror();
    reasons += (reasons.empty() ? "" : "; ") + std::string(why ? why : candidates[i] + ": cannot be loaded");
  }
  if (error) *error = "library " + trim(name) + " could not be loaded (" + reasons + ")";
  return nullptr;
}

void* findExport(LibraryHandle library, std::string_view name, std::string* error) {
  const std::string symbol = trim(name);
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
