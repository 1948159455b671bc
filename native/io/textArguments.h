#pragma once
// Texts crossing the library's boundary. Texts come in blank-padded with their length: trailing
// blanks are dropped and a NUL ends the text, leading and inner blanks stay. File names then go
// through the platform's path conversion. Texts go out blank-padded and cut to the caller's
// length; the last-error text ends in a NUL where one fits.

#include "native/io/nativeIoLibrary.h"

#include <string>
#include <string_view>

namespace nativeIo {

// A text argument; empty for a null text or a length below 1.
std::string receivedText(const char* text, nativeIoLength length);

// A file-name argument in this platform's form.
std::string receivedPath(const char* text, nativeIoLength length);

// Writes `text` blank-padded into the caller's buffer of `length` bytes, cut to it.
void returnPadded(std::string_view text, char* buffer, nativeIoLength length);

// Writes `text`, a NUL when it fits, and blanks after it into the caller's buffer.
void returnNulTerminated(std::string_view text, char* buffer, nativeIoLength length);

} // namespace nativeIo
