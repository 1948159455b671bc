#pragma once
// List-directed reading of records from a file open on a unit, as the design-table files of the
// integration tests are read.
//
// A record is read from the next line on: its values one after the other, in the free format of
// platform/freeFormatRead.h (blanks or one comma between values). When a line holds fewer values
// than the record needs, the rest comes from the following lines (a blank line gives none);
// whatever follows the record's last value on its line is never read. A slash before the last
// value ends the record too early: the record is unreadable, and no value keeps what an earlier
// record left in it.
//
// Status of a read: platform::ioOk; platform::ioEndOfFile when the file ends before the record is
// complete; unreadableValue when a value is not of its type (or a slash comes first); the unit's
// own positive status when reading a line fails. Values read before a failure keep what was read.

#include "platform/fileUnits.h"
#include "platform/freeFormatRead.h"

#include <string>

namespace testSupport {

constexpr int unreadableValue = 5001;

// The reading of one record: values are taken one by one, each from the line in hand or, when
// that has none left, from the next line that has one.
class ListDirectedRecord {
public:
  explicit ListDirectedRecord(int unit) : unit_(unit) {}

  template <class Value>
  bool next(Value& value) {
    if (status_ != platform::ioOk || !nextLineWithValues()) return false;
    if (!reader_.read(value)) status_ = unreadableValue;
    return status_ == platform::ioOk;
  }

  int status() const { return status_; }

private:
  bool nextLineWithValues();

  int unit_;
  platform::FreeReader reader_{""};
  int status_ = platform::ioOk;
};

// Reads one record into `values`, in order; returns its status.
template <class... Values>
int readListDirected(int unit, Values&... values) {
  ListDirectedRecord record(unit);
  (record.next(values) && ...);
  return record.status();
}

// Reads past `count` lines; ioOk, or the status of the first line that could not be read.
int skipLines(int unit, int count);

} // namespace testSupport
