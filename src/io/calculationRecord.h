#pragma once
// The reference to the all-input-data record of the running calculation. The computation driver
// (and the combination runs over stored results) set it before any limit-state evaluation; the
// limit-state functions and the hydraulic loads, which take no record argument, read the record
// through it and never change it. It is set on the main thread, outside the parallel loops.
// It lives beside the record itself, so that every layer that reads it (hydraulics, combination,
// the driver) depends on the input data only.

namespace io {

struct allData;

// The record of the running calculation; null when none is set.
allData* calculationRecordPointer();

// Points the reference at `record` (null: no running calculation).
void setCalculationRecordPointer(allData* record);

// Counts the calls of setCalculationRecordPointer with a record (0 before the first): what the
// driver looks up once per calculation is kept with this number, so that a later calculation
// looks it up again, also when its record lies at the address of an earlier one.
unsigned long calculationRecordSerial();

} // namespace io
