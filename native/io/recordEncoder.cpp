// Writing records in the layouts of the input tables; see recordEncoder.h.

#include "native/io/recordEncoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace nativeIo {

namespace {

unsigned char* elementAt(unsigned char* record, const Field& field, std::int32_t element) {
  return record + field.offset + static_cast<std::ptrdiff_t>(element) * field.width;
}

// True when the column holds a value of the storage class that a number of that kind takes.
bool holdsInteger(const Statement& row, int column) {
  const int type = row.columnType(column);
  return type == SQLITE_INTEGER || type == SQLITE_NULL;
}

// An input real is a finite number. NULL (which an edited file can hold where the schema forbids
// it), an infinity (SQLite keeps 1e999 as one) and the text 'NaN' are no value: read as 0 or
// passed on, they would make a distribution, a level or a setting silently wrong.
bool holdsFiniteReal(const Statement& row, int column) {
  const int type = row.columnType(column);
  return type == SQLITE_INTEGER || (type == SQLITE_FLOAT && std::isfinite(row.real(column)));
}

// A result the kernel wrote may also be the NaN of a result it could not compute, which SQLite
// stores as NULL and the statements read back through IFNULL(column, 'NaN').
bool holdsStoredResult(const Statement& row, int column) {
  return holdsFiniteReal(row, column) || (row.columnType(column) == SQLITE_TEXT && row.text(column) == "NaN");
}

// True when the column holds a value that a field of `kind` takes.
bool holds(const Statement& row, int column, FieldKind kind) {
  switch (kind) {
    case FieldKind::integer:
    case FieldKind::logical: return holdsInteger(row, column);
    case FieldKind::real: return holdsFiniteReal(row, column);
    case FieldKind::storedResult: return holdsStoredResult(row, column);
    case FieldKind::text: return true;
  }
  return false;
}

// "the text 'abc'", "the real 1.5", "a blob of 3 bytes": the value found, for a message.
std::string valueFound(const Statement& row, int column) {
  switch (row.columnType(column)) {
    case SQLITE_FLOAT: {
      char text[32];
      const auto end = std::to_chars(text, text + sizeof text, row.real(column)).ptr;
      return "the real " + std::string(text, end);
    }
    case SQLITE_BLOB: return "a blob of " + std::to_string(row.blob(column).size()) + " bytes";
    case SQLITE_TEXT: {
      std::string text(row.text(column).substr(0, 40));
      return "the text '" + text + (row.text(column).size() > 40 ? "...'" : "'");
    }
    case SQLITE_NULL: return "NULL";
    default: return "the integer " + std::to_string(row.integer(column));
  }
}

// "... holds <the value found>, not <what the field takes>": an integer, a number, or, for a real
// that is a number but not a finite one, a finite number.
Outcome wrongClass(std::string_view where, const Statement& row, int column, bool integer) {
  const bool infinite = !integer && row.columnType(column) == SQLITE_FLOAT;
  const char* expected = integer ? "an integer" : infinite ? "a finite number" : "a number";
  return failure(NATIVEIO_STATUS_DATABASE_ERROR, std::string(where) + " (column " + std::string(row.columnName(column)) +
                                                     ") holds " + valueFound(row, column) + ", not " + expected);
}

} // namespace

void writeInteger(unsigned char* record, const Field& field, std::int32_t value, std::int32_t element) {
  std::memcpy(elementAt(record, field, element), &value, sizeof value);
}

void writeText(unsigned char* record, const Field& field, std::string_view text, std::int32_t element) {
  unsigned char* at = elementAt(record, field, element);
  const std::size_t width = static_cast<std::size_t>(field.width);
  std::size_t n = std::min(text.size(), width);
  // A text cut to its field keeps whole characters: a UTF-8 sequence that the cut would split goes.
  if (n < text.size()) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memset(at, 0, width);
  if (n > 0) std::memcpy(at, text.data(), n);  // an empty text may have no address at all (NULL)
}

std::int32_t readInteger(const unsigned char* record, const Field& field, std::int32_t element) {
  std::int32_t value = 0;
  std::memcpy(&value, record + field.offset + static_cast<std::ptrdiff_t>(element) * field.width, sizeof value);
  return value;
}

std::int32_t fieldIndex(const RecordLayout& layout, std::string_view name) {
  for (std::int32_t i = 0; i < layout.fieldCount; ++i) {
    if (layout.fields[i].name == name) return i;
  }
  return -1;
}

Outcome encodeFields(const RecordLayout& layout, std::int32_t firstField, std::int32_t lastField,
                     const Statement& row, int& column, unsigned char* record, std::int32_t recordNumber) {
  for (std::int32_t f = firstField; f < lastField; ++f) {
    const Field& field = layout.fields[f];
    for (std::int32_t element = 0; element < field.count; ++element, ++column) {
      if (!holds(row, column, field.kind)) {
        const bool integerKind = field.kind == FieldKind::integer || field.kind == FieldKind::logical;
        return wrongClass("table " + std::to_string(layout.tableId) + " record " + std::to_string(recordNumber) +
                              ": " + std::string(field.name),
                          row, column, integerKind);
      }
      switch (field.kind) {
        case FieldKind::integer: {
          const std::int64_t value = row.integer(column);
          if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
            return failure(NATIVEIO_STATUS_DATABASE_ERROR,
                           "table " + std::to_string(layout.tableId) + " record " + std::to_string(recordNumber) +
                               ": the value " + std::to_string(value) + " of " + std::string(field.name) +
                               " does not fit in 4 bytes");
          }
          writeInteger(record, field, static_cast<std::int32_t>(value), element);
          break;
        }
        case FieldKind::logical:
          writeInteger(record, field, row.integer(column) != 0 ? -1 : 0, element);
          break;
        case FieldKind::real:
        case FieldKind::storedResult: {
          const double value = storedReal(row, column);
          std::memcpy(elementAt(record, field, element), &value, sizeof value);
          break;
        }
        case FieldKind::text:
          writeText(record, field, row.text(column), element);
          break;
      }
    }
  }
  return success();
}

double storedReal(const Statement& row, int column) {
  if (row.columnType(column) == SQLITE_TEXT && row.text(column) == "NaN") return std::numeric_limits<double>::quiet_NaN();
  return row.real(column);
}

Outcome checkColumns(const Statement& row, std::string_view kinds, std::string_view where) {
  for (int column = 0; column < static_cast<int>(kinds.size()); ++column) {
    const char letter = kinds[static_cast<std::size_t>(column)];
    if (letter == '-') continue;
    const FieldKind kind = letter == 'i'   ? FieldKind::integer
                           : letter == 'n' ? FieldKind::storedResult
                                           : FieldKind::real;
    if (!holds(row, column, kind)) return wrongClass(where, row, column, kind == FieldKind::integer);
  }
  return success();
}

Outcome encodeRecord(const RecordLayout& layout, const Statement& row, unsigned char* record,
                     std::int32_t recordNumber) {
  int column = 0;
  return encodeFields(layout, 0, layout.fieldCount, row, column, record, recordNumber);
}

} // namespace nativeIo
