#pragma once
// The failure rows that failed assertions append to the HTML report under the row of the running
// test. Each writer raises `failures_in_row`, writes the status step (the Failed cell for the
// row's first failure, or the Ignored cell of an ignored row) and then its own lines; see
// htmlReport.h. Texts are written with trailing blanks removed (leading blanks kept) and
// escaped for HTML; strings compared by an assertion are written in full.
//
// Number layouts in the rows (platform/textFormat.h):
//   integers minimal (I0); logicals L5; single values E15.7 (blanks kept); double values
//   E22.15 (the line starts with the first value); array and matrix elements G15.5 (single) or
//   G21.12 (double); range values G15.5 (single) or G21.12 (double and quad).
//
// The with-text switch of a difference-row writer selects the first cell: the indented
// assertion text when true, an empty cell when false (the assertions pass false).

#include <string_view>

namespace framework {

void write_condition_failure_row(std::string_view text, bool expected);
// `first` and `second` are the two file names, or the two differing lines; `message` is
// written untrimmed.
void write_file_failure_row(std::string_view text, std::string_view first, std::string_view second,
                            std::string_view message);
void write_logical_failure_row(std::string_view text);
void write_strings_row(std::string_view text, std::string_view first, std::string_view second);
void write_values_row_integer(std::string_view text, int first, int second);

void write_difference_rows_logical_array(std::string_view text, int index, bool first, bool second,
                                         bool withText);
void write_difference_rows_string_array(std::string_view text, int index, std::string_view first,
                                        std::string_view second, bool withText);
void write_difference_rows_integer_array(std::string_view text, int index, int first, int second,
                                         bool withText);

void write_values_row_single(std::string_view text, float first, float second);
void write_values_row_double(std::string_view text, double first, double second);

void write_difference_rows_single_array(std::string_view text, int index, float first, float second,
                                        bool withText);
void write_difference_rows_double_array(std::string_view text, int index, double first,
                                        double second, bool withText);
void write_difference_rows_single_matrix(std::string_view text, int row, int column, float first,
                                         float second, bool withText);
void write_difference_rows_double_matrix(std::string_view text, int row, int column, double first,
                                         double second, bool withText);

void write_range_failure_row_single(std::string_view text, float value, float minimum, float maximum);
void write_range_failure_row_double(std::string_view text, double value, double minimum,
                                    double maximum);
void write_range_failure_row_quad(std::string_view text, __float128 value, __float128 minimum,
                                  __float128 maximum);

} // namespace framework
