#include "verification/framework/console.h"

#include "platform/fileUnits.h"
#include "verification/framework/testRun.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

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

// Standard output as a watched file (watch_standard_output).
struct WatchedOutput {
  bool watched = false;
  bool lost = false;
  std::string name;  // the file's name when the watch began
};
WatchedOutput& watchedOutput() {
  static WatchedOutput w;
  return w;
}

// False once standard output, watched, is no longer the file of its name: said once.
bool standardOutputStillNamed() {
  auto& w = watchedOutput();
  if (!w.watched) return true;
  if (w.lost) return false;
  if (platform::stillNamedBy(1, w.name)) return true;
  w.lost = true;
  output_not_written("standard output (" + w.name + ")",
                     "its name no longer names the file the console and TeamCity lines went to (removed, linked or "
                     "replaced while the run went on); no further line is written to it");
  return false;
}
} // namespace

void watch_standard_output() {
  auto& w = watchedOutput();
  if (w.watched || w.lost) return;
  char path[4096] = {};
  const ssize_t length = ::readlink("/proc/self/fd/1", path, sizeof path - 1);
  if (length <= 0 || path[0] != '/') return;
  w.name.assign(path, static_cast<std::size_t>(length));
  w.watched = platform::stillNamedBy(1, w.name);
}

bool standard_output_lost() { return watchedOutput().lost; }

void capture_standard_output(std::string* buffer) { captured = buffer; }

void write_standard_output_line(std::string_view line) {
  if (captured) {
    captured->append(line);
    captured->push_back('\n');
    return;
  }
  write_standard_output(std::string(line) + '\n');
}

void write_standard_output(std::string_view text) {
  if (!standardOutputStillNamed()) return;
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && written) return;
  const int error = errno;
  std::clearerr(stdout);
  if (!platform::isRoomError(error)) return;  // a reader that is gone stops the run as SIGPIPE
  char path[512] = {};
  const ssize_t length = ::readlink("/proc/self/fd/1", path, sizeof path - 1);
  output_lacks_room("standard output" + (length > 0 ? " (" + std::string(path, static_cast<std::size_t>(length)) + ")"
                                                    : std::string()),
                    error);
}

void console_line(std::string_view line) { write_standard_output_line(escapeConsole(line)); }

void console_free_line(std::string_view pieces) {
  write_standard_output_line(" " + escapeConsole(pieces));
}

void console_empty_line() { write_standard_output_line(""); }

} // namespace framework
