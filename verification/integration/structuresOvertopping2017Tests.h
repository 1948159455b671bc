#pragma once
// Overtopping and overflow of hydraulic structures (2017): test project 213, mechanism 110.

namespace suites_integration {

// Registration routine of the mechanism suite (mechanismProjectTests.h).
void allStructuresOvertopping2017Tests();

} // namespace suites_integration
