#pragma once
// The command line of the verification program: a test set and a run level, or a request for
// the usage or the version.

#include <string>
#include <vector>

namespace verificationMain {

// What the program is asked to do: run the tests, print its usage or its version and end, or say
// whether standard input is the console of the run in the current folder (framework::console_disagrees).
enum class Request { run, help, version, consoleCheck };

struct CommandLine {
  Request request = Request::run;
  std::string testSet = "QM";  // "ALL", "QM", "CORE", "PROB" or "PROBABILISTIC"
  int runLevel = 3;
  std::vector<std::string> errors;  // one line per argument the program cannot take
};

// The line that says how the program is called.
extern const char* const usageLine;

// What "--help" prints: the usage line, the test sets and which is the default, run levels,
// switches, where the outputs go and the exit statuses.
extern const std::string helpText;

// Reads the arguments (without the program name) from the first to the last:
//   - "--help" or "-h", "--version" and "--console-check" (compared without leading and trailing
//     blanks, as the switches are) ask for the usage, the version or the check of a console: the
//     first of them decides, and the program answers it and ends whatever else the line holds,
//     running nothing and writing no file;
//   - the runner's switches are skipped: the silent switches ("/s", "-s", "/silent",
//     "-silent"), and a path switch ("-p", "/p", "-path", "/path") with the folder after it,
//     which is never taken for a test set or a run level (a path switch without one, the last
//     argument, is named in `errors`);
//   - an argument that, upper-cased, is a test-set keyword selects that set (a later one wins);
//   - anything else that reads as a free-format integer ("2", " 3", "1,2") is the run level;
//   - the rest (a misspelt test set, an argument longer than 128 characters) is named in
//     `errors`: the program then ends before any test, since running the default set in its
//     place could pass for a run of the set that was asked for.
CommandLine readCommandLine(const std::vector<std::string>& arguments);

} // namespace verificationMain
