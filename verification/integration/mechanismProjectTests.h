#pragma once

namespace suites_integration {

// Suite entry: registers the suite's tests (none yet: they are added with the suite).
void allMechanismProjectTests();

} // namespace suites_integration
