#pragma once

namespace suites_core {

// Suite entry: the wave transmission behind a dam (a table file for inspection, and the scaling
// of the transmitted height with dam height, water level and wave height).
void allBreakwaterTests();

} // namespace suites_core
