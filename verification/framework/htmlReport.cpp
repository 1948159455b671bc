#include "verification/framework/htmlReport.h"

#include "platform/clocks.h"
#include "platform/fileRule.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/paths.h"
#include "platform/stagingFiles.h"
#include "platform/textFormat.h"
#include "verification/framework/console.h"
#include "verification/framework/testRun.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace framework {

namespace {
// How many of the report's last bytes the progress record holds, so that a start knows the report
// it takes up by more than its length.
constexpr std::size_t tailLength = reportTailLength;

// State of the report writer besides the run state.
struct ReportWriter {
  bool problemSaid = false;           // a failure to open the report has been said on the console
  bool failed = false;                // the report was given up: no line is written to it any more
  ReportCapture* capture = nullptr;   // where the lines go while the runner collects them
  // The report the program writes (its head put in place, or taken up at a resume), open for reading
  // and appending and kept open: every write goes through it, and only while the report's name names
  // it alone. (A file that is removed keeps its inode while it is open, so no new file under the name
  // can come with the same one.)
  int held = -1;
  platform::FileIdentity identity;
  std::string tail;                   // its last bytes, at most tailLength (report_tail)
  long long tailEnd = -1;             // the length of the report where `tail` ends
  // A report under the name that a start examines before it takes it up (examine_report).
  int candidate = -1;
  bool unsynced = false;              // the report held changed since it was last synced
};

ReportWriter& writer() {
  static ReportWriter w;
  return w;
}

std::string reportPath() { return platform::portablePath(runState().report_file); }

// Up to `count` bytes of the file on `descriptor` from `from` on (fewer where it ends).
std::string bytesOf(int descriptor, long long from, std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t got = 0;
  while (descriptor >= 0 && got < count) {
    const ssize_t read = ::pread(descriptor, bytes.data() + got, count - got, static_cast<off_t>(from) + got);
    if (read <= 0) break;
    got += static_cast<std::size_t>(read);
  }
  bytes.resize(got);
  return bytes;
}

// The last bytes of the held report before `length`.
std::string tailBefore(long long length) {
  const long long from = std::max(0LL, length - static_cast<long long>(tailLength));
  return bytesOf(writer().held, from, static_cast<std::size_t>(length - from));
}

// Knows the report on `descriptor` (open for reading and appending, kept open) as the program's.
void holdReport(int descriptor) {
  auto& w = writer();
  if (w.held >= 0 && w.held != descriptor) ::close(w.held);
  w.held = descriptor;
  // A report taken up may hold bytes an earlier run never synced.
  w.unsynced = descriptor >= 0;
  w.identity = descriptor >= 0 ? platform::identityOfFile(descriptor) : platform::FileIdentity{};
  struct stat status = {};
  const bool known = descriptor >= 0 && ::fstat(descriptor, &status) == 0;
  w.tail = known ? tailBefore(status.st_size) : std::string();
  w.tailEnd = known ? static_cast<long long>(status.st_size) : -1;
}

void closeCandidate() {
  auto& w = writer();
  if (w.candidate >= 0) ::close(w.candidate);
  w.candidate = -1;
}

// The report lost lines (a write failed, or its name no longer names the file the program writes):
// it would pass for one that holds every test, so it is removed, and no line is written to it any
// more in this run. First the record in place says that the report is given up (a death from here
// on leaves a record that looks for no report), and only then is anything removed. Only the
// program's own report is removed: it is moved aside under a name of the program's own, looked at
// there and removed only when it is that file; a file that took its name (one put in its place) is
// put back and left alone, and a second name that a user gave the report keeps its bytes.
void reportLost(const std::string& why) {
  auto& w = writer();
  if (w.failed) return;
  w.failed = true;
  record_report_given_up();
  std::string outcome = "; nothing of the program's lies under its name";
  if (w.held >= 0 && !platform::identityOfName(reportPath().c_str()).exists) {
    ::close(w.held);
    w.held = -1;
  } else if (w.held >= 0) {
    ::close(w.held);
    w.held = -1;
    char kept[4096] = {};
    const int removed = platform::removeOnly(reportPath().c_str(), w.identity, kept, sizeof kept);
    reached_write_point(WritePoint::ReportRemoved);
    if (removed == 0) {
      outcome = "; the report is removed";
    } else if (removed == ESTALE) {
      outcome = "; what lies under its name is not the program's report, and is left alone";
      if (kept[0] != '\0') outcome += std::string(" (kept as ") + kept + ")";
    } else {
      outcome = "; the report could not be removed: " + platform::ioErrorText(removed);
    }
  }
  output_not_written(runState().report_file, why + outcome);
}

constexpr const char* nameChanged =
    "its name no longer names the program's report alone (removed, linked or replaced while the run went on)";

// The descriptor to write the report through: the report held, or, where none is (lines written
// outside a run whose start made or took up the report, as the suites' own tests write them), the
// program's report under its name, opened for this write alone (`opened`, which the writer closes):
// never made anew, since a report that is gone would come back without its head and its rows. -1
// when there is none (said once).
int reportDescriptor(bool& opened) {
  auto& w = writer();
  opened = false;
  if (w.failed) return -1;
  if (w.held >= 0) return w.held;
  const int descriptor = platform::openOutput(reportPath(), O_WRONLY | O_APPEND);
  if (descriptor >= 0) {
    opened = true;
    return descriptor;
  }
  const int status = platform::outputStatus(errno);
  if (platform::isRoomError(status)) output_lacks_room(runState().report_file, status);
  if (!w.problemSaid) {
    console_line("Could not write the report file " + runState().report_file + ": " + platform::ioErrorText(status));
    w.problemSaid = true;
  }
  output_not_written(runState().report_file, platform::ioErrorText(status));
  return -1;
}

// Appends `text` to the report, in one write, once the report's name is found to name it alone. For
// lack of room the run stops, and the next start writes the lines again (the progress file holds
// them). Otherwise a report that lacks lines would pass for one that holds every test: it is given
// up (reportLost).
void appendToReport(const std::string& text) {
  auto& w = writer();
  bool opened = false;
  if (text.empty()) return;
  const int descriptor = reportDescriptor(opened);
  if (descriptor < 0) return;
  const auto done = [&] {
    if (opened) ::close(descriptor);
  };
  if (platform::stillByRule(descriptor, reportPath().c_str(), platform::FileNames::one) != 0) {
    done();
    reportLost(nameChanged);
    return;
  }
  for (std::size_t written = 0; written < text.size();) {
    const ssize_t wrote = ::write(descriptor, text.data() + written, text.size() - written);
    if (wrote > 0) {
      written += static_cast<std::size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    const int error = wrote < 0 ? errno : EIO;
    done();
    if (platform::isRoomError(error)) output_lacks_room(runState().report_file, error);
    reportLost(platform::ioErrorText(error));
    return;
  }
  done();
  if (!opened && w.tailEnd >= 0) {
    w.tail += text;
    if (w.tail.size() > tailLength) w.tail.erase(0, w.tail.size() - tailLength);
    w.tailEnd += static_cast<long long>(text.size());
  }
  if (!opened) {
    w.unsynced = true;
    note_report_appended(text, report_length());
  }
  reached_write_point(WritePoint::ReportWritten);
}

// The lines of one write of the report: collected, then written at once (close).
using Lines = std::string;

void write(Lines& lines, std::string_view line) {
  lines.append(line);
  lines.push_back('\n');
}

void close(const Lines& lines) {
  if (ReportCapture* capture = writer().capture) capture->text += lines;
  else appendToReport(lines);
}

const std::string okCell = "<td><span class=\"green\">OK</span></td>";
const std::string failedCell = "<td><span class=\"red\">Failed</span></td>";
// The row under which failures made outside any test are written.
constexpr const char* outsideRowName = "Outside any test";
} // namespace

std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {
// How the report's head begins, whatever its title.
constexpr std::string_view headStart = "<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
} // namespace

bool is_report_head(std::string_view bytes) { return bytes.starts_with(headStart); }

bool could_be_report_start(std::string_view bytes) { return is_report_head(bytes) || headStart.starts_with(bytes); }

void write_html_header() {
  const std::string title = escapeHtml(platform::trimRight(runState().report_title));
  const std::vector<std::string> lines = {
      "<html>", "<head>", "<meta charset=\"utf-8\">", "<title>" + title + "</title>", "<style type=\"text/css\">",
      "span.indent {", "   text-indent: 30;", "}",
      "span.red {", "   background-color: #FF4040;", "}",
      "span.green {", "   background-color: #00DD00;", "}",
      "span.yellow {", "   background: yellow;", "}",
      "span.orange {", "   background: orange;", "}",
      "</style>", "</head>", "<body>", "<h3>" + title + "</h3>", "<table>"};
  ReportCapture head;
  head.replace = true;
  // What the head goes in place of: what lies under the report's name now, and nothing else.
  head.over = platform::identityOfName(reportPath().c_str());
  for (const auto& line : lines) head.text += line + '\n';
  if (ReportCapture* capture = writer().capture) *capture = head;
  else write_report_lines(head);
}

namespace {
std::string ignoredCell() {
  const std::string reason = platform::trimRight(runState().previous_reason);
  const std::string colour = reason == "work-in-progress" ? "orange" : "yellow";
  return "<td><span class=\"" + colour + "\"> <acronym title=\"" + escapeHtml(reason) +
         "\">Ignored</acronym> </span></td>";
}
} // namespace

void write_ignored_cell(std::string& lines) { write(lines, ignoredCell()); }

namespace {
// Closes the open row, with its pending status cell: Ignored for an ignored test, OK when no
// failure row came under it.
void closePendingRow(Lines& unit) {
  auto& s = runState();
  if (!s.row_open) return;
  if (s.previous_ignore) {
    s.previous_ignore = false;
    write_ignored_cell(unit);
  } else if (s.failures_in_row == 0) {
    write(unit, okCell);
  }
  write(unit, "</tr>");
}
} // namespace

void write_test_row_start(std::string_view description) {
  auto& s = runState();
  Lines unit;
  closePendingRow(unit);
  s.failures_in_row = 0;
  write(unit, "<tr>");
  write(unit, "<td><b>");
  write(unit, escapeHtml(platform::trimRight(description)));
  write(unit, "</b></td>");
  close(unit);
  s.row_open = true;
}

void write_failed_cell(std::string& unit) {
  const auto& s = runState();
  if (s.previous_ignore) {
    write_ignored_cell(unit);
  } else if (s.failures_in_row <= 0) {
    write(unit, okCell);
  } else {
    if (s.failures_in_row == 1) write(unit, failedCell);
    write(unit, "</tr><tr>");
  }
}

void write_failure_row(const std::vector<std::string>& lines) {
  auto& s = runState();
  if (!s.test_open && !s.outside_row_open) {
    // A failure made outside any test (between tests, or before the first) gets a row of its
    // own, so that the test before it keeps its status.
    write_test_row_start(outsideRowName);
    s.outside_row_open = true;
  }
  Lines unit;
  s.failures_in_row += 1;
  write_failed_cell(unit);
  for (const auto& line : lines) write(unit, line);
  close(unit);
  if (s.outside_row_open) save_progress_after_failure();
}

void write_failed_status() {
  auto& s = runState();
  Lines unit;
  write(unit, failedCell);
  close(unit);
  s.failures_in_row = 1;
}

void write_timing_comment(double processorSeconds, std::int64_t wallCounts) {
  std::int64_t now = 0, rate = 1;
  platform::systemClock(now, rate);
  const double wallSeconds =
      static_cast<double>(wallCounts) / static_cast<double>(static_cast<std::uint64_t>(rate));
  const std::string cpu = platform::trimLeft(platform::formatF(processorSeconds, 20, 3));
  const std::string wall = platform::trimLeft(platform::formatF(wallSeconds, 20, 3));
  Lines unit;
  write(unit, " <!--  cpu time: " + cpu + " s. " + " wall time: " + wall + " s. -->");
  close(unit);
}

std::string write_count_span(int count, std::string_view colour,
                             std::optional<std::string_view> otherColour, int threshold) {
  const std::string number = platform::formatI(count, 0);
  if (count > threshold) return "<span class=\"" + std::string(colour) + "\">" + number + "</span>";
  if (otherColour) return "<span class=\"" + std::string(*otherColour) + "\">" + number + "</span>";
  return number;
}

void write_stopped_row() {
  Lines unit;
  write(unit, "<td><span class=\"green\">Stopped</span></td></tr>");
  // The note row stays open: the stopped test's pending status cell follows in it.
  write(unit,
        "<tr><td><span class=\"indent\">Deliberate stop, but run-time failure is still possible: "
        "check the log file</span></td>");
  close(unit);
}

void write_crashed_row(const std::optional<std::string>& crashText) {
  auto& s = runState();
  Lines unit;
  write(unit, "<td><span class=\"red\">Crashed</span></td></tr>");
  write(unit, "<tr><td><span class=\"indent\">Possible run-time failure: ");
  write(unit, crashText ? escapeHtml(platform::trimRight(*crashText)) : std::string("check the log file"));
  // The note row stays open; the next row start or the closing ends it.
  write(unit, "</span></td>");
  close(unit);
  s.failures_in_row = 1;
}

void write_note_row(std::string_view text) {
  auto& s = runState();
  Lines unit;
  closePendingRow(unit);
  write(unit, "<tr><td><span class=\"red\">" + escapeHtml(platform::trimRight(text)) + "</span></td>");
  close(unit);
  // The note row stays open, and no status cell follows in it.
  s.row_open = true;
  s.failures_in_row = 1;
}

void capture_report(ReportCapture* capture) { writer().capture = capture; }

void write_report_lines(const ReportCapture& lines) {
  if (!lines.replace) {
    close(lines.text);
    return;
  }
  // The report starts anew: written whole under a name of its own beside the report, then put in
  // place of what lay under the report's name when the head was made (a report of an earlier
  // sequence, a link, a FIFO, a file of two names: replaced, never written through), and of nothing
  // else: a file that took the name since stays. The file put in place is the report held from here on.
  auto& w = writer();
  const int descriptor = platform::putInPlace(reportPath(), lines.text, lines.over, O_RDWR);
  int status = descriptor < 0 ? errno : 0;
  if (status == 0 && ::fcntl(descriptor, F_SETFL, O_APPEND) != 0) status = errno;
  if (status == 0) {
    holdReport(descriptor);
    w.failed = false;
    reached_write_point(WritePoint::ReportWritten);
    return;
  }
  if (descriptor >= 0) ::close(descriptor);
  if (platform::isRoomError(status)) output_lacks_room(runState().report_file, status);
  if (w.held >= 0) ::close(w.held);
  w.held = -1;
  w.failed = true;
  output_not_written(runState().report_file, status == ESTALE
                                                 ? std::string("another file took its name while the report was put "
                                                               "in place, and is left alone")
                                                 : platform::ioErrorText(platform::outputStatus(status)));
}

ReportFile examine_report() {
  auto& w = writer();
  closeCandidate();
  ReportFile report;
  std::string refusal;
  const int descriptor =
      platform::openByRule(reportPath().c_str(), O_RDWR | O_APPEND, 0, platform::FileNames::any, refusal);
  struct stat status = {};
  if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
    const int error = errno;
    if (descriptor >= 0) ::close(descriptor);
    report.exists = !(error == ENOENT && refusal.empty());
    report.why = report.exists ? platform::ioErrorText(platform::outputStatus(error)) : "it is gone";
    return report;
  }
  w.candidate = descriptor;
  report.exists = true;
  report.length = static_cast<long long>(status.st_size);
  report.names = static_cast<long long>(status.st_nlink);
  return report;
}

