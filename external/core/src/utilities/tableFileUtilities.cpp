#include "utilities/tableFileUtilities.h"

#include "feedback/feedback.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/freeFormatRead.h"
#include "platform/paths.h"
#include "platform/textFormat.h"
#include "utilities/generalUtilities.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <new>

namespace utilities {

namespace {

// Field of one matrix value in a written table: F12.6.
constexpr int fieldWidth = 12;
constexpr int decimals = 6;

// A table file opened on a free unit, closed when the object goes.
class TableFile {
public:
  explicit TableFile(const std::string& name) {
    getFreeLuNumber(unit_);
    status_ = platform::openUnit(unit_, name, platform::FileMode::Read);
  }
  ~TableFile() {
    if (status_ == platform::ioOk) platform::closeUnit(unit_);
  }
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  int status() const { return status_; }
  int readLine(std::string& line) const { return platform::readLine(unit_, line); }

private:
  int unit_ = 0;
  int status_ = platform::ioOk;
};

// Why the file cannot be read as a table file at all (empty when it can), and its size. Only a
// regular file is read: a device such as /dev/zero never ends, a pipe cannot be read twice.
std::string unreadable(const std::string& name, std::uintmax_t& size) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string path = platform::portablePath(name);
  if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) return "not a regular file";
  const TableFile file(name);
  if (file.status() != platform::ioOk) return platform::ioErrorText(file.status());
  size = fs::file_size(path, ec);
  if (ec) return ec.message();
  return "";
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
// Before the table is made, its size is checked against the file: every number takes at least
// one character and one separator, so a file of S characters holds at most S / 2 + 1 numbers
// (a file of blank lines, or a huge column count, would otherwise ask for gigabytes). A file
// that holds fewer numbers, an item that is no number, or numbers beyond the table (more
// columns than asked for) is reported with the line and item where it shows, rather than giving
// a table that is partly filled or shifted.
bool readTableFromFile(std::string_view fileName, int nColumns, platform::Matrix<double>& table) {
  const std::string name = platform::trimRight(fileName);
  const std::ptrdiff_t columns = std::max(nColumns, 0);
  const auto fail = [&](const std::string& message) { return failTable(table, columns, message); };
  const auto readError = [&](int status) {
    return fail("Impossible to read table file: " + name + " (" + platform::ioErrorText(status) + ")");
  };

  std::uintmax_t size = 0;
  if (const std::string why = unreadable(name, size); !why.empty())
    return fail("Impossible to read table file: " + name + " (" + why + ")");

  std::ptrdiff_t rows = 0;
  std::string line;
  {
    const TableFile file(name);
    int status = file.status();
    while (status == platform::ioOk && (status = file.readLine(line)) == platform::ioOk) ++rows;
    if (status != platform::ioEndOfFile) return readError(status);
  }
  const std::string shape = std::to_string(rows) + " lines of " + std::to_string(columns) + " numbers";
  const std::uintmax_t mostNumbers = size / 2 + 1;
  if (columns > 0 && static_cast<std::uintmax_t>(rows) > mostNumbers / static_cast<std::uintmax_t>(columns))
    return fail("Table file " + name + " does not hold " + shape + ": it has " + std::to_string(size) +
                " characters");

  try {
    table.assign(rows, columns);
  } catch (const std::bad_alloc&) {
    return fail("Table file " + name + " has " + shape + ": too many to keep in memory");
  }
  // A table of no columns asks for no values at all, and its file is not examined.
  if (columns == 0) return true;

  const std::ptrdiff_t count = rows * columns;
  std::ptrdiff_t n = 0;  // numbers read so far; number n goes to row n / columns + 1
  const TableFile file(name);
  int status = file.status();
  for (std::ptrdiff_t lineNumber = 1; status == platform::ioOk && (status = file.readLine(line)) == platform::ioOk;
       ++lineNumber) {
    platform::FreeReader reader(line);
    for (int item = 1; !reader.atEnd(); ++item) {
      const std::string where = "item " + std::to_string(item) + " of line " + std::to_string(lineNumber);
      if (n == count) return fail("Table file " + name + " holds more than " + shape + " (from " + where + " on)");
      if (!reader.read(table(n / columns + 1, n % columns + 1)))
        return fail("Table file " + name + " does not hold " + shape + ": " + where + " is not a number");
      ++n;
    }
  }
  if (status != platform::ioEndOfFile) return readError(status);
  if (n < count)
    return fail("Table file " + name + " does not hold " + shape + ": it ends after " + std::to_string(n) +
                " numbers");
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
