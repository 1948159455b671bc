#pragma once

namespace suites_core {

// Suite entry: the limit of the wave height by the water depth.
void allWavereductionTests();

} // namespace suites_core
