/*
 * Sends the runner's lines to standard output, escaping them first when they come through the
 * console functions. A line goes either into the capture buffer, if one is set, or to a write that
 * is flushed at once. Before each real write the output is checked, and once it is lost further
 * text is dropped after a single notice. The capture pointer and the notice flag are plain globals
 * without locking.
 */
#include "verification/framework/console.h"

#include "platform/fileUnits.h"
#include "platform/standardOutput.h"
#include "verification/framework/testRun.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace framework {

std::string escapeConsole(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could look smaller than 0x20
    // and UTF-8 text would be escaped.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if ((u < 0x20 && c != '\t') || u == 0x7f) {
      static const char digits[] = "0123456789ABCDEF";
      // Always two digits: byte 0x1B becomes \x1B.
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
bool outputLostSaid = false;  // the loss of standard output has been said (output_not_written)

// False once standard output, watched, was given up (platform/standardOutput.h): said once, on the
// runner's thread, however it was found.
bool standardOutputStillNamed() {
  if (platform::standardOutputStillOurs()) return true;
  if (!outputLostSaid) {
    // Set before the notice, so a line written while reporting finds the flag set and does not
    // report again.
    outputLostSaid = true;
    output_not_written(std::string("standard output (") + platform::watchedStandardOutputName() + ")",
                       platform::standardOutputRefusedAtStart()
                           ? "the file has another name too (a hard link), or none, and the console is never written "
                             "through a name another file shares: no line is written to it, by any writer"
                           : "the file the console and TeamCity lines went to gained a second name (a hard link) "
                             "or lost its last (removed) while the run went on; no further line is written to it, by "
                             "any writer");
  }
  return false;
}
} // namespace

void watch_standard_output() { platform::watchStandardOutput(); }

bool standard_output_lost() { return !standardOutputStillNamed(); }

void judge_standard_output() {
  // The result is not needed here: the next call asks again and gives the notice.
  platform::standardOutputStillOurs(true);
  standardOutputStillNamed();
}

// The buffer stays the caller's and must outlive the capture.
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
  // Cleared so that the value read below comes from this write or flush.
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // The flush runs even after a short write.
  if (std::fflush(stdout) == 0 && written) return;
  const int error = errno;
  // The stream's error flag is sticky and would otherwise outlast this failure.
  std::clearerr(stdout);
  if (!platform::isRoomError(error)) return;  // a reader that is gone stops the run as SIGPIPE
  output_lacks_room(standard_output_name(), error);
}

std::string standard_output_name() {
  char path[512] = {};
  // readlink adds no terminator, so the returned length bounds the name.
  const ssize_t length = ::readlink("/proc/self/fd/1", path, sizeof path - 1);
  return "standard output" +
         (length > 0 ? " (" + std::string(path, static_cast<std::size_t>(length)) + ")" : std::string());
}

void console_line(std::string_view line) { write_standard_output_line(escapeConsole(line)); }

void console_free_line(std::string_view pieces) {
  write_standard_output_line(" " + escapeConsole(pieces));
}

void console_empty_line() { write_standard_output_line(""); }

} // namespace framework
