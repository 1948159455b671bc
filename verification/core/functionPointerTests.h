#pragma once
// The test that a procedure of an outside library is loaded at run time and called through its
// address, the way the computation driver calls its plug-ins.

namespace suites_core {

// Registration routine of the module (called by allDataStructureTests).
void allFunctionPointerTests();

} // namespace suites_core
