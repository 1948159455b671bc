// The working folder of the report tests: the logging, utility and input/output libraries at hand,
// fatal errors that return when a test expects them.
#include "reports/tests/reportTestSupport.h"

#include "reports/computationLog.h"

#include <sstream>

namespace reports::testing {

namespace {
// These constants exist for their initialisers, which register the environments before the tests
// start; GoogleTest takes ownership of the objects. The order matters: set-up runs in order of
// registration, and the second environment puts its links in the folder made by the first.
const ::testing::Environment* const loggingEnvironment =
    ::testing::AddGlobalTestEnvironment(new probabilistic::testing::LoggingEnvironment);
const ::testing::Environment* const utilityEnvironment =
    ::testing::AddGlobalTestEnvironment(new LibrariesEnvironment);
} // namespace

std::string loggedBy(const std::function<void()>& write) {
  const std::string name = "computation.log";
  // The log is appended to, so a file left by an earlier run would otherwise show up in the text.
  std::filesystem::remove(name);
  setOutputFileName(name);
  write();
  setOutputFileActive(false);
  const std::string text = unitTesting::readFile(name);
  std::filesystem::remove(name);
  return text;
}

int lineCount(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  int n = 0;
  for (std::string each; std::getline(in, each);) n += each == line ? 1 : 0;
  return n;
}

std::string labelledLine(const std::string& label, const std::string& value) {
  // The size test keeps the unsigned subtraction from wrapping for labels over 40 characters,
  // which are cut instead.
  return std::string(label.size() < 40 ? 40 - label.size() : 0, ' ') + label.substr(0, 40) + " = " + value;
}

std::string expected(const std::string& text) {
  std::istringstream in(text.starts_with("\n") ? text.substr(1) : text);
  std::string result;
  for (std::string line; std::getline(in, line);) {
    if (line == "{=}") {
      line = std::string(142, '=');
    } else if (line == "{-}") {
      line = std::string(142, '-');
    } else if (line == "{-60}") {
      line = std::string(60, '-');
    }
    // Each line gets a newline, even a last one that had none.
    result += line + "\n";
  }
  return result;
}

} // namespace reports::testing
