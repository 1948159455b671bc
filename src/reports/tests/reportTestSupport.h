#pragma once
// Shared by the unit tests of the reports: a working folder in which the logging library and the
// utility library (the executable's name and version) are found, the output of a block written to
// a file and read back, the messages printed while a call runs, and expected texts written with
// short marks for the report's rules.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/fileUnits.h"
#include "platform/tests/testFolder.h"
#include "probabilistic/tests/probabilisticTestSupport.h"
#include "utilities/generalUtilities.h"

namespace reports::testing {

using probabilistic::testing::expectingFatalError;
using probabilistic::testing::FatalOutcome;

// Links the utility library into the working folder that the logging environment made, so that
// the report's header finds the running program's name and version.
class UtilityLibraryEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    namespace fs = std::filesystem;
    const fs::path link = fs::current_path() / "winapi.so";
    std::error_code ignored;
    fs::remove(link, ignored);
    fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / "winapi.so", link);
  }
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

// How often `line` occurs as a whole line of `text`.
int lineCount(const std::string& text, const std::string& line);

// An expected text in which a line "{=}" stands for a rule of 142 "=", "{-}" for one of 142 "-" and
// "{-60}" for one of 60 "-"; every other line as it stands. The first newline of a raw string is
// dropped.
std::string expected(const std::string& text);

} // namespace reports::testing
