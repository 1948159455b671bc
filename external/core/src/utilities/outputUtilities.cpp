/*
 * Writes report lines to a unit or to the screen. Every routine that produces a line ends in
 * writeLine, which trims trailing blanks and picks the destination, so the screen rule and the
 * reporting of failed writes sit in one place. A label with a value first has its layout parsed
 * into width and decimals; integerToString only formats and writes nothing.
 */
#include "utilities/outputUtilities.h"

#include "feedback/feedback.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>

namespace utilities {

namespace {

struct FixedLayout {
  int width = 0;
  int decimals = 0;
};

// "(A, Fw.d)" with any blanks and either case; nothing else.
std::optional<FixedLayout> parseLayout(std::string_view layout) {
  std::string compact;
  for (char ch : layout) {
    if (ch != ' ') compact += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  const std::string_view head = "(A,F";
  // The shortest accepted form is "(A,F1.0)", 8 characters: the head of 4, three for the numbers
  // and the closing bracket.
  if (compact.size() < head.size() + 4 || compact.compare(0, head.size(), head) != 0 || compact.back() != ')') {
    return std::nullopt;
  }
  const std::string_view numbers(compact.data() + head.size(), compact.size() - head.size() - 1);
  const auto point = numbers.find('.');
  if (point == std::string_view::npos) return std::nullopt;
  FixedLayout result;
  // For "(A, f8.3)" numbers is "8.3", giving width 8 and decimals 3.
  const auto w = std::from_chars(numbers.data(), numbers.data() + point, result.width);
  const auto d = std::from_chars(numbers.data() + point + 1, numbers.data() + numbers.size(), result.decimals);
  // Both parses must stop exactly at the point and at the end, so "8x.3" and "8.3.1" are refused.
  if (w.ec != std::errc() || w.ptr != numbers.data() + point || d.ec != std::errc() ||
      d.ptr != numbers.data() + numbers.size() || result.width < 1 || result.width > 100 ||
      result.decimals < 0 || result.decimals >= result.width) {
    return std::nullopt;
  }
  return result;
}

} // namespace

void writeLine(int unit, std::string_view text) {
  const std::string line = platform::trimRight(text);
  if (unit < 1) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    return;
  }
  const int status = platform::writeLine(unit, line);
  if (status != platform::ioOk) {
    feedback::errorMessageTxt("Cannot write a line to unit " + std::to_string(unit) + ": " +
                              platform::ioErrorText(status));
  }
}

void writeLabelAndValue(int unit, std::string_view layout, std::string_view label, double value) {
  const auto fixed = parseLayout(layout);
  if (!fixed) {
    feedback::errorMessageTxt("Unknown layout for a label and a value: " + platform::trim(layout));
    // The label is still written, so the report keeps its line.
    writeLine(unit, platform::cutTo(label, labelLineLength));
    return;
  }
  const std::string line = std::string(label) + platform::formatF(value, fixed->width, fixed->decimals);
  writeLine(unit, platform::cutTo(line, labelLineLength));
}

void writeCharacterLine(int unit, std::string_view character, int n) {
  const char ch = character.empty() ? ' ' : character.front();
  // Without the test on n, a negative count would convert to a huge unsigned length.
  writeLine(unit, std::string(n > 0 ? static_cast<std::size_t>(n) : 0, ch));
}

std::string integerToString(int value) { return platform::formatI(value, 5); }

} // namespace utilities
