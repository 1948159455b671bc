#include "verification/main/commandLine.h"

#include "platform/fixedText.h"
#include "platform/freeFormatRead.h"
#include "utilities/generalUtilities.h"

namespace verificationMain {

CommandLine readCommandLine(const std::vector<std::string>& arguments) {
  constexpr std::size_t argumentLength = 128;
  CommandLine line;
  for (const auto& argument : arguments) {
    if (argument.size() > argumentLength) break;
    if (argument == "/s") continue;
    const std::string upper = platform::trimRight(utilities::toUpper(argument));
    if (upper == "ALL" || upper == "QM" || upper == "CORE" || upper == "PROB" || upper == "PROBABILISTIC") {
      line.testSet = upper;
      continue;
    }
    platform::FreeReader reader(upper);
    int level = 0;
    if (reader.read(level)) line.runLevel = level;
  }
  return line;
}

} // namespace verificationMain