std::string report_bytes(long long from, std::size_t count) {
  const auto& w = writer();
  return bytesOf(w.candidate >= 0 ? w.candidate : w.held, from, count);
}

bool take_up_report() {
  auto& w = writer();
  const int candidate = w.candidate;
  w.candidate = -1;
  struct stat status = {};
  if (candidate < 0 || ::fstat(candidate, &status) != 0) {
    if (candidate >= 0) ::close(candidate);
    return false;
  }
  w.failed = false;
  if (status.st_nlink == 1) {
    holdReport(candidate);
    return true;
  }
  // The report has another name too (a user's second name of it): its bytes are copied into a file of
  // its own, which is put in place of the report's name (the other name keeps the file as it was) and
  // written from here on.
  const std::string bytes = bytesOf(candidate, 0, static_cast<std::size_t>(status.st_size));
  errno = EIO;  // not read whole
  const int copy = bytes.size() == static_cast<std::size_t>(status.st_size)
                       ? platform::putInPlace(reportPath(), bytes, platform::identityOfFile(candidate), O_RDWR)
                       : -1;
  int error = copy < 0 ? errno : 0;
  if (error == 0 && ::fcntl(copy, F_SETFL, O_APPEND) != 0) error = errno;
  ::close(candidate);
  if (error == 0) {
    holdReport(copy);
    reached_write_point(WritePoint::ReportWritten);
    return true;
  }
  if (copy >= 0) ::close(copy);
  if (platform::isRoomError(error)) output_lacks_room(runState().report_file, error);
  return false;
}

