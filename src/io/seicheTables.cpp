/*
 * Fills a station's seiche table from two linked library records: the first gives the pair count
 * and a key, and the key selects the numbers. One helper fetches both and returns an empty record
 * on failure, so the caller skips what depends on it. Without complete bindings the station stays
 * unchanged.
 */
#include "io/seicheTables.h"

#include <algorithm>

#include "feedback/feedback.h"
#include "io/databaseBinding.h"
#include "io/libraryRecords.h"

namespace io {
namespace {

constexpr int seicheTable = NATIVEIO_TABLE_SEICHES;

// A record of table 24 or 32 from the binding's _GetData; empty after a failure, which is reported.
libraryRecord fetchRecord(int table, int index) {
  const databaseReadEntries& entries = readEntries();
  libraryRecord record(entries.freeData);
  const nativeIoInt tableId = table;
  const nativeIoInt at = index;
  int status = 0;
  entries.getData(&tableId, &at, record.address(), &status);
  simpleEvaluateErrorCode(status);
  if (status != 0) record.reset();
  return record;
}

} // namespace

void readSeicheTable(station& station, int recordIndex) {
  feedback::feedbackEnter("readSeicheTable");
  if (readEntries().complete()) {
    if (libraryRecord seiche = fetchRecord(seicheTable, recordIndex)) {
      const int stationId = seiche.integer(nativeIo::field(seicheTable, "stationId"));
      const int n = std::max(seiche.integer(nativeIo::field(seicheTable, "nrPairs")), 0);
      const int key = seiche.integer(nativeIo::field(seicheTable, "setKey"));
      // The three values needed are already copied out, so this record can go before the next
      // fetch.
      seiche.reset();
      station.seiches.emplace(n, 2, 0.0);
      if (station.hrdLocationId != stationId) feedback::fatalErrorInt("Incorrect station ID for seiches: ", stationId);
      if (libraryRecord numbers = fetchRecord(NATIVEIO_TABLE_NUMBER_SETS, key)) {
        // With n = 2, row 1 takes numbers 1 and 2 and row 2 takes 3 and 4; with n = 0 nothing is
        // filled.
        for (int i = 1; i <= n; ++i) {
          (*station.seiches)(i, 1) = numbers.number(2 * i - 1);
          (*station.seiches)(i, 2) = numbers.number(2 * i);
        }
      }
    }
  }
  feedback::feedbackLeave();
}

} // namespace io
