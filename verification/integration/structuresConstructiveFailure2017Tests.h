#pragma once
// Constructive failure of hydraulic structures (2017): test project 215, mechanism 112.

namespace suites_integration {

// Registration routine of the mechanism suite (mechanismProjectTests.h).
void allStructuresConstructiveFailure2017Tests();

} // namespace suites_integration
