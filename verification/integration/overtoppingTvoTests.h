#pragma once
// Overtopping with the TVO overtopping module: test project 202, mechanism 101.

namespace suites_integration {

// Registration routine of the mechanism suite (mechanismProjectTests.h).
void allOvertoppingTvoTests();

} // namespace suites_integration