long long report_length() {
  const auto& w = writer();
  struct stat status = {};
  if (w.failed || w.held < 0 || ::fstat(w.held, &status) != 0) return -1;
  return static_cast<long long>(status.st_size);
}

std::string report_tail(long long length) {
  const auto& w = writer();
  if (w.failed || w.held < 0) return {};
  if (length == w.tailEnd) return w.tail;
  return tailBefore(length);
}

bool report_given_up() { return writer().failed; }

void give_up_report(const std::string& why) {
  auto& w = writer();
  closeCandidate();
  holdReport(-1);
  w.failed = true;
  output_not_written(runState().report_file, why);
}

void forget_report() {
  auto& w = writer();
  closeCandidate();
  holdReport(-1);
  w.failed = false;
}

void cut_report_to(long long length) {
  auto& w = writer();
  if (length < 0 || w.failed || w.held < 0) return;
  // Only the program's own report is cut, and only while its name names it alone.
  struct stat status = {};
  if (platform::stillByRule(w.held, reportPath().c_str(), platform::FileNames::one, &status) != 0) {
    reportLost(nameChanged);
    return;
  }
  if (status.st_size <= length) return;
  if (::ftruncate(w.held, static_cast<off_t>(length)) != 0) {
    if (!w.problemSaid) {
      console_line("Could not cut the report file " + runState().report_file + " back: " +
                   platform::ioErrorText(platform::outputStatus(errno)));
      w.problemSaid = true;
    }
    return;
  }
  w.tail = tailBefore(length);
  w.tailEnd = length;
  w.unsynced = true;
  reached_write_point(WritePoint::ReportCut);
}

