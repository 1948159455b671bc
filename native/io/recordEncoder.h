#pragma once
// Writing the records of the input tables in the layouts of nativeIoLibrary.h: field by field
// from the columns of a query row, or one value at a time.

#include "native/io/database/sqliteDatabase.h"
#include "native/io/nativeIoLibrary.h"
#include "native/io/outcome.h"

#include <cstdint>
#include <string_view>

namespace nativeIo {

// Encodes fields [firstField, lastField) of `layout` into `record` from the row's columns, one
// column per element, starting at `column`, which is left after the last column used.
//   integer  an integer that fits in 4 bytes; NULL is 0
//   logical  an integer: nonzero is -1 (true), 0 and NULL are 0
//   real     a finite real or an integer
//   storedResult
//            as real, or the text 'NaN' of a result the kernel could not compute, a not-a-number
//            (see storedReal)
//   text     any value as text, cut to the field's width (and then to the last whole UTF-8
//            character within it); a shorter text ends in a NUL; NULL is empty
// A value that does not fit, or of another storage class (a text or a blob where a number is
// expected, a real where an integer is: possible in an edited file whose table is not STRICT), or
// a real field that holds NULL, an infinity or (outside the stored results) 'NaN', fails naming
// the table, the record, the field and the column.
Outcome encodeFields(const RecordLayout& layout, std::int32_t firstField, std::int32_t lastField,
                     const Statement& row, int& column, unsigned char* record, std::int32_t recordNumber);

// A real of a query row: NULL is 0, the text 'NaN' a not-a-number. SQLite stores no NaN: a NaN
// that the kernel writes into a result table is stored as NULL, and the reads of result columns
// select IFNULL(column, 'NaN') so that it comes back as written.
double storedReal(const Statement& row, int column);

// Checks the storage class of the row's columns for a reader that takes them one by one: `kinds`
// holds one letter per column from column 0, for a value as a field of that kind takes it above:
// 'i' an integer, 'r' a real, 'n' a stored result, '-' any value. A value of another class fails,
// naming `where` and the column.
Outcome checkColumns(const Statement& row, std::string_view kinds, std::string_view where);

// All fields of the layout, from column 0.
Outcome encodeRecord(const RecordLayout& layout, const Statement& row, unsigned char* record,
                     std::int32_t recordNumber);

// One element of a field.
void writeInteger(unsigned char* record, const Field& field, std::int32_t value, std::int32_t element = 0);
void writeText(unsigned char* record, const Field& field, std::string_view text, std::int32_t element = 0);
std::int32_t readInteger(const unsigned char* record, const Field& field, std::int32_t element = 0);

// The index of a field in its layout; -1 when it has none.
std::int32_t fieldIndex(const RecordLayout& layout, std::string_view name);

} // namespace nativeIo
