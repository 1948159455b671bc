#pragma once
// Fixed-length texts.
//
// Texts are held as std::string with their value. Fixed length and blank padding matter only
// where they can be seen: in written output, at the boundary of an outside library (blank-padded
// buffers going in, NUL-terminated texts coming back) and where a text is cut to a declared
// length. These helpers are the one place where texts are padded, cut and trimmed.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The text blank-padded or cut to exactly `length` characters.
std::string padTo(std::string_view text, std::size_t length);

// The text cut to at most `length` characters (never padded).
std::string cutTo(std::string_view text, std::size_t length);

// Without trailing blanks (a blank is ' ' only, as for a fixed-length text).
std::string trimRight(std::string_view text);

// Without leading blanks.
std::string trimLeft(std::string_view text);

// Without leading and trailing blanks.
std::string trim(std::string_view text);

// Leading blanks moved to the end: same length, text left-adjusted.
std::string adjustLeft(std::string_view text);

// Trailing blanks moved to the front: same length, text right-adjusted.
std::string adjustRight(std::string_view text);

// Copies `text` into a blank-padded buffer of `length` bytes (no NUL), cutting when longer.
void toPaddedBuffer(std::string_view text, char* buffer, std::size_t length);

// Copies `text` into a buffer of `length` bytes as a NUL-terminated text, cutting so that the
// NUL fits. A zero length writes nothing.
void toNulTerminatedBuffer(std::string_view text, char* buffer, std::size_t length);

// The text held in a buffer of `length` bytes that an outside library filled: everything from the
// first NUL on is dropped, then trailing blanks.
std::string fromLibraryBuffer(const char* buffer, std::size_t length);

// Same length, every character from the first NUL on replaced by a blank.
std::string nulToBlanks(std::string_view text);

// Upper- and lower-casing of the letters a to z only; every other character is kept.
std::string upperCase(std::string_view text);
std::string lowerCase(std::string_view text);

} // namespace platform
