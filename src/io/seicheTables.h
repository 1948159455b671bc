#pragma once
// Seiche tables: a support station may carry a table of (water level, seiche value) pairs, which
// the hydraulic loads interpolate at that station. Table 24 holds one seiche record per station
// (station id, number of pairs n, key of its numbers), table 32 under that key the 2n numbers,
// pair after pair.

#include "io/mechanismRecords.h"

namespace io {

// Announced as "readSeicheTable". Fills `station`'s seiche table from record `recordIndex` of
// table 24, with the _GetData entry of the binding step of the reading (initDllPointers):
//   1. the seiche record; the table is allocated with max(n, 0) rows;
//   2. a station id other than the station's hrdLocationId is the fatal error
//      "Incorrect station ID for seiches: " with the record's id, and the table is filled all the
//      same;
//   3. row i := (number 2i-1, number 2i) of the table-32 set under the record's key.
// A failed library call: the error "Error message: " with the library's text, then the fatal
// error "Retrieving data from the databases failed"; what the library did not deliver is not used
// (a failed read of the numbers leaves the rows zero).
void readSeicheTable(station& station, int recordIndex);

} // namespace io
