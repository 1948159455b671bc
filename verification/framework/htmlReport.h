#pragma once
// The HTML report "trialdeck.html".
//
// The report is written line by line: every writer takes a free unit, opens the report for
// appending, writes its lines and closes it again, so that a run that dies leaves a readable
// report up to its last row, which the next run continues.
//
// Structure:
//   head            <html> <head> <title> <style> </head> <body> <h3>TITLE</h3> <table>
//   per test        <tr> <td><b>DESCRIPTION</b></td>   (row start)
//                   failure rows of the assertions     (failureRows.h, through write_failure_row)
//                   a timing comment                   (tests that ran)
//                   status cell (OK or Ignored) </tr>  (only at the next row start or closing)
//   stop or crash   status and note rows of a test during which a run ended
//   closing         </tr> </table> <h3>Summary:</h3> summary table </body> </html>
//
// The status cell of a row is written one step late, when the next row starts or the report is
// closed: a test's row says OK only when no failure row came under it.
//
// Every text that comes from a test (title, description, assertion text, ignore reason, crash
// text, file names and lines) goes through escapeHtml; numbers and the report's own markup do
// not. Every row and cell that is opened is closed, so the report is a well-formed page.
//
// The report is the program's own file: it starts anew written whole and renamed over its name
// (whatever lay there, a link among them, is replaced, never written through), and is appended
// to, and cut back, only while it is a regular file of one name (the rule of outputs,
// platform/fileUnits.h); it is never made anew by an append. When it cannot be opened for
// writing, the problem is said once on the console and on standard error, and the run goes on
// without the lines (and ends with status 1). A write lost for lack of room stops the run
// (output_lacks_room): the progress file holds the lines, and the next start writes them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

std::string escapeHtml(std::string_view text);

// Starts the report anew with its head; the head declares UTF-8, so that a browser shows the texts
// of tests and data as they were written instead of guessing an encoding.
void write_html_header();
// Closes the pending row (its status cell and "</tr>") and opens the row of a test.
void write_test_row_start(std::string_view description);
// The Ignored cell of the pending row, on the open report unit: built from `previous_reason`,
// orange for work in progress, yellow otherwise.
void write_ignored_cell(int unit);
// The status step before a failure row, on the open report unit (`failures_in_row` already
// raised): the Ignored cell while the open row belongs to an ignored test; otherwise the Failed
// cell for the row's first failure, then "</tr><tr>" for every failure row.
void write_failed_cell(int unit);
// Appends the timing comment of a test that ran.
void write_timing_comment(double processorSeconds, std::int64_t wallCounts);
// The coloured count of the summary: <span class="COLOUR">n</span> when count > threshold,
// else the same with the other colour when one is given, else the plain number.
std::string write_count_span(int count, std::string_view colour,
                             std::optional<std::string_view> otherColour = std::nullopt,
                             int threshold = 0);
// Status and note rows of a test that announced that it would stop the program.
void write_stopped_row();
// Status and note rows of a test during which the program died. `crashText` is the first line
// of "last_error.txt" (read and deleted by the caller), or nothing when there was none.
void write_crashed_row(const std::optional<std::string>& crashText);
// A note about the whole run in a row of its own: the open row is closed with its pending status
// cell, and the note row stays open, without a status cell of its own.
void write_note_row(std::string_view text);
// The lines of one change of the runner's state, collected while the report is captured.
struct ReportCapture {
  std::string text;      // the lines, each with its newline
  bool replace = false;  // the report starts anew with them (its head)
};
// While `capture` is set, the writers append their lines to it instead of to the report: the
// runner collects the lines of one change of its state, and writes them once the change is in its
// progress file (testRun.h). Null writes to the report again.
void capture_report(ReportCapture* capture);
// Writes collected lines: appended to the report, or the report replaced by them (written whole
// and renamed over it).
void write_report_lines(const ReportCapture& lines);

// What lies under the report's name: whether anything does, and its length when it is the
// program's own report (a regular file of one name); otherwise `why` says what it is.
struct ReportFile {
  bool exists = false;
  long long length = -1;  // -1: no report of the program's own
  std::string why;        // empty when it is its own
};
ReportFile report_file_state();
// Up to `count` bytes of the report from `from` on (fewer where it ends).
std::string report_bytes(long long from, std::size_t count);
// The length of the report file in bytes; -1 when there is none of the program's own.
long long report_length();
// Takes the report under its name as the program's own from here on (a resumed run, whose record the
// report agrees with): every later write checks that the name still names that file alone.
void adopt_report();
// A run starts: no report is known as the program's yet (a report of an earlier run of this process,
// in another folder, is not this run's).
void forget_report();
// Cuts the program's own report back to `length` bytes when it is longer (a negative length:
// nothing).
void cut_report_to(long long length);
// The last status cell, the summary table and the end of the document.
void close_html_report();
// Shows the report in the program the desktop associates with HTML files; the outcome is not
// examined, and nothing happens where there is no desktop.
void open_html_report();

// Appends one failure row: raises `failures_in_row`, writes the status step, then `lines`
// (each one line of the file, already escaped where needed). Outside any test (between tests,
// or before the first) the row "Outside any test" is opened first, once, so that the test
// before it keeps its own status.
void write_failure_row(const std::vector<std::string>& lines);
// The Failed cell of the open row of a test that failed without writing a failure row (its
// assertion writes none, as for arrays of different sizes); `failures_in_row` becomes 1.
void write_failed_status();

} // namespace framework
