#pragma once
// Piping (uplift, heave, Sellmeijer): test project 211, mechanism 103.

namespace suites_integration {

// Registration routine of the mechanism suite (mechanismProjectTests.h).
void allPipingTests();

} // namespace suites_integration
