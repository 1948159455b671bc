/*
 * Converts texts between free-length strings and the fixed-width or NUL-terminated forms that
 * output and outside libraries use. The functions keep no state: they return new strings or fill a
 * buffer of the caller. trimRight and trimLeft are the base of trim, the two adjust functions and
 * fromLibraryBuffer.
 */
#include "platform/fixedText.h"

#include <algorithm>
#include <cstring>

namespace platform {

std::string padTo(std::string_view text, std::size_t length) {
  // The cut comes first, so resize can only lengthen: "ab" at 4 gives "ab" and two blanks,
  // "abcdef" gives "abcd".
  std::string result(text.substr(0, std::min(text.size(), length)));
  result.resize(length, ' ');
  return result;
}

std::string cutTo(std::string_view text, std::size_t length) {
  return std::string(text.substr(0, std::min(text.size(), length)));
}

std::string trimRight(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string trimLeft(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  // A text of blanks only has no first character to keep, and substr(npos) would throw
  // std::out_of_range.
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string trim(std::string_view text) { return trimLeft(trimRight(text)); }

std::string adjustLeft(std::string_view text) { return padTo(trimLeft(text), text.size()); }

std::string adjustRight(std::string_view text) {
  const std::string value = trimRight(text);
  // The trimmed value is never longer than the text, so the subtraction cannot wrap.
  return std::string(text.size() - value.size(), ' ') + value;
}

void toPaddedBuffer(std::string_view text, char* buffer, std::size_t length) {
  const std::size_t n = std::min(text.size(), length);
  // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
  if (n > 0) std::memcpy(buffer, text.data(), n);
  if (length > n) std::memset(buffer + n, ' ', length - n);
}

void toNulTerminatedBuffer(std::string_view text, char* buffer, std::size_t length) {
  if (length == 0) return;
  // One byte is kept for the NUL: "abcdef" in 4 bytes becomes "abc" and the NUL. The zero test
  // above keeps length - 1 from wrapping.
  const std::size_t n = std::min(text.size(), length - 1);
  if (n > 0) std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

std::string fromLibraryBuffer(const char* buffer, std::size_t length) {
  // The search stops at `length`, so a buffer filled to the brim without a NUL is taken whole.
  const void* nul = std::memchr(buffer, '\0', length);
  const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - buffer) : length;
  return trimRight(std::string_view(buffer, n));
}

std::string nulToBlanks(std::string_view text) {
  std::string result(text);
  const auto nul = result.find('\0');
  if (nul != std::string::npos) std::fill(result.begin() + static_cast<std::ptrdiff_t>(nul), result.end(), ' ');
  return result;
}

std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

std::string lowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

} // namespace platform
