// The command line of the verification program: test set and run level, and the arguments it
// names as unused.

#include "verification/main/commandLine.h"

#include <gtest/gtest.h>

namespace {

std::string unused(const std::string& argument) {
  return "Argument \"" + argument + "\" is neither a test set, a run level nor a switch: ignored";
}

TEST(CommandLine, TestSetAndRunLevel) {
  struct Case {
    std::vector<std::string> arguments;
    std::string testSet;
    int runLevel;
    std::vector<std::string> notes;
  } cases[] = {
      {{}, "QM", 3, {}},
      {{"all", "2"}, "ALL", 2, {}},
      {{"prob", "core"}, "CORE", 3, {}},                 // a later keyword wins
      {{"ProBabiListic"}, "PROBABILISTIC", 3, {}},
      {{"/S"}, "QM", 3, {unused("/S")}},                 // neither skipped nor read
      {{"/s", "prob"}, "PROB", 3, {}},
      {{"PROBX"}, "QM", 3, {unused("PROBX")}},           // a misspelt test set is named
      {{"x7"}, "QM", 3, {unused("x7")}},                 // not an integer
      {{"1,2"}, "QM", 1, {}},                            // reads as its first number
      {{" 4"}, "QM", 4, {}},
      {{" all"}, "QM", 3, {unused(" all")}},             // a leading blank is no keyword
      {{"core", "-s", "-p", "results"}, "CORE", 3, {}},  // the runner's switches pass unread
      {{"/silent", " -silent ", "/path", "x", "-path", "y"}, "QM", 3, {}},
      {{"-p", "12"}, "QM", 3, {}},                       // a folder named by a number is no level
      {{"/p", "all"}, "QM", 3, {}},                      // ... nor a test set
      {{"core", "-p"}, "CORE", 3, {}},                   // the runner says a folder is missing
      {{"prob", std::string(129, 'x'), "core", "1"}, "PROB", 3,
       {"Argument 2 is longer than 128 characters: it and the arguments after it are ignored"}},
      {{std::string(128, ' '), "core"}, "CORE", 3, {unused(std::string(128, ' '))}},
  };
  for (const auto& c : cases) {
    const auto line = verificationMain::readCommandLine(c.arguments);
    EXPECT_EQ(line.testSet, c.testSet) << testing::PrintToString(c.arguments);
    EXPECT_EQ(line.runLevel, c.runLevel) << testing::PrintToString(c.arguments);
    EXPECT_EQ(line.notes, c.notes) << testing::PrintToString(c.arguments);
  }
}

} // namespace
