#pragma once
// The unit tests' access to the native input/output library: loaded from the program folder as
// the kernel loads it, its exports found by their names.

#include "native/io/nativeIoLibrary.h"

#include "platform/dynamicLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace nativeIoTests {

// Every export, looked up once per process; a missing one fails the test that uses it.
struct Exports {
  decltype(&nativeIoReadAllData) readAllData = nullptr;
  decltype(&nativeIoGetCount) getCount = nullptr;
  decltype(&nativeIoGetData) getData = nullptr;
  decltype(&nativeIoFreeData) freeData = nullptr;
  decltype(&nativeIoGetLastErrorMessage) getLastErrorMessage = nullptr;
  decltype(&nativeIoCreateTempFile) createTempFile = nullptr;
  decltype(&nativeIoLogDesignPoint) logDesignPoint = nullptr;
  decltype(&nativeIoLogZEvaluation) logZEvaluation = nullptr;
  decltype(&nativeIoLogValue) logValue = nullptr;
};

inline const Exports& exports() {
  static const Exports found = [] {
    Exports e;
    std::string error;
    platform::LibraryHandle library =
        platform::loadLibrary(std::string(TRIALDECK_BIN_DIR) + "/Quellmark.IO.Native.dll", &error);
    if (library == nullptr) {
      ADD_FAILURE() << error;
      return e;
    }
    e.readAllData = platform::findFunction<decltype(e.readAllData)>(library, "_ReadAllData");
    e.getCount = platform::findFunction<decltype(e.getCount)>(library, "_GetCount");
    e.getData = platform::findFunction<decltype(e.getData)>(library, "_GetData");
    e.freeData = platform::findFunction<decltype(e.freeData)>(library, "_FreeData");
    e.getLastErrorMessage =
        platform::findFunction<decltype(e.getLastErrorMessage)>(library, "_GetLastErrorMessage");
    e.createTempFile = platform::findFunction<decltype(e.createTempFile)>(library, "_CreateTempFile");
    e.logDesignPoint = platform::findFunction<decltype(e.logDesignPoint)>(library, "_LogDesignPoint");
    e.logZEvaluation = platform::findFunction<decltype(e.logZEvaluation)>(library, "_LogZEvaluation");
    e.logValue = platform::findFunction<decltype(e.logValue)>(library, "_LogValue");
    return e;
  }();
  return found;
}

// The last-error text, up to its NUL.
inline std::string lastError() {
  char text[256];
  exports().getLastErrorMessage(text, static_cast<nativeIoLength>(sizeof text));
  return std::string(text, ::strnlen(text, sizeof text));
}

} // namespace nativeIoTests
