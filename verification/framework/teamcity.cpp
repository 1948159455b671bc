/*
 * Builds each TeamCity message as one string and hands it to write_standard_output_line in a
 * single call. No state is kept here, so the order of messages rests on the caller.
 */
#include "verification/framework/teamcity.h"

#include "platform/fixedText.h"
#include "verification/framework/console.h"

namespace framework {

// Reads the input once and never rereads its own output, so an added bar is not escaped again:
// a|b' becomes a||b|'.
std::string escapeTeamcity(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    switch (c) {
      case '|': out += "||"; continue;
      case '\'': out += "|'"; continue;
      case '[': out += "|["; continue;
      case ']': out += "|]"; continue;
      case '\n': out += "|n"; continue;
      case '\r': out += "|r"; continue;
      default: break;
    }
    // The three line breaks of Unicode beyond newline and return, in UTF-8.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(value[k]); };
    // The length is tested before the next byte is read, so a sequence cut off at the end is
    // copied unchanged, as is C2 A9.
    if (byte(i) == 0xC2 && i + 1 < value.size() && byte(i + 1) == 0x85) {
      out += "|x";
      ++i;
    } else if (byte(i) == 0xE2 && i + 2 < value.size() && byte(i + 1) == 0x80 &&
               (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) {
      out += byte(i + 2) == 0xA8 ? "|l" : "|p";
      // Skips two bytes; the loop's own step passes the third.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

namespace {
// Only for texts put between the quotes: the message's own brackets and quotes would be escaped
// too.
std::string value(std::string_view text) { return escapeTeamcity(platform::trimRight(text)); }
} // namespace

void teamcity_test_started(std::string_view name) {
  write_standard_output_line("##teamcity[testStarted name='" + value(name) + "']");
}

// Does not close the test: run_test sends testFinished after it.
void teamcity_test_ignored(std::string_view name, std::string_view reason) {
  write_standard_output_line("##teamcity[testIgnored name='" + value(name) + "' message='" +
                             value(reason) + "']");
}

void teamcity_test_failed(std::string_view name, std::string_view message, std::string_view details) {
  write_standard_output_line("##teamcity[testFailed name='" + value(name) + "' message='" +
                             value(message) + "' details='" + value(details) + "']");
}

void teamcity_test_finished(std::string_view name) {
  write_standard_output_line("##teamcity[testFinished name='" + value(name) + "']");
}

void teamcity_build_problem(std::string_view description) {
  write_standard_output_line("##teamcity[buildProblem description='" + value(description) + "']");
}

} // namespace framework
