#pragma once
// The tests of the converters of the overtopping data block and of their error handling.

namespace suites_core {

// Registration routine of the module (called by allDataStructureTests).
void allOvertoppingDataBlockTests();

} // namespace suites_core
