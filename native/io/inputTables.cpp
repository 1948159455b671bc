// The input tables of the last read; see inputTables.h.

#include "native/io/inputTables.h"

#include "native/io/nativeIoLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace nativeIo {

// Only whole records count: 48 bytes with a recordSize of 16 give 3. A list whose recordSize is
// still 0 counts as empty, which also keeps the division from having a zero divisor.
std::int32_t RecordList::count() const {
  return recordSize > 0 ? static_cast<std::int32_t>(bytes.size() / static_cast<std::size_t>(recordSize)) : 0;
}

// Needs recordSize to be set first, since the list grows by exactly that many bytes. With 32 bytes
// held and a recordSize of 16, the list grows to 48 and the result points at byte 32.
unsigned char* RecordList::append() {
  bytes.resize(bytes.size() + static_cast<std::size_t>(recordSize), 0);
  return bytes.data() + bytes.size() - static_cast<std::size_t>(recordSize);
}

// Does no range check, so the caller must keep index from 0 to count() - 1.
unsigned char* RecordList::record(std::int32_t index) {
  return bytes.data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(recordSize);
}

const unsigned char* RecordList::record(std::int32_t index) const {
  return bytes.data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(recordSize);
}

// Assigning a fresh value also puts loaded back to false, which is what makes checkTable refuse
// afterwards.
void clearInputTables(InputTables& tables) { tables = InputTables{}; }

namespace {

// The id is tested before the loaded flag, so an unknown id is reported as such even when nothing
// has been read. A known table without records passes.
Outcome checkTable(const InputTables& tables, std::int32_t tableId) {
  if (findLayout(tableId) == nullptr) {
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "unknown table id " + std::to_string(tableId));
  }
  if (!tables.loaded) {
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "no input has been read");
  }
  return success();
}

// The malloc'ed copy of `size` bytes (at least one byte, so that an empty array has an address).
Outcome copyBytes(const void* from, std::size_t size, void*& copy) {
  // malloc(0) may return null, which the next line would take for exhausted memory.
  copy = std::malloc(std::max<std::size_t>(size, 1));
  if (copy == nullptr) throw std::bad_alloc();
  // The data pointer of an empty vector may be null, and memcpy must not be given a null pointer
  // even for zero bytes.
  if (size > 0) std::memcpy(copy, from, size);
  return success();
}

Outcome outsideTable(std::int32_t tableId, std::int32_t index, std::size_t count) {
  return failure(NATIVEIO_STATUS_BAD_ARGUMENT,
                 "index " + std::to_string(index) + " is outside table " + std::to_string(tableId) +
                     ", which holds " + std::to_string(count) + " records");
}

} // namespace

Outcome countRecords(const InputTables& tables, std::int32_t tableId, std::int32_t& count) {
  count = 0;
  Outcome checked = checkTable(tables, tableId);
  if (!checked.ok()) return checked;
  // These three tables live in their own vectors and not in records, so the default branch would
  // not find their sizes there.
  switch (tableId) {
    case NATIVEIO_TABLE_RESULT_AXIS_VALUES:
      count = static_cast<std::int32_t>(tables.axisValues.size());
      break;
    case NATIVEIO_TABLE_RESULT_VALUES:
      count = static_cast<std::int32_t>(tables.resultValues.size());
      break;
    case NATIVEIO_TABLE_NUMBER_SETS:
      count = static_cast<std::int32_t>(tables.numberSets.size());
      break;
    default: {
      const auto found = tables.records.find(tableId);
      count = found == tables.records.end() ? 0 : found->second.count();
    }
  }
  return success();
}

Outcome copyRecord(const InputTables& tables, std::int32_t tableId, std::int32_t index, void*& copy) {
  copy = nullptr;
  Outcome checked = checkTable(tables, tableId);
  if (!checked.ok()) return checked;
  const std::vector<std::vector<double>>* arrays = nullptr;
  if (tableId == NATIVEIO_TABLE_RESULT_AXIS_VALUES) arrays = &tables.axisValues;
  if (tableId == NATIVEIO_TABLE_RESULT_VALUES) arrays = &tables.resultValues;
  if (tableId == NATIVEIO_TABLE_NUMBER_SETS) arrays = &tables.numberSets;
  if (arrays != nullptr) {
    // The lower bound is tested first, so a negative index never reaches the cast to an unsigned
    // type. With 3 arrays, 1 to 3 pass while 0 and 4 are refused.
    if (index < 1 || static_cast<std::size_t>(index) > arrays->size()) {
      if (tableId == NATIVEIO_TABLE_NUMBER_SETS) {
        return failure(NATIVEIO_STATUS_BAD_ARGUMENT,
                       "table 32 holds no number set of key " + std::to_string(index));
      }
      return outsideTable(tableId, index, arrays->size());
    }
    const std::vector<double>& values = (*arrays)[static_cast<std::size_t>(index) - 1];
    return copyBytes(values.data(), values.size() * sizeof(double), copy);
  }
  const auto found = tables.records.find(tableId);
  const std::int32_t count = found == tables.records.end() ? 0 : found->second.count();
  // A table without an entry has count 0, so every index is refused here and found is dereferenced
  // below only when it points at an entry.
  if (index < 1 || index > count) return outsideTable(tableId, index, static_cast<std::size_t>(count));
  return copyBytes(found->second.record(index - 1), static_cast<std::size_t>(found->second.recordSize), copy);
}

} // namespace nativeIo
