#pragma once
// The test of the profile converters of the dune-erosion data block.

namespace suites_core {

// Registration routine of the module (called by allDataStructureTests).
void allDuneProfileDataBlockTests();

} // namespace suites_core
