#include "utilities/tableFileUtilities.h"

#include "feedback/feedback.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/freeFormatRead.h"
#include "platform/paths.h"
#include "platform/textFormat.h"
#include "utilities/generalUtilities.h"

#include <algorithm>

namespace utilities {

namespace {

// Field of one matrix value in a written table: F12.6.
constexpr int fieldWidth = 12;
constexpr int decimals = 6;

// Reads the whole file, line by line, on a free unit. Returns the open or read status (0 when
// the file was read to its end); `lines` counts every line, blank ones included.
int readWholeFile(const std::string& name, std::string& text, std::ptrdiff_t& lines) {
  int unit = 0;
  getFreeLuNumber(unit);
  int status = platform::openUnit(unit, name, platform::FileMode::Read);
  if (status != platform::ioOk) return status;
  lines = 0;
  std::string line;
  while ((status = platform::readLine(unit, line)) == platform::ioOk) {
    ++lines;
    text += line;
    text += ' ';  // a line end separates values like a blank
  }
  platform::closeUnit(unit);
  return status == platform::ioEndOfFile ? platform::ioOk : status;
}

bool failTable(platform::Matrix<double>& table, std::ptrdiff_t columns, const std::string& message) {
  table.assign(0, columns);
  feedback::fatalErrorTxt(message);
  return false;
}

} // namespace

// 1. Read the file on a free unit, counting its lines (every line, blank ones included).
// 2. Create the table: as many rows as lines, nColumns columns (0 when negative).
// 3. Read the values in free format: all columns of row 1, then of row 2, and so on.
// The text is read once and the values are taken from it; a file that holds fewer numbers, an
// item that is no number, or numbers beyond the table (more columns than asked for) is reported
// rather than giving a table that is partly filled or shifted.
bool readTableFromFile(std::string_view fileName, int nColumns, platform::Matrix<double>& table) {
  const std::string name = platform::trimRight(fileName);
  const std::ptrdiff_t columns = std::max(nColumns, 0);
  std::string text;
  std::ptrdiff_t rows = 0;
  const int status = readWholeFile(name, text, rows);
  if (status != platform::ioOk)
    return failTable(table, columns, "Impossible to read table file: " + name + " (" + platform::ioErrorText(status) + ")");

  table.assign(rows, columns);
  platform::FreeReader reader(text);
  for (std::ptrdiff_t i = 1; i <= rows; ++i) {
    for (std::ptrdiff_t j = 1; j <= columns; ++j) {
      if (!reader.read(table(i, j)))
        return failTable(table, columns,
                         "Table file " + name + " does not hold " + std::to_string(rows) + " lines of " +
                             std::to_string(columns) + " numbers");
    }
  }
  // Numbers beyond the table mean that the lines hold more columns than asked for. A table of no
  // columns asks for no values at all, and its file is not examined.
  double surplus = 0.0;
  if (columns > 0 && reader.read(surplus))
    return failTable(table, columns,
                     "Table file " + name + " holds more than " + std::to_string(rows) + " lines of " +
                         std::to_string(columns) + " numbers");
  return true;
}

// 1. Open the file on a free unit, created or emptied; the status of the open is returned.
// 2. On a failed open: "Impossible to open file: " and the name, nothing written.
// 3. Otherwise one line per row, each value in F12.6.
void writeMatrixToFile(std::string_view fileName, const platform::Matrix<double>& matrix, int& status,
                       std::string& errorMessage) {
  int unit = 0;
  getFreeLuNumber(unit);
  status = platform::openUnit(unit, platform::trimRight(fileName), platform::FileMode::Replace);
  if (status != platform::ioOk) {
    errorMessage = "Impossible to open file: " + std::string(fileName);
    return;
  }
  std::string line;
  for (std::ptrdiff_t i = 1; i <= matrix.rows(); ++i) {
    line.clear();
    for (std::ptrdiff_t j = 1; j <= matrix.columns(); ++j) line += platform::formatF(matrix(i, j), fieldWidth, decimals);
    status = platform::writeLine(unit, line);
    if (status != platform::ioOk) {
      errorMessage = "Impossible to write file: " + std::string(fileName);
      break;
    }
  }
  const int closeStatus = platform::closeUnit(unit);
  if (status == platform::ioOk && closeStatus != platform::ioOk) {
    status = closeStatus;
    errorMessage = "Impossible to write file: " + std::string(fileName);
  }
}

// When a file of that name exists: open it on a free unit as an existing file and close it with
// deletion.
bool deleteFileIfExists(std::string_view fileName) {
  const std::string name = platform::trimRight(fileName);
  if (!platform::fileExists(name)) return true;
  int unit = 0;
  getFreeLuNumber(unit);
  int status = platform::openUnit(unit, name, platform::FileMode::Read);
  if (status == platform::ioOk) status = platform::closeUnit(unit, true);
  if (status != platform::ioOk || platform::fileExists(name)) {
    feedback::fatalErrorTxt("Impossible to delete file: " + name);
    return false;
  }
  return true;
}

} // namespace utilities
