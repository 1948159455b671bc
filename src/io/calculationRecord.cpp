#include "io/calculationRecord.h"

namespace io {
namespace {

// The module state: the record of the running calculation, null when there is none, and the
// number of records made the running one so far.
allData* runningRecord = nullptr;
unsigned long recordSerial = 0;

} // namespace

allData* calculationRecordPointer() { return runningRecord; }

void setCalculationRecordPointer(allData* record) {
  runningRecord = record;
  if (record != nullptr) ++recordSerial;
}

unsigned long calculationRecordSerial() { return recordSerial; }

} // namespace io
