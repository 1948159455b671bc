/*
 * Builds the two table cells that describe one failed assertion, its text and what went wrong, and
 * passes them as a list of lines to `write_failure_row`. That call counts the failure, writes the
 * status step and then these lines, each ended by a newline. The cells carry no `<tr>` or `</tr>`,
 * because the row is opened there and closed by whatever is written next. Lines are written as
 * given, so text from a caller has to be escaped here first. Array and matrix differences share
 * one helper and range failures another; the remaining writers build their second cell themselves.
 */
#include "verification/framework/failureRows.h"

#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "verification/framework/htmlReport.h"

#include <string>
#include <vector>

namespace framework {

namespace {
using platform::formatE;
using platform::formatG;
using platform::formatI;
using platform::formatL;

// Without the escaping, an assertion text such as `a<b` would be read as the start of a tag; here
// it becomes `a&lt;b`.
std::string textOf(std::string_view text) { return escapeHtml(platform::trimRight(text)); }

// The first cell of a row: the indented assertion text, three lines.
void addTextCell(std::vector<std::string>& lines, std::string_view text) {
  lines.push_back("<td><span class=\"indent\">");
  lines.push_back(textOf(text));
  lines.push_back("</span></td>");
}

// `position`, `first` and `second` go into the cell unchanged, so a caller must pass them
// formatted and already escaped. Index 4 with the integers 7 and 9 gives `4:7 -- 9`.
void writeDifferenceRow(std::string_view text, bool withText, const std::string& position,
                        const std::string& first, const std::string& second) {
  std::vector<std::string> lines;
  // The empty cell keeps the values in the second column when the text is left out.
  if (withText) addTextCell(lines, text);
  else lines.push_back("<td></td>");
  lines.push_back("<td>Values at index: ");
  lines.push_back(position + ":" + first + " -- " + second + "</td>");
  write_failure_row(lines);
}

// The three numbers arrive formatted, so one helper serves every precision.
void writeRangeRow(std::string_view text, const std::string& value, const std::string& minimum,
                   const std::string& maximum) {
  write_failure_row({"<td><span class=\"indent\">" + textOf(text) + "</span></td>",
                     "<td>Value: " + value + " - expected range: " + minimum + " -- " + maximum + "</td>"});
}
} // namespace

void write_condition_failure_row(std::string_view text, bool expected) {
  std::vector<std::string> lines;
  addTextCell(lines, text);
  // `expected` is the value the condition should have had, so a failed check for true passes true.
  lines.push_back(std::string("<td>Value should have been \"") + (expected ? "true" : "false") + "\"</td>");
  write_failure_row(lines);
}

void write_file_failure_row(std::string_view text, std::string_view first, std::string_view second,
                            std::string_view message) {
  std::vector<std::string> lines;
  addTextCell(lines, text);
  lines.push_back("<td>Failure: ");
  // The `<br>` is added after escaping, so it stays markup.
  lines.push_back(escapeHtml(message) + "<br>");
  lines.push_back("File 1: " + textOf(first) + "<br>");
  lines.push_back("File 2: " + textOf(second) + "</td>");
  write_failure_row(lines);
}

// Takes no values: two logicals that differ can only be one true and one false.
void write_logical_failure_row(std::string_view text) {
  std::vector<std::string> lines;
  addTextCell(lines, text);
  lines.push_back("<td>Logical values should have been equal</td>");
  write_failure_row(lines);
}

void write_strings_row(std::string_view text, std::string_view first, std::string_view second) {
  std::vector<std::string> lines;
  addTextCell(lines, text);
  lines.push_back("<td>Strings should have been equal:<br>");
  lines.push_back("String 1: ");
  // Not `textOf`, which would drop trailing blanks: `ab` and `ab ` would then look identical even
  // in the report's source.
  lines.push_back(escapeHtml(first));
  lines.push_back("<br>");
  lines.push_back("String 2: ");
  lines.push_back(escapeHtml(second));
  lines.push_back("</td>");
  write_failure_row(lines);
}

void write_values_row_integer(std::string_view text, int first, int second) {
  std::vector<std::string> lines;
  addTextCell(lines, text);
  lines.push_back("<td>Values: ");
  lines.push_back(formatI(first, 0) + " -- " + formatI(second, 0) + "</td>");
  write_failure_row(lines);
}

void write_difference_rows_logical_array(std::string_view text, int index, bool first, bool second,
                                         bool withText) {
  writeDifferenceRow(text, withText, formatI(index, 0), formatL(first, 5), formatL(second, 5));
}

void write_difference_rows_string_array(std::string_view text, int index, std::string_view first,
                                        std::string_view second, bool withText) {
  // Escaped here because `writeDifferenceRow` does not do it; trailing blanks are kept.
  writeDifferenceRow(text, withText, formatI(index, 0), escapeHtml(first), escapeHtml(second));
}

void write_difference_rows_integer_array(std::string_view text, int index, int first, int second,
                                         bool withText) {
  writeDifferenceRow(text, withText, formatI(index, 0), formatI(first, 0), formatI(second, 0));
}

void write_values_row_single(std::string_view text, float first, float second) {
  std::vector<std::string> lines;
  addTextCell(lines, text);
  lines.push_back("<td>Values: ");
  lines.push_back(formatE(first, 15, 7) + " -- " + formatE(second, 15, 7) + "</td>");
  write_failure_row(lines);
}

void write_values_row_double(std::string_view text, double first, double second) {
  std::vector<std::string> lines;
  addTextCell(lines, text);
  lines.push_back("<td>Values: ");
  // Trims the joined text, so only the outer blanks go; padding before the second value remains.
  lines.push_back(platform::trim(formatE(first, 22, 15) + " -- " + formatE(second, 22, 15)) + "</td>");
  write_failure_row(lines);
}

void write_difference_rows_single_array(std::string_view text, int index, float first, float second,
                                        bool withText) {
  // Five significant digits: 1.000001 and 1.000002 differ but look the same in this row.
  writeDifferenceRow(text, withText, formatI(index, 0), formatG(first, 15, 5), formatG(second, 15, 5));
}

void write_difference_rows_double_array(std::string_view text, int index, double first,
                                        double second, bool withText) {
  writeDifferenceRow(text, withText, formatI(index, 0), formatG(first, 21, 12), formatG(second, 21, 12));
}

void write_difference_rows_single_matrix(std::string_view text, int row, int column, float first,
                                         float second, bool withText) {
  // The row number comes first: row 2, column 3 is shown as `2,3:`.
  writeDifferenceRow(text, withText, formatI(row, 0) + "," + formatI(column, 0), formatG(first, 15, 5),
                     formatG(second, 15, 5));
}

void write_difference_rows_double_matrix(std::string_view text, int row, int column, double first,
                                         double second, bool withText) {
  writeDifferenceRow(text, withText, formatI(row, 0) + "," + formatI(column, 0), formatG(first, 21, 12),
                     formatG(second, 21, 12));
}

void write_range_failure_row_single(std::string_view text, float value, float minimum, float maximum) {
  // A value just beyond a limit can look equal to it: 1.000001 against a maximum of 1 shows the
  // same five digits.
  writeRangeRow(text, formatG(value, 15, 5), formatG(minimum, 15, 5), formatG(maximum, 15, 5));
}

void write_range_failure_row_double(std::string_view text, double value, double minimum,
                                    double maximum) {
  writeRangeRow(text, formatG(value, 21, 12), formatG(minimum, 21, 12), formatG(maximum, 21, 12));
}

void write_range_failure_row_quad(std::string_view text, __float128 value, __float128 minimum,
                                  __float128 maximum) {
  // Quad values get the same 12 digits as doubles, so an excess of 1e-20 over a maximum of 1 is
  // not visible.
  writeRangeRow(text, formatG(value, 21, 12), formatG(minimum, 21, 12), formatG(maximum, 21, 12));
}

} // namespace framework
