#pragma once
// Table files: a table of reals read from a text file, a matrix written to one, and a file
// deleted when it exists. Every file is opened on a free unit and closed before return.
//
// A table file holds the rows of the table one per line, its values in free format (separated
// by blanks, commas or line ends). Tables are indexed from 1, rows first.

#include "platform/indexedArray.h"

#include <string>
#include <string_view>

namespace utilities {

// Fills `table` with as many rows as the file has lines (blank lines included) and nColumns
// columns (0 when negative), read row after row.
// A file that cannot be opened or read, that is no regular file (a device, a folder), or that
// does not hold exactly lines times columns numbers, is a fatal error naming the file, and the
// line and item where a value is wrong; a table the file is too small to fill is never
// allocated. The table is then left with 0 rows and the result is false (a fatal error returns
// only in the tests' expected-fatal-error mode).
bool readTableFromFile(std::string_view fileName, int nColumns, platform::Matrix<double>& table);

// Writes the matrix, one row a line, each value right-aligned in 12 characters in fixed notation
// with 6 decimals (12 asterisks when it does not fit). The file is created or replaced.
// status: 0 on success; otherwise the status of the failed open (message "Impossible to open
// file: " and the name) or of the failed write (message "Impossible to write file: " and the name).
void writeMatrixToFile(std::string_view fileName, const platform::Matrix<double>& matrix, int& status,
                       std::string& errorMessage);

// Deletes the file when a file of that name exists; otherwise does nothing. A file that exists
// but cannot be deleted is a fatal error naming it. True when no such file exists afterwards.
bool deleteFileIfExists(std::string_view fileName);

} // namespace utilities
