#pragma once
// The HTML report "trialdeck.html".
//
// The report is written a piece at a time: each writer collects its lines and appends them in one
// write, right away, so that a run that dies leaves a readable report up to its last row, which the
// next run continues.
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
// The report is the program's own file: it starts anew written whole under a name of its own and put
// in place of whatever lies under its name (a link among them: replaced, never written through), and
// is kept open from then on; every later piece goes through that descriptor, appended or cut back,
// and only while the report's name names it alone (the rule of outputs, platform/fileUnits.h). It is
// never made anew by an append. When it cannot be written, the problem is said once on the console
// and on standard error, and the run goes on without the lines (and ends with status 6). A write lost
// for lack of room stops the run (output_lacks_room): the progress file holds the lines, and the next
// start writes them. A start that resumes takes the report under its name up only where the progress
// file agrees with it (examine_report, take_up_report).

#include "platform/stagingFiles.h"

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
// The Ignored cell of the pending row, added to the lines of a write of the report: built from
// `previous_reason`, orange for work in progress, yellow otherwise.
void write_ignored_cell(std::string& lines);
// The status step before a failure row, added to the lines of a write of the report
// (`failures_in_row` already raised): the Ignored cell while the open row belongs to an ignored test;
// otherwise the Failed cell for the row's first failure, then "</tr><tr>" for every failure row.
void write_failed_cell(std::string& lines);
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
  // Where it does: the file the head goes in place of (what lay under the report's name when the head
  // was made; nothing, where nothing lay there), and of no other.
  platform::FileIdentity over;
};
// True where `bytes` begin as the report's head does.
bool is_report_head(std::string_view bytes);
// True where they do, or are the start of that beginning (a head whose write was cut short).
bool could_be_report_start(std::string_view bytes);
// While `capture` is set, the writers append their lines to it instead of to the report: the
// runner collects the lines of one change of its state, and writes them once the change is in its
// progress file (testRun.h). Null writes to the report again.
void capture_report(ReportCapture* capture);
// Writes collected lines: appended to the report, or the report's head put in place of the file
// `over` (written whole under a name of its own, and exchanged with it: platform::putInPlace).
void write_report_lines(const ReportCapture& lines);

// What lies under the report's name at a start that would take the report up: whether anything
// does, and, where it is a regular file (its names not counted), its length and its number of names;
// otherwise `why` says what it is. The file is opened (by the rule of outputs, not followed, never
// waited for) and kept open, so that what is read of it (report_bytes) and what is taken up
// (take_up_report) are the file judged, whatever its name names meanwhile.
struct ReportFile {
  bool exists = false;
  long long length = -1;  // -1: no regular file
  long long names = 0;
  std::string why;        // empty when it is a regular file
};
ReportFile examine_report();
// Up to `count` bytes from `from` on (fewer where it ends) of the report examined, or of the report.
std::string report_bytes(long long from, std::size_t count);
// The report examined becomes the report the program writes from here on. Where it has other names
// too (a second name a user gave it), its bytes are first copied into a file of one name, which is
// put in place of the report's name (the other names keep the file as it was). False where there is
// none, or where the copy cannot be put in place (a file took the name meanwhile: it stays).
bool take_up_report();
// The length of the report the program writes, in bytes; -1 when there is none.
long long report_length();
// The last bytes of that report before `length` (at most reportTailLength): they tell it from another
// file of that length.
constexpr std::size_t reportTailLength = 64;
std::string report_tail(long long length);
// Whether the report was given up in this run (lost: no line is written to it any more).
bool report_given_up();
// Gives the report up for the rest of the run, naming it as lost (`why`), without touching what lies
// under its name: a resumed run whose earlier run had lost it.
void give_up_report(const std::string& why);
// A run starts: no report is known as the program's yet (a report of an earlier run of this process,
// in another folder, is not this run's).
void forget_report();
// Cuts the program's own report back to `length` bytes when it is longer (a negative length:
// nothing), only while its name names it alone.
void cut_report_to(long long length);
// What was written to the report (appended or cut) is on the disk, before a record that counts on it
// is. A sync that fails for lack of room stops the run (output_lacks_room); one that fails otherwise
// (an error of the disk) loses the report, as a write that fails does.
void sync_report();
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
