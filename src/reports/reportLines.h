#pragma once
// Pieces of the lines of the input report, shared by its blocks.
//
// Every line of the report is written trimmed (utilities::writeLine): trailing blanks go, leading
// blanks stay, and a blank line is empty. A label and a text value are joined without separator:
// the label, then the value at its declared length, so that a blank value leaves the label alone.
// Numbers go through the edit descriptors of platform/textFormat.h; asterisks fill a field that is
// too narrow.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace reports {

// Rules of the report.
constexpr int ruleLength = 142;        // around the header ("=") and between the blocks ("-")
constexpr int shortRuleLength = 60;    // closing each fault tree and inside the load-variable block

// Declared lengths of the texts of the input data.
constexpr std::size_t shortTextLength = 32;   // project name, area number, units, region, HLCD names
constexpr std::size_t longTextLength = 255;   // names and descriptions

// A text value at its declared length (cut when longer).
std::string fixedText(std::string_view value, std::size_t declaredLength);

// The field Aw of a text of a declared length: its first w characters.
std::string firstCharacters(std::string_view value, std::size_t declaredLength, int w);

// A number field with its leading blanks moved to the end, then trimmed: "I5, left-aligned".
std::string leftAligned(std::string_view field);

// A label blank-padded or cut to `width` characters.
std::string labelField(std::string_view label, std::size_t width);

// A label of `width` characters ending in ": ": the name blank-padded to width - 2, then ": ".
std::string colonLabel(std::string_view name, std::size_t width);

// The field TRn (or nX): n blanks.
std::string blanks(int n);

// A rule of 142 (or `length`) copies of `character`.
void writeRule(int unit, char character = '-', int length = ruleLength);

// An empty line.
void writeEmptyLine(int unit);

// The lines "Executable name    : " with the running program's file name and "Executable version : "
// with that file's version (the name alone and version 0.0.0.0 when they cannot be obtained), as the
// input report and the computation log begin.
std::pair<std::string, std::string> executableNameAndVersionLines();

} // namespace reports
