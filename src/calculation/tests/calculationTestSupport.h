#pragma once
// Shared by the unit tests of the computation driver: a working folder in which the logging
// library, the native input/output library and the project's plug-ins are found by their plain
// names (as the program finds them in its folder), the messages the logging library prints, the
// expected-fatal-error mode around one call, and the query exports of the test plug-in.

#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "io/tests/inputDataBuilder.h"
#include "io/tests/ioTestSupport.h"
#include "native/testmechanism/testMechanismLibrary.h"
#include "platform/dynamicLibrary.h"

namespace calculation::testing {

using io::testing::CapturedMessages;
using io::testing::expectingFatalError;
using io::testing::FatalOutcome;

// The plug-in files the driver's tests load, linked into the working folder.
inline constexpr const char* pluginFiles[] = {"testMechanism.so", "macroStability.Native.so", "dllCrestwash.so"};

class CalculationEnvironment : public io::testing::IoEnvironment {
public:
  void SetUp() override {
    IoEnvironment::SetUp();  // the working folder, with the logging and input/output libraries
    namespace fs = std::filesystem;
    for (const char* file : pluginFiles) {
      const fs::path link = fs::current_path() / file;
      std::error_code ignored;
      fs::remove(link, ignored);
      fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / file, link);
    }
  }
};

// The test plug-in, loaded as the driver loads it, and its query exports.
class TestMechanism {
public:
  TestMechanism() {
    std::string error;
    library_ = platform::loadLibrary("testMechanism.dll", &error);
    EXPECT_NE(library_, nullptr) << error;
    counters_ = platform::findFunction<decltype(&TestMechanism_Counters)>(library_, "TestMechanism_Counters");
    lastBlock_ = platform::findFunction<decltype(&TestMechanism_LastBlock)>(library_, "TestMechanism_LastBlock");
    lastLoad_ = platform::findFunction<decltype(&TestMechanism_LastLoad)>(library_, "TestMechanism_LastLoad");
    auto reset = platform::findFunction<decltype(&TestMechanism_Reset)>(library_, "TestMechanism_Reset");
    EXPECT_TRUE(counters_ && lastBlock_ && lastLoad_ && reset) << "query exports of the test plug-in";
    if (reset) reset();
  }

  platform::LibraryHandle library() const { return library_; }

  testMechanismCounters counters() const {
    testMechanismCounters c{};
    if (counters_) counters_(&c);
    return c;
  }

  // The first `length` bytes of the block the last initialise call received.
  std::vector<unsigned char> lastBlock(int length) const {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length), 0);
    if (lastBlock_) lastBlock_(bytes.data(), length);
    return bytes;
  }

  struct Load {
    qm_LoadHeader header{};
    int32_t blockSize = 0;
    int32_t n = 0;
  };
  Load lastLoad() const {
    Load load;
    if (lastLoad_) lastLoad_(&load.header, &load.blockSize, &load.n);
    return load;
  }

private:
  platform::LibraryHandle library_ = nullptr;
  decltype(&TestMechanism_Counters) counters_ = nullptr;
  decltype(&TestMechanism_LastBlock) lastBlock_ = nullptr;
  decltype(&TestMechanism_LastLoad) lastLoad_ = nullptr;
};

// A submechanism that names the test plug-in and these procedures (blank: none).
inline void usePlugin(io::submechanism& entry, const std::string& zFunction, const std::string& initialize,
                      const std::string& finalize, const std::string& library = "testMechanism.dll") {
  entry.dllName = library;
  entry.zFunctionName = zFunction;
  entry.initializeFunctionName = initialize;
  entry.finalizeFunctionName = finalize;
}

} // namespace calculation::testing
