#pragma once
// Shared by the unit tests of the reports: a working folder in which the logging library and the
// utility library (the executable's name and version) are found, the output of a block written to
// a file and read back, what a call appends to the computation log, the messages printed while a
// call runs, and expected texts written with short marks for the report's rules.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/fileUnits.h"
#include "platform/tests/testFolder.h"
#include "probabilistic/tests/probabilisticTestSupport.h"
#include "utilities/generalUtilities.h"

namespace reports::testing {

using probabilistic::testing::expectingFatalError;
using probabilistic::testing::FatalOutcome;

// Links the utility library (the executable's name and version in the report headers) and the
// native input/output library (the design-point log) into the working folder that the logging
// environment made, and turns on the native library's trace of its logging exports, into
// nativeIoTraceFile of that folder.
class LibrariesEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    namespace fs = std::filesystem;
    for (const char* library : {"winapi.so", "Quellmark.IO.Native.so"}) {
      const fs::path link = fs::current_path() / library;
      std::error_code ignored;
      fs::remove(link, ignored);
      fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / library, link);
    }
    ::setenv("QUELLMARK_IO_TRACE", (fs::current_path() / nativeIoTraceFile).c_str(), 1);
  }
  static constexpr const char* nativeIoTraceFile = "nativeIoTrace.txt";
};

// What `write(unit)` writes to a file opened on a free unit.
template <class Write>
std::string writtenText(Write write) {
  const std::string file = "block.txt";
  int unit = 0;
  EXPECT_TRUE(utilities::getFreeLuNumber(unit));
  EXPECT_EQ(platform::openUnit(unit, file, platform::FileMode::Replace), platform::ioOk);
  write(unit);
  platform::closeUnit(unit);
  const std::string text = unitTesting::readFile(file);
  std::filesystem::remove(file);
  return text;
}

// What the logging library prints on the screen while `call()` runs.
template <class Call>
std::string printedBy(Call call) {
  ::testing::internal::CaptureStdout();
  call();
  return ::testing::internal::GetCapturedStdout();
}

// What `write` appends to a fresh active computation log; the log is switched off and removed
// afterwards.
std::string loggedBy(const std::function<void()>& write);

// How often `line` occurs as a whole line of `text`.
int lineCount(const std::string& text, const std::string& line);

// A line of the computation log: the label right-aligned in 40 characters, " = ", the value.
std::string labelledLine(const std::string& label, const std::string& value);

// An expected text in which a line "{=}" stands for a rule of 142 "=", "{-}" for one of 142 "-" and
// "{-60}" for one of 60 "-"; every other line as it stands. The first newline of a raw string is
// dropped.
std::string expected(const std::string& text);

} // namespace reports::testing
