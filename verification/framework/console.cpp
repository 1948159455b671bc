#include "verification/framework/console.h"

#include <cstdio>

namespace framework {

std::string escapeConsole(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if ((u < 0x20 && c != '\t') || u == 0x7f) {
      static const char digits[] = "0123456789ABCDEF";
      out += "\\x";
      out += digits[u >> 4];
      out += digits[u & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

namespace {
std::string* captured = nullptr;
} // namespace

void capture_standard_output(std::string* buffer) { captured = buffer; }

void write_standard_output_line(std::string_view line) {
  if (captured) {
    captured->append(line);
    captured->push_back('\n');
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void console_line(std::string_view line) { write_standard_output_line(escapeConsole(line)); }

void console_free_line(std::string_view pieces) {
  write_standard_output_line(" " + escapeConsole(pieces));
}

void console_empty_line() { write_standard_output_line(""); }

} // namespace framework
