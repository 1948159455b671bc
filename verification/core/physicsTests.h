#pragma once

namespace suites_core {

// Suite entry: registers the suite's tests (none yet: they are added with the suite).
void allPhysicsTests();

} // namespace suites_core
