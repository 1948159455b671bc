#include "calculation/calculationRecord.h"

namespace calculation {
namespace {

// The module state: the record of the running calculation, null when there is none.
io::allData* runningRecord = nullptr;

} // namespace

io::allData* calculationRecordPointer() { return runningRecord; }

void setCalculationRecordPointer(io::allData* record) { runningRecord = record; }

} // namespace calculation
