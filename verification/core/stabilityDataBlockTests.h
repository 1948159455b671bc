#pragma once
// The test of the converters of the stability-results data block.

namespace suites_core {

// Registration routine of the module (called by allDataStructureTests).
void allStabilityDataBlockTests();

} // namespace suites_core
