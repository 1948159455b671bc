#pragma once
// The command line of the verification program: a test set and a run level.

#include <string>
#include <vector>

namespace verificationMain {

struct CommandLine {
  std::string testSet = "QM";  // "ALL", "QM", "CORE", "PROB" or "PROBABILISTIC"
  int runLevel = 3;
  std::vector<std::string> errors;  // one line per argument the program cannot take
};

// The line that says how the program is called.
extern const char* const usageLine;

// Reads the arguments (without the program name) from the first to the last:
//   - "/s" (exactly) is skipped, and so are the runner's other switches: "-s", "-silent",
//     "/silent", and a path switch ("-p", "/p", "-path", "/path") with the folder after it,
//     which is never taken for a test set or a run level;
//   - an argument that, upper-cased, is a test-set keyword selects that set (a later one wins);
//   - anything else that reads as a free-format integer ("2", " 3", "1,2") is the run level;
//   - the rest (a misspelt test set, an argument longer than 128 characters) is named in
//     `errors`: the program then ends before any test, since running the default set in its
//     place could pass for a run of the set that was asked for.
CommandLine readCommandLine(const std::vector<std::string>& arguments);

} // namespace verificationMain
