#pragma once
// Tests of the combination of the sixty time blocks of one discharge wave into the design point
// of the whole wave.

namespace suites_combination {

// Registers the module's seven tests (the umbrella suite of the general tests calls it).
void allCombineToDischargeWaveTests();

} // namespace suites_combination
