#pragma once
// Tests of the kernel's text reports: the input report of the test-data builder's project and of
// a record that was never filled, and a design-table row holding a very small reliability.

namespace suites_core {

// Registers the module's three tests (the umbrella suite of the general tests calls it).
void allReportTests();

} // namespace suites_core
