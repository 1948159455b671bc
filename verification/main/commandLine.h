#pragma once
// The command line of the verification program: a test set and a run level.

#include <string>
#include <vector>

namespace verificationMain {

struct CommandLine {
  std::string testSet = "QM";  // "ALL", "QM", "CORE", "PROB" or "PROBABILISTIC"
  int runLevel = 3;
  std::vector<std::string> notes;  // console lines naming the arguments that were not used
};

// Reads the arguments (without the program name) from the first to the last:
//   - an argument longer than 128 characters ends the reading; what was read before it holds;
//   - "/s" (exactly) is skipped, and so are the runner's other switches: "-s", "-silent",
//     "/silent", and a path switch ("-p", "/p", "-path", "/path") with the folder after it,
//     which is never taken for a test set or a run level;
//   - an argument that, upper-cased, is a test-set keyword selects that set (a later one wins);
//   - anything else that reads as a free-format integer ("2", " 3", "1,2") is the run level;
//   - the rest is ignored, and named in `notes` (a misspelt test set would otherwise pass
//     unnoticed while the default set runs); so is an argument that ends the reading.
CommandLine readCommandLine(const std::vector<std::string>& arguments);

} // namespace verificationMain
