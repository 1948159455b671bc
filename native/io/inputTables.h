#pragma once
// The input tables of the last read, held as the library delivers them: the records of each
// fixed-layout table in the layouts of nativeIoLibrary.h, the real arrays of tables 27 and 28 per
// table-26 record, and the number sets of table 32 by key. _GetCount and _GetData answer from
// here; _GetData hands out copies, so the tables never change under a record the kernel holds.

#include "native/io/outcome.h"

#include <cstdint>
#include <map>
#include <vector>

namespace nativeIo {

// The records of one fixed-layout table, one after another.
struct RecordList {
  std::int32_t recordSize = 0;
  std::vector<unsigned char> bytes;

  std::int32_t count() const;
  // Appends a record of zeros and gives its first byte; valid until the next append.
  unsigned char* append();
  unsigned char* record(std::int32_t index);  // 0-based
  const unsigned char* record(std::int32_t index) const;
};

struct InputTables {
  bool loaded = false;                           // the last read succeeded
  std::map<std::int32_t, RecordList> records;    // fixed-layout tables read; others count 0
  std::vector<std::vector<double>> axisValues;   // table 27, one per table-26 record
  std::vector<std::vector<double>> resultValues; // table 28, one per table-26 record
  std::vector<std::vector<double>> numberSets;   // table 32: the set of key k at place k - 1
};

// Empties the tables; _GetCount and _GetData then refuse until the next successful read.
void clearInputTables(InputTables& tables);

// The number of records of a table (for table 32, the number of sets).
Outcome countRecords(const InputTables& tables, std::int32_t tableId, std::int32_t& count);

// A copy of record `index` (1-based; for table 32 a set key) allocated with malloc, so that the
// caller frees it with free.
Outcome copyRecord(const InputTables& tables, std::int32_t tableId, std::int32_t index, void*& copy);

} // namespace nativeIo
