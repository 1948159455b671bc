#include "io/calculationRecord.h"

namespace io {
namespace {

// The module state: the record of the running calculation, null when there is none.
allData* runningRecord = nullptr;

} // namespace

allData* calculationRecordPointer() { return runningRecord; }

void setCalculationRecordPointer(allData* record) { runningRecord = record; }

} // namespace io
