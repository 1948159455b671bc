#include "verification/main/commandLine.h"

#include "platform/fixedText.h"
#include "platform/freeFormatRead.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/runnerSwitches.h"

namespace verificationMain {

const char* const usageLine = "usage: trialdeck [ALL | QM | CORE | PROB | PROBABILISTIC] [run level] [/s] [/p folder]";

CommandLine readCommandLine(const std::vector<std::string>& arguments) {
  constexpr std::size_t argumentLength = 128;
  CommandLine line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.size() > argumentLength) {
      line.errors.push_back("Argument " + std::to_string(i + 1) + " is longer than " + std::to_string(argumentLength) +
                            " characters");
      continue;
    }
    if (argument == "/s") continue;
    const std::string switchText = platform::trim(argument);
    if (framework::isSilentSwitch(switchText)) continue;
    if (framework::isPathSwitch(switchText)) {
      ++i;  // the folder belongs to the switch
      continue;
    }
    const std::string upper = platform::trimRight(utilities::toUpper(argument));
    if (upper == "ALL" || upper == "QM" || upper == "CORE" || upper == "PROB" || upper == "PROBABILISTIC") {
      line.testSet = upper;
      continue;
    }
    platform::FreeReader reader(upper);
    int level = 0;
    if (reader.read(level)) {
      line.runLevel = level;
      continue;
    }
    line.errors.push_back("Argument \"" + argument + "\" is neither a test set, a run level nor a switch");
  }
  return line;
}

} // namespace verificationMain
