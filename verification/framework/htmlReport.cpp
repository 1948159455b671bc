#include "verification/framework/htmlReport.h"

#include "platform/clocks.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/paths.h"
#include "platform/textFormat.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/console.h"
#include "verification/framework/testRun.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace framework {

namespace {
// State of the report writer besides the run state.
struct ReportWriter {
  bool problemSaid = false;           // a failure to open the report has been said on the console
  bool failed = false;                // a write failed: the report is removed and no longer written
  ReportCapture* capture = nullptr;   // where the lines go while the runner collects them
  // The report the program made (its head written, or taken up at a resume): its device and inode.
  // Every later write goes only to that file, while its name names it alone.
  bool identityKnown = false;
  dev_t device = 0;
  ino_t inode = 0;
  // The report held open (read only) while it is known: a file that is removed keeps its inode
  // while it is open, so no new file under the name can come with the same one.
  int held = -1;
};

ReportWriter& writer() {
  static ReportWriter w;
  return w;
}

// Knows the report on `descriptor` (kept open) as the program's from here on.
void holdReport(int descriptor) {
  auto& w = writer();
  struct stat made = {};
  if (w.held >= 0) ::close(w.held);
  w.held = descriptor;
  w.identityKnown = descriptor >= 0 && ::fstat(descriptor, &made) == 0;
  w.device = made.st_dev;
  w.inode = made.st_ino;
}

// The unit that stands for the capture of the lines.
constexpr int captureUnit = -2;

std::string reportPath() { return platform::portablePath(runState().report_file); }

// True when the report's name names the report the program made (whatever other names it has).
bool nameIsOurs() {
  const auto& w = writer();
  struct stat named = {};
  return w.identityKnown && ::lstat(reportPath().c_str(), &named) == 0 && named.st_dev == w.device &&
         named.st_ino == w.inode;
}

// The report lost lines (a write failed, or its name no longer names the file the program writes):
// it would pass for one that holds every test, so it is removed, and no line is written to it any
// more in this run. Only the program's own report is removed: when the name now names another file
// (one put in its place), that file is left alone; a second name that a user gave the report keeps
// its bytes.
void reportLost(const std::string& why) {
  auto& w = writer();
  if (w.failed) return;
  w.failed = true;
  const bool ours = w.identityKnown ? nameIsOurs() : platform::outputNameStatus(runState().report_file) == platform::ioOk;
  if (ours) ::unlink(reportPath().c_str());
  output_not_written(runState().report_file,
                     why + (ours ? "; the report is removed" : "; what lies under its name is not the program's report, "
                                                               "and is left alone"));
}

// Whether the unit's file is still the report the program made, under the report's name alone.
bool stillTheReport(int unit) {
  const auto& w = writer();
  if (!w.identityKnown) return true;
  const int descriptor = platform::unitDescriptor(unit);
  struct stat opened = {};
  return descriptor >= 0 && ::fstat(descriptor, &opened) == 0 && opened.st_dev == w.device &&
         opened.st_ino == w.inode && platform::stillNamedBy(descriptor, reportPath());
}

constexpr const char* nameChanged =
    "its name no longer names the program's report alone (removed, linked or replaced while the run went on)";

// The report opened on a free unit to be appended to, or 0 when it cannot be opened (said once). It
// is never made anew here: a report that is gone (removed while the run went on) would come back
// without its head and its rows.
int openReport() {
  if (writer().capture) return captureUnit;
  if (writer().failed) return 0;
  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  const int status = platform::openUnit(unit, runState().report_file, platform::FileMode::Extend);
  if (status == platform::ioOk && !stillTheReport(unit)) {
    platform::closeUnit(unit);
    reportLost(nameChanged);
    return 0;
  }
  if (status != platform::ioOk) {
    if (platform::isRoomError(status)) output_lacks_room(runState().report_file, status);
    if (writer().identityKnown) {
      reportLost(std::string(nameChanged) + ": " + platform::ioErrorText(status));
      return 0;
    }
    if (!writer().problemSaid) {
      console_line("Could not write the report file " + runState().report_file + ": " +
                   platform::ioErrorText(status));
      writer().problemSaid = true;
    }
    output_not_written(runState().report_file, platform::ioErrorText(status));
    return 0;
  }
  return unit;
}

// A write that failed. For lack of room the run stops, and the next start writes the lines again
// (the progress file holds them). Otherwise the report, which lacks lines, would pass for one that
// holds every test: it is removed, and no line is written to it any more in this run.
void reportFailed(int unit, int status) {
  platform::closeUnit(unit);
  if (platform::isRoomError(status)) output_lacks_room(runState().report_file, status);
  reportLost(platform::ioErrorText(status));
}

void write(int unit, std::string_view line) {
  if (unit == captureUnit) {
    writer().capture->text.append(line);
    writer().capture->text.push_back('\n');
  } else if (unit != 0 && !writer().failed) {  // a failed unit is closed
    const int status = platform::writeLine(unit, line);
    if (status != platform::ioOk) reportFailed(unit, status);
  }
}

void close(int unit) {
  if (unit == 0 || unit == captureUnit || writer().failed) return;
  const int status = platform::closeUnit(unit);
  if (status != platform::ioOk) {
    reportFailed(unit, status);
    return;
  }
  reached_write_point(WritePoint::ReportWritten);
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

void write_ignored_cell(int unit) { write(unit, ignoredCell()); }

namespace {
// Closes the open row, with its pending status cell: Ignored for an ignored test, OK when no
// failure row came under it.
void closePendingRow(int unit) {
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
  const int unit = openReport();
  closePendingRow(unit);
  s.failures_in_row = 0;
  write(unit, "<tr>");
  write(unit, "<td><b>");
  write(unit, escapeHtml(platform::trimRight(description)));
  write(unit, "</b></td>");
  close(unit);
  s.row_open = true;
}

void write_failed_cell(int unit) {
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
  const int unit = openReport();
  s.failures_in_row += 1;
  write_failed_cell(unit);
  for (const auto& line : lines) write(unit, line);
  close(unit);
  if (s.outside_row_open) save_progress_after_failure();
}

void write_failed_status() {
  auto& s = runState();
  const int unit = openReport();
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
  const int unit = openReport();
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
  const int unit = openReport();
  write(unit, "<td><span class=\"green\">Stopped</span></td></tr>");
  // The note row stays open: the stopped test's pending status cell follows in it.
  write(unit,
        "<tr><td><span class=\"indent\">Deliberate stop, but run-time failure is still possible: "
        "check the log file</span></td>");
  close(unit);
}

void write_crashed_row(const std::optional<std::string>& crashText) {
  auto& s = runState();
  const int unit = openReport();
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
  const int unit = openReport();
  closePendingRow(unit);
  write(unit, "<tr><td><span class=\"red\">" + escapeHtml(platform::trimRight(text)) + "</span></td>");
  close(unit);
  // The note row stays open, and no status cell follows in it.
  s.row_open = true;
  s.failures_in_row = 1;
}

void capture_report(ReportCapture* capture) { writer().capture = capture; }

void write_report_lines(const ReportCapture& lines) {
  if (lines.replace) {
    // The report starts anew: written whole under another name and renamed over its own, so that
    // whatever lay there (a link, a FIFO, a file of two names) is replaced, never written through.
    std::vector<std::string> text;
    std::string_view rest = lines.text;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      text.emplace_back(rest.substr(0, end));
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    // The new report is known by its device and inode from here on (the descriptor of the file
    // staged is the file put in place).
    int staged = -1;
    int status = platform::stageReplacement(runState().report_file, text, &staged);
    if (status == platform::ioOk) {
      status = platform::commitReplacement(runState().report_file);
      if (status == platform::ioOk) {
        holdReport(staged);
      } else {
        ::close(staged);
        holdReport(-1);
      }
    }
    if (status == platform::ioOk) {
      writer().failed = false;
      reached_write_point(WritePoint::ReportWritten);
    } else if (platform::isRoomError(status)) {
      output_lacks_room(runState().report_file, status);
    } else {
      writer().failed = true;
      output_not_written(runState().report_file, platform::ioErrorText(status));
    }
    return;
  }
  if (lines.text.empty()) return;
  const int unit = openReport();
  if (unit == 0) return;
  std::string_view text = lines.text;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    write(unit, text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  close(unit);
}

ReportFile report_file_state() {
  ReportFile report;
  struct stat status = {};
  if (::lstat(platform::portablePath(runState().report_file).c_str(), &status) != 0) {
    report.why = "it is gone";
    return report;
  }
  report.exists = true;
  if (S_ISLNK(status.st_mode)) report.why = platform::ioErrorText(platform::ioOutputIsLink);
  else if (!S_ISREG(status.st_mode)) report.why = platform::ioErrorText(platform::ioNotAFile);
  else if (status.st_nlink > 1) report.why = platform::ioErrorText(platform::ioOutputHasOtherNames);
  else report.length = static_cast<long long>(status.st_size);
  return report;
}

std::string report_bytes(long long from, std::size_t count) {
  std::string bytes;
  const int descriptor = platform::openInput(platform::portablePath(runState().report_file));
  if (descriptor < 0) return bytes;
  bytes.resize(count);
  const ssize_t read = ::pread(descriptor, bytes.data(), count, static_cast<off_t>(from));
  ::close(descriptor);
  bytes.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
  return bytes;
}

long long report_length() { return report_file_state().length; }

void forget_report() {
  holdReport(-1);
  writer().failed = false;
}

void adopt_report() {
  holdReport(report_length() >= 0 ? platform::openInput(reportPath()) : -1);
}

void cut_report_to(long long length) {
  if (length < 0 || report_length() <= length) return;
  // A file put under the report's name is not the program's to cut.
  if (writer().identityKnown && !nameIsOurs()) return;
  // Only the program's own report is cut (openOutput's rule), never a file a link leads to.
  const int descriptor = platform::openOutput(platform::portablePath(runState().report_file), 0);
  const bool cut = descriptor >= 0 && ::ftruncate(descriptor, static_cast<off_t>(length)) == 0;
  const int error = cut ? 0 : errno;
  if (descriptor >= 0) ::close(descriptor);
  if (!cut && !writer().problemSaid) {
    console_line("Could not cut the report file " + runState().report_file + " back: " +
                 platform::ioErrorText(platform::outputStatus(error)));
    writer().problemSaid = true;
  }
}

void close_html_report() {
  auto& s = runState();
  const int unit = openReport();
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
