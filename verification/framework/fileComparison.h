#pragma once
// Comparison of a written text file with its reference, line by line, as an assertion.
//
// Lines that contain one of the caller's ignore texts are skipped in both files. A pair of lines
// passes when the lines are equal (trailing blanks never matter), when both begin with "WARNING",
// or when both begin with the elapsed-time label (" Elapsed time" right-aligned in 40 characters).
// Other pairs are split into items, and corresponding items pass when their texts are equal or
// when both are numbers a and b with margin * 0.5 * (|a| + |b|) >= |a - b| (relative margin,
// 0.001 by default).
//
// Items: blanks and commas separate items (one comma with blanks around it is one separator; two
// commas in a row enclose an empty item); a text in quotes or apostrophes is one item, its quotes
// included; a slash outside quotes ends the line. An item that one line lacks is "?". An item is
// a number when it reads whole as a free-format real (platform/freeFormatRead.h): integers and
// reals in fixed or exponent notation; "NaN", "Infinity" and quoted texts are not numbers.
// Numbers are read and compared as 8-byte reals.
//
// Every line and every item is compared whole: a difference after the 200th character of a line,
// after the 100th item, or after the 20th character of an item is found. An ignore text of blanks
// only is no ignore text (it would otherwise match, and so skip, every line).
//
// Failures are failed assertions (never a stop): a refused margin, a file that cannot be opened, a
// premature end of either file or a read error counts one; every differing line counts one. Each prints its
// block on the console under a "Comparing files:" header (once per comparison); the first failure
// of a comparison alone also writes a file failure row to the report and sends a TeamCity
// testFailed line with the assertion text as the message and the failure text as the details:
//   "One or both files could not be opened"
//   "Error/premature end-of-file reading the files"
//   "Differences in one or more numerical items"     (numbers beyond the margin)
//   "Corresponding items not both numerical"         (a number against a non-number)
//   "Differences in one or more string items"        (two different non-numbers)
//   "The margin must be a finite number of zero or more"  (a negative, NaN or infinite margin:
//                                                    the files are not compared)

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

constexpr float defaultFileMargin = 0.001f;

// A comparison in progress: the two file names and whether its header was printed.
struct FileComparison {
  std::string file1;
  std::string file2;
  bool header_printed = false;
};

void assert_files_comparable(std::string_view file1, std::string_view file2, std::string_view text,
                             const std::vector<std::string>& ignore,
                             std::optional<float> margin = std::nullopt);

// The same with no ignore texts.
void assert_files_comparable_default(std::string_view file1, std::string_view file2,
                                     std::string_view text,
                                     std::optional<float> margin = std::nullopt);

// True when the line contains one of the ignore texts (each without its trailing blanks; texts of
// blanks only are passed over).
bool line_has_ignored_text(std::string_view line, const std::vector<std::string>& ignore);

// Prints the header of a failing comparison, the first time only.
void print_comparison_header(FileComparison& comparison);

// The items of a line, split as described above (exposed for its own tests).
std::vector<std::string> split_line_items(std::string_view line);

} // namespace framework
