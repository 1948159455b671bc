// The command line of the verification program: test set and run level.

#include "verification/main/commandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, TestSetAndRunLevel) {
  struct Case {
    std::vector<std::string> arguments;
    std::string testSet;
    int runLevel;
  } cases[] = {
      {{}, "QM", 3},
      {{"all", "2"}, "ALL", 2},
      {{"prob", "core"}, "CORE", 3},                 // a later keyword wins
      {{"ProBabiListic"}, "PROBABILISTIC", 3},
      {{"/S"}, "QM", 3},                             // neither skipped nor read
      {{"/s", "prob"}, "PROB", 3},
      {{"x7"}, "QM", 3},                             // not an integer
      {{"1,2"}, "QM", 1},                            // reads as its first number
      {{" 4"}, "QM", 4},
      {{" all"}, "QM", 3},                           // a leading blank is no keyword
      {{"core", "-s", "-p", "results"}, "CORE", 3},  // the runner's switches pass unread
      {{"-p", "12"}, "QM", 12},                      // a folder named by a number is a level
      {{"prob", std::string(129, 'x'), "core", "1"}, "PROB", 3},  // a too long argument ends it
      {{std::string(128, ' '), "core"}, "CORE", 3},
  };
  for (const auto& c : cases) {
    const auto line = verificationMain::readCommandLine(c.arguments);
    EXPECT_EQ(line.testSet, c.testSet) << testing::PrintToString(c.arguments);
    EXPECT_EQ(line.runLevel, c.runLevel) << testing::PrintToString(c.arguments);
  }
}

} // namespace