void sync_report() {
  auto& w = writer();
  if (!w.unsynced || w.failed || w.held < 0) return;
  // A file system that cannot sync (EINVAL, ENOSYS: some FUSE file systems) keeps nothing less for it.
  if (::fdatasync(w.held) == 0 || errno == EINVAL || errno == ENOSYS) {
    w.unsynced = false;
    return;
  }
  const int error = errno;
  if (platform::isRoomError(error)) output_lacks_room(runState().report_file, error);
  reportLost(platform::ioErrorText(error));
}

void close_html_report() {
  auto& s = runState();
  Lines unit;
  if (s.row_open) {
    // The open row's pending status cell, also where this run started no test (a resumed run that
    // only completed the end of the last test, or went on after it): its row is still a test's.
    if (s.failures_in_row == 0) {
      if (s.previous_ignore) write_ignored_cell(unit);
      else write(unit, okCell);
    }
    write(unit, "</tr>");
    s.row_open = false;
  }
  write(unit, "</table>");
  write(unit, "<h3>Summary:</h3>");
  write(unit, "<table cellspacing=\"0\"> <tr> <td>Number of tests run: </td> <td>" +
                  platform::formatI(s.tests_run, 5) + "</td></tr>");
  write(unit, "<tr><td>Number of tests ignored: </td> <td>" + write_count_span(s.tests_ignored, "yellow") +
                  "</td></tr>");
  if (s.tests_work_in_progress > 0)
    write(unit, "<tr><td>Number of tests work-in-progress: </td> <td>" +
                    write_count_span(s.tests_work_in_progress, "orange") + "</td></tr>");
  write(unit, "<tr><td>Number of tests failed: </td> <td>" +
                  write_count_span(s.tests_failed, "red", "green") + "</td></tr>");
  write(unit, "<tr><td>Number of failed assertions: </td> <td>" +
                  write_count_span(s.failed_assertions, "red", "green") + "</td></tr>");
  write(unit, "<tr><td>Number of runs needed to complete the tests: &nbsp;</td> <td>" +
                  write_count_span(s.run_count, "red", "green", 1) + "</td></tr></table>");
  write(unit, "</body>");
  write(unit, "</html>");
  close(unit);
}

void open_html_report() {
  // Only where a desktop can show it; the viewer's own output stays off the console.
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland)) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string viewer = "xdg-open";
  std::string file = runState().report_file;
  char* argv[] = {viewer.data(), file.data(), nullptr};
  pid_t child = 0;
  posix_spawnp(&child, "xdg-open", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
}

} // namespace framework
