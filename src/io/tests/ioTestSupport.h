#pragma once
// Shared by the unit tests of the input data: the messages the logging library prints while a
// test runs, and (from the probabilistic kernel's tests) the working folder with the logging
// library at hand and the expected-fatal-error mode around one call.

#include <fstream>
#include <string>
#include <vector>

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

} // namespace io::testing
