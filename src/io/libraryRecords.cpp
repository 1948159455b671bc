/*
 * Reads typed values out of a raw memory block by byte position. The field readers get their
 * address from at(), which asserts the kind and element, while number() computes its own because a
 * number array is read without a field layout. Copying the bytes with memcpy keeps the numeric
 * reads valid at any alignment.
 */
#include "io/libraryRecords.h"

#include <cassert>
#include <cstring>

#include "platform/fixedText.h"

namespace io {

void libraryRecord::reset() {
  if (record_ != nullptr && release_ != nullptr) release_(&record_);
  // A second call, such as the destructor's after an explicit reset, then releases nothing.
  record_ = nullptr;
}

const unsigned char* libraryRecord::at(const nativeIo::Field& field, nativeIo::FieldKind kind, int element) const {
  assert(record_ != nullptr && "no record delivered");
  assert((field.kind == kind || (kind == nativeIo::FieldKind::real && nativeIo::heldAsReal(field.kind))) &&
         "field read as another kind");
  assert(element >= 1 && element <= field.count && "element outside the field");
  (void)kind;
  // Elements lie one field width apart: with offset 16 and width 8, element 3 starts at byte 16 +
  // 2 * 8 = 32.
  return static_cast<const unsigned char*>(record_) + field.offset + static_cast<std::ptrdiff_t>(element - 1) * field.width;
}

std::int32_t libraryRecord::integer(const nativeIo::Field& field, int element) const {
  std::int32_t value = 0;
  std::memcpy(&value, at(field, nativeIo::FieldKind::integer, element), sizeof value);
  return value;
}

double libraryRecord::real(const nativeIo::Field& field, int element) const {
  double value = 0.0;
  std::memcpy(&value, at(field, nativeIo::FieldKind::real, element), sizeof value);
  return value;
}

bool libraryRecord::logical(const nativeIo::Field& field) const {
  std::int32_t value = 0;
  std::memcpy(&value, at(field, nativeIo::FieldKind::logical, 1), sizeof value);
  // A delivered 2 is false here but true in flag(); -1 is true in both.
  return (value & 1) != 0;
}

bool libraryRecord::flag(const nativeIo::Field& field) const {
  std::int32_t value = 0;
  std::memcpy(&value, at(field, nativeIo::FieldKind::logical, 1), sizeof value);
  return value != 0;
}

std::string libraryRecord::text(const nativeIo::Field& field, int element) const {
  const char* bytes = reinterpret_cast<const char*>(at(field, nativeIo::FieldKind::text, element));
  return platform::fromLibraryBuffer(bytes, static_cast<std::size_t>(field.width));
}

double libraryRecord::number(std::int64_t i) const {
  assert(record_ != nullptr && i >= 1 && "no number array delivered");
  double value = 0.0;
  std::memcpy(&value, static_cast<const unsigned char*>(record_) + (i - 1) * static_cast<std::int64_t>(sizeof value),
              sizeof value);
  return value;
}

} // namespace io
