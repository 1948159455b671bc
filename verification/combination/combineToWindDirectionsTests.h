#pragma once
// Tests of the combination over sixteen wind directions and of the wind-direction stochast.

namespace suites_combination {

// Registers the module's nine tests (the umbrella suite of the general tests calls it).
void allCombineToWindDirectionsTests();

} // namespace suites_combination
