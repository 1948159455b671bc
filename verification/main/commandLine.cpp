/*
 * Turns the argument list into a CommandLine and holds the texts that explain the arguments.
 * readCommandLine makes one pass and tries each argument as a request, a runner switch, a test-set
 * keyword and a run level, in that order; what fits none becomes a line in `errors`. Nothing is
 * printed or ended here: main acts on the result, and answers a request before it looks at the
 * errors.
 */
#include "verification/main/commandLine.h"

#include "platform/fixedText.h"
#include "platform/freeFormatRead.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/runnerSwitches.h"

namespace verificationMain {

const char* const usageLine = "usage: trialdeck [ALL | QM | CORE | PROB | PROBABILISTIC] [run level] [/s] [/p folder]";

// Built at program start from usageLine, which is a constant pointer and so is set before any
// string is constructed. The tests look up every keyword and switch in this text as a separate
// word, and the "QM" line with its exact spacing, so a change of layout can fail them.
const std::string helpText =
    std::string(usageLine) +
    "\n"
    "       trialdeck --help | -h | --version\n"
    "       trialdeck --console-check < FILE\n"
    "\n"
    "Runs a test set of the verification suites against the reliability kernel and reports every\n"
    "test on the console (with TeamCity service messages) and in the HTML report trialdeck.html.\n"
    "\n"
    "Test sets (in any case; a later one replaces an earlier one):\n"
    "  QM              the default: the database, general, data-structure, failure-mechanism,\n"
    "                  hydraulic-load, dune-load and combination suites\n"
    "  CORE            the logging, core-utility and physics suites\n"
    "  PROB            the probabilistic suites (also PROBABILISTIC)\n"
    "  ALL             QM, CORE and PROB, then at run level 1 the mechanism, section-combination,\n"
    "                  integration and project-run suites and five integration cases\n"
    "\n"
    "Run level: a whole number, default 3. Tests registered at a higher level are reported as\n"
    "ignored; a lower level is a smaller, quicker run.\n"
    "\n"
    "Switches:\n"
    "  /s, -s, /silent, -silent      do not show the report when the run ends\n"
    "  /p, -p, /path, -path FOLDER   run in FOLDER instead of the current folder\n"
    "  -h, --help                    print this text and end\n"
    "  --version                     print the program's version and end\n"
    "  --console-check               whether FILE, on standard input, is the console of the run\n"
    "                                whose progress file trialdeck.lst lies in the current folder,\n"
    "                                or a copy of it (as scripts/trialdeck.sh asks before it goes on\n"
    "                                in it): status 0 when it holds what the record keeps of the\n"
    "                                console where it goes, else 1 and why on standard output;\n"
    "                                nothing is run or written\n"
    "\n"
    "Outputs go to the working folder (the current folder, or FOLDER): the report trialdeck.html,\n"
    "the run-control file trialdeck.run, the progress file trialdeck.lst (removed when the run\n"
    "completes; a program started again in the same folder resumes from it) and the files the\n"
    "tests write. The tests read their data from a working folder laid out for them: start the\n"
    "program through scripts/trialdeck.sh, or in a folder made by scripts/prepare-workdir.sh.\n"
    "\n"
    "Exit status:\n"
    "  0     every test passed (over all the runs the sequence needed)\n"
    "  1     a test or an assertion failed, no test ran, or the folder of /p cannot be entered\n"
    "  2     an argument the program cannot take, /p without a folder (nothing is run or written)\n"
    "  4     another trialdeck runs in the working folder, or the folder cannot be locked\n"
    "        (nothing is run or written)\n"
    "  5     a write was lost for lack of room (a full disk, ulimit -f): the run stopped, and the\n"
    "        next start, with room, goes on where it stopped\n"
    "  6     an output was lost (the report, the progress file, the console, a file a test\n"
    "        writes: refused, or removed, linked or replaced while the run went on; named on\n"
    "        standard error), whatever the tests' results\n"
    "  7     the run-control file trialdeck.run went away while the run went on: the run\n"
    "        stopped, and the next start goes on where it stopped\n"
    "  8     trialdeck.lst holds no record this start can take up (a file of another's, or a record\n"
    "        the report no longer agrees with: named on standard error); nothing is run, and\n"
    "        neither it nor the report is changed\n"
    "  255   a test ended the program with a fatal error it did not expect\n"
    "  130   stopped by Ctrl-C (SIGINT), 143 by SIGTERM, 129 by SIGHUP, 131 by SIGQUIT, 141 by\n"
    "        SIGPIPE (the reader of its output is gone): the interrupted test runs again at the\n"
    "        next start\n"
    "  128+N (a shell's number) another signal N ended it: a crash (134 abort, 139 segmentation\n"
    "        fault) or a kill (137)\n"
    "After 255, 130, 143, 5, 7 or a crash the run is not complete: trialdeck.lst is left, and the\n"
    "program started again in the same folder goes on where it stopped (a test that ended the program\n"
    "counts as failed, an interrupted one runs again). Some tests of ALL end the program, so ALL\n"
    "started by hand needs several starts; scripts/trialdeck.sh and scripts/run-sequence.sh start\n"
    "the program again until the run is complete. To start afresh, remove trialdeck.lst first.\n";

// An argument that cannot be taken does not stop the pass: "prob", 129 times x, "core", "1" gives
// set CORE, level 1 and one error, for argument 2.
CommandLine readCommandLine(const std::vector<std::string>& arguments) {
  constexpr std::size_t argumentLength = 128;
  CommandLine line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The length is that of the raw argument, blanks included: 128 characters pass, 129 do not.
    // The message gives the position, counted from 1, instead of the long text. A folder after a
    // path switch is stepped over below and never measured.
    if (argument.size() > argumentLength) {
      line.errors.push_back("Argument " + std::to_string(i + 1) + " is longer than " + std::to_string(argumentLength) +
                            " characters");
      continue;
    }
    // Requests and switches are compared without outer blanks but in exact case, so " --version "
    // is a request while "--HELP" falls through to the errors.
    const std::string switchText = platform::trim(argument);
    if (switchText == "--help" || switchText == "-h" || switchText == "--version" || switchText == "--console-check") {
      // Request::run means that no request came before. A later one is still accepted without an
      // error but changes nothing: "-h --version" stays help.
      if (line.request == Request::run)
        line.request = switchText == "--version"         ? Request::version
                       : switchText == "--console-check" ? Request::consoleCheck
                                                         : Request::help;
      continue;
    }
    // Nothing is stored for the switch: the runner gets the arguments itself, through
    // set_program_arguments in main.
    if (framework::isSilentSwitch(switchText)) continue;
    // Moving `i` on takes the folder out of the loop, so "-p 12" leaves the level at 3 and "-p
    // --help" requests nothing. After a path switch in last place `i` equals the size; the loop
    // then adds one more, and its `<` test still ends it.
    if (framework::isPathSwitch(switchText)) {
      // The folder belongs to the switch. Without one the run would happen in the current folder,
      // which the switch was given to avoid.
      if (++i == arguments.size()) line.errors.push_back("The switch " + switchText + " has no folder after it");
      continue;
    }
    // Starts from the argument, not from the trimmed text: trailing blanks are dropped but a
    // leading one stays, so " all" is no keyword.
    const std::string upper = platform::trimRight(utilities::toUpper(argument));
    if (upper == "ALL" || upper == "QM" || upper == "CORE" || upper == "PROB" || upper == "PROBABILISTIC") {
      // The keyword is kept as given, so PROBABILISTIC is not turned into PROB; the program
      // selects the suites of both by the prefix "PROB".
      line.testSet = upper;
      continue;
    }
    // Comes after the keywords and accepts what the reader can take as a first integer: " 4" gives
    // 4 and "1,2" gives 1, while "x7" fails. The value goes through `level`, so a failed read
    // leaves the run level as it was. No range is checked.
    platform::FreeReader reader(upper);
    int level = 0;
    if (reader.read(level)) {
      line.runLevel = level;
      continue;
    }
    // Quotes the argument untrimmed and in its own case, so that a stray blank, as in " all",
    // shows in the message.
    line.errors.push_back("Argument \"" + argument + "\" is neither a test set, a run level nor a switch");
  }
  return line;
}

} // namespace verificationMain
