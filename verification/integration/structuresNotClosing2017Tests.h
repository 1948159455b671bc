#pragma once
// Hydraulic structures not closing (2017): test project 214, mechanism 111.

namespace suites_integration {

// Registration routine of the mechanism suite (mechanismProjectTests.h).
void allStructuresNotClosing2017Tests();

} // namespace suites_integration
