#pragma once
// Lines of the kernel's text reports (input report, computation log): a line, a label with a
// value, a rule of repeated characters, and a short integer text.
//
// A unit is the number of a file the caller has opened; a unit below 1 is the screen (standard
// output). Lines are written without trailing blanks. The routines open and close nothing; a line
// that cannot be written (the unit is not open) is reported as an error through the logging
// binding.

#include <string>
#include <string_view>

namespace utilities {

constexpr std::size_t labelLineLength = 120;  // lines of writeLabelAndValue are built in 120 characters

// Writes the text without trailing blanks as one line.
void writeLine(int unit, std::string_view text);

// Writes label and value by the layout "(A, Fw.d)": the label unchanged, then the value in fixed
// notation of width w with d decimals (asterisks when it does not fit). Blanks in the layout and
// the case of its letters do not matter. The line is cut to 120 characters. A layout of any other
// form is reported as an error and the label is written alone.
void writeLabelAndValue(int unit, std::string_view layout, std::string_view label, double value);

// Writes n copies of the first character of `character` (a blank when it is empty); n below 1
// writes an empty line, as does a rule of blanks.
void writeCharacterLine(int unit, std::string_view character, int n);

// The integer right-aligned in 5 characters; five asterisks when it does not fit.
std::string integerToString(int value);

} // namespace utilities
