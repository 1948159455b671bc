#pragma once
// Dune erosion: test project 204, mechanism 108.

namespace suites_integration {

// Registration routine of the mechanism suite (mechanismProjectTests.h).
void allDuneErosionTests();

} // namespace suites_integration
