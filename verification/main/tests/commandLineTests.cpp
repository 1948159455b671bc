// The command line of the verification program: test set and run level, and the arguments it
// cannot take.

#include "verification/main/commandLine.h"

#include <gtest/gtest.h>

namespace {

std::string unknown(const std::string& argument) {
  return "Argument \"" + argument + "\" is neither a test set, a run level nor a switch";
}

TEST(CommandLine, TestSetAndRunLevel) {
  struct Case {
    std::vector<std::string> arguments;
    std::string testSet;
    int runLevel;
    std::vector<std::string> errors;
  } cases[] = {
      {{}, "QM", 3, {}},
      {{"all", "2"}, "ALL", 2, {}},
      {{"prob", "core"}, "CORE", 3, {}},                 // a later keyword wins
      {{"ProBabiListic"}, "PROBABILISTIC", 3, {}},
      {{"/S"}, "QM", 3, {unknown("/S")}},                // neither skipped nor read
      {{"/s", "prob"}, "PROB", 3, {}},
      {{"PROBX"}, "QM", 3, {unknown("PROBX")}},          // a misspelt test set is named
      {{"x7"}, "QM", 3, {unknown("x7")}},                // not an integer
      {{"1,2"}, "QM", 1, {}},                            // reads as its first number
      {{" 4"}, "QM", 4, {}},
      {{" all"}, "QM", 3, {unknown(" all")}},            // a leading blank is no keyword
      {{"core", "-s", "-p", "results"}, "CORE", 3, {}},  // the runner's switches pass unread
      {{"/silent", " -silent ", "/path", "x", "-path", "y"}, "QM", 3, {}},
      {{"-p", "12"}, "QM", 3, {}},                       // a folder named by a number is no level
      {{"/p", "all"}, "QM", 3, {}},                      // ... nor a test set
      {{"core", "-p"}, "CORE", 3, {}},                   // the runner says a folder is missing
      {{"prob", std::string(129, 'x'), "core", "1"}, "CORE", 1, {"Argument 2 is longer than 128 characters"}},
      {{"CROE"}, "QM", 3, {unknown("CROE")}},            // does not run "QM" in place of "CORE"
      {{std::string(128, ' '), "core"}, "CORE", 3, {unknown(std::string(128, ' '))}},
  };
  for (const auto& c : cases) {
    const auto line = verificationMain::readCommandLine(c.arguments);
    EXPECT_EQ(line.testSet, c.testSet) << testing::PrintToString(c.arguments);
    EXPECT_EQ(line.runLevel, c.runLevel) << testing::PrintToString(c.arguments);
    EXPECT_EQ(line.errors, c.errors) << testing::PrintToString(c.arguments);
  }
}

} // namespace
