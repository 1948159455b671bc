#pragma once
// The command line of the verification program: a test set and a run level.

#include <string>
#include <vector>

namespace verificationMain {

struct CommandLine {
  std::string testSet = "QM";  // "ALL", "QM", "CORE", "PROB" or "PROBABILISTIC"
  int runLevel = 3;
};

// Reads the arguments (without the program name) from the first to the last:
//   - an argument longer than 128 characters ends the reading; what was read before it holds;
//   - "/s" (exactly) is skipped;
//   - an argument that, upper-cased, is a test-set keyword selects that set (a later one wins);
//   - anything else that reads as a free-format integer ("2", " 3", "1,2") is the run level;
//   - the rest is ignored (the runner's own switches "-s", "-p" and the like among them).
CommandLine readCommandLine(const std::vector<std::string>& arguments);

} // namespace verificationMain
