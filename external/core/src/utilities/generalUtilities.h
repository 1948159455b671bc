#pragma once
// Small services the whole system uses: the free file unit on which every file is opened,
// upper- and lower-casing, and blank padding of texts that arrive NUL-terminated.

#include <string>
#include <string_view>

namespace utilities {

// Units handed out by getFreeLuNumber.
constexpr int firstFreeUnit = 11;
constexpr int lastFreeUnit = 99;
constexpr int noFreeUnit = 0;  // set when every unit from 11 to 99 is open

// A unit on which no file is open: the unit handed out last when it is free again, else the
// first free one from 11 on. Since every caller opens, uses and closes its file at once, the unit
// handed out last is normally handed out again without a search.
// When every unit is taken the unit is noFreeUnit (on which every open fails), the shortage is
// written to standard error, and the result is false.
bool getFreeLuNumber(int& unit);

// Copies with a to z replaced by A to Z (toUpper) or the reverse (toLower); nothing else changes.
std::string toUpper(std::string_view text);
std::string toLower(std::string_view text);

// Same length, every character from the first NUL on replaced by a blank.
std::string nulTerminatedToPadded(std::string_view text);

} // namespace utilities
