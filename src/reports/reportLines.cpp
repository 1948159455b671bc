/*
 * Builds the pieces of report lines as strings and writes rules and empty lines straight to a
 * unit. Padding and cutting to a width go through platform::padTo, on which fixedText and
 * labelField rest; firstCharacters and colonLabel build on those two in turn. Nothing is kept
 * between calls.
 */
#include "reports/reportLines.h"

#include "platform/fixedText.h"
#include "platform/indexedArray.h"
#include "platform/textFormat.h"
#include "utilities/executableInfo.h"
#include "utilities/outputUtilities.h"

namespace reports {

std::string fixedText(std::string_view value, std::size_t declaredLength) {
  return platform::padTo(value, declaredLength);
}

std::string firstCharacters(std::string_view value, std::size_t declaredLength, int w) {
  return platform::formatA(fixedText(value, declaredLength), w);
}

std::string leftAligned(std::string_view field) { return platform::trimRight(platform::adjustLeft(field)); }

std::string labelField(std::string_view label, std::size_t width) { return platform::padTo(label, width); }

std::string colonLabel(std::string_view name, std::size_t width) { return labelField(name, width - 2) + ": "; }

// A zero or negative count gives an empty string; without the test the cast would turn -1 into a
// huge size.
std::string blanks(int n) { return std::string(n > 0 ? static_cast<std::size_t>(n) : 0, ' '); }

void writeRule(int unit, char character, int length) {
  utilities::writeCharacterLine(unit, std::string_view(&character, 1), length);
}

void writeEmptyLine(int unit) { utilities::writeLine(unit, ""); }

std::pair<std::string, std::string> executableNameAndVersionLines() {
  std::string executable;
  utilities::getFileNameModule(0, executable);
  platform::Array<int> version;
  const std::string versionText =
      utilities::getFileVersion(fixedText(executable, utilities::moduleFileNameLength), version);
  return {"Executable name    : " + executable, "Executable version : " + versionText};
}

} // namespace reports
