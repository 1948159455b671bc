#pragma once
// Tests of the input-data side of the kernel: the profile analysis, which derives the
// characteristic heights, slopes and shoulder of a dike from its cross-section and hands them to
// the strength variables, and the settings reader.

namespace suites_core {

// Registers the module's two tests (the umbrella suite of the general tests calls it).
void allProfileAndIniFileTests();

} // namespace suites_core
