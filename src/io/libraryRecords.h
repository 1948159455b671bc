#pragma once
// The records that _GetData of the native input/output library delivers, as the kernel reads them.
//
// A record is a block of memory that the library owns until it is handed back with _FreeData; a
// libraryRecord holds one and hands it back when it goes. Its fields are read through the shared
// layout table of nativeIoLibrary.h (nativeIo::field(table, "name") gives a field's offset, kind,
// width and count), so no offset is written twice:
//   integers and reals are copied as they are;
//   logicals are taken as delivered, true when the lowest bit is set; the flags that the layout
//     marks "nonzero means true" (the wind-wave flag of table 16 and the repair flag of table 26)
//     are read with flag();
//   texts are NUL-terminated inside their field: everything from the first NUL on is blanked, and
//     the record keeps the value without its trailing blanks (leading blanks stay).
// The number arrays of tables 27, 28 and 32 are read with number(i), i from 1; their length is
// fixed by the record that asked for them.

#include <cstdint>
#include <string>
#include <utility>

#include "native/io/nativeIoLibrary.h"

namespace io {

class libraryRecord {
public:
  using freeEntry = decltype(&nativeIoFreeData);

  libraryRecord() = default;
  // A holder that hands its record back through `release` (the library's _FreeData).
  explicit libraryRecord(freeEntry release) : release_(release) {}
  ~libraryRecord() { reset(); }
  libraryRecord(const libraryRecord&) = delete;
  libraryRecord& operator=(const libraryRecord&) = delete;
  libraryRecord(libraryRecord&& other) noexcept
      : record_(std::exchange(other.record_, nullptr)), release_(other.release_) {}
  libraryRecord& operator=(libraryRecord&& other) noexcept {
    if (this != &other) {
      reset();
      record_ = std::exchange(other.record_, nullptr);
      release_ = other.release_;
    }
    return *this;
  }

  // Where _GetData puts the record's address.
  void** address() { return &record_; }
  // True when the library delivered a record.
  explicit operator bool() const { return record_ != nullptr; }
  // Hands the record back (when there is one).
  void reset();

  std::int32_t integer(const nativeIo::Field& field, int element = 1) const;
  double real(const nativeIo::Field& field, int element = 1) const;
  bool logical(const nativeIo::Field& field) const;  // lowest bit
  bool flag(const nativeIo::Field& field) const;     // nonzero
  std::string text(const nativeIo::Field& field, int element = 1) const;
  // Number i (from 1) of a number array.
  double number(std::int64_t i) const;

private:
  const unsigned char* at(const nativeIo::Field& field, nativeIo::FieldKind kind, int element) const;

  void* record_ = nullptr;
  freeEntry release_ = nullptr;
};

} // namespace io
