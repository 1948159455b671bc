#pragma once
// Shared by the unit tests of the input data: the messages the logging library prints while a
// test runs, and (from the probabilistic kernel's tests) the working folder with the logging
// library at hand and the expected-fatal-error mode around one call.

#include <filesystem>
#include <fstream>
#include <system_error>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feedback/feedback.h"
#include "probabilistic/tests/probabilisticTestSupport.h"

namespace io::testing {

using probabilistic::testing::expectingFatalError;
using probabilistic::testing::FatalOutcome;

// Logs to a file of the working folder while the object lives; lines() closes the log and gives
// what was printed. Errors print "Error: " and the text, followed by the context texts.
class CapturedMessages {
public:
  CapturedMessages() { feedback::feedbackInitialise(feedback::outputLogFile, fileName, feedback::verboseBasic); }
  ~CapturedMessages() { feedback::feedbackClose(); }
  CapturedMessages(const CapturedMessages&) = delete;
  CapturedMessages& operator=(const CapturedMessages&) = delete;

  std::vector<std::string> lines() {
    feedback::feedbackClose();
    std::vector<std::string> result;
    std::ifstream in(fileName);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }

  // How many printed lines are exactly `line`.
  int count(const std::string& line) {
    int n = 0;
    for (const std::string& printed : lines()) n += printed == line ? 1 : 0;
    return n;
  }

private:
  static constexpr const char* fileName = "ioUnitTests.log";
};

// What a calculation's write of an alpha at a position without a variable prints inside a
// transaction: the library's refusal, the writer's fatal error, and the end of the transaction,
// which commits nothing; the last fatal error is the end's, and it names the refusal.
inline void expectRefusedAlphaAndFailedEnd(CapturedMessages& messages, const FatalOutcome& fatal) {
  const std::string refused =
      "_WriteData: table 34: an alpha needs a strength or a load variable (strength variable 0, load variable 0)";
  const std::string ended = "Fatal error: Ending a database transaction failed: a call inside the transaction failed (" +
                            refused + "); no file of the transaction is committed";
  EXPECT_EQ(messages.count("Fatal error: Error message: " + refused), 1);
  EXPECT_EQ(messages.count("Fatal error: Error writing alpha for strength variable 0"), 1);
  EXPECT_EQ(messages.count(ended), 1);
  EXPECT_EQ(fatal.message, ended);
}

// The working folder of probabilistic::testing::LoggingEnvironment, with the native input/output
// library of the program folder linked into it as well.
class IoEnvironment : public probabilistic::testing::LoggingEnvironment {
public:
  void SetUp() override {
    LoggingEnvironment::SetUp();  // makes the working folder and enters it
    namespace fs = std::filesystem;
    const fs::path link = fs::current_path() / "Quellmark.IO.Native.so";
    std::error_code ignored;
    fs::remove(link, ignored);
    fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / "Quellmark.IO.Native.so", link);
  }
};

} // namespace io::testing
