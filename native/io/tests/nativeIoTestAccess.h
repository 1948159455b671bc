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

namespace nativeIoTests {

// A text argument as the kernel passes it: blank-padded to 255 characters.
inline std::string padded(const std::string& text, std::size_t length = 255) {
  return text + std::string(length > text.size() ? length - text.size() : 0, ' ');
}

// _ReadAllData of three files and a selection, with texts as the kernel passes them; the status.
inline int readAllData(const std::string& project, const std::string& configuration, const std::string& hydraulic,
                       int section, int mechanism, int alternative, int layer) {
  const std::string texts[3] = {padded(project), padded(configuration), padded(hydraulic)};
  int status = -99;
  exports().readAllData(texts[0].data(), texts[1].data(), texts[2].data(), "NL", &section, &mechanism,
                        &alternative, &layer, &status, 255, 255, 255, 2);
  return status;
}

inline int count(int table) {
  int n = -1, status = -99;
  exports().getCount(&table, &n, &status);
  return status == 0 ? n : -1000 + status;
}

// A copy of a record, handed back when the object goes.
class Record {
public:
  Record(int table, int index) { exports().getData(&table, &index, &data_, &status_); }
  ~Record() { exports().freeData(&data_); }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  int status() const { return status_; }
  const unsigned char* bytes() const { return static_cast<const unsigned char*>(data_); }

private:
  void* data_ = nullptr;
  int status_ = -99;
};

} // namespace nativeIoTests
