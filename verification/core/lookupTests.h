#pragma once
// Tests of the three id lookups of the input data: the axis of a result table, the submechanism
// and the fault tree of the all-input-data record.

namespace suites_core {

// Registers the module's three tests.
void allLookupTests();

} // namespace suites_core
